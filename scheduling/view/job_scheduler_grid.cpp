/*
 * Shows a position's unfinished steps as rows of texts and writes a planner's corrections back to
 * OV_STEP. One column table gives the headers, the widths and which figures can be corrected, and
 * a row's cell texts follow the same order. A correction changes the row in memory first and then
 * updates the one record with its step key, so a row must come from a load before it can be
 * corrected. A new quantity carries its two percentages along, while the other figures stand
 * alone.
 */
#include "scheduling/view/job_scheduler_grid.h"

#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"

#include <cmath>

namespace zentra::sched {

namespace {

struct ColumnSpec {
    const char* header;
    int width;
    bool editable;
};

// The position in this table is the column number, so Cells() must list its texts in the same
// order. The header texts also serve as keys: ApplyStepGridCell compares against them, so a header
// changed here has to change there too.
const ColumnSpec kColumns[kStepGridColumns] = {
    {"", 25, false},          {"Activity", 300, false},   {"Quantity", 70, true},     {"Measure", 70, false},
    {"Scheduled", 70, false}, {"Finished", 70, false},    {"Scheduling", 100, false}, {"Finishing", 100, false},
    {"Setup(min)", 70, true}, {"CleanUp(min)", 70, true}, {"Rate/hr", 70, true},      {"Position", 100, false},
    {"Batch", 70, true},
};

// Reads with a decimal point whatever the user's locale: "2.5" gives 2.5, while "2,5" counts 0.
// The finite check also turns "inf" and "nan" into 0, so neither reaches the database. Negative
// figures pass as typed.
double figureOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

}  // namespace

QStringList StepGridHeaders()
{
    QStringList headers;
    for (const ColumnSpec& column : kColumns)
        headers << QString::fromLatin1(column.header);
    return headers;
}

int StepGridColumnWidth(int column)
{
    return column >= 0 && column < kStepGridColumns ? kColumns[column].width : 0;
}

bool StepGridEditable(const QString& header)
{
    // The comparison is exact, upper and lower case included. An empty header matches column 0,
    // but that column is not editable, so the answer is still false.
    for (const ColumnSpec& column : kColumns)
        if (column.editable && header == QLatin1String(column.header))
            return true;
    return false;
}

QStringList StepGridRow::Cells() const
{
    // The quantity is rounded for display alone: 12.6 shows as "13" while quant0 stays 12.6 and
    // goes on serving the percentages.
    return {QString(),
            activity,
            QString::asprintf("%.0f", quant0),
            measure,
            NumberText(quantSched),
            NumberText(quantFin),
            NumberText(schedPc),
            NumberText(finPc),
            NumberText(setupMin),
            NumberText(cleanupMin),
            NumberText(rateHr),
            position,
            NumberText(batch)};
}

std::vector<StepGridRow> LoadStepGrid(TZThread& session, const QString& position)
{
    std::vector<StepGridRow> rows;
    // The percentages are taken as stored, not worked out again here. A FINISHED of null counts as
    // unfinished just like 0.
    ScheduleSql(session).forEach(
        QStringLiteral(
            "SELECT OV_STEP, ACTIVITY, STEP_DESCR, QUANT0, QUANT_MEAS, QUANT_SCHED, QUANT_FIN, SCHED_PC, FIN_PC, "
            "SETUP_MIN, CLEANUP_MIN, RATE_HR, RNAME, BATCH FROM OV_STEP WHERE (RNAME = :P) AND "
            "((FINISHED IS NULL) OR (FINISHED = 0)) ORDER BY OV_STEP"),
        {position}, [&rows](TZQuery& q) {
            StepGridRow row;
            row.stepKey = Text(q, QStringLiteral("OV_STEP"));
            // A step made without an activity name is known by its description.
            row.activity = Text(q, QStringLiteral("ACTIVITY"));
            if (row.activity.isEmpty())
                row.activity = Text(q, QStringLiteral("STEP_DESCR"));
            row.measure = Text(q, QStringLiteral("QUANT_MEAS"));
            row.position = Text(q, QStringLiteral("RNAME"));
            row.quant0 = Number(q, QStringLiteral("QUANT0"));
            row.quantSched = Number(q, QStringLiteral("QUANT_SCHED"));
            row.quantFin = Number(q, QStringLiteral("QUANT_FIN"));
            row.schedPc = Number(q, QStringLiteral("SCHED_PC"));
            row.finPc = Number(q, QStringLiteral("FIN_PC"));
            row.setupMin = Number(q, QStringLiteral("SETUP_MIN"));
            row.cleanupMin = Number(q, QStringLiteral("CLEANUP_MIN"));
            row.rateHr = Number(q, QStringLiteral("RATE_HR"));
            row.batch = Number(q, QStringLiteral("BATCH"));
            rows.push_back(row);
        });
    return rows;
}

// Halves round away from zero: 3 of 8 is 37.5 and gives 38. Nothing caps the result, so 12 of 8
// gives 150.
double StepPercent(double part, double whole)
{
    // A quantity of 0 leaves no share to show: 0 rather than an infinite percentage.
    return whole == 0 ? 0 : std::round(part / whole * 100);
}

void ApplyStepGridCell(TZThread& session, StepGridRow& row, const QString& header, const QString& text)
{
    const QString key = Key(row.stepKey, QStringLiteral("step"));
    const double value = figureOf(text);
    const ScheduleSql sql(session);
    const QString where = QStringLiteral(" WHERE (OV_STEP = :K)");
    if (header == u"Quantity") {
        // Quantity and both percentages go in one statement, so the record cannot hold a new
        // quantity with old shares. With 50 scheduled and 20 finished, a typed 200 stores 25 and
        // 10.
        row.quant0 = value;
        row.schedPc = StepPercent(row.quantSched, value);
        row.finPc = StepPercent(row.quantFin, value);
        sql.execute(QStringLiteral("UPDATE OV_STEP SET QUANT0 = :Q, SCHED_PC = :S, FIN_PC = :F") + where,
                    {NumberText(value), NumberText(row.schedPc), NumberText(row.finPc), key});
        return;
    }
    struct Figure {
        const char* header;
        const char* column;
        double StepGridRow::*field;
    };
    // Ties each header to its database column and its field of the row. The column name is set
    // into the statement's text because a name cannot be bound, and it comes from this table
    // alone; the typed figure is bound.
    static const Figure figures[] = {{"Batch", "BATCH", &StepGridRow::batch},
                                     {"Setup(min)", "SETUP_MIN", &StepGridRow::setupMin},
                                     {"CleanUp(min)", "CLEANUP_MIN", &StepGridRow::cleanupMin},
                                     {"Rate/hr", "RATE_HR", &StepGridRow::rateHr}};
    for (const Figure& figure : figures) {
        if (header != QLatin1String(figure.header))
            continue;
        row.*figure.field = value;
        sql.execute(QStringLiteral("UPDATE OV_STEP SET %1 = :V").arg(QLatin1String(figure.column)) + where,
                    {NumberText(value), key});
        return;
    }
}

}  // namespace zentra::sched
