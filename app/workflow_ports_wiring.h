#pragma once
// The ports the workflow, the activity window, the scheduler's run, the optimiser's
// built-in and the report windows declare beside themselves, filled from the application
// object as state of the process context: the main window and its unread counters, the
// form opened last, the memory reading of the traces, the ERP selection of the login and
// the desktop's open action.

namespace zentra {

class TDAppl;

void RegisterWorkflowPortsWiring(TDAppl& appl);

}  // namespace zentra
