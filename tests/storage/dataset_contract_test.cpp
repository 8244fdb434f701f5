// One table of navigation, field and editing cases run against every dataset a form,
// list or report can bind to: the database dataset, the in-memory table, the session
// query on its own result, over a wrapped flat table and in client mode (pages from a
// scripted server), and the session table. Each starts on the same five rows
//   CODE  NAME     AMOUNT  N
//   A01   alpha    1.5     1   ...   A05 epsilon 5.5 5
// in that order. The client-mode pages are read-only: they run the reading cases, and
// refuse edits.

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/parameters.h"
#include "platform/db/sql_dataset.h"
#include "platform/format/marked_number.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/sql/db_connection.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra::test {
namespace {

struct Row {
    const char* code;
    const char* name;
    double amount;
    int n;
};
// N equals the row's position and the codes rise with it, so record number 3 is A03 with N 3. The
// expected values of the tests below count on this.
const Row kRows[] = {
    {"A01", "alpha", 1.5, 1}, {"A02", "beta", 2.5, 2},    {"A03", "gamma", 3.5, 3},
    {"A04", "delta", 4.5, 4}, {"A05", "epsilon", 5.5, 5},
};

// The rows of T in a SQLite database, on a session context as the storage layer has it.
struct Database {
    // Declared before the session so that it is destroyed after it: the connection is gone before
    // the folder with its database file is removed.
    QTemporaryDir dir;
    TZThread session;

