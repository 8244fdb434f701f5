// A form's records fetched and saved for real: in the hosting instance itself, and by a
// client through the server on 127.0.0.1 ("ExecuteArrayOfQueries", then "SaveFormData").

#include "forms/form_records.h"
#include "storage/flat_table.h"
#include "tests/agents/form_data_fixture.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

class FormSaveRoundTrip : public FormDataFixture {
protected:
    // An order form on order 5 for `session`, with its lines as an editable grid; its
    // records fetched, the code changed and a line added.
    void openAndChange(TZThread* session)
    {
        serverExecute(QStringLiteral("INSERT INTO ORDERS (ORD_ID, CODE, AMOUNT) VALUES (5, 'old', 1)"));
        serverExecute(QStringLiteral("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (1, 5, 'bolt', 2)"));
        serverExecute(QStringLiteral("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (2, 6, 'other', 2)"));
        host.session = session;
        host.mode = TTask::ptEdit;
        host.resourceName = QStringLiteral("ORDERS_E.FM");
        orders = new TDataPanel(&host.form, host, 0);
        orders->Task = TTask::ptEdit;
        orders->SetView(&ordersView);
        host.groups.push_back(orders);
        lines = new TDataPanel(&host.form, host, -1);
        lines->Task = TTask::ptBrowseEdit;
        lines->Table = QStringLiteral("LINES");
        lines->LinkExpression = QStringLiteral("5=ORD_ID");
        lines->SetView(&linesView);
        linesView.parentGroup = orders;
        orders->AddChild(lines);
        ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORD_ID"), {QStringLiteral("WORK.ORDERS")}, {}));
        FetchRecords(host);

        TZFlatTable& master = *orders->OfflineRows();
        ASSERT_EQ(rowsOf(master, {"ORD_ID", "CODE"}), QStringList{"5|old"});
        ASSERT_EQ(rowsOf(*lines->OfflineRows(), {"LINE_ID", "ITEM"}), QStringList{"1|bolt"});
        master.first();
        master.edit();
        master.fieldByName(QStringLiteral("CODE")).setAsString(QStringLiteral("new"));
        master.fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        master.post();
        TZFlatTable& grid = *lines->OfflineRows();
        grid.append();
        grid.fieldByName(QStringLiteral("ITEM")).setAsString(QStringLiteral("nut"));
        grid.fieldByName(QStringLiteral("QTY")).setAsFloat(3.5);
        grid.fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        grid.post();
    }
    void expectSaved()
    {
        QString key = QStringLiteral("5"), text;
        ASSERT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
        EXPECT_EQ(key, "5");
        EXPECT_EQ(serverRows(QStringLiteral("SELECT CODE, AMOUNT FROM ORDERS")), QStringList{"new|1"});
        EXPECT_EQ(serverRows(QStringLiteral("SELECT ORD_ID, ITEM, QTY FROM LINES ORDER BY LINE_ID")),
                  (QStringList{"5|bolt|2", "6|other|2", "5|nut|3.5"}));
    }

    static QStringList rowsOf(db::Dataset& rows, const QStringList& columns) { return RowTexts(rows, columns); }
    void TearDown() override
    {
        // The groups' tables go before the sessions they work on.
        delete lines;
        delete orders;
        FormDataFixture::TearDown();
    }

    FakeHost host;
    FakeView ordersView, linesView;
    TDataPanel* orders = nullptr;
    TDataPanel* lines = nullptr;
};

TEST_F(FormSaveRoundTrip, HostingInstanceSavesItsOwnForm)
{
    openAndChange(db);
    if (HasFatalFailure())
        return;
    expectSaved();
}

TEST_F(FormSaveRoundTrip, ClientFetchesAndSavesThroughTheServer)
{
    clientApplication->Schema = schema;
    openAndChange(&client);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(served(QStringLiteral("ExecuteArrayOfQueries")), 1);
    expectSaved();
}

TEST_F(FormSaveRoundTrip, ClientBrowsePagesThroughTheServer)
{
    clientApplication->Schema = schema;
    for (int i = 1; i <= 250; ++i)
        serverExecute(QStringLiteral("INSERT INTO ORDERS (ORD_ID, CODE) VALUES (%1, 'C%1')").arg(i));
    host.session = &client;
    host.mode = TTask::ptBrowse;
    orders = new TDataPanel(&host.form, host, 0);
    orders->Task = TTask::ptBrowse;
    orders->SetView(&ordersView);
    host.groups.push_back(orders);
    ASSERT_TRUE(orders->OpenData(true, false, {}, {QStringLiteral("WORK.ORDERS")}, {}));
    int seen = 0;
    QString last;
    for (orders->First(); !orders->Eof(); orders->Next()) {
        ++seen;
        last = orders->GetFieldText(QStringLiteral("CODE"));
    }
    EXPECT_EQ(seen, 250);
    EXPECT_EQ(last, "C250");
    EXPECT_GT(served(QStringLiteral("ExecuteQuery")), 1);  // more than one page
    orders->MoveBy(-100);
    EXPECT_EQ(orders->GetFieldText(QStringLiteral("CODE")), "C150");
}

}  // namespace
}  // namespace zentra::test
