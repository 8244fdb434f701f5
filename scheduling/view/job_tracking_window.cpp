/*
 * A dialog in which a user books the time of a day: double-clicking an activity in the upper grid
 * adds a time row to the lower one, where times, quantity and extra comment are typed. The list
 * m_rows holds the data and the lower grid only shows it, so an edit goes from the cell into
 * m_rows and is then drawn again from there. Moving, deleting and adding change m_rows first and
 * refill the grid. While the code itself writes cells, m_filling keeps the grid's change signal
 * from being taken for typing. Nothing is stored until Save has checked the rows and sent them to
 * the server.
 */
#include "scheduling/view/job_tracking_window.h"

#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/log_sink.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zentra::sched {

namespace {

// These numbers must agree with the column list of Grid2, with the cell order in showRow and with
// the column numbers CheckTimeRows reports for marking.
constexpr int kTime1 = 3, kTime2 = 4, kQuant = 5, kMeasure = 6, kExtra = 7;

// The times' editor: two digits, a colon, two digits.
class TimeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // In this mask a 0 allows a digit without demanding it, so a cell can be left empty; the
    // editor then returns ":", which cellEdited turns into an empty text.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setInputMask(QStringLiteral("00:00"));
        return edit;
    }
};

QTableWidget* makeGrid(QWidget* parent, const QString& name, const std::vector<std::pair<QString, int>>& columns)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    // The columns have to exist before widths and header labels are given to them.
    grid->setColumnCount(int(columns.size()));
    QStringList headers;
    for (int c = 0; c < int(columns.size()); ++c) {
        headers << columns[size_t(c)].first;
        grid->setColumnWidth(c, columns[size_t(c)].second);
    }
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

}  // namespace

JobTrackingWindow::JobTrackingWindow(TZThread& session, const QString& trackedUser, double today, QWidget* parent)
    : QDialog(parent), m_session(session), m_user(trackedUser)
{
    setObjectName(QStringLiteral("TJobTrackingForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(TranslateText(&session, QStringLiteral("Time for Activities")) + QStringLiteral(" : ") + m_user);
    // The translated word also serves as a mark: a row counts in hours when its measure equals
    // this text. It must be set before the rows are loaded, and loading and chaining must use the
    // same text.
    m_hours = TranslateText(&session, QStringLiteral("Hours"));
    auto t = [&session](const char* text) { return TranslateText(&session, QString::fromLatin1(text)); };

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(t("Ctrl + arrows to move row up and down"), this));
    top->addStretch(1);
    m_save = new QPushButton(t("Save"), this);
    m_save->setObjectName(QStringLiteral("BitBtn3"));
    m_save->setToolTip(t("Save to disk"));
    // Otherwise the Enter key in the dialog could press this button and save in the middle of
    // typing.
    m_save->setAutoDefault(false);
    top->addWidget(m_save);
    column->addLayout(top);
    m_activities = makeGrid(this, QStringLiteral("Grid1"),
                            {{QString(), 20}, {t("Activity"), 250}, {t("Comments"), 300}, {t("Q Meas"), 80}});
    m_activities->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_times = makeGrid(this, QStringLiteral("Grid2"),
                       {{QString(), 20},
                        {t("Activity"), 250},
                        {t("Comments"), 200},
                        {t("Time 1"), 80},
                        {t("Time 2"), 80},
                        {t("Quant"), 50},
                        {t("Q Meas"), 50},
                        {t("Extra Comments"), 500}});
    // The grid does not take over a delegate set for a column; giving the grid as parent is what
    // gets it deleted.
    m_times->setItemDelegateForColumn(kTime1, new TimeDelegate(m_times));
    m_times->setItemDelegateForColumn(kTime2, new TimeDelegate(m_times));
    m_times->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    // Lets the window see Ctrl with an arrow and Delete before the grid uses them for its own
    // moves.
    m_times->installEventFilter(this);
    column->addWidget(m_activities, 1);
    column->addWidget(m_times, 2);

    // A failed load is logged and the window still opens with what was read up to then. If the
    // first load fails, the second is not tried and both lists stay empty.
    try {
        m_activityRows = LoadTrackedActivities(session, m_user, today, m_hours);
        m_rows = LoadTimeRows(session, m_user, today, m_hours);
    } catch (const std::exception& e) {
        LogError(e);
    }
    // Grid rows follow m_activityRows one to one, which is why a double-clicked row number can go
    // straight to addRowFor.
    m_activities->setRowCount(int(m_activityRows.size()));
    for (int r = 0; r < int(m_activityRows.size()); ++r) {
        const TrackedActivity& a = m_activityRows[size_t(r)];
        const QStringList cells{QString(), a.activity, a.comments, a.measure};
        for (int c = 0; c < cells.size(); ++c)
            m_activities->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    fillTimeRows();

    connect(m_activities, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { addRowFor(row); });
    connect(m_times, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling)
            cellEdited(item->row(), item->column(), item->text());
    });
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    resize(1000, 600);
}

void JobTrackingWindow::fillTimeRows()
{
    // Setting the row count drops surplus grid rows after a deletion; showRow creates the cells of
    // new ones.
    m_filling = true;
    m_times->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r)
        showRow(r);
    m_filling = false;
}

void JobTrackingWindow::showRow(int row)
{
    // The earlier state is put back at the end instead of false. Called from fillTimeRows, the
    // mark thus stays set for the remaining rows.
    const bool filling = m_filling;
    m_filling = true;
    const TimeRow& t = m_rows[size_t(row)];
    const QStringList cells{QString(), t.activity, t.comments, t.time1, t.time2, t.quant, t.measure, t.extra};
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem* item = m_times->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            m_times->setItem(row, c, item);
        }
        item->setText(cells[c]);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The same four columns that cellEdited accepts; a further editable column needs a case
        // there, or its text would not reach m_rows.
        if (c == kTime1 || c == kTime2 || c == kQuant || c == kExtra)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (c == kQuant)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_filling = filling;
}