    explicit Database(bool empty)
    {
        session.Connection = std::make_unique<db::Connection>();
        db::Connection& c = *session.Connection;
        c.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
        c.open();
        // Taken after open, from the provider of the connection in use, so that the session's SQL
        // flavour matches its database.
        session.SqlFlavour = db::sqlFlavourOf(c.provider());
        c.execute("CREATE TABLE [T] ([CODE] STRING(10) PRIMARY KEY, [NAME] STRING(40), [AMOUNT] DOUBLE, [N] INTEGER)");
        if (empty)
            return;
        db::Parameters p;
        // One parameter set serves all the inserts. The names are set up once and only the values
        // change from row to row.
        p.refresh({"C", "NM", "A", "N"});
        for (const Row& r : kRows) {
            p.setValue("C", QString::fromUtf8(r.code));
            p.setValue("NM", QString::fromUtf8(r.name));
            p.setValue("A", r.amount);
            p.setValue("N", r.n);
            c.execute("INSERT INTO T (CODE, NAME, AMOUNT, N) VALUES (:C, :NM, :A, :N)", &p);
        }
    }
};

// The columns are defined before open and in the same order as in table T, which lets field(2)
// mean AMOUNT for every subject.
std::unique_ptr<TZFlatTable> flatTable(bool empty)
{
    auto t = std::make_unique<TZFlatTable>();
    t->addFieldDef("CODE", db::FieldType::String, 10);
    t->addFieldDef("NAME", db::FieldType::WideString, 40);
    t->addFieldDef("AMOUNT", db::FieldType::Float);
    t->addFieldDef("N", db::FieldType::Integer);
    t->open();
    if (!empty)
        for (const Row& r : kRows) {
            t->append();
            t->field(0).setAsString(QString::fromUtf8(r.code));
            t->field(1).setAsString(QString::fromUtf8(r.name));
            t->field(2).setAsFloat(r.amount);
            t->field(3).setAsInteger(r.n);
            t->post();
        }
    // The appends leave the last row current. Going back gives this table the same starting
    // position as a dataset that was just opened.
    t->first();
    return t;
}

// A dataset under test with whatever it stands on.
struct Subject {
    // Subjects are destroyed through a pointer to this base, so the destructor must be virtual for
    // the derived members to be released.
    virtual ~Subject() = default;
    virtual db::Dataset& data() = 0;
};

// Holding the database in a base class fixes the lifetimes: it is ready before the derived
// subject's dataset is constructed, and it is destroyed only after that dataset, which points into
// it.
struct OnDatabase : Subject {
    explicit OnDatabase(bool empty) : base(empty) {}
    Database base;
};

struct SqlSubject : OnDatabase {
    explicit SqlSubject(bool empty) : OnDatabase(empty), dataset(base.session.Connection.get())
    {
        dataset.setTableName("T");
        dataset.open();
    }
    db::Dataset& data() override { return dataset; }
    db::SqlDataset dataset;
};

struct FlatSubject : Subject {
    explicit FlatSubject(bool empty) : table(flatTable(empty)) {}
    db::Dataset& data() override { return *table; }
    std::unique_ptr<TZFlatTable> table;
};

struct QuerySubject : OnDatabase {
    explicit QuerySubject(bool empty) : OnDatabase(empty), query(&base.session)
    {
        query.SQL = QStringList{"SELECT * FROM T"};
        query.Activate(true);
    }
    db::Dataset& data() override { return query; }
    TZQuery query;
};

struct WrapperSubject : Subject {
    explicit WrapperSubject(bool empty)
    {
        // The flat table is handed over as a temporary, so the subject keeps no pointer of its own
        // to it. This comes before Activate, which then has a source to open.
        query.WrapFlatTable(flatTable(empty));
        query.Activate(true);
    }
    db::Dataset& data() override { return query; }
    // Must stay above the query, whose initializer takes this session's address. The reverse order
    // of destruction then removes the query first.
    TZThread session;
    TZQuery query{&session};
};

struct TableSubject : OnDatabase {
    explicit TableSubject(bool empty) : OnDatabase(empty), table(&base.session)
    {
        table.SetTableName("T");
        table.Activate(true);
    }
    db::Dataset& data() override { return table; }
    TZTable table;
};

// A server that answers "ExecuteQuery" with pages of two rows of kRows (or none).
struct ClientSubject : Subject {
    // The row count is fixed here and read by the reply function below, so an empty subject
    // answers with the same columns but a total of 0.
    explicit ClientSubject(bool empty) : rows(empty ? 0 : int(std::size(kRows)))
    {
        application.Local = false;
        session.Application = &application;
        // The request has two variable parts, so the positions are worked out from their counts:
        // the number of lines at 5, the lines, the number of values, the values, then page size
        // and first row. With one line and no values, the count of values is at 7, the page size
        // at 8 and the first row at 9.
        application.State<ServerAgentLink>().Send = [this](TZThread&, const QString&, const QStringList& request) {
            const int lines = request.value(5).toInt();
            const int values = request.value(6 + lines).toInt();
            const int size = request.value(7 + lines + values).toInt();
            const int first = request.value(8 + lines + values).toInt();
            // Cuts the page at the end of the data. A page of two from row 5 would end at 6 and is
            // cut to 5, giving one row. Without rows, a page from row 1 ends at 0, so the loop
            // below adds nothing.
            const int last = std::min(first + size - 1, rows);
            // After the two opening entries come the field count and three entries for each field,
            // with its name in the middle. The total number of rows and the first and last row of
            // this page close the header, and the row values follow.
            QStringList reply{"1",
                              "ok",
                              "4",
                              "1",
                              "CODE",
                              "10",
                              "1",
                              "NAME",
                              "40",
                              "6",
                              "AMOUNT",
                              "0",
                              "3",
                              "N",
                              "0",
                              QString::number(rows),
                              QString::number(first),
                              QString::number(last)};
            // Row numbers in the request start at 1 while the array starts at 0, hence the r - 1.
            for (int r = first; r <= last; ++r) {
                const Row& row = kRows[r - 1];
                reply << row.code << row.name << MarkedNumberText(row.amount) << QString::number(row.n);
            }
            return reply;
        };
        // Client mode, page size and the reply function are all in place before Activate opens the
        // query. Two rows a page spread the five rows over three pages, so the moves have to cross
        // page borders.
        query.ForceClientMode();
        query.FetchRowCount = 2;
        query.SQL = QStringList{"SELECT * FROM T"};
        query.Activate(true);
    }
    db::Dataset& data() override { return query; }

