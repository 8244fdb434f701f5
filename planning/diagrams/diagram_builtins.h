#pragma once
// The script built-ins that open the diagram windows and reload them: OpenProjectDraw(mode,
// project code), ReloadProject(window), OpenTopoDraw(mode), ReloadTopo(window),
// OpenCategoryDraw(mode, category code), OpenAPScheduler(project code) and
// OpenOrganogramme(mode, head position key). A window is named to the reloads by its
// handle, the decimal text the window gives its edit forms; a handle that names no open
// window of the kind does nothing. Without a screen nothing opens.

#include <QString>

#include <functional>

class QWidget;

namespace zentra {
class FormRuntime;
class TZThread;
}  // namespace zentra

namespace zentra::diagrams {

class SchedulerBrowser;
class TreeDiagramWindow;
class OrganogramWindow;

// What the program adds that this layer cannot reach: the dashboard page of the Scheduler
// Browser (the metrics live above).
struct DiagramHooks {
    std::function<QWidget*(TZThread& session, QWidget* parent)> projectDashboard;
    std::function<void(QWidget* page, const QString& taskKey)> configureProjectDashboard;
};

void RegisterDiagramBuiltins(FormRuntime& runtime, DiagramHooks hooks = {});

// The windows the built-ins open, for the menus and the tests.
TreeDiagramWindow* OpenProjectDiagram(TZThread& session, FormRuntime& runtime, const QString& mode,
                                      const QString& code);
SchedulerBrowser* OpenSchedulerBrowser(TZThread& session, FormRuntime& runtime, const QString& code);
OrganogramWindow* OpenOrganogram(TZThread& session, FormRuntime& runtime, const QString& mode, const QString& head);

// The handle of an open diagram window, and the window of a handle (none when it names
// no open window).
QString WindowHandle(const QWidget* window);
QWidget* WindowOfHandle(const QString& handle);

}  // namespace zentra::diagrams
