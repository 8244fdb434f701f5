// The form's records in memory: fetched at open (here or through the server in one
// exchange) and handed to the server's "SaveFormData" with their marker rows.

#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "forms/form_records.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

// One table block of a "SaveFormData" request.
struct Block {
    QString table, link;
    QStringList fields;
    QList<QStringList> rows;
    // QList::value yields an empty text for a row past the end or an unknown field (indexOf gives
    // -1), so a comparison with "" also holds when the column was not sent.
    QString value(int row, const QString& field) const { return rows.value(row).value(fields.indexOf(field)); }
};

// Walks the request with one running index, so each count has to be read before the texts it
// covers. A block is table, link, field count, field names, row count and one text per row. With
// two blocks and three fields in the first, args[16] is "2", args[17] the table, args[19] "3",
// args[20] to args[22] the names and args[23] the row count.
std::vector<Block> blocksOf(const QStringList& args)
{
    std::vector<Block> blocks;
    // The block count stands at index 16, after the request's leading texts. If it is missing,
    // toInt gives 0 and no blocks come back.
    int i = 16;
    const int count = args.value(i++).toInt();
    for (int b = 0; b < count; ++b) {
        Block block;
        block.table = args.value(i++);
        block.link = args.value(i++);
        const int fields = args.value(i++).toInt();
        block.fields = args.mid(i, fields);
        i += fields;
        const int rows = args.value(i++).toInt();
        for (int r = 0; r < rows; ++r) {
            QStringList values = args.value(i++).split(QStringLiteral("&@$"));
            // Every value is followed by the separator, the last one too, so "5&@$first&@$" splits
            // into "5", "first" and an empty tail. Dropping the tail keeps the values aligned with
            // the field names.
            values.removeLast();
            block.rows << values;
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The application's parameters: OV_PARAM rows of code and value.
class ParamRows : public RowSource {
public:
    explicit ParamRows(QList<QStringList> rows) : m_rows(std::move(rows)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        // Only the statement that reads the parameters gets rows; others get an empty result, so
        // Load can run further queries against this source.
        if (!sql.value(0).startsWith(QStringLiteral("SELECT OV_PARAM.*")))
            return;
        // Each entry needs at least a code and a value, as both are indexed directly. PVAL2 stays
        // empty and the key column is "1" for each row.
        for (const QStringList& row : m_rows)
            onRow(TextRow({"OV_PARAM", "PCODE", "PVAL", "PVAL2"}, {"1", row[0], row[1], ""}));
    }

private:
    QList<QStringList> m_rows;
};

// Replaces the server link with a recorder: SaveRecords and FetchRecords run for real, but a
// request ends in sent and requests and is answered with whatever reply holds at that moment. A
// test therefore sets reply before the call that should receive it.
class FormRecords : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // The order below names customer 1, so the "Acme" expected in F_CUSTOMER_ID_NAME depends
        // on this row getting key 1.
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Acme', 'Patra')"));
        exec(QStringLiteral("INSERT INTO ORDERS (ORDER_ID, CUSTOMER_ID, ITEM_ID, NOTE) VALUES (5, 1, 0, 'first')"));
        exec(QStringLiteral("INSERT INTO ORDER_LINES (ORDER_ID, QTY) VALUES (5, 1.5)"));
        exec(QStringLiteral("INSERT INTO ORDER_LINES (ORDER_ID, QTY) VALUES (5, 2.5)"));
        // A line of another order: the grid of order 5 must come back with two rows, which shows
        // that the link expression filters.
        exec(QStringLiteral("INSERT INTO ORDER_LINES (ORDER_ID, QTY) VALUES (6, 9)"));
        server->State<ServerAgentLink>().Send = [this](TZThread&, const QString& action,
                                                       const QStringList& parameters) {
            sent << action;
            requests << parameters;
            return reply;
        };
    }
    // An order form in `mode` on order 5, with its lines as an editable grid.
    void open(TTask mode, bool withGrid = true)
    {
        host.mode = mode;
        orders = addGroup(mode, QStringLiteral("ORDERS"), ordersView);
        addField(orders, ordersView, QStringLiteral("NAME"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"));
        if (withGrid) {
            lines = new TDataPanel(&host.form, host, -1);
            // The grid stays editable whatever the form's mode is; the mode decides how its rows
            // are fetched and marked.
            lines->Task = TTask::ptBrowseEdit;
            lines->Table = QStringLiteral("ORDER_LINES");
            // Value first, then field. The request later carries only the field part, "ORDER_ID",
            // as the block's link.
            lines->LinkExpression = QStringLiteral("5=ORDER_ID");
            lines->SetView(&linesView);
            linesView.parentGroup = orders;
            orders->AddChild(lines);
        }
        // The group has to be open before its records can be fetched. A failed ASSERT returns from
        // this function, which is why it is void and hands nothing back.
        ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
        FetchRecords(host);
    }
    // The key goes in and out: it enters as "5", and after an accepted save it holds the key from
    // the server's reply.
    bool save(QString& key, QString& text)
    {
        key = QStringLiteral("5");
        return SaveRecords(host, key, text);
    }

    FakeView ordersView, linesView;
    TDataPanel* orders = nullptr;
    TDataPanel* lines = nullptr;
    // Accepts a save: after "ok" come the record's key and a text, which SaveRecords passes back
    // to its caller.
    QStringList reply{"1", "ok", "5", ""};
    // Filled in step with requests: sent[n] is the action whose parameters are requests[n].
    QStringList sent;
    QList<QStringList> requests;
};

TEST_F(FormRecords, EditFormFetchesItsRecordAndGridAndSendsADeletedRowAsMarked)
{
    open(TTask::ptEdit);
    // A fetched row is numbered from 1 in _order and starts with xxEdited 0, meaning unchanged.
    EXPECT_EQ(rowsOf(*orders->OfflineRows(), {"ORDER_ID", "NOTE", "F_CUSTOMER_ID_NAME", "_order", "xxEdited"}),
              QStringList{"5|first|Acme|1|0"});
    ASSERT_TRUE(lines->OfflineRows());
    EXPECT_EQ(rowsOf(*lines->OfflineRows(), {"LINE_ID", "QTY", "_order"}), (QStringList{"1|1.5|1", "2|2.5|2"}));
    EXPECT_TRUE(sent.isEmpty());  // the application is here: no server exchange

    // Puts the grid on LINE_ID 1, so that is the row the deletion takes and the one expected with
    // a mark below.
    lines->First();
    lines->DeleteRecord();
    QString key, text;
    ASSERT_TRUE(save(key, text));
    ASSERT_EQ(sent, QStringList{"SaveFormData"});
    const QStringList& args = requests[0];
    // The request has a fixed length however few rows it carries.
    ASSERT_EQ(args.size(), 1001);
    // Index 3 is "1" for an edit and "2" for an append; the record's key follows it.
    EXPECT_EQ(args.mid(1, 6), (QStringList{"SaveFormData", "synch", "1", "5", "ORDERS_E.FM", ""}));
    const std::vector<Block> blocks = blocksOf(args);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].table, "ORDERS");
    // The record was not changed, yet it is sent with its values.
    EXPECT_EQ(blocks[0].rows.size(), 1);
    EXPECT_EQ(blocks[0].value(0, "NOTE"), "first");
    EXPECT_EQ(blocks[1].table, "ORDER_LINES");
    EXPECT_EQ(blocks[1].link, "ORDER_ID");
    ASSERT_EQ(blocks[1].rows.size(), 2);
    // The kept row, and the deleted one back as a new row that stands for the deletion.
    QStringList keyAndMark;
    for (int r = 0; r < 2; ++r)
        keyAndMark << blocks[1].value(r, "LINE_ID") + u'|' + blocks[1].value(r, "_delkey");
    // Sorting makes the check independent of the order in which the kept and the deleted row are
    // sent.
    keyAndMark.sort();
    EXPECT_EQ(keyAndMark, (QStringList{"1|1", "2|"}));
    EXPECT_EQ(key, "5");
}

TEST_F(FormRecords, AppendFormSendsOneNewRowAndGridRowsWithoutKeys)
{
    open(TTask::ptAppend);
    // Opening for append already creates the single new record, marked as edited.
    EXPECT_EQ(rowsOf(*orders->OfflineRows(), {"xxEdited"}), QStringList{"1"});
    TZFlatTable& grid = *lines->OfflineRows();
    // Order 5 has two stored lines, but an append form starts with an empty grid.
    EXPECT_EQ(grid.recordCount(), 0);
    // The rows get keys 7 and 8 here so that the blanks checked below show that keys set in the
    // grid do not travel.
    for (int id : {7, 8}) {
        grid.append();
        grid.fieldByName(QStringLiteral("LINE_ID")).setAsInteger(id);
        grid.post();
    }
    reply = QStringList{"1", "ok", "33", "job"};
    QString key, text;
    ASSERT_TRUE(save(key, text));
    const std::vector<Block> blocks = blocksOf(requests[0]);
    EXPECT_EQ(requests[0][3], "2");
    EXPECT_EQ(blocks[0].value(0, "xxEdited"), "1");
    EXPECT_EQ(blocks[1].value(0, "LINE_ID"), "");
    EXPECT_EQ(blocks[1].value(1, "LINE_ID"), "");
    // The key sent in was "5"; the one from the reply replaces it, both for the caller and in the
    // group's LinkValue.
    EXPECT_EQ(key, "33");
    EXPECT_EQ(orders->LinkValue, "33");
    EXPECT_EQ(text, "job");
}

TEST_F(FormRecords, AValueHoldingTheRowSeparatorRefusesTheWholeSave)
{
    open(TTask::ptEdit);
    TZFlatTable& record = *orders->OfflineRows();
    record.first();
    record.edit();
    // Sent as it is, this text would split into "red" and "blue" at the other end and shift each
    // later value by one field.
    record.fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("red&@$blue"));
    record.post();
    QString key, text;
    EXPECT_FALSE(save(key, text));
    EXPECT_TRUE(sent.isEmpty());  // nothing left the form, not even the other rows
    ASSERT_EQ(host.messages.size(), 1);
    // The message names table and field, so the user can find the value to change.
    EXPECT_TRUE(host.messages[0].contains("ORDERS.NOTE")) << host.messages[0].toStdString();
}