    // The reply function reads this through the subject's pointer. Of the members below, the query
    // is destroyed first, while the session and the application it works with still exist.
    int rows;
    TZServer application{"DEMO"};
    TZThread session;
    TZQuery query{&session};
};

// The parameter of the suites: a name for the reports and a factory, so that a test can build a
// new subject as often as it needs one.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Subject>(bool empty)> make;
};

// GoogleTest finds this function by its parameter type and prints the name in its messages.
// Without it a parameter would show up as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

template <class S>
Kind kind(const char* name)
{
    return {name, [](bool empty) { return std::make_unique<S>(empty); }};
}

class DatasetContract : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        remake(false);
        ASSERT_TRUE(d().isActive());
    }
    // The one before goes first: a client-mode subject's server is the process's.
    void remake(bool empty)
    {
        // Assignment alone would build the new subject while the old one still existed, so the old
        // one is released explicitly first.
        subject.reset();
        subject = GetParam().make(empty);
    }
    // Asks the current subject each time. A reference to the dataset or to one of its fields must
    // not be kept across remake, which destroys them.
    db::Dataset& d() { return subject->data(); }
    QString code() { return d().fieldByName("CODE").asString(); }
    // Moves the dataset and leaves it at its end, so a test that cares about the current row has
    // to read it before calling this.
    QStringList codes()
    {
        QStringList out;
        for (d().first(); !d().eof(); d().next())
            out << code();
        return out;
    }

    std::unique_ptr<Subject> subject;
};

// Where each sequence of moves ends: the row, its number and the two end flags.
struct Move {
    const char* name;
    std::function<void(db::Dataset&)> moves;
    const char* code;
    int recNo;
    bool bof, eof;
};

// The end flags tell how the last move went and not just which row is current. Stepping onto A05
// with next leaves eof false, otherwise the walk in codes() would stop before reading it. Only
// another next, which finds no row, sets eof while A05 stays current; last() sets it at once.
const Move kMoves[] = {
    {"opened", [](db::Dataset&) {}, "A01", 1, true, false},
    {"first", [](db::Dataset& d) { d.last(), d.first(); }, "A01", 1, true, false},
    {"next twice", [](db::Dataset& d) { d.next(), d.next(); }, "A03", 3, false, false},
    {"last", [](db::Dataset& d) { d.last(); }, "A05", 5, false, true},
    {"next past the last", [](db::Dataset& d) { d.last(), d.prior(), d.next(), d.next(); }, "A05", 5, false, true},
    {"prior before the first", [](db::Dataset& d) { d.next(), d.prior(), d.prior(); }, "A01", 1, true, false},
    {"prior from the last", [](db::Dataset& d) { d.last(), d.prior(); }, "A04", 4, false, false},
    {"move by within the rows", [](db::Dataset& d) { d.moveBy(3), d.moveBy(-1); }, "A03", 3, false, false},
    {"record number", [](db::Dataset& d) { d.setRecNo(4); }, "A04", 4, false, false},
    {"record number across pages", [](db::Dataset& d) { d.setRecNo(5), d.setRecNo(2); }, "A02", 2, false, false},
};

TEST_P(DatasetContract, MovesEndWhereTheFrameworkSays)
{
    for (const Move& m : kMoves) {
        // A new subject for each sequence, so that it starts from the state just after opening and
        // no flag is left over from the sequence before.
        remake(false);
        m.moves(d());
        EXPECT_EQ(code(), m.code) << m.name;
        EXPECT_EQ(d().recNo(), m.recNo) << m.name;
        EXPECT_EQ(d().bof(), m.bof) << m.name;
        EXPECT_EQ(d().eof(), m.eof) << m.name;
    }
}

TEST_P(DatasetContract, AWalkReadsEveryRowInOrder)
{
    // This is the full number of rows for the client pages too, although a single page holds only
    // two of them.
    EXPECT_EQ(d().recordCount(), 5);
    EXPECT_FALSE(d().isEmpty());
    EXPECT_EQ(codes(), (QStringList{"A01", "A02", "A03", "A04", "A05"}));
}

