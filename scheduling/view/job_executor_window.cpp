/*
 * Draws the job executor's model in a Qt window and hands mouse presses back to it. The planner
 * table has the staffing rows on top and the ten-minute rows below, with one column per resource
 * group. Cells carry the index of their work item or staffing entry, which a press passes to the
 * model. The model answers through its Changed callback, and Rebuild then redraws planner, side
 * lists and menu from the model's present state. The constructor wires the callbacks, builds the
 * widgets and loads the layout, in that order; Start must follow to load a day.
 */
#include "scheduling/view/job_executor_window.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/path_resolver.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/window_placement.h"
#include "scheduling/view/schedule_layout.h"
#include "scheduling/view/scheduler_layout.h"
#include "scheduling/view/scheduler_layout_commands.h"
#include "script/engine.h"
#include "storage/resources/project_folders.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zentra::sched {

namespace {

// Index of the entry a cell shows, into the schedule's items or its staffing as the kind says. It
// is good until the next fillPlanner, which numbers the cells afresh.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
// Kinds start at 1 because a cell without kind data reads as 0, which the click handlers take for
// a plain cell.
constexpr int kItemKind = 1, kStaffingKind = 2;
constexpr int kColumnWidth = 120;

// Day 0 is 30 December 1899, so 45000 is 15 March 2023. The time of day is cut off, and the small
// addition keeps a day stored a hair low from becoming the day before.
QDate dateOfDay(double day)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(day + 1e-9)));
}

double dayOfDate(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// A right press on a widget reported with its point: the planner and the lists open our
// own menu on the press, as the shop floor's touch screens expect.
class RightPress final : public QObject {
public:
    // The target is also the parent, so the filter is deleted together with the widget it watches
    // and nobody has to keep the pointer.
    RightPress(QWidget* target, std::function<void(QPoint)> handler) : QObject(target), m_handler(std::move(handler))
    {
        target->installEventFilter(this);
    }

protected:
    // Returning true keeps the right press from the widget itself, so the table does not move its
    // current cell on it; plannerRightClicked does that by hand. The point is in the target's own
    // coordinates.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                m_handler(mouse->position().toPoint());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QPoint)> m_handler;
};

}  // namespace

// --- The context menu ---

