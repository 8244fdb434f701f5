// Moving through a group's rows, its record lines, marks and column sums.

#include "storage/tables/flat_table.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

class DataNavigation : public DataFixture {
protected:
    // A browse group over CUSTOMER with `count` rows, named C1 …
    TDataPanel* browse(int count)
    {
        for (int i = 1; i <= count; ++i)
            exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('C%1', 'X')").arg(i));
        host.mode = TTask::ptBrowse;
        TDataPanel* group = addGroup(TTask::ptBrowse, {}, view);
        EXPECT_TRUE(group->OpenData(true, false, {}, {QStringLiteral("WORK.CUSTOMER")}, {}));
        return group;
    }
    // An editing group whose offline rows hold `qty` values for QTY.
    TDataPanel* lines(const QList<double>& qty)
    {
        host.mode = TTask::ptEdit;
        auto* group = new TDataPanel(&host.form, host, 0);
        group->Task = TTask::ptBrowseEdit;
        group->Table = QStringLiteral("ORDER_LINES");
        group->SetView(&view);
        EXPECT_TRUE(group->OpenData(true, false, QStringLiteral("1=ORDER_ID"), {QStringLiteral("x")}, {}));
        TZFlatTable& rows = *group->OfflineRows();
        int id = 0;
        for (double q : qty) {
            rows.append();
            rows.fieldByName(QStringLiteral("LINE_ID")).setAsInteger(++id);
            rows.fieldByName(QStringLiteral("QTY")).setAsFloat(q);
            rows.post();
        }
        return group;
    }
    FakeView view;
};

TEST_F(DataNavigation, BrowseGroupMovesOverItsQuery)
{
    TDataPanel* group = browse(5);
    struct Step {
        const char* what;
        std::function<int(TDataPanel&)> act;  // the rows a move reports, or 0
        const char* name;
        bool bof, eof;
    };
    const Step steps[] = {
        {"first",
         [](TDataPanel& g) {
             g.First();
             return 0;
         },
         "C1", true, false},
        {"next",
         [](TDataPanel& g) {
             g.Next();
             return 0;
         },
         "C2", false, false},
        {"move by 2", [](TDataPanel& g) { return g.MoveBy(2); }, "C4", false, false},
        {"move by 5", [](TDataPanel& g) { return g.MoveBy(5); }, "C5", false, true},
        {"prior",
         [](TDataPanel& g) {
             g.Prior();
             return 0;
         },
         "C4", false, false},
        {"move by -9", [](TDataPanel& g) { return g.MoveBy(-9); }, "C1", true, false},
        {"last",
         [](TDataPanel& g) {
             g.Last();
             return 0;
         },
         "C5", false, true},
    };
    const int moved[] = {0, 0, 2, 1, 0, -3, 0};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        EXPECT_EQ(steps[i].act(*group), moved[i]);
        EXPECT_EQ(group->GetFieldText(QStringLiteral("NAME")), QString::fromLatin1(steps[i].name));
        EXPECT_EQ(group->Bof(), steps[i].bof);
        EXPECT_EQ(group->Eof(), steps[i].eof);
    }
    // A browse group leaves showing to its list.
    auto* field = addField(group, view, QStringLiteral("NAME"), QStringLiteral("CUST_ID"));
    group->ShowRecord(-2);
    EXPECT_EQ(field->EditorText(), "");
}

TEST_F(DataNavigation, TopLineStaysWithinTheRows)
{
    TDataPanel* group = lines({});
    group->SetTopLine(3);
    EXPECT_EQ(group->TopLine(), -1);  // no rows
    TDataPanel* more = lines({1, 2, 3});
    const int wanted[][2] = {{-5, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}};
    for (const auto& [line, top] : wanted) {
        more->SetTopLine(line);
        EXPECT_EQ(more->TopLine(), top) << line;
    }
}