TEST_F(FormRecords, DeleteFormWithoutGridsSendsItsRecordMarked)
{
    // No row is deleted by hand here: the form's mode alone must put the mark on the record.
    open(TTask::ptDelete, false);
    QString key, text;
    ASSERT_TRUE(save(key, text));
    const std::vector<Block> blocks = blocksOf(requests[0]);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].rows.size(), 1);
    EXPECT_EQ(blocks[0].value(0, "_delkey"), "1");
    EXPECT_EQ(blocks[0].value(0, "ORDER_ID"), "5");
}

TEST_F(FormRecords, DeleteFormMarksEveryGridRow)
{
    open(TTask::ptDelete);
    QString key, text;
    ASSERT_TRUE(save(key, text));
    const std::vector<Block> blocks = blocksOf(requests[0]);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_EQ(blocks[1].rows.size(), 2);
    // Both lines of order 5 carry the mark although the test never calls DeleteRecord on the grid.
    EXPECT_EQ(blocks[1].value(0, "_delkey"), "1");
    EXPECT_EQ(blocks[1].value(1, "_delkey"), "1");
}

TEST_F(FormRecords, BrowseFormNeitherFetchesNorSaves)
{
    host.mode = TTask::ptBrowse;
    orders = addGroup(TTask::ptBrowse, {}, ordersView);
    ASSERT_TRUE(orders->OpenData(true, false, {}, {QStringLiteral("WORK.ORDERS")}, {}));
    FetchRecords(host);
    // A browse group gets no in-memory table, so the save has nothing to send and returns false
    // without an exchange.
    EXPECT_FALSE(orders->OfflineRows());
    QString key, text;
    EXPECT_FALSE(save(key, text));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(FormRecords, ServerRefusalKeepsTheFormAndSaysWhy)
{
    open(TTask::ptEdit, false);
    reply = QStringList{"1", "error", "Document Editing : refused"};
    QString key, text;
    EXPECT_FALSE(save(key, text));
    EXPECT_EQ(text, "Document Editing : refused");
    // A refused save leaves the group linked to its old key, so the user can correct the form and
    // save again.
    EXPECT_EQ(orders->LinkValue, "5");
    EXPECT_EQ(host.messages, QStringList{"A_USERS_MESSAGE:Document Editing : refused"});

    // Rows that need more than the request's 1001 texts are not sent at all.
    TZFlatTable& rows = *orders->OfflineRows();
    // One text per row: these 1000 rows and the fetched one make 1001, which with the 16 leading
    // texts exceeds the request's size.
    for (int i = 0; i < 1000; ++i) {
        rows.append();
        rows.post();
    }
    // The refused save above was recorded; without clearing it the last check could not show that
    // this one stayed local.
    sent.clear();
    EXPECT_FALSE(save(key, text));
    EXPECT_TRUE(text.contains(QStringLiteral("Range check error")));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(FormRecords, BackupFilesAreWrittenBeforeTheSaveEvenWhenItFails)
{
    ParamRows rows(QList<QStringList>{{"OV_KEEPRECBACKONSAVE", "TRUE"}});
    auto params = std::make_shared<TZParameters>();
    params->Load(rows, QStringLiteral("maria"));
    // The parameters have to be in place before the save, which decides by them whether to write
    // the backups.
    server->Parameters.Set(params);
    open(TTask::ptEdit);
    reply = QStringList{"1", "error", "refused"};
    QString key, text;
    EXPECT_FALSE(save(key, text));
    // Each table goes to its own file, an underscore followed by the table name; loading it back
    // shows that it is a complete table file.
    for (const char* file : {"_ORDERS", "_ORDER_LINES"}) {
        TZFlatTable copy;
        ASSERT_NO_THROW(copy.loadFromFile(dir.filePath(QString::fromLatin1(file)))) << file;
        EXPECT_GT(copy.fieldCount(), 0);
    }
    // The form's document protects the columns its disabled fields show.
    TEdit1* shown = host.fields.front();
    // A tab number of -1 stands for a disabled field. This one shows the customer's NAME through
    // CUSTOMER_ID, so CUSTOMER_ID is the column to protect, while NOTE has no such field.
    shown->TabNumber = -1;
    const TTransDocument document = FormTransDocument(host);
    EXPECT_EQ(document.master.table, orders->MainTable());
    ASSERT_EQ(document.children.size(), 1u);
    EXPECT_TRUE(document.master.isProtected(QStringLiteral("CUSTOMER_ID")));
    EXPECT_FALSE(document.master.isProtected(QStringLiteral("NOTE")));
    EXPECT_EQ(document.editedKey, "5");
}

TEST_F(FormRecords, RemoteApplicationFetchesEveryQueryInOneExchange)
{
    // Has to precede open(), because FetchRecords then sends its queries to the server instead of
    // running them here.
    server->Local = false;
    // After "ok", each query answers with its field count, field names, three numbers and its
    // rows. The first has three fields and one row, the second two fields and two rows. "1_ds_5"
    // is a number with its decimal separator written out and must read as 1.5.
    reply = QStringList{"1",
                        "ok",
                        "3",
                        "ORDER_ID",
                        "NOTE",
                        "F_CUSTOMER_ID_NAME",
                        "1",
                        "1",
                        "1",
                        "5&@$remote&@$Acme&@$",
                        "2",
                        "LINE_ID",
                        "QTY",
                        "2",
                        "1",
                        "2",
                        "1&@$1_ds_5&@$",
                        "2&@$2_ds_5&@$"};
    open(TTask::ptEdit);
    ASSERT_EQ(sent, QStringList{"ExecuteArrayOfQueries"});
    const QStringList& args = requests[0];
    ASSERT_EQ(args.size(), 1001);
    EXPECT_EQ(args.mid(1, 3), (QStringList{"ExecuteArrayOfQueries", "synch", ctx->UserName}));
    EXPECT_EQ(args[5], "2");
    // Per query: its line count and lines, its value count and values, then the page of
    // 10000 rows from the first and a closing "0".
    qsizetype at = 6;
    // The groups must be walked in the order they were sent. A query of four lines and one value
    // takes 1 + 4 + 1 + 1 + 3 = 10 texts, so the next would start at 16.
    for (TDataPanel* group : {orders, lines}) {
        const QStringList& sql = group->SqlQuery()->SQL;
        const QStringList& values = group->SqlQuery()->ParamValues;
        EXPECT_EQ(args[at], QString::number(sql.size()));
        EXPECT_EQ(args.mid(at + 1, sql.size()), sql);
        at += 1 + sql.size();
        EXPECT_EQ(args[at], QString::number(values.size()));
        EXPECT_EQ(args.mid(at + 1, values.size()), values);
        at += 1 + values.size();
        EXPECT_EQ(args.mid(at, 3), (QStringList{"10000", "1", "0"}));
        at += 3;
    }
    EXPECT_EQ(args[at], "");
    // The reply has no _order column; the numbering is added on this side, as for a local fetch.
    EXPECT_EQ(rowsOf(*orders->OfflineRows(), {"ORDER_ID", "NOTE", "F_CUSTOMER_ID_NAME", "_order"}),
              QStringList{"5|remote|Acme|1"});
    EXPECT_EQ(rowsOf(*lines->OfflineRows(), {"LINE_ID", "_order"}), (QStringList{"1|1", "2|2"}));
    EXPECT_DOUBLE_EQ(lines->OfflineRows()->fieldByName(QStringLiteral("QTY")).asFloat(), 1.5);

    // A broken reply leaves the form open on what arrived.
    FakeHost other;
    other.session = ctx;
    // Announces three fields and then ends, so reading the names runs past the reply.
    reply = QStringList{"1", "ok", "3"};
    FakeView view;
    auto* group = new TDataPanel(&other.form, other, 0);
    group->Task = TTask::ptEdit;
    group->SetView(&view);
    other.groups.push_back(group);
    ASSERT_TRUE(group->OpenData(true, false, QStringLiteral("5=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    EXPECT_NO_THROW(FetchRecords(other));
    // The table must exist, though empty, since it is used here without a check.
    EXPECT_EQ(group->OfflineRows()->recordCount(), 0);
}

}  // namespace
}  // namespace zentra::test