// The new row goes to the end with empty times and quantity, so Save refuses it until they are
// filled in. An activity can be added more than once, for work done in several stretches.
void JobTrackingWindow::addRowFor(int activity)
{
    if (activity < 0 || activity >= int(m_activityRows.size()))
        return;
    const TrackedActivity& a = m_activityRows[size_t(activity)];
    TimeRow row;
    row.stepKey = a.stepKey;
    row.activity = a.activity;
    row.comments = a.comments;
    row.measure = a.measure;
    m_rows.push_back(row);
    fillTimeRows();
}

void JobTrackingWindow::cellEdited(int row, int column, const QString& text)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    TimeRow& t = m_rows[size_t(row)];
    // The mask leaves a bare colon in a cell typed empty.
    const QString value = text == u":" ? QString() : text;
    switch (column) {
    case kTime1: t.time1 = value; break;
    case kTime2: t.time2 = value; break;
    case kQuant: t.quant = value; break;
    case kExtra: t.extra = value; break;
    default: return;
    }
    // The typed start is already in m_rows here, as ChainTimeRows copies it into the row above,
    // which is then drawn again. A typed "Time 2" does not touch the row below.
    if (column == kTime1 && row > 0) {
        ChainTimeRows(m_rows, row, m_hours);
        showRow(row - 1);
    }
    // Drawn again so that the cell shows the value kept, for example nothing instead of a bare
    // colon.
    showRow(row);
}

// Swaps two neighbours, `by` being -1 or 1. RechainMovedRow then fits only the moved row to its
// new place; the row it changed places with keeps its times. With no current row, or at the edge
// of the list, nothing happens.
void JobTrackingWindow::moveRow(int row, int by)
{
    const int to = row + by;
    if (row < 0 || to < 0 || row >= int(m_rows.size()) || to >= int(m_rows.size()))
        return;
    std::swap(m_rows[size_t(row)], m_rows[size_t(to)]);
    RechainMovedRow(m_rows, to, m_hours);
    fillTimeRows();
    // The current cell goes along, so pressing the keys again carries the same row further.
    // Without a current column the first one is taken.
    m_times->setCurrentCell(to, qMax(0, m_times->currentColumn()));
}

bool JobTrackingWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into a cell's editor go to the editor, not to the grid.
    if (watched == m_times && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = m_times->currentRow();
        if (key->modifiers() & Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveRow(row, key->key() == Qt::Key_Up ? -1 : 1);
            // The key counts as handled even when the row could not move, so the grid does not
            // shift its selection instead.
            return true;
        }
        if (key->key() == Qt::Key_Delete && row >= 0 && row < int(m_rows.size())) {
            // The neighbours are not joined: deleting 09:00 to 10:00 between two rows leaves an
            // end of 09:00 before a start of 10:00, which Save refuses until a time is corrected.
            m_rows.erase(m_rows.begin() + row);
            fillTimeRows();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A function set in Tell takes the place of the message dialog.
void JobTrackingWindow::tell(const QString& text)
{
    if (Tell)
        Tell(text);
    else
        UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("A_USERS_MESSAGE"), {text},
                           QStringLiteral("DLG_CONTINUE"), QString());
}

// Returns true when the rows were sent and the reply was no error; the window stays open either
// way. Marks of an earlier attempt are cleared first, and since a new background also raises the
// grid's change signal, m_filling is set around both colourings.
bool JobTrackingWindow::Save()
{
    m_filling = true;
    for (int r = 0; r < m_times->rowCount(); ++r)
        for (int c = 0; c < m_times->columnCount(); ++c)
            if (QTableWidgetItem* item = m_times->item(r, c))
                item->setBackground(Qt::white);
    m_filling = false;
    if (const std::optional<TimeRowProblem> problem = CheckTimeRows(m_rows)) {
        m_filling = true;
        for (const auto& [row, column] : problem->cells)
            if (QTableWidgetItem* item = m_times->item(row, column))
                item->setBackground(QColor(0xFF, 0xFF, 0x00));
        m_filling = false;
        tell(problem->text);
        return false;
    }
    // The user first, then all rows as one text. An empty list passes the check and is sent as
    // "0".
    const QStringList parameters{m_user, TimeRowsText(m_rows)};
    QStringList reply;
    try {
        const QString action = QStringLiteral("save_user_job_tracking");
        // The action answers "ok" alone (no texts after it) or "error" with the reason.
        reply = Send ? Send(action, parameters) : ServerAgentReplyTexts(m_session, action, parameters);
    } catch (const std::exception& e) {
        // A failed call is given the form of the server's own refusal, so the branch below reports
        // both alike.
        reply = {QStringLiteral("error"), QString::fromUtf8(e.what())};
    }
    // Only a first text of "error" counts as failure; value(0) of an empty reply is an empty text
    // and passes as success.
    if (reply.value(0) == u"error") {
        tell(reply.value(1).isEmpty() ? TranslateText(&m_session, QStringLiteral("The server did not answer"))
                                      : reply.value(1));
        return false;
    }
    return true;
}

void OpenJobTrackingForm(TZThread& session, const QString& userName)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Days are counted from 30 December 1899, so 1 January 2000 is 36526. The day is fixed when
    // the window opens and does not change while it stays open.
    const double today = double(QDate(1899, 12, 30).daysTo(now.date()));
    JobTrackingWindow window(session, userName, today);
    // Blocks until the window is closed, which lets it live as a local object holding a reference
    // to the session.
    window.exec();
}

}  // namespace zentra::sched