ExecutorMenu::ExecutorMenu(JobExecutor& model, QWidget* parent) : QFrame(parent), m_model(model)
{
    // A plain child frame, not a popup window: it is placed in the parent's coordinates, cannot
    // reach past the parent's edges and does not close by itself on a click elsewhere.
    setObjectName(QStringLiteral("StickyPopup"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(4, 4, 4, 4);
    m_lines->setSpacing(2);
    hide();
}

// Null when the entry is not shown or is an edit box; Edit answers the other way round.
QPushButton* ExecutorMenu::Button(int entry) const
{
    return qobject_cast<QPushButton*>(m_widgets[std::size_t(entry)]);
}

QLineEdit* ExecutorMenu::Edit(int entry) const
{
    return qobject_cast<QLineEdit*>(m_widgets[std::size_t(entry)]);
}

// Builds the menu anew from the model's entries, so hidden entries have no widget at all and their
// slot in m_widgets is null.
void ExecutorMenu::Rebuild()
{
    for (QWidget*& w : m_widgets) {
        if (w) {
            m_lines->removeWidget(w);
            w->hide();
            // Deleted later, not at once: a menu button's click goes to the model, whose Changed
            // can lead back here while that button is still sending its signal. Taking the widget
            // out of the layout and hiding it keeps it from counting in the new size.
            w->deleteLater();
        }
        w = nullptr;
    }
    if (!m_model.MenuShown()) {
        hide();
        return;
    }
    const auto& menu = m_model.Menu();
    for (int i = 0; i < exec_menu::Count; ++i) {
        const ExecutorMenuEntry& entry = menu[std::size_t(i)];
        if (!entry.visible)
            continue;
        if (entry.edit) {
            auto* edit = new QLineEdit(entry.text, this);
            // textEdited reports the user's typing alone. SetMenuText just stores the text and
            // does not raise Changed, so the edit box is not rebuilt under the cursor between two
            // keystrokes.
            QObject::connect(edit, &QLineEdit::textEdited, this,
                             [this, i](const QString& text) { m_model.SetMenuText(i, text); });
            m_widgets[std::size_t(i)] = edit;
        } else {
            auto* button = new QPushButton(entry.caption, this);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 8px;"));
            QObject::connect(button, &QPushButton::clicked, this, [this, i] { m_model.MenuClicked(i); });
            m_widgets[std::size_t(i)] = button;
        }
        m_lines->addWidget(m_widgets[std::size_t(i)]);
    }
    // The size must be settled before the clamping below, which uses it. In a window 1100 wide, a
    // menu 200 wide asked for at x 1000 moves to 900; a menu larger than the window starts at 0.
    adjustSize();
    QPoint at = m_model.MenuPoint();
    QWidget* owner = parentWidget();
    at.setX(qBound(0, at.x(), qMax(0, owner->width() - width())));
    at.setY(qBound(0, at.y(), qMax(0, owner->height() - height())));
    move(at);
    show();
    // The frame is a sibling of the planner and the side lists, so it has to be lifted above them
    // to be seen.
    raise();
}

// --- The window ---

JobExecutorWindow::JobExecutorWindow(ScriptEngine& engine, TZThread& session, const QString& layoutName,
                                     const QString& department, bool developer, bool fullPath,
                                     const std::optional<PositionSettings>& position)
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("TJobExecutorForm"));
    setWindowTitle(TranslateText(&session, QStringLiteral("Job Executor")));
    m_layout = std::make_unique<SchedulerLayout>(engine, session);
    m_model = std::make_unique<JobExecutor>(session);
    m_model->SetLayout(m_layout.get());
    // Comes before the menu and tool bar are built, since both ask the model: the developer menu
    // for PositionScreen, the tool bar for the date.
    if (position) {
        setObjectName(QStringLiteral("TJobExecutorPosForm"));
        m_model->SetPosition(*position);
    }
    m_model->Changed = [this] { Rebuild(); };
    m_model->Tell = [](const QString& text) { UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text); };
    m_model->Beep = [] { QApplication::beep(); };
    // True for OK alone; Cancel and closing the box both count as no.
    m_model->Confirm = [this, &session](const QString& text) {
        return QMessageBox::warning(this, TranslateText(&session, QStringLiteral("Warning")), text,
                                    QMessageBox::Ok | QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
    // Cancel gives nullopt, while an emptied box confirmed with OK gives an empty text, so the
    // model can tell the two apart.
    m_model->AskTime = [this, &session](const QString& prompt, const QString& value) -> std::optional<QString> {
        QDialog dialog(this);
        dialog.setWindowTitle(TranslateText(&session, QStringLiteral("Event Parameters")));
        auto* layout = new QFormLayout(&dialog);
        auto* edit = new QLineEdit(value, &dialog);
        layout->addRow(prompt, edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addRow(buttons);
        // Wide enough for the window manager to show the whole title.
        dialog.setMinimumWidth(WidthForTitle(dialog));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return edit->text();
    };
    // Engine and session are held by reference, so both must outlive the window.
    m_model->RunCommand = [&engine, &session](const QString& command) {
        engine.RunCommandText(command, nullptr, &session);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildDeveloperMenu(developer);
    buildToolBar(layout);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_planner = new QTableWidget(splitter);
    m_planner->setObjectName(QStringLiteral("left_list"));
    m_planner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_planner->setSelectionMode(QAbstractItemView::SingleSelection);
    m_planner->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_planner->verticalHeader()->setDefaultSectionSize(20);
    // Mouse events of a table arrive at its viewport, not at the table, and the header has a
    // viewport of its own; hence two filters, each on a viewport.
    new RightPress(m_planner->viewport(), [this](QPoint at) { plannerRightClicked(at); });
    new RightPress(m_planner->horizontalHeader()->viewport(), [this](QPoint at) { headerRightClicked(at); });
    QObject::connect(m_planner, &QTableWidget::cellClicked, this,
                     [this](int row, int column) { plannerLeftClicked(row, column); });

    m_side = new QWidget(splitter);
    m_side->setObjectName(QStringLiteral("ptomorrow"));
    auto* sideLayout = new QVBoxLayout(m_side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_resources = new QTreeWidget(m_side);
    m_resources->setObjectName(QStringLiteral("res_list"));
    m_resources->setHeaderLabels({TranslateText(&session, QStringLiteral("Workers")),
                                  TranslateText(&session, QStringLiteral("Other Shift")),
                                  TranslateText(&session, QStringLiteral("Departent"))});
    m_resources->setRootIsDecorated(false);
    m_waiting = new QTreeWidget(m_side);
    m_waiting->setObjectName(QStringLiteral("right_list"));
    m_waiting->setHeaderLabels({TranslateText(&session, QStringLiteral("Date")),
                                TranslateText(&session, QStringLiteral("Activity")),
                                TranslateText(&session, QStringLiteral("Quantity"))});
    m_waiting->setRootIsDecorated(false);
    sideLayout->addWidget(m_resources);
    sideLayout->addWidget(m_waiting);
    // The row number is passed as the index into the schedule's resources, which fillSideLists
    // adds in the same order. A press below the last row finds no item and does nothing. The point
    // is mapped to this window because the menu is placed in its coordinates.
    new RightPress(m_resources->viewport(), [this](QPoint at) {
        if (QTreeWidgetItem* row = m_resources->itemAt(at))
            m_model->ResourceRightClicked(m_resources->indexOfTopLevelItem(row),
                                          mapFromGlobal(m_resources->viewport()->mapToGlobal(at)));
    });
    new RightPress(m_waiting->viewport(), [this](QPoint at) {
        if (QTreeWidgetItem* row = m_waiting->itemAt(at))
            m_model->WaitingRightClicked(m_waiting->indexOfTopLevelItem(row),
                                         mapFromGlobal(m_waiting->viewport()->mapToGlobal(at)));
    });
    m_side->hide();
    layout->addWidget(splitter, 1);
    m_menu = new ExecutorMenu(*m_model, this);

    // The path must be set before the load, and the script's settings can be read after it.
    // afterLayoutLoad also needs the tool buttons, so the tool bar has to exist by now.
    m_layout->SetPath(layoutName, fullPath);
    m_layout->Load(QString::number(reinterpret_cast<quintptr>(this)));
    afterLayoutLoad(true);
    if (position) {
        // The kiosk: one button, today, the position's own column filling the window.
        for (QToolButton* button : m_buttons)
            button->setVisible(button->objectName() == u"both_mode_btn");
        for (QWidget* w : std::initializer_list<QWidget*>{m_date, m_departments, m_shiftBox})
            w->hide();
        // Catches the captions beside the hidden date, department and shift boxes, which have no
        // member of their own.
        for (QLabel* label : findChildren<QLabel*>())
            label->hide();
        m_planner->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // Changing a window flag hides a window that is already visible, so this belongs here,
        // before the first show.
        setWindowFlag(Qt::WindowStaysOnTopHint);
        m_department = department;
        resize(1100, 720);
        Rebuild();
        return;
    }

    // Filling an empty combo box selects its first entry and signals a change. The flag keeps the
    // handlers from taking that for the user's choice; index -1 then leaves the box with no
    // department picked.
    m_filling = true;
    m_departments->addItems(m_model->Departments());
    m_departments->setCurrentIndex(-1);
    m_filling = false;
    m_department = department;
    resize(1100, 720);
    Rebuild();
}

// Loads the first day, apart from the constructor so that the caller decides when. The kiosk
// already has its position and loads directly; without a department the window stays empty until
// the user picks one.
void JobExecutorWindow::Start()
{
    if (m_model->PositionScreen()) {
        m_model->Load();
        return;
    }
    if (m_department.isEmpty())
        return;
    // The change handlers are silent while the flag is set, so the model is told the department by
    // hand and the day is loaded once, at the end, instead of once per box.
    m_filling = true;
    m_departments->setCurrentText(m_department);
    m_model->SetDepartment(m_department);
    m_shiftBox->clear();
    m_shiftBox->addItems(m_model->Shifts());
    m_filling = false;
    m_model->Load();
}

JobExecutorWindow::~JobExecutorWindow()
{
    // The widget's members are torn down after this body; with Changed gone, nothing the model
    // does on its way out can call Rebuild on a half-destroyed window.
    m_model->Changed = nullptr;
}

// Runs after each load of a layout. The script settings are read each time, with `firstLoad`
// telling the model whether to take the once-only ones too; the extra buttons are set up on the
// first load and not in the kiosk.
void JobExecutorWindow::afterLayoutLoad(bool firstLoad)
{
    m_model->ReadScriptSettings(firstLoad);
    if (m_model->PositionScreen())
        return;
    if (!firstLoad)
        return;
    for (int n = 1; n <= 5; ++n) {
        QToolButton* button = ToolButton(QStringLiteral("_BUTTON%1").arg(n));
        // The hint decides whether the button exists for the user: a script that sets
        // _BUTTON2_HINT and no other shows button 2 and hides the remaining four.
        const QString hint = m_layout->Var(QStringLiteral("_BUTTON%1_HINT").arg(n));
        button->setToolTip(hint);
        button->setVisible(!hint.isEmpty());
    }
}

// Finds a button by its object name, so the names in the tool bar's table are keys and must stay
// in step with the callers. Null for an unknown name.
QToolButton* JobExecutorWindow::ToolButton(const QString& name) const
{
    for (QToolButton* button : m_buttons)
        if (button->objectName() == name)
            return button;
    return nullptr;
}

// Must run before buildToolBar, which puts the menu bar made here on the layout. Without developer
// rights no bar is made.
void JobExecutorWindow::buildDeveloperMenu(bool developer)
{
    if (!developer)
        return;
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* menu = m_menuBar->addMenu(QStringLiteral("Menu"));
    menu->addAction(QStringLiteral("Code"), this, [this] { editCode(); })->setObjectName(QStringLiteral("Code1"));
    menu->addAction(QStringLiteral("Open Resource"), this, [this] { openLayout(); })
        ->setObjectName(QStringLiteral("OpenMI1"));
    menu->addAction(QStringLiteral("Save Resource"), this, [this] { SaveLayout(*m_layout); })
        ->setObjectName(QStringLiteral("SaveMI1"));
    menu->addAction(QStringLiteral("Save As Resource"), this, [this] { saveLayoutAs(); })
        ->setObjectName(QStringLiteral("SaveAsMI1"));
    // The kiosk names its publishing for what it does.
    menu->addAction(m_model->PositionScreen() ? QStringLiteral("Save Resource To Server")
                                              : QStringLiteral("Publish Resource"),
                    this, [this] { m_layout->Publish(); })
        ->setObjectName(QStringLiteral("SaveResourceToServer1"));
}

void JobExecutorWindow::buildToolBar(QVBoxLayout* layout)
{
    if (m_menuBar)
        layout->setMenuBar(m_menuBar);
    auto* bar = new QWidget(this);
    // The day's choice on one row, the tool buttons on the next: together they would make
    // the window wider than a screen.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    auto* buttons = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(buttons);
    row->addWidget(new QLabel(QStringLiteral("Starting Date"), bar));
    m_date = new QDateEdit(dateOfDay(m_model->Date()), bar);
    m_date->setObjectName(QStringLiteral("dat"));
    m_date->setCalendarPopup(true);
    row->addWidget(m_date);
    row->addWidget(new QLabel(QStringLiteral("Departmnent"), bar));
    m_departments = new QComboBox(bar);
    m_departments->setObjectName(QStringLiteral("cb_dep"));
    m_departments->setMinimumWidth(140);
    row->addWidget(m_departments);
    row->addWidget(new QLabel(QStringLiteral("Shift"), bar));
    m_shiftBox = new QComboBox(bar);
    m_shiftBox->setObjectName(QStringLiteral("cb_shift"));
    m_shiftBox->setMinimumWidth(110);
    row->addWidget(m_shiftBox);

    // One row per tool button, in the order shown; the action runs on each click.
    struct ButtonSpec {
        const char* name;
        const char* text;
        const char* hint;
        std::function<void()> action;
    };
    // The actions capture the model itself through this reference, not the local name, so they
    // stay valid after this function returns.
    JobExecutor& m = *m_model;
    const std::vector<ButtonSpec> specs = {
        {"both_mode_btn", "Refresh", "Refresh View", [&m] { m.Load(); }},
        {"zoom_btn", "Fit", "", [this] { toggleFit(); }},
        {"user_mode_btn", "Staff", "Set/Reset Employees View",
         [this] {
             // A widget in a hidden parent counts as not visible. With the side panel closed, the
             // press therefore opens it with the workers shown; with the panel open it toggles the
             // workers and leaves the waiting list.
             m_resources->setVisible(!m_resources->isVisible() || !m_side->isVisible());
             m_side->setVisible(true);
         }},
        {"oper_mode_btn", "Side", "Set/Reset Operations View", [this] { m_side->setVisible(!m_side->isVisible()); }},
        {"start_btn", "Start", "Start Department's Shift", [&m] { m.ShiftEvent(ShiftButton::Start); }},
        {"stop_btn", "Stop", "Stop Departmant's Shift", [&m] { m.ShiftEvent(ShiftButton::Stop); }},
        {"int_start_btn", "Break", "Start Department's Shift Break", [&m] { m.ShiftEvent(ShiftButton::BreakStart); }},
        {"int_stop_btn", "End break", "Stop Departmant's Shift Break", [&m] { m.ShiftEvent(ShiftButton::BreakStop); }},
        {"overtime_btn", "Overtime", "Start Department's Overtime", [&m] { m.ShiftEvent(ShiftButton::Overtime); }},
        {"copy_btn", "Copy", "Copy Shift's Staffing", [&m] { m.CopyStaffing(); }},
        {"paste_btn", "Paste", "Paste Shift's Staffing", [&m] { m.PasteStaffing(); }},
        {"edit_res_btn", "Staffing times", "View Resource's Times", [&m] { m.ViewResourceTimes(); }},
        {"edit_step_btn", "Activity times", "View Activities Times", [&m] { m.ViewActivitiesTimes(); }},
        {"edit_perf_btn", "Performances", "View Performances", [&m] { m.ViewPerformances(); }},
        {"dashboard_btn", "Dashboard", "Show Shift's Dashoboard", [&m] { m.ShowDashboard(); }},
        {"_BUTTON1", "1", "", [&m] { m.ExtraButtonClicked(1); }},
        {"_BUTTON2", "2", "", [&m] { m.ExtraButtonClicked(2); }},
        {"_BUTTON3", "3", "", [&m] { m.ExtraButtonClicked(3); }},
        {"_BUTTON4", "4", "", [&m] { m.ExtraButtonClicked(4); }},
        {"_BUTTON5", "5", "", [&m] { m.ExtraButtonClicked(5); }},
    };
    for (const ButtonSpec& spec : specs) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setText(QString::fromLatin1(spec.text));
        button->setToolTip(QString::fromLatin1(spec.hint));
        QObject::connect(button, &QToolButton::clicked, this, spec.action);
        buttons->addWidget(button);
        m_buttons.push_back(button);
    }
    ToolButton(QStringLiteral("zoom_btn"))->setCheckable(true);
    // The shift's break buttons wait for a screen that enables them.
    ToolButton(QStringLiteral("int_start_btn"))->setEnabled(false);
    ToolButton(QStringLiteral("int_stop_btn"))->setEnabled(false);
    row->addStretch(1);
    buttons->addStretch(1);
    layout->addWidget(bar);

    // Connected after the date box got its first value, so building the tool bar does not load a
    // day.
    QObject::connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        m_model->SetDate(dayOfDate(date));
        if (!m_filling)
            m_model->Load();
    });
    // A new department refills the shift box under the flag, so the first shift's selection does
    // not count as a pick. The day itself is not loaded here; a change of shift or date, or
    // Refresh, does that.
    QObject::connect(m_departments, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_filling)
            return;
        m_filling = true;
        m_model->SetDepartment(text);
        m_shiftBox->clear();
        m_shiftBox->addItems(m_model->Shifts());
        m_filling = false;
    });
    QObject::connect(m_shiftBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_filling)
            return;
        m_model->SetShift(text);
        m_model->Load();
    });
}

