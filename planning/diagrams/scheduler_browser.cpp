/*
 * Builds a project's task grid and the tabbed window that holds it next to a dashboard page.
 * LoadProject reads the tasks into m_records and fill draws a row for each, with the record's
 * index stored on the row so that Record can find it again. An edit starts by naming itself in
 * m_pending; the changed cell then passes through cellEdited and, for names, validateActivity,
 * which send a server action from a zero timer and read the project again. The window and the grid
 * share one setup object, so a project code stored by the grid is seen by both.
 */
#include "planning/diagrams/scheduler_browser.h"

#include "planning/diagrams/project_events.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zentra::diagrams {

namespace {

// Holds, on a row's Objects cell, the index of its task in m_records. A row without a task has no
// value here, which is how Record tells the two apart.
constexpr int kRecordRole = Qt::UserRole;
constexpr int kProgressRole = Qt::UserRole + 1;

// A task's level is a column users write: the indent stops at a depth no drawn tree has.
constexpr int kMaxIndentLevel = 64;

// Three spaces a level, so level 2 puts six spaces before the text and a level above 64 still
// gives 192. The indent becomes part of the cell's text, so validateActivity has to strip it
// before a name is sent.
QString indented(int level, const QString& text)
{
    return QString(3 * std::clamp(level, 0, kMaxIndentLevel), u' ') + text;
}

}  // namespace

// Keeps a reference to the setup, not a copy, so the setup must outlive the grid. The project is
// loaded before the constructor returns, so the setup's data must be ready by then.
TaskGrid::TaskGrid(SchedulerBrowserSetup& setup, QWidget* parent)
    : QWidget(parent), m_setup(setup), m_grid(new QTableWidget(this)), m_menu(new QMenu(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->setObjectName(QStringLiteral("right_list"));
    m_grid->setColumnCount(7);
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Activity"), QStringLiteral("Start"),
                                       QStringLiteral("End"), QStringLiteral("Assigned Role"),
                                       QStringLiteral("Assigned Assosiate"), QStringLiteral("Progress")});
    // One width per column, in the order of the Column enum. The loops here and in fill count to 7
    // as well, so a new column has to be added in all these places.
    const int widths[] = {10, 300, 80, 80, 180, 180, 360};
    for (int c = 0; c < 7; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setMinimumHeight(40);
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the triggers because it opens the task's form. Typing or the
    // edit key opens an editor only on cells whose flags include ItemIsEditable.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, which is what rowAt expects. Below the last
    // row it gives -1, and ShowMenuFor accepts that.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenuFor(m_grid->rowAt(at.y()), m_grid->viewport()->mapToGlobal(at)); });
    // itemChanged also fires when the code itself changes a cell's text, data or flags. m_filling
    // must be true around such changes, or they would be taken for user edits and sent to the
    // server.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling)
            cellEdited(item->row(), item->column());
    });
    // The form's filter is the key followed by the column name: task 42 gives "42=OV_STEP". Rows
    // without a task open nothing.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const TTreeRecord* task = Record(row); task && m_setup.openForm)
            m_setup.openForm(QStringLiteral("OV_PROJECT_TASK_E1.FM"), QStringLiteral("WORK.OV_STEP"),
                             task->id + QStringLiteral("=OV_STEP"));
    });

    // The order of the calls below matters: ShowMenuFor picks the entries to hide by their
    // position in the menu.
    const auto item = [&](const char* name, const QString& text, auto slot) {
        QAction* action = m_menu->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
    };
    item("insert_child", QStringLiteral("Insert Child Activity"), [this] { InsertChild(); });
    item("edit_activity", QStringLiteral("Edit Activity"), [this] { EditActivity(); });
    item("delete_activity", QStringLiteral("Delete Activity"), [this] { DeleteActivity(); });
    item("reload_project", QStringLiteral("Reload Project"), [this] { LoadProject(); });
    item("draw_project", QStringLiteral("Draw Project"), [this] {
        if (m_setup.drawProject)
            m_setup.drawProject(m_setup.code);
    });
    item("exit", QStringLiteral("Exit"), [] {});
    // Must come before LoadProject, because fill looks at m_pending to decide whether the first
    // row's name can be typed.
    if (m_setup.code.isEmpty())
        m_pending = QStringLiteral("insert_project_name");
    LoadProject();
}

