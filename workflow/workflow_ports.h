#pragma once
// What the workflow and its activity window need of the layers above them: the main
// window that docks the activity window, the form the scripts opened last, and the main
// window's unread counters. The program body fills the ports once at registration and
// hands them to the activity built-ins; the free functions below the built-ins read them
// from the process context. A member left empty is a program without that part (a tool,
// a test of a lower layer): the caller then does without.

#include <functional>

namespace zentra {

class FormDock;
class TDForm;
class TZThread;

struct WorkflowPorts {
    // The main window's pagers that dock the activity window; none without a main window.
    std::function<FormDock*()> MainDock;
    // Folds the main window's navigation bar, as a press on its button would.
    std::function<void()> FoldNavigationBar;
    // The run-time form opened last, to learn which forms a line of the guide opened.
    std::function<TDForm*()> FormOpenedLast;
    // Counts the session's unread activities, info, support and warnings again for the
    // main window's counters.
    std::function<void(TZThread& session)> CheckForUnreadItems;
    // The open job lists read their rows again once the user acted on a job.
    std::function<void()> RereadJobLists;
};

}  // namespace zentra
