#pragma once
// Cube reports made from a query design: "Create Pivot Cube" writes the trial report
// "_<name>" (the generated script, run once on a hidden cube form) into the application's
// resource folder and opens it to be tried out; "Publish!" makes the trial the report
// "<name>" and puts "call OpenMISReport("<name>")" into the action catalogue under the
// design's title, after asking when the report already has saved views.

#include "cube/cube_query_design.h"

namespace zentra {

class FormRuntime;
class TZThread;

namespace cube {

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