TEST_P(DatasetContract, AnEmptyDatasetIsAtBothEnds)
{
    remake(true);
    // Checked first, because a dataset that failed to open could look empty for the wrong reason.
    ASSERT_TRUE(d().isActive());
    d().first();
    EXPECT_TRUE(d().bof());
    EXPECT_TRUE(d().eof());
    EXPECT_TRUE(d().isEmpty());
    EXPECT_EQ(d().recordCount(), 0);
    // Record numbers of real rows start at 1, so 0 stands for having no current row. Reading a
    // field in this state gives null and does not raise.
    EXPECT_EQ(d().recNo(), 0);
    EXPECT_TRUE(d().fieldByName("NAME").isNull());
}

TEST_P(DatasetContract, FieldsAreFoundByNameAndReadInEveryForm)
{
    ASSERT_EQ(d().fieldCount(), 4);
    db::Field& amount = d().fieldByName("amount");  // letter case ignored
    // Compares addresses: lookup by position and both lookups by name must return the same field
    // object, not equal copies.
    EXPECT_EQ(&amount, &d().field(2));
    EXPECT_EQ(&amount, d().findField("Amount"));
    // The two lookups differ on an unknown name: findField returns null, fieldByName raises.
    // Positions run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(d().findField("NOPE"), nullptr);
    EXPECT_THROW(d().fieldByName("NOPE"), db::EDatabaseError);
    EXPECT_THROW(d().field(4), db::EDatabaseError);

    d().setRecNo(3);
    EXPECT_EQ(d().fieldByName("NAME").asString(), "gamma");
    EXPECT_EQ(d().fieldByName("NAME").value(), QVariant("gamma"));
    // The reference was taken on the first row and now reads 3.5 from the third. A field object
    // belongs to the column and follows the current row.
    EXPECT_DOUBLE_EQ(amount.asFloat(), 3.5);
    EXPECT_EQ(d().fieldByName("N").asInteger(), 3);
    EXPECT_EQ(d().fieldByName("N").asString(), "3");
    EXPECT_FALSE(d().fieldByName("N").isNull());
    EXPECT_EQ(d().fieldByName("CODE").asBytes(), QByteArray("A03"));
}

TEST_P(DatasetContract, LocateFindsARowOrStaysWhereItWas)
{
    d().setRecNo(2);
    EXPECT_TRUE(d().locate("CODE", {"A04"}));
    EXPECT_EQ(d().recNo(), 4);
    // Several fields are separated by semicolons and take one value each, in the same order. The
    // option makes EPSILON match epsilon.
    EXPECT_TRUE(d().locate("name;N", {"EPSILON", 5}, db::Dataset::CaseInsensitive));
    EXPECT_EQ(code(), "A05");
    // The beginning "gam" is enough to match gamma. The search starts from row 5 and finds row 3,
    // so it is not limited to the rows after the current one.
    EXPECT_TRUE(d().locate("NAME", {"gam"}, db::Dataset::PartialKey));
    EXPECT_EQ(code(), "A03");
    EXPECT_FALSE(d().locate("CODE", {"Z99"}));
    EXPECT_EQ(code(), "A03");
    // A value that cannot be converted to the field's type counts as not found. A wrong number of
    // values, as in the next line, is an error of the call and raises.
    EXPECT_FALSE(d().locate("N", {"not a number"}));
    EXPECT_THROW(d().locate("CODE;NAME", {"A01"}), db::EDatabaseError);
}

// The cases of editing, for every dataset whose rows can be written.
using DatasetEditing = DatasetContract;

