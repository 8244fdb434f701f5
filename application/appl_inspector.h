#pragma once
// The rows of the "Application Parameters" inspector: the application settings a
// developer edits while designing the application, in their display order. The
// inspector shows them once it exists; the table and the rules of applying an edited
// cell live here, beside the settings.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TDAppl;
struct ApplFont;

enum class InspectorEdit {
    Text,      // stored as typed
    Number,    // a decimal integer
    PickList,  // "No" / "Yes": the chosen item's index
    Colour,    // edit button: the colour dialog; drawn as a swatch
    Font,      // edit button: the font dialog; drawn as the font's name in the font
};

struct ApplInspectorRow {
    int Index;  // the row's index among the 83 rows the fill callback prepares
    QString Label;
    InspectorEdit Edit;
    // The value the cell shows, and the setting an applied cell text sets (numbers and
    // pick lists already parsed). Colour and font rows are edited by their dialogs: a
    // colour row's SetNumber takes the chosen colour (0x00BBGGRR), a font row's FontOf
    // is the font the dialog starts from and changes.
    std::function<QString(const TDAppl&)> Value;
    std::function<void(TDAppl&, qint64)> SetNumber;
    std::function<void(TDAppl&, const QString&)> SetText;
    // What a number row keeps when its text is not a number: the current value, or this.
    bool HasFallback = false;
    qint32 Fallback = 0;
    std::function<ApplFont&(TDAppl&)> FontOf;
};

// The shown rows, in the inspector's display order.
const QList<ApplInspectorRow>& ApplicationInspectorRows();

// The items of every pick list.
const QStringList& InspectorPickItems();

// Applies the cell texts of one row (`row` is a row index) or of every shown row (-1):
// texts as they are, pick lists as the chosen index (-1 for any other text), numbers as
// 64-bit integers (a text that is no number keeps the setting, Grid Rows becomes 10; a
// number outside the 32-bit range raises "Range check error"). Then the switches that
// hold -1 or -2 go back to their defaults, and the main menu is rebuilt (an error there
// is shown to the user). `cellText` gives the text of a row by its row index.
void ApplyApplicationInspector(TDAppl& appl, int row, const std::function<QString(int rowIndex)>& cellText);

}  // namespace zentra