// Runs on each change the model reports and redraws everything from its state. applyFit comes last
// because it sizes the rows that fillPlanner has just created.
void JobExecutorWindow::Rebuild()
{
    setWindowTitle(m_model->Caption());
    fillPlanner();
    fillSideLists();
    m_menu->Rebuild();
    applyFit();
}

void JobExecutorWindow::toggleFit()
{
    m_fit = !m_fit;
    if (QToolButton* zoom = ToolButton(QStringLiteral("zoom_btn")))
        zoom->setChecked(m_fit);
    applyFit();
}

// Switches the planner between fixed sizes with scroll bars and the whole day squeezed into the
// window. Both branches set everything the other one changes, so the function can be run again at
// any time.
void JobExecutorWindow::applyFit()
{
    QHeaderView* columns = m_planner->horizontalHeader();
    QHeaderView* rows = m_planner->verticalHeader();
    if (!m_fit) {
        // The kiosk's single column keeps the stretch the constructor gave it.
        if (!m_model->PositionScreen())
            columns->setSectionResizeMode(QHeaderView::Interactive);
        columns->setDefaultSectionSize(kColumnWidth);
        rows->setSectionResizeMode(QHeaderView::Interactive);
        // Gives back the style's own minimum, which the fitted view lowers to 1 so that rows can
        // get thinner than that.
        rows->setMinimumSectionSize(-1);
        rows->setDefaultSectionSize(20);
        for (int row = 0; row < m_planner->rowCount(); ++row)
            m_planner->setRowHeight(row, 20);
        m_planner->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_planner->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    // The whole day in the window: the columns share its width and the rows its height.
    m_planner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both bars go before the viewport is measured, since a visible bar would take part of its
    // height.
    m_planner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columns->setSectionResizeMode(QHeaderView::Stretch);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    const int count = m_planner->rowCount();
    // Whole pixels: 600 pixels for 109 rows give 5 each, and the 55 left over stay blank below.
    // With more rows than pixels each row keeps 1, and the last ones fall below the edge. With no
    // rows the division is skipped.
    const int height = count > 0 ? qMax(1, m_planner->viewport()->height() / count) : 20;
    rows->setDefaultSectionSize(height);
    for (int row = 0; row < count; ++row)
        m_planner->setRowHeight(row, height);
}

void JobExecutorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stretched columns follow the window by themselves, but the row height is a computed
    // number and has to be worked out again.
    if (m_fit)
        applyFit();
}