TEST_P(DatasetEditing, AnEditIsPostedAndRead)
{
    d().setRecNo(2);
    d().edit();
    EXPECT_EQ(d().state(), db::Dataset::State::Edit);
    d().fieldByName("NAME").setAsString("beta two");
    d().fieldByName("AMOUNT").setAsFloat(20.25);
    d().fieldByName("N").setAsInteger(22);
    EXPECT_TRUE(d().modified());
    EXPECT_EQ(d().fieldByName("NAME").asString(), "beta two");  // the row being edited
    d().post();
    EXPECT_EQ(d().state(), db::Dataset::State::Browse);
    EXPECT_FALSE(d().modified());
    // Leaves the row and comes back to it, so that the values are read from the stored row and not
    // from what the edit left behind.
    d().first();
    d().next();
    EXPECT_EQ(d().fieldByName("NAME").asString(), "beta two");
    EXPECT_DOUBLE_EQ(d().fieldByName("AMOUNT").asFloat(), 20.25);
    EXPECT_EQ(d().fieldByName("N").asInteger(), 22);
    EXPECT_EQ(d().recordCount(), 5);
}

TEST_P(DatasetEditing, CancelRestoresTheRow)
{
    d().setRecNo(3);
    d().edit();
    d().fieldByName("NAME").setAsString("changed");
    d().cancel();
    EXPECT_EQ(d().state(), db::Dataset::State::Browse);
    EXPECT_EQ(d().fieldByName("NAME").asString(), "gamma");
    d().append();
    d().fieldByName("CODE").setAsString("A09");
    // Cancelling an append drops the new row altogether, so the count and the walk below show the
    // five starting rows.
    d().cancel();
    EXPECT_EQ(d().recordCount(), 5);
    EXPECT_EQ(codes(), (QStringList{"A01", "A02", "A03", "A04", "A05"}));
}

TEST_P(DatasetEditing, MovingPostsAChangedRowAndDropsAnUnchangedOne)
{
    d().edit();
    d().fieldByName("NAME").setAsString("first");
    // The edited row A01 has a changed name, so the move posts it first and then goes to A02. The
    // prior below returns to A01 to find the new name.
    d().next();
    EXPECT_EQ(d().state(), db::Dataset::State::Browse);
    d().prior();
    EXPECT_EQ(d().fieldByName("NAME").asString(), "first");
    d().edit();
    // Nothing was set since this edit began, so the move gives the edit up and still reaches the
    // last row.
    d().last();
    EXPECT_EQ(d().state(), db::Dataset::State::Browse);
    EXPECT_EQ(code(), "A05");
}

TEST_P(DatasetEditing, AnAppendedRowIsCountedAndFoundLast)
{
    d().append();
    EXPECT_EQ(d().state(), db::Dataset::State::Insert);
    EXPECT_TRUE(d().fieldByName("CODE").isNull());
    d().fieldByName("CODE").setAsString("A06");
    d().fieldByName("NAME").setValue(QVariant("zeta"));
    // Text is given to a number field on purpose: the field converts "6" itself, here for AMOUNT
    // and below for N.
    d().fieldByName("AMOUNT").setAsString("6");
    d().fieldByName("N").setAsString("6");
    d().post();
    EXPECT_EQ(code(), "A06");
    EXPECT_EQ(d().recordCount(), 6);
    // A06 is also the highest code, so the row is last both in order of entry and in order of the
    // key.
    d().last();
    EXPECT_EQ(code(), "A06");
    EXPECT_EQ(d().fieldByName("N").asInteger(), 6);
}

TEST_P(DatasetEditing, DeleteLeavesTheNextRowCurrent)
{
    d().setRecNo(3);
    // Deleting A03 makes the following row, A04, current. After the second delete, of A05, no row
    // follows, so the one before it is taken.
    d().deleteRecord();
    EXPECT_EQ(d().recordCount(), 4);
    EXPECT_EQ(code(), "A04");
    d().last();
    d().deleteRecord();
    EXPECT_EQ(code(), "A04");  // the last one went: the new last is current
    EXPECT_EQ(codes(), (QStringList{"A01", "A02", "A04"}));
}

