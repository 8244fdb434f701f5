/*
 * Describes the application's settings as a table of inspector rows and writes edited cells back
 * into them. Each row ties an index and a label to one setting through a pointer to member, with
 * functions to show and store it, so the same table serves any application object.
 * ApplyApplicationInspector stores the wanted rows by their kind of edit, then replaces certain
 * negative marks by real values and rebuilds the main menu, which therefore sees the finished
 * settings.
 */
#include "application/appl_inspector.h"

#include "application/appl.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"

#include <limits>

namespace zentra {

namespace {

using Int = qint32 ApplSettings::*;
using Text = QString ApplSettings::*;

// The last two places are the number setter and the text setter. applyRow picks one by the kind of
// edit, so a text row must fill the last; in the other place applyRow would call an empty
// function.
ApplInspectorRow textRow(int index, const char* label, Text member)
{
    return {index,
            QString::fromUtf8(label),
            InspectorEdit::Text,
            [member](const TDAppl& a) { return a.Settings.*member; },
            {},
            [member](TDAppl& a, const QString& text) { a.Settings.*member = text; }};
}

ApplInspectorRow intRow(int index, const char* label, InspectorEdit edit, Int member)
{
    return {index,
            QString::fromUtf8(label),
            edit,
            [member, edit](const TDAppl& a) {
                // A pick list shows its word, 0 as "No" and 1 as "Yes". A stored value outside the
                // list, such as -1, is shown as a plain number, which also keeps at() within its
                // range.
                const qint32 value = a.Settings.*member;
                if (edit == InspectorEdit::PickList && value >= 0 && value < InspectorPickItems().size())
                    return InspectorPickItems().at(value);
                return QString::number(value);
            },
            [member](TDAppl& a, qint64 value) { a.Settings.*member = qint32(value); },
            {}};
}

ApplInspectorRow colourRow(int index, const char* label, Int member)
{
    return {index,
            QString::fromUtf8(label),
            InspectorEdit::Colour,
            [member](const TDAppl& a) { return QString::number(a.Settings.*member); },
            [member](TDAppl& a, qint64 value) { a.Settings.*member = qint32(value); },
            {}};
}

ApplInspectorRow fontRow(int index, const char* label, ApplFont ApplSettings::*member)
{
    ApplInspectorRow row{index,
                         QString::fromUtf8(label),
                         InspectorEdit::Font,
                         [member](const TDAppl& a) { return (a.Settings.*member).Name; },
                         {},
                         {}};
    // Hands out the live setting, not a copy, so a change made through the reference takes effect
    // at once. The cell itself shows only the font's name.
    row.FontOf = [member](TDAppl& a) -> ApplFont& { return a.Settings.*member; };
    return row;
}

QList<ApplInspectorRow> makeRows()
{
    constexpr auto Pick = InspectorEdit::PickList;
    constexpr auto Number = InspectorEdit::Number;
    // Built by hand because the debug level is a member of the application object and not of its
    // settings, which the row helpers point into.
    ApplInspectorRow debug{38,
                           QStringLiteral("Debug Mode"),
                           Pick,
                           [](const TDAppl& a) {
                               // Loaded once, so the range test and the lookup use the same number
                               // even if another thread changes the level between them.
                               const int value = a.DebugLog.load();
                               return value >= 0 && value < 2 ? InspectorPickItems().at(value) : QString::number(value);
                           },
                           [](TDAppl& a, qint64 value) { a.DebugLog = int(value); },
                           {}};
    ApplInspectorRow gridRows = intRow(21, "Grid Rows", Number, &ApplSettings::GridRows);
    // Text that is no number, an empty cell included, sets 10 here; "25" sets 25.
    gridRows.HasFallback = true;
    gridRows.Fallback = 10;
    return {
        debug,
        textRow(76, "Web Site", &ApplSettings::WebSite),
        textRow(77, "Support Mail", &ApplSettings::SupportMail),
        colourRow(2, "Editing Box Color", &ApplSettings::EditingBoxColor),
        colourRow(15, "Color of Forms", &ApplSettings::FormColor),
        colourRow(16, "Color of Records", &ApplSettings::RecordColor),
        colourRow(20, "Color of Properties", &ApplSettings::PropertyColor),
        colourRow(55, "Color of Fields Border", &ApplSettings::FieldBorderColor),
        fontRow(11, "Font of Fields", &ApplSettings::FieldFont),
        fontRow(14, "Font of Buttons", &ApplSettings::ButtonFont),
        fontRow(18, "Font of Reports", &ApplSettings::ReportFont),
        fontRow(19, "Font of Properties", &ApplSettings::PropertyFont),
        gridRows,
        intRow(31, "Character Set", Number, &ApplSettings::CharacterSet),
        intRow(52, "Use Calendar Control", Pick, &ApplSettings::UseCalendarControl),
        textRow(4, "Draft Printer", &ApplSettings::DraftPrinter),
        intRow(70, "Print DateTime", Pick, &ApplSettings::PrintDateTime),
        intRow(57, "PageBreak Flag", Pick, &ApplSettings::PageBreak),
        intRow(71, "Search From Start", Pick, &ApplSettings::SearchFromStart),
        intRow(78, "Browser Prog Search", Pick, &ApplSettings::BrowserProgSearch),
        intRow(37, "Compile Script", Number, &ApplSettings::CompileScript),
        intRow(61, "Fetch Rec Count", Number, &ApplSettings::QueryPageSize),
        intRow(79, "Fetch Timeout (sec)", Number, &ApplSettings::FetchTimeout),
        intRow(56, "Show error History", Pick, &ApplSettings::ShowErrorHistory),
        intRow(81, "Show code History", Pick, &ApplSettings::ShowCodeHistory),
        intRow(82, "OpenOnlyNonModal", Pick, &ApplSettings::OpenOnlyNonModal),
        intRow(45, "Ελχ. Ισοσκ. Λ.Ε. (1/0)", Number, &ApplSettings::ErpCheckBalance),
    };
}

void applyRow(TDAppl& appl, const ApplInspectorRow& row, const QString& text)
{
    switch (row.Edit) {
    case InspectorEdit::Text: row.SetText(appl, text); break;
    // "No" stores 0 and "Yes" stores 1. Other text gives -1, which ApplyApplicationInspector turns
    // into 0 for the pick lists named in its resets.
    case InspectorEdit::PickList: row.SetNumber(appl, InspectorPickItems().indexOf(text)); break;
    case InspectorEdit::Number: {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (!ok) {
            // Digits too long even for 64 bits fail the conversion as well and are handled here
            // like other text, without an error.
            if (row.HasFallback)
                row.SetNumber(appl, row.Fallback);
            break;  // otherwise the setting keeps its value
        }
        // The setter narrows to 32 bits, so larger values must stop here: 3000000000 converts well
        // but exceeds 2147483647 and raises. Rows stored before it keep their new values, and the
        // resets and the menu are not reached.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            throw Exception(QStringLiteral("Range check error"));
        row.SetNumber(appl, value);
        break;
    }
    case InspectorEdit::Colour:
    case InspectorEdit::Font: break;  // set by their dialogs
    }
}

}  // namespace

const QStringList& InspectorPickItems()
{
    static const QStringList items = {QStringLiteral("No"), QStringLiteral("Yes")};
    return items;
}

const QList<ApplInspectorRow>& ApplicationInspectorRows()
{
    // Built at the first call and kept for the whole run, so references to the rows stay valid.
    // The rows carry no values of their own; they read the object they are given.
    static const QList<ApplInspectorRow> rows = makeRows();
    return rows;
}

void ApplyApplicationInspector(TDAppl& appl, int row, const std::function<QString(int)>& cellText)
{
    // A row of -1 stands for the whole table; 21 would ask for the text of "Grid Rows" alone. The
    // cell text is also fetched for colour and font rows, though applyRow does not use it.
    for (const ApplInspectorRow& r : ApplicationInspectorRows())
        if (row == -1 || r.Index == row)
            applyRow(appl, r, cellText(r.Index));

    ApplSettings& s = appl.Settings;
    // Replaces a value equal to one of the marks: with marks -1 and -2 and target 0, -2 becomes 0
    // while 1 stays. The targets used below are themselves no marks, so the order of the marks
    // does not matter.
    auto reset = [](auto& value, std::initializer_list<int> marks, int to) {
        for (int mark : marks)
            if (value == mark)
                value = to;
    };
    // The resets run on each call, even when a single row was applied. The debug level is worked
    // on in a local copy and then stored back.
    int debug = appl.DebugLog.load();
    reset(debug, {-1, -2}, 0);
    appl.DebugLog = debug;
    reset(s.UseCalendarControl, {-1, -2}, 0);
    reset(s.ShowErrorHistory, {-1, -2}, 0);
    reset(s.ShowCodeHistory, {-1, -2}, 0);
    reset(s.OpenOnlyNonModal, {-1, -2}, 0);
    reset(s.PageBreak, {-1, -2}, 0);
    reset(s.CompileScript, {-1, -2, -3}, 0);
    // The one setting here whose marks turn into 1 and not 0.
    reset(s.ErpCheckBalance, {-1, -2}, 1);

    if (!appl.HasService(appl.Services.BuildMainMenu, "DesignApplication", "the main menu"))
        return;
    // The settings are already stored at this point, so a menu that cannot be built is shown to
    // the user and undoes nothing.
    try {
        appl.Services.BuildMainMenu(appl);
    } catch (const std::exception& e) {
        if (appl.Services.ShowUserMessage)
            appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

}  // namespace zentra