TEST_F(DataNavigation, PagingKeysMoveTheTopLineByThePanelsLines)
{
    TDataPanel* group = lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (int line = 0; line <= 4; ++line)
        addField(group, view, QStringLiteral("QTY"), QStringLiteral("LINE_ID"), {}, line);
    struct Case {
        int top, key, line, newTop;
        bool handled;
    };
    const Case cases[] = {
        {6, 33, 0, 2, true},     // Page Up: four lines up
        {2, 33, 0, 0, true},     // never above the first row
        {0, 34, 0, 4, true},     // Page Down: four lines down
        {9, 34, 0, 11, true},    // never past the last row
        {5, 38, 0, 4, false},    // Up
        {5, 40, 0, 6, false},    // Down
        {5, 36, 0, 5, false},    // Home changes nothing
        {10, 34, 4, 10, false},  // the field's line has no row: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        group->SetTopLine(c.top);
        bool handled = false;
        group->HandleLineKey(c.key, handled, c.line);
        EXPECT_EQ(group->TopLine(), c.newTop);
        EXPECT_EQ(handled, c.handled);
    }
    EXPECT_EQ(group->MaxLine(), 4);
}

TEST_F(DataNavigation, LinesShowTheRowsFromTheTopLineAndShiftWhenItMoves)
{
    TDataPanel* group = lines({10, 20, 30, 40});
    std::vector<TEdit1*> fields;
    for (int line = 0; line <= 2; ++line)
        fields.push_back(addField(group, view, QStringLiteral("QTY"), QStringLiteral("LINE_ID"), {}, line));
    group->ShowRecord(-2);  // the fake panel binds nothing: bind as opening would
    for (TEdit1* f : fields)
        f->Source().Bind(-1, 0);
    group->SetTopLine(1);
    group->ShowRecord(-2);
    const auto shown = [&] {
        QStringList texts;
        for (TEdit1* f : fields)
            texts << f->EditorText();
        return texts;
    };
    // QTY is a float: it shows the binding's two decimals.
    EXPECT_EQ(shown(), (QStringList{"20.00", "30.00", "40.00"}));
    group->SetTopLine(2);
    group->ShiftLines(1, 2);  // the rows move up: what line 1 showed goes to line 0
    EXPECT_EQ(shown(), (QStringList{"30.00", "40.00", "40.00"}));
    group->ShowLine(2);
    EXPECT_EQ(shown(), (QStringList{"30.00", "40.00", ""}));  // beyond the last row: empty
}

TEST_F(DataNavigation, MarkingAKeyTwiceUnmarksItAndTheListGrowsByTen)
{
    TDataPanel* group = browse(1);
    group->DisplayType = 1;
    group->ToggleMark(QStringLiteral("A"));
    EXPECT_EQ(group->MarkedKeys().size(), 9u);
    group->ToggleMark(QStringLiteral("A"));
    EXPECT_EQ(group->MarkCount(), 0);
    for (int i = 1; i <= 9; ++i)
        group->ToggleMark(QString::number(i));
    EXPECT_EQ(group->MarkCount(), 9);
    EXPECT_EQ(group->MarkedKeys().size(), 18u);
    group->ToggleMark(QStringLiteral("4"));
    EXPECT_EQ(group->MarkCount(), 8);
    EXPECT_EQ(group->MarkedKeys()[3], "5");
    // Without a key the unique field of the current row is marked.
    group->UniqueField = QStringLiteral("NAME");
    group->First();
    group->ToggleMark({});
    EXPECT_EQ(group->MarkedKeys()[8], "C1");
    // A group without a list marks nothing.
    group->DisplayType = 0;
    group->ToggleMark(QStringLiteral("Z"));
    EXPECT_EQ(group->MarkCount(), 9);
}

TEST_F(DataNavigation, SumAddsEachValueAsItsFormatShowsIt)
{
    TDataPanel* group = lines({2.349, 1.004, 0.5});
    group->OfflineRows()->setRecNo(2);
    EXPECT_DOUBLE_EQ(group->SumColumn(QStringLiteral("ORDER_LINES"), QStringLiteral("QTY"), {}, {}), 3.85);
    EXPECT_DOUBLE_EQ(
        group->SumColumn(QStringLiteral("ORDER_LINES"), QStringLiteral("QTY"), QStringLiteral("%8.1f"), {}), 3.8);
    EXPECT_EQ(group->OfflineRows()->recNo(), 2);  // the current row stays
    EXPECT_EQ(group->SumColumn(QStringLiteral("NOT_MINE"), QStringLiteral("QTY"), {}, {}), 0);
}

}  // namespace
}  // namespace zentra::test