// Goes by the index stored on the row, not by the row number, so it stays right while InsertChild
// has an extra row in the grid. The pointer leads into m_records and is dead after the next
// LoadProject.
const TTreeRecord* TaskGrid::Record(int row) const
{
    const QTableWidgetItem* objects = row >= 0 && row < m_grid->rowCount() ? m_grid->item(row, Objects) : nullptr;
    if (!objects || !objects->data(kRecordRole).isValid())
        return nullptr;
    const int index = objects->data(kRecordRole).toInt();
    return index >= 0 && index < int(m_records.size()) ? &m_records[size_t(index)] : nullptr;
}

// Gives 0 for a row without a task, since a missing value converts to 0.
int TaskGrid::ProgressOf(int row) const
{
    const QTableWidgetItem* objects = m_grid->item(row, Objects);
    return objects ? objects->data(kProgressRole).toInt() : 0;
}

// Replaces all records and cells, so record pointers and item pointers taken earlier must not be
// used afterwards. When the read throws, the grid is left with just its empty row rather than with
// old tasks.
void TaskGrid::LoadProject()
{
    try {
        m_records = LoadProjectTasks(m_setup.data, m_setup.code);
    } catch (const Exception& e) {
        m_records.clear();
        if (m_setup.showMessage)
            m_setup.showMessage(e.message());
    }
    fill();
}

void TaskGrid::fill()
{
    // Held over the whole rebuild, since the setters below would otherwise reach cellEdited for
    // every cell.
    m_filling = true;
    m_grid->clearContents();
    m_grid->setRowCount(int(m_records.size()) + 1);  // and one empty row at the end
    for (int r = 0; r <= int(m_records.size()); ++r) {
        const bool last = r == int(m_records.size());
        for (int c = 0; c < 7; ++c) {
            auto* cell = new QTableWidgetItem;
            // Cells start read-only; only the ones switched on further down, or by startEditing,
            // accept typing.
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_grid->setItem(r, c, cell);
        }
        if (last) {
            // A new project's name is typed in its only row.
            if (m_pending == u"insert_project_name" && r == 0)
                m_grid->item(r, Activity)->setFlags(m_grid->item(r, Activity)->flags() | Qt::ItemIsEditable);
            continue;
        }
        const TTreeRecord& task = m_records[size_t(r)];
        m_grid->item(r, Objects)->setData(kRecordRole, r);
        m_grid->item(r, Objects)->setData(kProgressRole, TaskProgress(task));
        m_grid->item(r, Activity)->setText(indented(task.level, task.activity));
        m_grid->item(r, Start)->setText(task.start);
        m_grid->item(r, End)->setText(task.end);
        m_grid->item(r, Role)->setText(task.role);
        m_grid->item(r, Associate)->setText(task.associate);
        // A leaf task's dates are its own; a parent's follow its children.
        if (task.childCount == 0)
            for (int c : {int(Start), int(End)})
                m_grid->item(r, c)->setFlags(m_grid->item(r, c)->flags() | Qt::ItemIsEditable);
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(TaskProgress(task));
        bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #008000; }"));
        m_grid->setCellWidget(r, Progress, bar);
    }
    m_filling = false;
}

// The first four entries (insert, edit, delete, reload) need a task. On the empty last row or
// below the rows, only Draw Project and Exit are shown.
void TaskGrid::ShowMenuFor(int row, const QPoint& globalAt)
{
    const bool hasRecord = Record(row) != nullptr;
    if (row == 0 && !hasRecord)
        return;  // a new project's row
    const QList<QAction*> actions = m_menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setVisible(i >= 4 || hasRecord);
    // The menu's actions take no row and work on the current one, so the clicked row has to become
    // current before the menu opens.
    if (row >= 0)
        m_grid->setCurrentCell(row, Activity);
    m_menu->popup(globalAt);
}

// Callers set m_pending first, because the finished edit is interpreted by it. Changing the flags
// raises itemChanged, hence the guard around it.
void TaskGrid::startEditing(int row)
{
    QTableWidgetItem* cell = m_grid->item(row, Activity);
    m_filling = true;
    cell->setFlags(cell->flags() | Qt::ItemIsEditable);
    m_filling = false;
    m_grid->setCurrentCell(row, Activity);
    m_grid->editItem(cell);
}

