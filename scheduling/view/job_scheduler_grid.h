#pragma once
// The step grid of the task scheduling screen: the steps of a position to place, one row
// each, with the figures a planner corrects in place (quantity, setup and clean-up
// minutes, rate an hour, batch). A correction goes to the step's row of OV_STEP at once;
// a new quantity also sets the scheduled and finished percentages again. Columns are known
// by their (translated) header, as the layout's script sees them.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

// The headers in column order; column 0 has none.
QStringList StepGridHeaders();
constexpr int kStepGridColumns = 13;
// The widths in pixels by column.
int StepGridColumnWidth(int column);
// Whether the column's figure can be corrected ("Quantity", "Setup(min)", "CleanUp(min)",
// "Rate/hr", "Batch").
bool StepGridEditable(const QString& header);

// One step of the grid with the figures it shows and corrects.
struct StepGridRow {
    QString stepKey, activity, measure, position;
    double quant0 = 0, quantSched = 0, quantFin = 0, schedPc = 0, finPc = 0;
    double setupMin = 0, cleanupMin = 0, rateHr = 0, batch = 0;
    // The cell texts in column order.
    QStringList Cells() const;
};

// The position's unfinished steps, oldest first.
std::vector<StepGridRow> LoadStepGrid(TZThread& session, const QString& position);

// The percentage of `part` in `whole`, rounded to a whole number; 0 for no whole.
double StepPercent(double part, double whole);

// The planner typed `text` in the column of `header` of `row`: the row takes the figure
// (an unreadable text counts 0) and the step's row in OV_STEP is updated, the value bound.
// A header of a column that is not corrected changes nothing. Raises when the update fails;
// the row then keeps the typed figure.
void ApplyStepGridCell(TZThread& session, StepGridRow& row, const QString& header, const QString& text);

}  // namespace zentra::sched
