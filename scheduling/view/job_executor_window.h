#pragma once
// The job executor's window: the date, department and shift, the tool buttons, the day
// planner (one column per resource group, the staffing rows on top, one row per 10
// minutes below), the side lists of resources and waiting items, and the context menu, a
// popup of our own that stays open until an entry closes it. It draws the model
// (job_executor.h) and reports the user's mouse to it; it decides nothing itself.

#include "scheduling/view/job_executor.h"

#include <QFrame>
#include <QWidget>

#include <memory>

class QComboBox;
class QResizeEvent;
class QDateEdit;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::sched {

class SchedulerLayout;

// The context menu: the visible entries of the model's 28, one per line.
class ExecutorMenu final : public QFrame {
public:
    ExecutorMenu(JobExecutor& model, QWidget* parent);
    void Rebuild();
    // The button or edit box of an entry while it shows; none otherwise.
    QPushButton* Button(int entry) const;
    QLineEdit* Edit(int entry) const;

private:
    JobExecutor& m_model;
    QVBoxLayout* m_lines;
    std::array<QWidget*, exec_menu::Count> m_widgets{};
};

class JobExecutorWindow final : public QWidget {
public:
    // The window of the job executor over `layoutName` (a layout in the application's
    // resource folder, or with `fullPath` a file anywhere; empty for none) and `department`
    // (empty: the user picks one).
    // With `position` it is the kiosk of one work position: today's shift, worked by left
    // clicks, arrivals by personnel number, no date, department, shift or side lists.
    JobExecutorWindow(ScriptEngine& engine, TZThread& session, const QString& layoutName, const QString& department,
                      bool developer, bool fullPath = false,
                      const std::optional<PositionSettings>& position = std::nullopt);
    ~JobExecutorWindow() override;

    // The first load: the department given (its shifts, the first one) or the kiosk's day.
    void Start();
    JobExecutor& Model() { return *m_model; }
    SchedulerLayout& Layout() { return *m_layout; }
    void Rebuild();

    // --- What tests and the pictures reach ---
    QTableWidget* Planner() const { return m_planner; }
    ExecutorMenu* ContextMenu() const { return m_menu; }
    QToolButton* ToolButton(const QString& name) const;
    QDateEdit* DateEdit() const { return m_date; }
    QComboBox* Departments() const { return m_departments; }
    QComboBox* ShiftBox() const { return m_shiftBox; }
    QTreeWidget* Resources() const { return m_resources; }
    QTreeWidget* Waiting() const { return m_waiting; }
    QWidget* SidePanel() const { return m_side; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    // The planner's rows of staffing above the time rows.
    int StaffingRows() const { return m_staffingRows; }
    // The planner cell of a work item (by index) and of a staffing entry.
    QPoint CellOfItem(int item) const;
    QPoint CellOfStaffing(int staffing) const;

private:
    void buildToolBar(QVBoxLayout* layout);
    // zoom_btn: the planner scaled to fit the window, or back to its own sizes.
    void toggleFit();
    void applyFit();
    void resizeEvent(QResizeEvent* event) override;
    void buildDeveloperMenu(bool developer);
    void fillPlanner();
    void fillSideLists();
    void plannerRightClicked(QPoint at);
    void plannerLeftClicked(int row, int column);
    void headerRightClicked(QPoint at);
    void editCode();
    void openLayout();
    void saveLayoutAs();
    void afterLayoutLoad(bool firstLoad);

    bool m_fit = false;
    std::unique_ptr<SchedulerLayout> m_layout;
    std::unique_ptr<JobExecutor> m_model;
    QMenuBar* m_menuBar = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_departments = nullptr;
    QComboBox* m_shiftBox = nullptr;
    QTableWidget* m_planner = nullptr;
    QWidget* m_side = nullptr;
    QTreeWidget* m_resources = nullptr;
    QTreeWidget* m_waiting = nullptr;
    ExecutorMenu* m_menu = nullptr;
    std::vector<QToolButton*> m_buttons;
    QString m_department;
    int m_staffingRows = 1;
    bool m_filling = false;
};

// Opens the job executor window (not in a process without a screen).
void OpenJobExecutor(ScriptEngine& engine, TZThread& session, const QString& layoutName, const QString& department);
// Opens the kiosk of a position, maximized and on top.
void OpenJobExecutorPos(ScriptEngine& engine, TZThread& session, const QString& layoutName,
                        const PositionSettings& position);

}  // namespace zentra::sched
