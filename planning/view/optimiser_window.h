#pragma once
// The optimiser's window, "Optimizing Algorithm": four buttons run the engine for one
// objective each on a thread of its own (the window stays live: a progress bar counts the
// generations and Cancel stops the run after the one it is in); the run log, the fitness
// and convergence charts and the plan's rows are shown on its pages; "Dashboard" opens the
// process's metrics, "Create Activities" writes the plan of the last finished run for the
// process on the server and "Undo" takes it back. A cancelled or failed run leaves the plan
// it would have replaced.

#include "planning/plan_shifts.h"
#include "planning/production_plan.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zentra::planning {

// Sends one server event and answers its reply's items ("error" and the reason when it was
// refused); raises when no reply comes.
using PlanServer = std::function<QStringList(const QStringList& arguments)>;

struct OptimiserSetup {
    std::optional<PlanInput> input;  // none when the script's plan was refused
    QString refusal;                 // why, for the log
    QString process, yearKey, companyKey;
    QString sessionKey, user;  // the server events' header
    PlanServer server;
    // "Dashboard": the process's metrics dashboard; none leaves the button disabled.
    std::function<void()> dashboard;
    int threads = 0;  // the engine's; 0 every core the process may use
    // The shifts of the position the plan is for ("step_role"), which the plan's rows are
    // shown against; none: the plan is shown without them.
    std::vector<PlanShift> shifts;
};

class OptimiserWindow final : public QWidget {
public:
    explicit OptimiserWindow(OptimiserSetup setup, QWidget* parent = nullptr);
    ~OptimiserWindow() override;

    bool Running() const { return static_cast<bool>(m_run); }
    // The plan the last finished run made, which "Create Activities" writes.
    const std::vector<SchedRow>& Plan() const { return m_plan; }
    QString Status() const;

private:
    struct Run;

    void start(PlanObjective objective);
    void cancel();
    void finished();
    void createActivities();
    void undo();
    void send(const QStringList& arguments, const QString& done);
    void showCharts(const std::vector<double>& fitness, const std::vector<double>& deviation);
    void showPlan();
    void setRunning(bool running);
    void say(const QString& text);

    OptimiserSetup m_setup;
    std::unique_ptr<Run> m_run;
    std::vector<SchedRow> m_plan;
    QList<QPushButton*> m_objectives;
    QPushButton *m_create = nullptr, *m_undo = nullptr, *m_cancel = nullptr, *m_dashboard = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget *m_fitnessChart = nullptr, *m_deviationChart = nullptr;
    QTableWidget* m_grid = nullptr;
};

// The window over `setup`, shown, deleted when closed.
OptimiserWindow* OpenOptimiserWindow(OptimiserSetup setup);

}  // namespace zentra::planning
