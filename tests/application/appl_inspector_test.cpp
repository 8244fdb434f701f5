/*
 * Checks the settings inspector in both directions: the text its rows show for an application
 * object, and the way edited cells are turned back into settings. ApplyApplicationInspector gets a
 * row index, or -1 for all rows, and a callback that supplies the cell's text. It parses the text
 * by the rule of that setting, stores it and then has the main menu rebuilt through the service.
 */
#include "application/appl_inspector.h"

#include "application/appl.h"
#include "platform/base/exception.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(ApplicationInspector, RowsInDisplayOrder)
{
    const QList<ApplInspectorRow>& rows = ApplicationInspectorRows();
    QList<int> indexes;
    for (const ApplInspectorRow& row : rows)
        indexes << row.Index;
    // Index identifies a row and is not its position. The colour row at position 3 has index 2,
    // and the font row at position 8 has index 11.
    EXPECT_EQ(indexes, (QList<int>{38, 76, 77, 2,  15, 16, 20, 55, 11, 14, 18, 19, 21, 31,
                                   52, 4,  70, 57, 71, 78, 37, 61, 79, 56, 81, 82, 45}));
    EXPECT_EQ(rows.first().Label, "Debug Mode");
    EXPECT_EQ(rows.last().Label, "Ελχ. Ισοσκ. Λ.Ε. (1/0)");
    EXPECT_EQ(rows[3].Edit, InspectorEdit::Colour);
    EXPECT_EQ(rows[8].Edit, InspectorEdit::Font);

    TDAppl appl;
    appl.Settings.PrintDateTime = 1;
    appl.Settings.FieldFont.Name = "Arial";
    QHash<QString, QString> shown;
    for (const ApplInspectorRow& row : rows)
        shown[row.Label] = row.Value(appl);
    EXPECT_EQ(shown["Print DateTime"], "Yes");
    EXPECT_EQ(shown["Fetch Timeout (sec)"], "30");
    EXPECT_EQ(shown["Editing Box Color"], "16777215");
    EXPECT_EQ(shown["Font of Fields"], "Arial");
    EXPECT_EQ(shown["Debug Mode"], "No");
}

TEST(ApplicationInspector, ApplyParsesTheCellsAndResetsTheSwitches)
{
    TDAppl appl;
    // Both start away from their defaults, so keeping a value can be told from resetting it:
    // "soon" leaves the timeout at 40, while "many" turns 25 into 10.
    appl.Settings.FetchTimeout = 40;
    appl.Settings.GridRows = 25;
    QStringList menus;
    appl.Services.BuildMainMenu = [&](TDAppl&) { menus << "rebuilt"; };
    const QHash<int, QString> cells = {
        {38, "Yes"},     {76, "http://www.example/"},
        {21, "many"},    {79, "soon"},
        {52, "perhaps"}, {70, "perhaps"},
        {37, "-3"},      {45, "-2"},
        {61, "250"},     {2, "not applied"},
        {4, "LPT1"},     {57, "-1"},
    };
    // Rows missing from the hash give an empty string, which is applied like any other cell text.
    ApplyApplicationInspector(appl, -1, [&](int row) { return cells.value(row); });
    const ApplSettings& s = appl.Settings;
    EXPECT_EQ(appl.DebugLog.load(), 1);
    EXPECT_EQ(s.WebSite, "http://www.example/");
    EXPECT_EQ(s.GridRows, 10);           // not a number
    EXPECT_EQ(s.FetchTimeout, 40);       // not a number: kept
    EXPECT_EQ(s.UseCalendarControl, 0);  // none of the items (-1), reset
    EXPECT_EQ(s.PrintDateTime, -1);      // not among the reset switches
    EXPECT_EQ(s.CompileScript, 0);
    // Reset values differ between the switches: this one ends at 1 and CompileScript at 0, though
    // no cell contains either number.
    EXPECT_EQ(s.ErpCheckBalance, 1);
    EXPECT_EQ(s.QueryPageSize, 250);
    // The colour row ignores its cell text, so the colour keeps its default.
    EXPECT_EQ(s.EditingBoxColor, kColorWhite);
    EXPECT_EQ(s.DraftPrinter, "LPT1");
    EXPECT_EQ(s.SupportMail, "");  // an empty cell is an empty text
    EXPECT_EQ(menus, QStringList{"rebuilt"});

    // One row only.
    ApplyApplicationInspector(appl, 79, [](int) { return QStringLiteral("90"); });
    EXPECT_EQ(s.FetchTimeout, 90);
    // The callback answers "90" for whatever row it is asked, so the unchanged 250 proves that
    // only row 79 was applied.
    EXPECT_EQ(s.QueryPageSize, 250);
}

TEST(ApplicationInspector, OutOfRangeNumberRaisesAndMenuErrorsAreShown)
{
    TDAppl appl;
    // 4294967296 is 2 to the power of 32 and does not fit an int. Unlike text that is no number,
    // it raises, and the setting keeps its default of 30.
    EXPECT_THROW(ApplyApplicationInspector(appl, 79, [](int) { return QStringLiteral("4294967296"); }), Exception);
    EXPECT_EQ(appl.Settings.FetchTimeout, 30);

    QStringList messages;
    appl.Services.BuildMainMenu = [](TDAppl&) { throw Exception("menu file missing"); };
    appl.Services.ShowUserMessage = [&](const QString& key, const QString& text) { messages << key + ":" + text; };
    ApplyApplicationInspector(appl, 79, [](int) { return QStringLiteral("-2147483648"); });
    // Written as a subtraction because 2147483648 without its sign does not fit an int. The
    // smallest int is accepted, and it is stored although the menu rebuild fails.
    EXPECT_EQ(appl.Settings.FetchTimeout, -2147483647 - 1);
    EXPECT_EQ(messages, QStringList{"A_USERS_MESSAGE:menu file missing"});
}

}  // namespace
}  // namespace zentra
