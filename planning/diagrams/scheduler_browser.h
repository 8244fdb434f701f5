#pragma once
// The Scheduler Browser ("APSchedulerForm"): one project as a task grid and a dashboard
// page. In the grid a user names a new project, inserts child tasks, renames and deletes
// tasks, and changes the dates of leaf tasks (the ancestors' spans follow); every change
// is a server project action, which checks that the user may change the project, so the
// grid writes no task itself. A row shows its task indented by level, its dates, role,
// associate and progress.

#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/project_tasks.h"

#include <QWidget>

#include <functional>

class QMenu;
class QTableWidget;
class QTabWidget;

namespace zentra::diagrams {

struct SchedulerBrowserSetup {
    QString code;  // the project code; empty for a new project
    DiagramData data;
    QString user, address;
    std::function<void(const QString& form, const QString& group, const QString& filter)> openForm;
    std::function<void(const QString& text)> showMessage;
    // "Draw Project": the project diagram shown (opened when there is none) and reloaded.
    std::function<void(const QString& projectCode)> drawProject;
    // The dashboard page's content, shown for the task of the grid's current row when the
    // page is opened; none leaves the page empty.
    std::function<QWidget*(QWidget* parent)> dashboard;
    std::function<void(QWidget* page, const QString& taskKey)> configureDashboard;
};

// The project task grid of the browser's first page.
class TaskGrid : public QWidget {
public:
    enum Column { Objects, Activity, Start, End, Role, Associate, Progress };

    explicit TaskGrid(SchedulerBrowserSetup& setup, QWidget* parent = nullptr);

    void LoadProject();
    QString ProjectCode() const { return m_setup.code; }
    QString Pending() const { return m_pending; }
    QTableWidget* Grid() const { return m_grid; }
    QMenu* Menu() const { return m_menu; }
    // The task of a grid row; none for the empty last row or a new project's row.
    const TTreeRecord* Record(int row) const;
    int ProgressOf(int row) const;

    // The menu's items as the right click on a row shows them.
    void ShowMenuFor(int row, const QPoint& globalAt);
    void InsertChild();
    void EditActivity();
    void DeleteActivity();

    // Called when a new project was named: the browser closes.
    std::function<void()> projectCreated;

private:
    void fill();
    void cellEdited(int row, int column);
    void validateActivity(int row, const QString& text);
    void startEditing(int row);
    // Sends a project action for the grid's user; the server's reason is shown when it
    // refuses.
    void sendTaskAction(const char* action, const QStringList& values);

    SchedulerBrowserSetup& m_setup;
    QTableWidget* m_grid;
    QMenu* m_menu;
    std::vector<TTreeRecord> m_records;  // row r holds m_records[r], while r is below their count
    QString m_pending;
    bool m_filling = false;
};

class SchedulerBrowser : public QWidget {
public:
    explicit SchedulerBrowser(SchedulerBrowserSetup setup, QWidget* parent = nullptr);

    TaskGrid* Tasks() const { return m_tasks; }
    QTabWidget* Pages() const { return m_pages; }

private:
    SchedulerBrowserSetup m_setup;
    QTabWidget* m_pages;
    TaskGrid* m_tasks;
    QWidget* m_dashboard = nullptr;
};

}  // namespace zentra::diagrams
