/*
 * Runs the plan optimiser in the background and shows its progress, charts and resulting rows in a
 * window. start() builds an engine over the setup's input and gives it a thread; that thread posts
 * its reports, and last of all a call to finished(), to the window's event queue. finished() joins
 * the thread, takes the run out of m_run and, on success, replaces m_plan. setRunning() sets the
 * buttons from the input and the plan, so it is called after they change. createActivities() and
 * undo() reach the server through send(), which turns the outcome into status text.
 */
#include "planning/view/optimiser_window.h"

#include "planning/plan_protocol.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/chart_module.h"
#include "platform/ui/window_placement.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace zentra::planning {

// One run of the engine on a thread of its own. The engine reports from that thread; each
// report is posted to the window, which drops what arrives after it is gone.
struct OptimiserWindow::Run {
    // Declared before the engine, which is built over it: members are destroyed in reverse order,
    // so the generator outlives the engine.
    std::unique_ptr<SeededRandom> random;
    std::unique_ptr<TGAScheduling> engine;
    std::thread thread;
    // This and the two fields below are written by the worker and read in finished() after the
    // join, so they need no lock.
    QString failure;
    int generations = 0;
    bool cancelled = false;

    // Cancelling first keeps the join short. A run that finished() has already joined is no longer
    // joinable, and one whose engine could not be built has neither engine nor thread, hence both
    // checks.
    ~Run()
    {
        if (engine)
            engine->Cancel();
        if (thread.joinable())
            thread.join();
    }
};

namespace {

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

const QString kFitnessTitle = QStringLiteral("Algorithm Fitness by Calculation");
const QString kDeviationTitle = QStringLiteral("Average Deviation (Convergence) By Calculation");

// The chart of one value per calculation, titled, without a legend.
ChartSpec LineChart(const QString& title, const std::vector<double>& values, const QColor& colour)
{
    // The values 5, 3, 4 give the points (0,5), (1,3), (2,4), a bottom axis from 0 to 2 and a left
    // axis from 3 to 5.
    ChartSpec chart;
    chart.title = title;
    chart.legend = false;
    ChartSeries series{ChartSeries::Line};
    series.color = colour;
    // Starting from the first value rather than from 0 keeps the left axis tight around the data;
    // with no values both ends are 0.
    double low = values.empty() ? 0 : values.front(), high = low;
    for (size_t g = 0; g < values.size(); ++g) {
        series.points.emplace_back(static_cast<double>(g), values[g]);
        low = std::min(low, values[g]);
        high = std::max(high, values[g]);
    }
    chart.series.push_back(std::move(series));
    // The size becomes a double before 1 is taken off, so an empty list gives -1 instead of
    // wrapping round; the maximum then makes the axis 0 to 1, as it does for a single value.
    chart.axes.push_back({.side = Qt::AlignBottom,
                          .title = QStringLiteral("Calculation"),
                          .range = std::pair(0.0, std::max<double>(1, static_cast<double>(values.size()) - 1)),
                          .labelFormat = QStringLiteral("%d")});
    // Equal values would leave an axis of no height, so the top is raised by one: a flat line at 7
    // is drawn between 7 and 8.
    chart.axes.push_back({.side = Qt::AlignLeft, .range = std::pair(low, high > low ? high : low + 1)});
    return chart;
}

QWidget* ChartView(const QString& name, const QString& title, QWidget* parent)
{
    QWidget* view = Charts().NewView(parent);
    view->setObjectName(name);
    // An empty chart under the final title, so the page has its heading before the first run.
    ChartSpec empty;
    empty.title = title;
    empty.legend = false;
    Charts().Show(view, empty);
    return view;
}

QString Moment(double day)
{
    // One number carries both the date and the time of day, so it is formatted twice.
    return DateToStr(day, AppFormatSettings()) + u' ' + TimeToStr(day, AppFormatSettings());
}

}  // namespace