// Opens an empty row right below the parent and edits its name. Nothing is stored until the name
// is entered; validateActivity then finds the parent in the row above.
void TaskGrid::InsertChild()
{
    m_menu->close();
    const int row = m_grid->currentRow();
    if (!Record(row))
        return;
    m_pending = QStringLiteral("insert_child_row");
    m_filling = true;
    // The new row has no record index, and the rows pushed down keep theirs. With the parent in
    // row 3, the task from row 4 moves to row 5 and Record(5) still returns it.
    m_grid->insertRow(row + 1);
    for (int c = 0; c < 7; ++c) {
        auto* cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_grid->setItem(row + 1, c, cell);
    }
    m_filling = false;
    startEditing(row + 1);
}

void TaskGrid::EditActivity()
{
    m_menu->close();
    const int row = m_grid->currentRow();
    if (!Record(row))
        return;
    m_pending = QStringLiteral("edit_row");
    startEditing(row);
}

// The project is read again whether the server agreed, refused or the call threw, so the grid
// shows what is stored.
void TaskGrid::DeleteActivity()
{
    m_menu->close();
    const TTreeRecord* task = Record(m_grid->currentRow());
    if (!task)
        return;
    m_pending = QStringLiteral("delete_row");
    try {
        sendTaskAction(kDeleteLeaf, {task->id});
    } catch (const Exception& e) {
        if (m_setup.showMessage)
            m_setup.showMessage(e.message());
    }
    m_pending.clear();
    LoadProject();
}

// Sorts a user's change by column: names go to validateActivity, start and end dates of leaf tasks
// are sent from here, and anything else is ignored.
void TaskGrid::cellEdited(int row, int column)
{
    const QString text = m_grid->item(row, column)->text();
    if (column == Activity) {
        validateActivity(row, text);
        return;
    }
    const TTreeRecord* task = Record(row);
    if ((column != Start && column != End) || !task || task->childCount != 0)
        return;
    double day = 0;
    if (!TryStrToDate(text.trimmed(), day, AppFormatSettings())) {
        // Not a date: nothing is written, the cell shows the stored date again.
        QApplication::beep();
        // Deferred because the reload deletes the cell whose change signal is still being handled.
        // With the grid as the timer's context, the call is dropped if the grid is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { LoadProject(); });
        return;
    }
    m_pending = QStringLiteral("update_dates");
    // The key is copied because the task pointer may no longer be valid when the timer fires.
    const QString id = task->id;
    const int currentRow = row, currentColumn = column;
    QTimer::singleShot(0, this, [this, id, column, day, currentRow, currentColumn] {
        try {
            // The day travels as a number in text form; 17 significant digits are enough to
            // restore a double exactly.
            sendTaskAction(kTaskDates, {id, column == Start ? QStringLiteral("start") : QStringLiteral("end"),
                                        QString::number(day, 'g', 17)});
        } catch (const Exception& e) {
            if (m_setup.showMessage)
                m_setup.showMessage(e.message());
        }
        m_pending.clear();
        LoadProject();
        m_grid->setCurrentCell(currentRow, currentColumn);
    });
}

// Puts the user and address before the values, so a date change sends user, address, key, "start"
// or "end", and the day. A refusal is only shown, not reported to the caller; an Exception passes
// through, and the callers catch it.
void TaskGrid::sendTaskAction(const char* action, const QStringList& values)
{
    const auto reply = ProjectAnswer(
        m_setup.data.serverAction(QString::fromLatin1(action), QStringList{m_setup.user, m_setup.address} + values));
    if (reply.value(QStringLiteral("result")) != u"ok" && m_setup.showMessage)
        m_setup.showMessage(reply.value(QStringLiteral("msg")));
}

