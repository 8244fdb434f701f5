#pragma once
// The tree diagrams in the running program: the server's storing of drawn trees and the
// project's tree edits on the server agent's table, and the built-ins that open the
// project, topology and category diagrams, the Scheduler Browser and the organisation
// chart on the form runtime of the screen's thread, the browser's dashboard page holding
// the metrics of a task.

namespace zentra {

class FormRuntime;

void RegisterDiagramsWiring(FormRuntime& forms);

}  // namespace zentra
