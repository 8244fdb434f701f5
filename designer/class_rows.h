#pragma once
// The inspector's rows of the designable classes whose rows are not their record schema's:
// the form, a form panel, a data group, a command button, a list's grid and a drawing.
// Each class gives its rows (index, caption, kind, value, choices) in its display order
// and applies one row, by index, to every selected element of its class; index -1 is the
// "Accept" of a class that asks for it.

#include "storage/schema/form_record_schema.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentra {
class TControl;
}

namespace zentra::design {

// One row as the grid shows it, whatever class gave it.
struct ShownRow {
    int index;
    QString caption;
    InspectorKind kind;
    QString value;
    QStringList choices;
    bool heading = false;
};

struct ClassRows {
    std::vector<ShownRow> rows;  // in display order
    bool accept = false;         // the class wants its rows applied together ("Accept")
};

// The rows of a control of one of these classes; none for any other.
std::optional<ClassRows> ClassRowsOf(TControl& control);

// Applies row `index` (-1: every shown row, as "Accept") with `text` to every control of
// `selected` of the inspected one's class; `rows` are the rows as the grid holds them
// (their texts), which "Accept" reads. False when the inspected control is of none of
// these classes.
bool SetClassRow(TControl& inspected, const std::vector<TControl*>& selected, int index, const QString& text,
                 const std::vector<ShownRow>& rows = {});

}  // namespace zentra::design