OptimiserWindow::OptimiserWindow(OptimiserSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TGAFrm"));
    setWindowTitle(QStringLiteral("Optimizing Algorithm"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout;
    auto* optimise = new QGroupBox(QStringLiteral("Step1 : Optimize Plan"), this);
    auto* optimiseRow = new QHBoxLayout(optimise);
    const std::pair<const char*, const char*> objectives[] = {{"Button1", "for Production Makespan"},
                                                              {"AdvGlowButton2", "for Labor Hours"},
                                                              {"AdvGlowButton3", "for Machine Idle Time"},
                                                              {"AdvGlowButton4", "for Given Staff"}};
    // Matched to the objectives above by position: the button at index i starts kinds[i], so both
    // arrays must be reordered or extended together, and the loop's bound with them.
    const PlanObjective kinds[] = {PlanObjective::Makespan, PlanObjective::Labour, PlanObjective::MachineIdle,
                                   PlanObjective::GivenStaff};
    for (int i = 0; i < 4; ++i) {
        QPushButton* button =
            Button(QString::fromLatin1(objectives[i].first), QString::fromLatin1(objectives[i].second), optimise);
        // The kind is captured by value because the array is gone once the constructor returns.
        connect(button, &QPushButton::clicked, this, [this, kind = kinds[i]] { start(kind); });
        optimiseRow->addWidget(button);
        m_objectives << button;
    }
    auto* view = new QGroupBox(QStringLiteral("Step 2 : View Plan"), this);
    auto* viewRow = new QHBoxLayout(view);
    m_dashboard = Button(QStringLiteral("AdvGlowButton1"), QStringLiteral("Dashboard"), view);
    connect(m_dashboard, &QPushButton::clicked, this, [this] {
        // Caught here so that a failing dashboard ends as a status line and does not leave the
        // slot through Qt's event loop.
        try {
            if (m_setup.dashboard)
                m_setup.dashboard();
        } catch (const std::exception& e) {
            say(ExceptionMessage(e));
        }
    });
    viewRow->addWidget(m_dashboard);
    auto* accept = new QGroupBox(QStringLiteral("Step 3 : Accept Plan"), this);
    auto* acceptRow = new QHBoxLayout(accept);
    m_create = Button(QStringLiteral("CeateActivBtn"), QStringLiteral("Create Activities"), accept);
    m_undo = Button(QStringLiteral("UndoBtn"), QStringLiteral("Undo"), accept);
    connect(m_create, &QPushButton::clicked, this, [this] { createActivities(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { undo(); });
    acceptRow->addWidget(m_create);
    acceptRow->addWidget(m_undo);
    // The stretch factors 4, 1 and 2 follow the number of buttons in each box.
    buttons->addWidget(optimise, 4);
    buttons->addWidget(view, 1);
    buttons->addWidget(accept, 2);
    layout->addLayout(buttons);

    auto* progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setValue(0);
    m_cancel = Button(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    layout->addLayout(progressRow);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Page"));
    m_log = new QPlainTextEdit(m_pages);
    m_log->setObjectName(QStringLiteral("lbDisplay"));
    m_log->setReadOnly(true);
    m_fitnessChart = ChartView(QStringLiteral("ChartFitness"), kFitnessTitle, m_pages);
    m_deviationChart = ChartView(QStringLiteral("ChartAvgDeviation"), kDeviationTitle, m_pages);
    // The eight columns are filled by index in showPlan(), so a change to their number or order
    // must be made there as well.
    m_grid = new QTableWidget(0, 8, m_pages);
    m_grid->setObjectName(QStringLiteral("PlanGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Station"), QStringLiteral("Product"), QStringLiteral("Activity"),
                                       QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Persons"),
                                       QStringLiteral("Quantity"), QStringLiteral("Shift")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_pages->addTab(m_log, QStringLiteral("Text"));
    m_pages->addTab(m_fitnessChart, QStringLiteral("Fitness"));
    m_pages->addTab(m_deviationChart, QStringLiteral("Convergence"));
    m_pages->addTab(m_grid, QStringLiteral("Plan"));
    m_pages->setCurrentWidget(m_deviationChart);
    layout->addWidget(m_pages, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setWordWrap(true);  // the plan's note on the shifts is a sentence long
    layout->addWidget(m_status);

    // A refusal may accompany a usable input, as when the server would not store it. The reason is
    // then shown, while the objective buttons still follow the input alone.
    if (!m_setup.input || !m_setup.refusal.isEmpty()) {
        say(m_setup.refusal.isEmpty() ? QStringLiteral("The script gave no plan to optimise") : m_setup.refusal);
        m_log->appendPlainText(m_status->text());
    }
    // Last, because it touches the buttons created above and gives them their first state.
    setRunning(false);
}

// The run ends before the window does: its thread posts to the window to the last.
OptimiserWindow::~OptimiserWindow()
{
    m_run.reset();
}

QString OptimiserWindow::Status() const
{
    return m_status->text();
}

void OptimiserWindow::say(const QString& text)
{
    m_status->setText(text);
}

void OptimiserWindow::setRunning(bool running)
{
    // Undo needs an input but no plan, so it is available before any run in this window. Create
    // Activities needs rows, which is why finished() sets m_plan before it calls this. The
    // dashboard does not depend on the run and stays usable during one.
    const bool planned = m_setup.input.has_value();
    for (QPushButton* button : m_objectives)
        button->setEnabled(!running && planned);
    m_create->setEnabled(!running && !m_plan.empty());
    m_undo->setEnabled(!running && planned);
    m_cancel->setEnabled(running);
    m_dashboard->setEnabled(static_cast<bool>(m_setup.dashboard));
}

// Starts one run at a time: the call does nothing while a run is held or when there is no input.
// The previous plan and its grid stay until a new run succeeds, though the log is cleared at once.
void OptimiserWindow::start(PlanObjective objective)
{
    if (m_run || !m_setup.input)
        return;
    const PlanInput& input = *m_setup.input;
    const GaSettings settings = TGAScheduling::OptimiserSettings(input.products);
    // The bar has one step for each expected status line: 2 preliminary runs of 10 samples and 50
    // composite runs would make 70. The engine gets the same settings, so the two counts belong
    // together.
    m_progress->setRange(0, settings.PrelimRuns * settings.PrelimSamples + settings.CompositeRuns);
    m_progress->setValue(0);
    m_log->clear();
    const QPointer<OptimiserWindow> window(this);
    GaProgress progress;
    // Called away from the window's thread, so the widgets are touched in the queued part. The
    // line is captured by value since it is used after this call has returned.
    progress.status = [window](const QString& line) {
        QMetaObject::invokeMethod(
            window,
            [window, line] {
                if (window) {
                    window->m_progress->setValue(window->m_progress->value() + 1);
                    window->say(line);
                }
            },
            Qt::QueuedConnection);
    };
    progress.log = [window](const QString& line) {
        QMetaObject::invokeMethod(
            window,
            [window, line] {
                if (window)
                    window->m_log->appendPlainText(line);
            },
            Qt::QueuedConnection);
    };
    // Held locally until the engine exists: if its constructor raises, m_run stays empty and the
    // window remains ready for another start.
    auto run = std::make_unique<Run>();
    try {
        // Seeding from the clock lets repeated runs over the same input search differently and so
        // end in different plans.
        run->random = std::make_unique<SeededRandom>(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
        run->engine = std::make_unique<TGAScheduling>(input, objective, settings, *run->random, std::move(progress),
                                                      m_setup.threads);
    } catch (const Exception& e) {
        say(e.message());
        return;
    }
    // Stored before the thread starts, so that Cancel and the destructor can reach the run from
    // its first moment.
    m_run = std::move(run);
    setRunning(true);
    // The worker keeps a plain pointer. It stays valid because the Run is not destroyed before its
    // thread is joined, by finished() or by ~Run.
    Run* current = m_run.get();
    current->thread = std::thread([current, window] {
        // An exception leaving a thread's function would end the program, so it is kept as text
        // for finished(). The generation count then stays 0 and the charts come out empty.
        try {
            current->generations = current->engine->Run();
        } catch (const std::exception& e) {
            current->failure = ExceptionMessage(e);
        }
        current->cancelled = current->engine->Cancelled();
        // Posted after the results are stored and after the worker's own earlier reports, which Qt
        // delivers to the window in the order they were posted.
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (window)
                    window->finished();
            },
            Qt::QueuedConnection);
    });
}

void OptimiserWindow::cancel()
{
    // Only a request: m_run and the disabled buttons stay as they are until the worker returns and
    // finished() runs.
    if (m_run)
        m_run->engine->Cancel();
}

void OptimiserWindow::finished()
{
    if (!m_run)
        return;
    // The worker has posted its last call by now, so the wait is brief; after it the fields it
    // wrote can be read.
    m_run->thread.join();
    // Emptying m_run makes Running() false and lets start() work again. The local owner keeps the
    // engine alive for the references used below.
    std::unique_ptr<Run> run = std::move(m_run);
    const TGAScheduling& engine = *run->engine;
    // Cuts a series to the generations Run() reported, leaving out any slots beyond them. With 40
    // generations in a list of 70 the chart gets the first 40; the list must hold at least that
    // many.
    const auto shown = [&](const std::vector<double>& values) {
        return std::vector<double>(values.begin(), values.begin() + run->generations);
    };
    showCharts(shown(engine.RunFitness()), shown(engine.RunDeviation()));
    // A failure is reported ahead of a cancellation when both apply, and neither branch touches
    // m_plan.
    if (!run->failure.isEmpty())
        say(QStringLiteral("The run failed: ") + run->failure);
    else if (run->cancelled)
        say(QStringLiteral("The run was cancelled; the plan is as it was"));
    else {
        m_plan = engine.BestPlan();
        showPlan();
        const QString againstShifts = PlanAgainstShifts(m_plan, m_setup.shifts);
        if (!againstShifts.isEmpty())
            m_log->appendPlainText(againstShifts);
        // The end shown is the latest EndTime among the rows, searched for because the last row
        // need not end last. An empty plan has no such row and leaves the date blank.
        say(QStringLiteral("Plan of %1 rows, ending %2 (%3 generations)%4")
                .arg(m_plan.size())
                .arg(m_plan.empty() ? QString()
                                    : Moment(std::max_element(m_plan.begin(), m_plan.end(),
                                                              [](const SchedRow& a, const SchedRow& b) {
                                                                  return a.EndTime < b.EndTime;
                                                              })
                                                 ->EndTime))
                .arg(run->generations)
                .arg(againstShifts.isEmpty() ? QString() : QStringLiteral(". ") + againstShifts));
        // Fills the bar even if fewer status lines came than were expected.
        m_progress->setValue(m_progress->maximum());
    }
    setRunning(false);
}

void OptimiserWindow::showCharts(const std::vector<double>& fitness, const std::vector<double>& deviation)
{
    Charts().Show(m_fitnessChart, LineChart(kFitnessTitle, fitness, QColor(Qt::red)));
    Charts().Show(m_deviationChart, LineChart(kDeviationTitle, deviation, QColor(0, 128, 0)));
}

void OptimiserWindow::showPlan()
{
    m_grid->setRowCount(static_cast<int>(m_plan.size()));
    m_grid->setWordWrap(false);
    const auto cell = [this](int row, int column, const QString& text) {
        // The table owns its items and deletes the one it replaces, so refilling the grid after
        // another run leaks nothing.
        m_grid->setItem(row, column, new QTableWidgetItem(text));
    };
    for (int r = 0; r < static_cast<int>(m_plan.size()); ++r) {
        const SchedRow& row = m_plan[static_cast<size_t>(r)];
        // Number and key share the cell: station 3 with key A7 reads "3 (A7)".
        cell(r, 0, QString::number(row.StationNo) + QStringLiteral(" (") + row.StationKey + u')');
        cell(r, 1, QString::number(row.ProductNo) + QStringLiteral(" (") + row.ProductKey + u')');
        cell(r, 2, row.RowKind);
        cell(r, 3, Moment(row.StartTime));
        cell(r, 4, Moment(row.EndTime));
        cell(r, 5, QString::number(row.RowPersons));
        cell(r, 6, QString::number(row.RowQuantity));
        cell(r, 7, ShiftsOfActivity(row.StartTime, row.EndTime, m_setup.shifts));
    }
    // Done after filling, as the widths are measured from the cells' contents.
    m_grid->resizeColumnsToContents();
}

// Reports the outcome in the status line and lets no standard exception out, including the one an
// unset server function raises. value() gives an empty string past the end of a short reply, so
// the items need no length check.
void OptimiserWindow::send(const QStringList& arguments, const QString& done)
{
    try {
        const QStringList reply = m_setup.server(arguments);
        if (reply.value(0) == u"error")
            say(QStringLiteral("The server refused: ") + reply.value(1));
        else
            say(done);
    } catch (const std::exception& e) {
        say(ExceptionMessage(e));
    }
}

// Turns the rows into text before anything is sent, so a plan that PlanText rejects leaves the
// server untouched.
void OptimiserWindow::createActivities()
{
    if (m_plan.empty() || !m_setup.input)
        return;
    QString text;
    try {
        text = PlanText(*m_setup.input, m_plan, m_setup.yearKey, m_setup.companyKey);
    } catch (const Exception& e) {
        say(e.message());
        return;
    }
    send(CreatePlanArguments(m_setup.sessionKey, m_setup.user, m_setup.process, text),
         QStringLiteral("The plan's %1 activities are written").arg(m_plan.size()));
}

// The request names the process, mass order, fiscal year and company rather than rows, so it does
// not depend on m_plan.
void OptimiserWindow::undo()
{
    if (!m_setup.input)
        return;
    send(DeletePlanArguments(m_setup.sessionKey, m_setup.user, m_setup.process, m_setup.input->massOrderId,
                             m_setup.yearKey, m_setup.companyKey),
         QStringLiteral("The plan's activities are removed"));
}

OptimiserWindow* OpenOptimiserWindow(OptimiserSetup setup)
{
    // Without a parent the window is owned by its close: the returned pointer must not be used
    // after that, nor deleted by the caller while a close may still do so.
    auto* window = new OptimiserWindow(std::move(setup));
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowToolWindow(window);
    return window;
}

}  // namespace zentra::planning