// The answer is x = column and y = table row. With two staffing rows and displayStart 36, an item
// starting at 08:00 is in time row 12 and so in table row 14. A start before the first shown row
// counts as that row. The index is not checked.
QPoint JobExecutorWindow::CellOfItem(int item) const
{
    const ExecutorSchedule& s = m_model->Schedule();
    const ExecutorItem& it = s.items[std::size_t(item)];
    return QPoint(it.column, m_staffingRows + qMax(0, s.RowOf(it.start - std::floor(it.start + 1e-9))));
}

// Counts the earlier entries of the same column, which gives the row fillPlanner uses, since it
// stacks each column's staffing in schedule order.
QPoint JobExecutorWindow::CellOfStaffing(int staffing) const
{
    const ExecutorSchedule& s = m_model->Schedule();
    const int column = s.staffing[std::size_t(staffing)].column;
    int row = 0;
    for (int i = 0; i < staffing; ++i)
        if (s.staffing[std::size_t(i)].column == column)
            ++row;
    return QPoint(column, row);
}

// Redraws the table in layers: background cells for all time rows, then staffing, then work items.
// setItem owns the cell and deletes the one it replaces, so pointers to cells do not survive this
// call.
void JobExecutorWindow::fillPlanner()
{
    const ExecutorSchedule& s = m_model->Schedule();
    m_planner->clear();
    // clear drops the cells but leaves the spans, and an old span would cover cells of the new
    // day.
    m_planner->clearSpans();
    const int columns = int(s.groups.size());
    // At least one entry, so that the maximum below exists even when the day has no groups.
    std::vector<int> staffed(std::size_t(qMax(columns, 1)), 0);
    for (const ExecutorStaffing& staff : s.staffing)
        if (staff.column >= 0 && staff.column < columns)
            ++staffed[std::size_t(staff.column)];
    // As many rows as the fullest column needs, and never fewer than one, so each column keeps a
    // staffing row to press on when nobody is staffed.
    m_staffingRows = qMax(1, *std::max_element(staffed.begin(), staffed.end()));
    const int timeRows = s.RowCount();
    m_planner->setColumnCount(columns);
    m_planner->setRowCount(m_staffingRows + timeRows);
    QStringList titles;
    for (const auto& group : s.groups)
        titles.append(group->title);
    m_planner->setHorizontalHeaderLabels(titles);
    QStringList rows;
    for (int r = 0; r < m_staffingRows; ++r)
        rows.append(QString());
    // Row 0 is on a full hour, because shift starts are cut to whole hours; each sixth row is
    // therefore an hour. With displayStart 36, row 6 is labelled 07:00.
    for (int r = 0; r < timeRows; ++r)
        rows.append(r % kExecutorSlotsPerHour == 0
                        ? FormatDateTime(QStringLiteral("hh:nn"), s.TimeOfRow(r), AppFormatSettings())
                        : QString());
    m_planner->setVerticalHeaderLabels(rows);

    const QColor active(Qt::white), inactive(0xF0, 0xF0, 0xF0), breakColour = ColourOfBgr(0xC0DCC0);
    for (int r = 0; r < timeRows; ++r) {
        bool onBreak = false;
        for (const ExecutorShift& shift : s.shifts)
            if (shift.fixedBreak && r >= shift.breakStartRow && r < shift.breakEndRow)
                onBreak = true;
        // A break wins over the active hours. The end row is not part of either range, so a break
        // of 10:00 to 10:30 colours three rows.
        const QColor colour = onBreak ? breakColour : (r >= s.activeStart && r < s.activeEnd ? active : inactive);
        for (int c = 0; c < columns; ++c) {
            auto* cell = new QTableWidgetItem();
            cell->setBackground(colour);
            m_planner->setItem(m_staffingRows + r, c, cell);
        }
    }
    // The next unused staffing row of each column. It cannot run past m_staffingRows, because the
    // same entries were counted for it above.
    std::vector<int> nextStaffRow(std::size_t(qMax(columns, 1)), 0);
    for (size_t i = 0; i < s.staffing.size(); ++i) {
        const ExecutorStaffing& staff = s.staffing[i];
        if (staff.column < 0 || staff.column >= columns)
            continue;
        auto* cell = new QTableWidgetItem(staff.record.caption);
        cell->setBackground(StaffingColour(staff.record.overtime));
        cell->setData(kIndexRole, int(i));
        cell->setData(kKindRole, kStaffingKind);
        m_planner->setItem(nextStaffRow[std::size_t(staff.column)]++, staff.column, cell);
    }
    // Work items: one cell at the start row spanning to the end; an item that would overlap
    // one already drawn shows in its start cell only.
    std::vector<std::vector<bool>> taken(std::size_t(columns), std::vector<bool>(std::size_t(timeRows), false));
    for (size_t i = 0; i < s.items.size(); ++i) {
        const ExecutorItem& it = s.items[i];
        if (it.column < 0 || it.column >= columns)
            continue;
        // Rows are counted from midnight of the start day, so an item running past midnight has an
        // end above 1 and is cut at the last shown row instead of wrapping to the top.
        const double day = std::floor(it.start + 1e-9);
        const int first = qBound(0, s.RowOf(it.start - day), qMax(0, timeRows - 1));
        // The slot in which the item ends is not filled: 08:00 to 10:00 with displayStart 36 takes
        // rows 12 to 23. An item shorter than a slot still gets its start row.
        const int last = qBound(first, s.RowOf(it.end - day) - 1, qMax(0, timeRows - 1));
        bool free = true;
        for (int r = first; r <= last; ++r)
            free = free && !taken[std::size_t(it.column)][std::size_t(r)];
        if (timeRows == 0)
            continue;
        auto* cell = new QTableWidgetItem(it.caption);
        const QColor colour = ExecutorStateColour(it.record.state).value_or(Qt::white);
        cell->setBackground(colour);
        // White text on dark state colours, black on the others; lightness runs from 0 to 255.
        cell->setForeground(colour.lightness() < 110 ? Qt::white : Qt::black);
        cell->setToolTip(it.caption);
        cell->setData(kIndexRole, int(i));
        cell->setData(kKindRole, kItemKind);
        m_planner->setItem(m_staffingRows + first, it.column, cell);
        if (free) {
            for (int r = first; r <= last; ++r)
                taken[std::size_t(it.column)][std::size_t(r)] = true;
            // An item of one row needs no span.
            if (last > first)
                m_planner->setSpan(m_staffingRows + first, it.column, last - first + 1, 1);
        }
    }
    if (const ExecutorShift* shift = s.CurrentShift(); shift && timeRows > 0) {
        // The current shift's first row at the top; the first shift's keeps the staffing rows
        // above it in sight.
        const int shiftRow = qBound(0, shift->startRow - s.displayStart, timeRows - 1);
        // With displayStart 36 and two staffing rows, a shift from 14:00 has shift row 84 - 36 =
        // 48 and table row 50. This runs on each rebuild, so the view returns to the current shift
        // whenever the model changes.
        const int row = shiftRow == 0 ? 0 : m_staffingRows + shiftRow;
        if (columns > 0)
            m_planner->scrollTo(m_planner->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    }
}

// Rows are added in schedule order and not sorted, because the right-press handlers hand the row
// number to the model as an index. Sorting or filtering here would make a press act on another
// entry.
void JobExecutorWindow::fillSideLists()
{
    const ExecutorSchedule& s = m_model->Schedule();
    m_resources->clear();
    for (const StaffableResource& r : s.resources)
        m_resources->addTopLevelItem(new QTreeWidgetItem({r.record.title, r.otherShift, r.department}));
    m_waiting->clear();
    for (const WaitingItem& w : s.waiting)
        m_waiting->addTopLevelItem(new QTreeWidgetItem({w.dateText, w.record.shownText, w.quantityText}));
}

// Chooses the model's handler from what lies under the press: a work item, a staffing entry, an
// empty staffing cell or a time cell. The model call ends each branch, because it can rebuild the
// planner and delete `cell`.
void JobExecutorWindow::plannerRightClicked(QPoint at)
{
    const QModelIndex index = m_planner->indexAt(at);
    const QPoint here = mapFromGlobal(m_planner->viewport()->mapToGlobal(at));
    if (!index.isValid())
        return;
    m_planner->setCurrentCell(index.row(), index.column());
    // Empty staffing cells have no item, so null is normal here. On a work item spanning several
    // rows, the table answers with the span's first cell, where the index is kept.
    QTableWidgetItem* cell = m_planner->item(index.row(), index.column());
    const int kind = cell ? cell->data(kKindRole).toInt() : 0;
    if (kind == kItemKind) {
        // The menu of a work item opens 100 pixels lower, so it does not lie over the spot that
        // was pressed.
        m_model->ItemRightClicked(cell->data(kIndexRole).toInt(), here + QPoint(0, 100));
    } else if (kind == kStaffingKind) {
        m_model->StaffingRightClicked(cell->data(kIndexRole).toInt(), here);
    } else if (index.row() < m_staffingRows) {
        m_model->HeaderRightClicked(index.column(), here);
    } else {
        // The model counts time rows from the first shown one, without the staffing rows above
        // them.
        m_model->CellRightClicked(index.column(), index.row() - m_staffingRows, here);
    }
}

// On the department screen a left click selects the cell and closes an open menu. The kiosk also
// acts on it: a work item or an empty staffing cell goes to the model, and other cells just close
// the menu.
void JobExecutorWindow::plannerLeftClicked(int row, int column)
{
    // Asked before SelectCell, which may itself change the menu's state.
    const bool wasShown = m_model->MenuShown();
    // The row is negative on a staffing cell: table row 0 with two staffing rows is passed as -2.
    m_model->SelectCell(column, row - m_staffingRows);
    if (!m_model->PositionScreen()) {
        if (wasShown)
            m_model->CloseMenu();
        return;
    }
    // Fetched after SelectCell, since a redraw during that call would have deleted a cell fetched
    // before it.
    QTableWidgetItem* cell = m_planner->item(row, column);
    const int kind = cell ? cell->data(kKindRole).toInt() : 0;
    // cellClicked brings no mouse point, so the middle of the cell stands in for it.
    const QRect rect = m_planner->visualRect(m_planner->model()->index(row, column));
    const QPoint here = mapFromGlobal(m_planner->viewport()->mapToGlobal(rect.center()));
    if (kind == kItemKind)
        m_model->ItemClicked(cell->data(kIndexRole).toInt(), here + QPoint(0, 100));
    else if (kind != kStaffingKind && row < m_staffingRows)
        m_model->HeaderClicked(column, here + QPoint(0, 100));
    else if (wasShown)
        m_model->CloseMenu();
}

void JobExecutorWindow::headerRightClicked(QPoint at)
{
    // Gives -1 to the right of the last column, and that is passed on as the column.
    const int column = m_planner->horizontalHeader()->logicalIndexAt(at);
    m_model->HeaderRightClicked(column, mapFromGlobal(m_planner->horizontalHeader()->viewport()->mapToGlobal(at)));
}

void JobExecutorWindow::editCode()
{
    EditLayoutCode(this, *m_layout);
}

// Loads under the same key as the constructor, this window's address as text. The settings are
// read again if the load succeeds, but the extra buttons keep their first state.
void JobExecutorWindow::openLayout()
{
    if (OpenLayoutFile(*m_layout, QString::number(reinterpret_cast<quintptr>(this))))
        afterLayoutLoad(false);
}

void JobExecutorWindow::saveLayoutAs()
{
    SaveLayoutAs(*m_layout);
}

// Opens the kiosk. The window has no parent and no owner: it deletes itself when closed, so the
// pointer must not be kept. The day is loaded before the window is shown, so it does not appear
// empty first.
void OpenJobExecutorPos(ScriptEngine& engine, TZThread& session, const QString& layoutName,
                        const PositionSettings& position)
{
    auto* window =
        new JobExecutorWindow(engine, session, layoutName, position.department, MayDevelop(&session), false, position);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Start();
    window->showMaximized();
}

// Opens the department screen with the same ownership and order of calls as the kiosk: deletion on
// close is set first, then the day is loaded, then the window is shown.
void OpenJobExecutor(ScriptEngine& engine, TZThread& session, const QString& layoutName, const QString& department)
{
    auto* window = new JobExecutorWindow(engine, session, layoutName, department, MayDevelop(&session));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Start();
    ShowToolWindow(window);
}

}  // namespace zentra::sched
