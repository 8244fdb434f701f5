// Link expressions: what a group's link reads, the relation it finds and the key it writes.

#include "storage/tables/flat_table.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

// Checks how a group turns a link expression of the form source=field into a link field, a value
// and, for a plain reference to another group, a relation. SetUp puts one posted row into an
// ORDERS group, and the references in the tests read their values from that row. The tests then go
// from parsing alone, through the settings under which no link is made, to a detail group that is
// opened and has its master's key written into a new row.
class DataLink : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        host.interactive = true;
        // An open order form whose current order has the code 77.
        orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), ordersView);
        ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
        TZFlatTable& rows = *orders->OfflineRows();
        // The row is filled by hand and posted, so ORDERS.ORDERS.ORDER_ID gives 5 and
        // ORDERS.ORDERS.CODE gives 77.
        rows.append();
        rows.fieldByName(QStringLiteral("ORDER_ID")).setAsInteger(5);
        rows.fieldByName(QStringLiteral("CODE")).setAsString(QStringLiteral("77"));
        rows.post();
        // Left unopened here; the master and detail test opens it once it has a parent.
        lines = new TDataPanel(&host.form, host, -1);
        lines->Task = TTask::ptBrowseEdit;
        lines->Table = QStringLiteral("ORDER_LINES");
        lines->SetView(&linesView);
    }
    // Groups keep their views, so these are members and not locals of SetUp.
    FakeView ordersView, linesView;
    TDataPanel* orders = nullptr;
    TDataPanel* lines = nullptr;
};

TEST_F(DataLink, ExpressionsGiveTheLinkFieldAndValue)
{
    // The source "?" alone takes its value from here, under the name left of CUST ID once its
    // blank is gone.
    host.openerFields.insert(QStringLiteral("CUSTID"), QStringLiteral("42"));
    struct Case {
        const char* expression;
        const char* parentValue;
        const char* field;
        const char* value;
        // Tells where the value came from, not how it looks: the literal 17 is no text, while the
        // 5 read from ORDERS is.
        bool text;
        bool relation;
    };
    const Case cases[] = {
        {"17=ORDER_ID", "", "ORDER_ID", "17", false, false},
        {"-1=ORDER_ID", "", "ORDER_ID", "-1", true, false},  // not a key: a reference text
        {"ORDERS.ORDERS.ORDER_ID=ORDER_ID", "", "ORDER_ID", "5", true, true},
        {"ORDERS.ORDERS.ORDER_ID=ORDER_ID", "9", "ORDER_ID", "9", true, true},  // a child takes its parent's
        {"X+ORDERS.ORDERS.CODE=CODE", "", "CODE", "X77", true, false},
        {"NOWHERE.NONE.X = ORDER_ID", "", "ORDER_ID", "0", true, false},  // nothing found: "0"
        {"NO EQUALS", "", "", "", false, false},
        {"?=CUST ID", "", "CUSTID", "42", false, false},  // blanks go from the field part only
        {"? =CUSTID", "", "CUSTID", "? ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A new group for each case, so no value or relation is left over from the case before.
        TDataPanel group(&host.form, host, -1);
        group.Task = TTask::ptBrowseEdit;
        group.Table = QStringLiteral("ORDER_LINES");
        group.ParseLink(QString::fromLatin1(c.expression), QString::fromLatin1(c.parentValue));
        EXPECT_EQ(group.OwnLinkField, QString::fromLatin1(c.field));
        EXPECT_EQ(group.LinkValue, QString::fromLatin1(c.value));
        EXPECT_EQ(group.LinkValueIsText, c.text);
        // A prefix is enough to lose the relation: X+ still reads the 77 but yields only the text
        // X77.
        EXPECT_EQ(group.LinkRelation != nullptr, c.relation);
    }
    // The three-part reference whose fields fit no relation tells the user.
    EXPECT_TRUE(host.messages.filter(QStringLiteral("NO_RELATION_FOUND")).size() >= 1);
}

TEST_F(DataLink, NoLinkForQueriesAppendsOrHeadlessRuns)
{
    struct Case {
        TGroupSource kind;
        TTask task;
        bool noUi;
    };
    // Each case has just one of the three conditions that prevent a link.
    for (const Case& c :
         {Case{TGroupSource::Query, TTask::ptEdit, false}, Case{TGroupSource::Application, TTask::ptAppend, false},
          Case{TGroupSource::Application, TTask::ptEdit, true}}) {
        host.noUi = c.noUi;
        TDataPanel group(&host.form, host, -1);
        group.SourceKind = c.kind;
        group.Task = c.task;
        // The same expression gives 17 in the test above, so an empty value here comes from the
        // case's setting.
        group.ParseLink(QStringLiteral("17=ORDER_ID"), {});
        EXPECT_TRUE(group.LinkValue.isEmpty());
    }
    host.noUi = false;
}

TEST_F(DataLink, NewRowsOfADetailGridGetTheMastersKey)
{
    orders->AddChild(lines);
    linesView.parentGroup = orders;
    ASSERT_TRUE(lines->OpenData(true, false, QStringLiteral("ORDERS.ORDERS.ORDER_ID=ORDER_ID"), {}, {}));
    ASSERT_TRUE(lines->LinkRelation);
    TZFlatTable& rows = *lines->OfflineRows();
    // Only QTY is filled in, which leaves ORDER_ID to WriteLinkKey.
    rows.append();
    rows.fieldByName(QStringLiteral("QTY")).setAsFloat(2);
    rows.post();
    lines->WriteLinkKey(lines->TableAt(0));
    // The 5 is the key of the master's current row, read back through the detail's own offline
    // rows.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("ORDER_ID")).asString(), "5");

    TDataPanel unlinked(&host.form, host, -1);
    unlinked.WriteLinkKey(nullptr);  // without a relation nothing is written
}

}  // namespace
}  // namespace zentra::test
