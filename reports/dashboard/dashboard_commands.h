#pragma once
// The dashboard windows' script commands, each replacing the name's earlier handler:
//
// - "OpenChart" (expert, function[, p0 .. p3]): asks the expert and shows its chart in a
//   window of its own;
// - "OpenBoxMatrix" (expert[, values …]): the box dashboard over the expert's answer to
//   those values;
// - "CreateKPI" (suffix): the data element wizard, modal, writing into the form on top.
//
// Where the program has no screen they do nothing.

namespace zentra {

class ScriptEngine;

void RegisterDashboards(ScriptEngine& engine);

}  // namespace zentra
