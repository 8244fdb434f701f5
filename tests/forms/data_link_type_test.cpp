// A detail grid selects its rows by its link field: the link value is written as the
// field's type wants it, a text field's value quoted and a number field's value bare,
// whatever the value itself looks like ("77" can be a code, "-1" is no key but still a
// number to a number field).

#include "storage/query/zquery.h"
#include "tests/forms/data_fixture.h"

#include <iterator>

namespace zentra::test {
namespace {

using DataLinkType = DataFixture;

TEST_F(DataLinkType, TheLinkValueIsWrittenByItsLinkFieldsType)
{
    exec(QStringLiteral("INSERT INTO ORDERS (ORDER_ID, CODE, NOTE) VALUES (5, '77', 'by code')"));
    exec(QStringLiteral("INSERT INTO ORDERS (ORDER_ID, CODE, NOTE) VALUES (77, 'X', 'by id')"));
    const struct {
        const char* link;
        const char* condition;
        const char* note;  // the row the SELECT finds
    } cases[] = {
        {"77=CODE", "([ORDERS].[CODE] = '77')", "by code"},  // digits, but CODE holds text
        {"77=ORDER_ID", "([ORDERS].[ORDER_ID] = 77)", "by id"},
        {"-1=ORDER_ID", "([ORDERS].[ORDER_ID] = -1)", nullptr},  // read as a reference, yet a number here
    };
    // The groups keep their views: one each, alive to the end of the test.
    FakeView views[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.link);
        host.groups.clear();  // each case is the form's only group
        TDataPanel* orders = addGroup(TTask::ptBrowseEdit, QStringLiteral("ORDERS"), views[i]);
        ASSERT_TRUE(orders->OpenData(true, false, QString::fromLatin1(c.link), {QStringLiteral("WORK.ORDERS")}, {}))
            << host.messages.join(u'\n').toStdString();
        ASSERT_TRUE(orders->SqlQuery());
        const QStringList& sql = orders->SqlQuery()->SQL;
        ASSERT_GE(sql.size(), 4);
        EXPECT_EQ(sql[3], QString::fromLatin1(c.condition));
        orders->SqlQuery()->Activate(true);
        ASSERT_TRUE(orders->SqlQuery()->IsOpen()) << orders->SqlQuery()->LastError.toStdString();
        EXPECT_EQ(RowTexts(*orders->SqlQuery(), {QStringLiteral("NOTE")}),
                  c.note ? QStringList{QString::fromLatin1(c.note)} : QStringList{});
    }
}

}  // namespace
}  // namespace zentra::test
