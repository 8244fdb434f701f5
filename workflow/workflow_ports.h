#pragma once
// What the workflow and its activity window need of the layers above them: the main
// window that docks the activity window, the form the scripts opened last, the main
// window's unread counters and the scheduling layer's closing of a time record. The
// program body fills the ports once at registration and hands them to the activity built-ins; the free functions below the built-ins read them
// from the process context. A member left empty is a program without that part (a tool,
// a test of a lower layer): the caller then does without.

#include <QString>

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
    // Closes the time record `recordKey` now, in the session's transaction, telling no
    // agent: the scheduling layer's closing, for a logout and the next job's opening.
    std::function<void(TZThread& session, const QString& recordKey)> CloseTimeRecord;
    // Opens the user's time record of a monitored step, charged to `resourceGroup`, in the
    // session's transaction: the scheduling layer's, for a job the user opens.
    std::function<void(TZThread& session, const QString& stepKey, const QString& process, const QString& activity,
                       const QString& userName, const QString& resourceGroup, const QString& monitorFlag)>
        OpenTimeRecord;
};

}  // namespace zentra
