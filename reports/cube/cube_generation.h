#pragma once
// Cube reports made from a query design: "Create Pivot Cube" writes the trial report
// "_<name>" (the generated script, run once on a hidden cube form) into the application's
// resource folder and opens it to be tried out; "Publish!" makes the trial the report
// "<name>" and puts "call OpenMISReport("<name>")" into the action catalogue under the
// design's title, after asking when the report already has saved views.

#include "reports/cube/cube_query_design.h"

namespace zentra {

class FormRuntime;
class TZThread;

namespace cube {

// The select clause of a design's query with each measure over a text column read as a
// number, where the session's dialect is "MSACCESS" (as the embedded SQLite databases'
// is): the clause is cut at "," into trimmed items (up to the first empty one; a clause
// of more than 100 items is left alone), and for each such measure the first item that
// contains its field name is replaced in the clause by "IIF(<item> IS NULL, 0,
// VAL(<item>)) AS <field>", wherever that text stands (an item "<expression> AS <name>"
// read by its expression). Other dialects keep the clause.
QString NumericTextMeasures(const QString& select, const QStringList& textMeasureFields, const QString& dialect);

// Writes the report `fileName` of the resource folder from the design's script, which
// runs once first (its failures are the script's to report; the file is written all the
// same); with `tryOut` the report is then opened by its command.
void GenerateCubeReport(FormRuntime& runtime, TZThread& session, const QString& fileName, const CubeDesign& design,
                        bool tryOut);

// "Create Pivot Cube": false, with a message to the user, when the design names no cube
// report; else the trial report generated and opened, its query opened once first so that
// its text measures are read as numbers (NumericTextMeasures).
bool CreatePivotCube(FormRuntime& runtime, TZThread& session, const QueryDesign& design);

// "Publish!": false when the user, asked because the report has saved views, declines
// (files and catalogue as they were). Else the catalogue's entry, the trial file copied
// over the report's (and removed), and the design marked published. Raises
// zentra::Exception when there is no trial to publish or a file cannot be written.
bool PublishCubeReport(TZThread& session, QueryDesign& design);

}  // namespace cube
}  // namespace zentra