void TaskGrid::validateActivity(int row, const QString& edited)
{
    // Removes the indent that fill put before the name: "   Dig" at level 1 becomes "Dig".
    const QString text = QString(edited).remove(QRegularExpression(QStringLiteral("^\\s+")));
    const QString pending = m_pending;
    if (pending != u"insert_project_name" && pending != u"insert_child_row" && pending != u"edit_row")
        return;
    // "saved" matches none of the three edits accepted above, so a further change signal before
    // the timer runs cannot send the same name twice.
    m_pending = QStringLiteral("saved");
    QTimer::singleShot(0, this, [this, row, text, pending] {
        try {
            if (pending == u"insert_project_name") {
                const auto reply = ProjectAnswer(m_setup.data.serverAction(QString::fromLatin1(kCreateProject),
                                                                           {m_setup.user, m_setup.address, text}));
                if (reply.value(QStringLiteral("result")) == u"ok") {
                    // Written into the setup shared with the window, so later loads and Draw
                    // Project use the new code.
                    m_setup.code = reply.value(QStringLiteral("__project_id"));
                    if (m_setup.showMessage)
                        m_setup.showMessage(QStringLiteral("Continue Project Setup from \"Activities\""));
                } else if (m_setup.showMessage) {
                    m_setup.showMessage(reply.value(QStringLiteral("msg")));
                }
                m_pending.clear();
                if (projectCreated)
                    projectCreated();
                return;
            }
            if (pending == u"insert_child_row") {
                // InsertChild put the new row directly under its parent, so a child in row 4 has
                // its parent in row 3. A parent at level 1 sends "2" as the child's level.
                const TTreeRecord* parent = Record(row - 1);
                if (parent) {
                    const auto reply = ProjectAnswer(
                        m_setup.data.serverAction(QString::fromLatin1(kInsertChild),
                                                  {m_setup.user, m_setup.address, text, parent->projectKey, parent->id,
                                                   QString::number(parent->level + 1), parent->code}));
                    if (reply.value(QStringLiteral("result")) != u"ok" && m_setup.showMessage)
                        m_setup.showMessage(reply.value(QStringLiteral("msg")));
                }
            } else if (const TTreeRecord* task = Record(row)) {
                sendTaskAction(kRenameTask, {task->id, text});
            }
        } catch (const Exception& e) {
            if (m_setup.showMessage)
                m_setup.showMessage(e.message());
        }
        // The end of the edit: the grid read again, the cursor where it was.
        m_pending.clear();
        LoadProject();
        // The reloaded grid may have fewer rows than before, for instance when an insert was
        // refused and its temporary row is gone. The empty last row keeps the count at 1 or more,
        // so the result is never negative.
        m_grid->setCurrentCell(std::min(row, m_grid->rowCount() - 1), Activity);
    });
}

// The grid is given the member m_setup, not the parameter, which has been moved from by then.
// Since closing deletes the window, it has to be created with new.
SchedulerBrowser::SchedulerBrowser(SchedulerBrowserSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("APSchedulerForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_pages->setObjectName(QStringLiteral("Page"));
    m_tasks = new TaskGrid(m_setup, m_pages);
    m_pages->addTab(m_tasks, QStringLiteral("Project"));
    QString caption = QStringLiteral("New Project");
    // The first row in code order names the project: for code 12 the pattern is "12%", and "12"
    // sorts before "12-15".
    if (!m_setup.code.isEmpty())
        caption = QStringLiteral("Project:")
                  + m_setup.data.value(QStringLiteral("SELECT COMM FROM OV_STEP WHERE (SCODE LIKE :C) ORDER BY SCODE"),
                                       {KeyText(m_setup.code) + u'%'});
    setWindowTitle(caption);
    m_dashboard = m_setup.dashboard ? m_setup.dashboard(m_pages) : new QWidget(m_pages);
    m_dashboard->setObjectName(QStringLiteral("dashboard"));
    m_pages->addTab(m_dashboard, QStringLiteral("Dashboard"));
    // Connected after both pages are added, so adding them does not trigger it. The dashboard is
    // set up each time its page is opened; when the current row has no task it stays as it was.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) != m_dashboard || !m_setup.configureDashboard)
            return;
        if (const TTreeRecord* task = m_tasks->Record(m_tasks->Grid()->currentRow()))
            m_setup.configureDashboard(m_dashboard, task->id);
    });
    m_tasks->projectCreated = [this] { close(); };
    m_pages->setCurrentIndex(0);
}

}  // namespace zentra::diagrams