TEST_P(DatasetEditing, ValuesAreTakenOnlyWhileARowIsEdited)
{
    EXPECT_THROW(d().fieldByName("NAME").setAsString("x"), db::EDatabaseError);
    d().edit();
    // The refused value does not end the edit, which is why the cancel below is needed before the
    // subject is replaced.
    EXPECT_THROW(d().fieldByName("N").setAsString("not a number"), db::EDatabaseError);
    d().cancel();
    remake(true);
    d().edit();  // an empty dataset: the edit inserts
    EXPECT_EQ(d().state(), db::Dataset::State::Insert);
}

TEST_P(DatasetEditing, HooksRunAroundTheOperationsTheyName)
{
    QStringList log;
    db::Dataset::Events& events = d().events();
    // The hook must receive the very dataset the test works on. For a wrapping query that means
    // the query itself and not the table underneath.
    events.beforeInsert = [&](db::Dataset& on) { log << (&on == &d() ? "insert" : "wrong dataset"); };
    events.beforeEdit = [&](db::Dataset&) { log << "edit"; };
    events.beforeDelete = [&](db::Dataset&) { log << "delete"; };
    events.beforePost = [&](db::Dataset&) { log << "post"; };
    events.afterPost = [&](db::Dataset&) { log << "posted"; };

    d().append();
    d().fieldByName("CODE").setAsString("A07");
    d().post();
    d().edit();
    d().fieldByName("NAME").setAsString("changed");
    // The changed row A07 is posted by the move, yet no further "post" appears in the log. No row
    // follows A07, so it stays current and is the one deleted below, which brings the count back
    // to five.
    d().next();  // posts on its own: no hooks
    d().deleteRecord();
    EXPECT_EQ(log, (QStringList{"insert", "post", "posted", "edit", "delete"}));

    // A hook that raises stops its operation.
    events.beforePost = [](db::Dataset&) { throw db::EDatabaseError("refused"); };
    d().append();
    d().fieldByName("CODE").setAsString("A08");
    // The refused post leaves the new row pending, and cancel then removes it. The count of five
    // and the failed search for A08 show that nothing was stored.
    EXPECT_ANY_THROW(d().post());
    d().cancel();
    EXPECT_EQ(d().recordCount(), 5);
    EXPECT_FALSE(d().locate("CODE", {"A08"}));
}

// The pages a client-mode query reads are the server's: every edit is refused.
TEST(ClientPages, RefuseEdits)
{
    // Built directly and not through the suite's parameter, because this kind of subject is the
    // only one that has to refuse edits.
    ClientSubject client(false);
    db::Dataset& d = client.data();
    EXPECT_THROW(d.edit(), db::EDatabaseError);
    EXPECT_THROW(d.append(), db::EDatabaseError);
    EXPECT_THROW(d.insert(), db::EDatabaseError);
    EXPECT_THROW(d.deleteRecord(), db::EDatabaseError);
    // A refused call must leave no trace: the dataset is still browsing and no row was added or
    // lost.
    EXPECT_EQ(d.state(), db::Dataset::State::Browse);
    EXPECT_EQ(d.recordCount(), 5);
}

// Shared by both suites below, so a kind added here also has to be added to the first list, which
// names the elements one by one.
const Kind kEditable[] = {kind<SqlSubject>("SqlDataset"), kind<FlatSubject>("FlatTable"), kind<QuerySubject>("Query"),
                          kind<WrapperSubject>("QueryOverFlatTable"), kind<TableSubject>("Table")};

// The name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and wants each name once in a suite.
std::string nameOf(const testing::TestParamInfo<Kind>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryStorage, DatasetContract,
                         testing::Values(kEditable[0], kEditable[1], kEditable[2], kEditable[3], kEditable[4],
                                         kind<ClientSubject>("QueryClientPages")),
                         nameOf);
// DatasetEditing is another name for the same fixture class, but the macros build the suite from
// the written name. The editing tests therefore form a suite of their own and can leave out the
// read-only client pages.
INSTANTIATE_TEST_SUITE_P(EveryWritableStorage, DatasetEditing, testing::ValuesIn(kEditable), nameOf);

}  // namespace
}  // namespace zentra::test
