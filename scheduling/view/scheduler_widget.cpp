/*
 * Shows a TSchedulerFrame as Qt widgets and reports the user's input back to it. The frame holds
 * the items, the menu and the view settings; the widgets draw from it and keep little more than
 * the drag in progress and the selected columns. Input calls a method of the frame, and an Items
 * change reaching the peer makes SchedulerWidget::Rebuild refresh the date and day boxes, the
 * planner and the menu. The planner scene is thrown away and drawn anew each time, so pointers to
 * its items do not outlive a rebuild.
 */
#include "scheduling/view/scheduler_widget.h"

#include "platform/base/day_number.h"
#include "platform/ui/qt_peer.h"
#include "scheduling/view/scheduler_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace zentra {

using namespace planner_geometry;

namespace {

constexpr int kItemData = 0;  // the item's index among the frame's items
const QColor kInactive = sched::ColourOfBgr(0xFCB185);
// The last figure is the alpha: what lies under the selection stays visible.
const QColor kSelectedCells(120, 170, 230, 110);

}  // namespace

// --- The planner ---

PlannerView::PlannerView(TSchedulerFrame& frame, QWidget* parent) : QGraphicsView(parent), m_frame(frame)
{
    setScene(&m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Moves must arrive with no button held too, since mouseMoveEvent then sets the cursor for the
    // item under it.
    setMouseTracking(true);
    // The Delete key reaches keyPressEvent just while the view has the focus.
    setFocusPolicy(Qt::StrongFocus);
}

int PlannerView::ItemCount() const
{
    return int(m_frame.Items().size());
}

// Times are fractions of a day. With 2 slots an hour and displayStart 12, noon (0.5) is slot 24 of
// the day and so 12 slot widths right of the row header.
qreal PlannerView::xOfTime(double timeOfDay) const
{
    const double slotCount = timeOfDay * 24 * m_frame.SlotsPerHour() - m_frame.Layout().axis.displayStart;
    return HeaderWidth + slotCount * SlotWidth;
}

// Counts from the first displayed slot. Floor rather than a cast makes a point just left of the
// grid slot -1, not 0.
int PlannerView::slotAt(qreal x) const
{
    return int(std::floor((x - HeaderWidth) / SlotWidth));
}

// Gives the start of the slot under x, not the exact time. With 2 slots an hour and displayStart
// 12, a point in slot 3 gives 15/48, which is 7:30.
double PlannerView::timeAt(qreal x) const
{
    const int slot = slotAt(x) + m_frame.Layout().axis.displayStart;
    return double(slot) / (24.0 * m_frame.SlotsPerHour());
}

// Negative over the ruler and not limited below the last row: callers check or clamp the result.
int PlannerView::rowAt(qreal y) const
{
    return int(std::floor((y - RulerHeight) / RowHeight));
}

// Aims a little inside the slot and at half the row's height, so the point falls in the cell and
// not on its border. The result is in viewport coordinates and follows scrolling and fitting.
QPoint PlannerView::PointOf(int position, double timeOfDay) const
{
    const QPointF scenePoint(xOfTime(timeOfDay) + 2, RulerHeight + position * RowHeight + RowHeight / 2.0);
    return mapFromScene(scenePoint);
}

void PlannerView::Rebuild()
{
    // The scene owns the ghost and clear() deletes it; a pointer kept here would be deleted again
    // on mouse release.
    m_ghost = nullptr;
    m_scene.clear();
    const sched::ScheduleLayout& layout = m_frame.Layout();
    const int rows = layout.positionCount;
    const int slotCount = std::max(0, layout.axis.displayEnd - layout.axis.displayStart);
    const qreal width = HeaderWidth + slotCount * SlotWidth;
    const qreal height = RulerHeight + rows * RowHeight;
    m_scene.setSceneRect(0, 0, width, height);

    // The time side bar: hours in 12-hour form.
    const int perHour = m_frame.SlotsPerHour();
    for (int slot = 0; slot < slotCount; ++slot) {
        const int absolute = slot + layout.axis.displayStart;
        const qreal x = HeaderWidth + slot * SlotWidth;
        if (absolute % perHour == 0) {
            const int hour = absolute / perHour;
            // Hours 0 and 24 read "12 am", 12 reads "12 pm" and 13 reads "1 pm".
            const QString label =
                QStringLiteral("%1 %2").arg(hour % 12 == 0 ? 12 : hour % 12).arg(hour < 12 || hour == 24 ? "am" : "pm");
            auto* text = m_scene.addSimpleText(label);
            text->setPos(x + 2, 6);
            m_scene.addLine(x, 0, x, height, QPen(QColor(150, 150, 150)));
        }
    }
    // Time outside the shifts, then the fixed breaks, in every row.
    const int activeEnd = layout.axis.activeEnd;
    // activeEnd and the break slots below count from the first displayed slot, so displayStart is
    // not subtracted. These areas are added before rows and items because scene items of equal
    // depth stack in the order they were added.
    if (slotCount > activeEnd)
        m_scene.addRect(HeaderWidth + activeEnd * SlotWidth, RulerHeight, (slotCount - activeEnd) * SlotWidth,
                        rows * RowHeight, Qt::NoPen, kInactive);
    for (const sched::ShiftEntry& shift : layout.shifts)
        if (shift.HasFixedBreak() && shift.breakEndSlot > shift.breakStartSlot)
            m_scene.addRect(HeaderWidth + shift.breakStartSlot * SlotWidth, RulerHeight,
                            (shift.breakEndSlot - shift.breakStartSlot) * SlotWidth, rows * RowHeight, Qt::NoPen,
                            sched::BreakColour());
    // Rows: the day caption, the turned group title on a group's last day, a line per row
    // and a strong one between groups.
    const int days = std::max(1, m_frame.DayCount());
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < rows; ++row) {
        const qreal y = RulerHeight + row * RowHeight;
        m_scene.addRect(0, y, HeaderWidth, RowHeight, QPen(QColor(200, 200, 200)), QColor(135, 206, 235));
        // Captions and titles are asked for from 1, while rows and an item's record.position count
        // from 0.
        auto* caption = m_scene.addSimpleText(layout.positionCaptions.value(row + 1));
        caption->setPos(24, y + 10);
        const QString title = m_frame.HeaderTitle(row + 1);
        if (!title.isEmpty()) {
            auto* turned = m_scene.addSimpleText(title, bold);
            turned->setBrush(Qt::blue);
            // The text turns about its top left corner and runs upwards from the row's bottom, so
            // a long title spreads over the rows above, which are already drawn.
            turned->setRotation(-90);
            turned->setPos(2, y + RowHeight - 2);
        }
        m_scene.addLine(0, y + RowHeight, width, y + RowHeight,
                        QPen((row + 1) % days == 0 ? QColor(60, 60, 60) : QColor(210, 210, 210)));
    }
    // The frame knows the selected row, but the columns come from this view's own members. The
    // mouse handlers therefore set them before they call SelectCells.
    if (m_frame.HasCellSelection())
        m_scene.addRect(HeaderWidth + m_cellFirst * SlotWidth, RulerHeight + m_frame.CellPosition() * RowHeight,
                        (m_cellLast - m_cellFirst + 1) * SlotWidth, RowHeight, Qt::NoPen, kSelectedCells);

    const std::vector<PlannerItem>& items = m_frame.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const PlannerItem& p = items[i];
        const qreal x1 = xOfTime(p.startTime), x2 = xOfTime(p.endTime);
        const qreal y = RulerHeight + p.record.position * RowHeight + 3;
        // The minimum width keeps a very short step visible and clickable. itemAt repeats this
        // geometry, so the two must change together.
        auto* rect = m_scene.addRect(x1, y, std::max<qreal>(x2 - x1, 4), RowHeight - 6,
                                     QPen(p.selected ? Qt::blue : Qt::darkGray, p.selected ? 2 : 1), p.colour);
        rect->setData(kItemData, int(i));
        rect->setToolTip(p.record.ShownText() + u'\n' + m_frame.ItemHint(int(i)));
        // The rectangle item itself sits at the scene's origin, so its children, this text and the
        // mark below, can use scene coordinates.
        auto* text = new QGraphicsSimpleTextItem(p.record.caption, rect);
        text->setPos(x1 + 3, y + 8);
        text->setBrush(p.colour.lightness() < 110 ? Qt::white : Qt::black);
        // One dot stands for both marks; when both are set, the setup colour wins.
        if (p.setupMark || p.cleanupMark)
            m_scene.addEllipse(x1 + 2, y + 2, 5, 5, Qt::NoPen, p.setupMark ? Qt::darkGreen : Qt::darkMagenta)
                ->setParentItem(rect);
    }
    // The two directions may be stretched differently. Mouse handling still works because it goes
    // through mapToScene, and leaving the fit undoes the stretch.
    if (m_frame.FitToView())
        fitInView(m_scene.sceneRect(), Qt::IgnoreAspectRatio);
    else
        resetTransform();
}

// Searches from the last item to the first, because later items are drawn over earlier ones and
// the topmost must win. Gives -1 when no item is hit.
int PlannerView::itemAt(QPointF scenePoint, bool& onGrip) const
{
    onGrip = false;
    const std::vector<PlannerItem>& items = m_frame.Items();
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const PlannerItem& p = items[size_t(i)];
        const qreal x1 = xOfTime(p.startTime), x2 = std::max(xOfTime(p.endTime), x1 + 4);
        const qreal y = RulerHeight + p.record.position * RowHeight + 3;
        if (QRectF(x1, y, x2 - x1, RowHeight - 6).contains(scenePoint)) {
            // Measured from the widened edge, so the grip lies where the item is seen to end.
            onGrip = scenePoint.x() >= x2 - ResizeGrip;
            return i;
        }
    }
    return -1;
}

// The view and the item menu share one parent, so a point in its coordinates suits the menu's
// placing. The view needs a parent for this.
QPoint PlannerView::framePoint(QMouseEvent* event) const
{
    return mapTo(parentWidget(), event->position().toPoint());
}

// The right button acts at once. The left one selects an item or marks a cell and records which
// drag has begun; mouseReleaseEvent completes it.
void PlannerView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPointF at = mapToScene(event->position().toPoint());
    m_pressPoint = at;
    bool onGrip = false;
    const int index = itemAt(at, onGrip);
    const int row = rowAt(at.y());
    const bool inGrid = at.x() >= HeaderWidth && row >= 0 && row < m_frame.Layout().positionCount;
    if (event->button() == Qt::RightButton) {
        if (index >= 0) {
            m_frame.ItemRightClicked(index, framePoint(event));
        } else if (inGrid) {
            // A right click in the row already selected keeps that selection, so a range of cells
            // survives it. In another row the clicked cell is selected first.
            if (!m_frame.HasCellSelection() || m_frame.CellPosition() != row) {
                m_cellRow = row;
                m_cellFirst = m_cellLast = slotAt(at.x());
                // One slot width further on is the start of the next slot, which is the end of
                // this one.
                m_frame.SelectCells(row, timeAt(at.x()), timeAt(at.x() + SlotWidth));
            }
            m_frame.BackgroundRightClicked(row, framePoint(event));
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (index >= 0) {
        if (!m_frame.SelectItem(index, event->modifiers() & Qt::ControlModifier))
            return;  // view only
        m_drag = onGrip ? Drag::Resize : Drag::Move;
        m_dragItem = index;
        return;
    }
    if (inGrid) {
        m_drag = Drag::Cells;
        m_cellRow = row;
        m_cellFirst = m_cellLast = slotAt(at.x());
    }
}

// With no drag this just picks the cursor. During a drag it moves a ghost and leaves the frame
// alone, so the item keeps its old times until the button is released.
void PlannerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = mapToScene(event->position().toPoint());
    if (m_drag == Drag::None) {
        bool onGrip = false;
        const int index = itemAt(at, onGrip);
        viewport()->setCursor(index >= 0 ? (onGrip ? Qt::SizeHorCursor : Qt::SizeAllCursor) : Qt::ArrowCursor);
        return;
    }
    if (m_drag == Drag::Cells) {
        m_cellLast = slotAt(at.x());
        if (!m_ghost)
            m_ghost = m_scene.addRect(QRectF(), Qt::NoPen, kSelectedCells);
        // Dragging leftwards puts the last slot before the first. Both end slots count: from 5
        // back to 3 marks 3 slots.
        const int first = std::min(m_cellFirst, m_cellLast), last = std::max(m_cellFirst, m_cellLast);
        m_ghost->setRect(HeaderWidth + first * SlotWidth, RulerHeight + m_cellRow * RowHeight,
                         (last - first + 1) * SlotWidth, RowHeight);
        return;
    }
    const PlannerItem& p = m_frame.Items().at(size_t(m_dragItem));
    // Measured from the press point, not the item's edge, so the item does not jump to the
    // pointer. Whole slots are used, as on release, so the ghost shows where the item will land.
    const qreal slotsMoved = std::round((at.x() - m_pressPoint.x()) / SlotWidth);
    const qreal x1 = xOfTime(p.startTime), x2 = xOfTime(p.endTime);
    if (!m_ghost)
        m_ghost = m_scene.addRect(QRectF(), QPen(Qt::blue, 1, Qt::DashLine));
    if (m_drag == Drag::Move) {
        // Dragging past the grid stays on the first or last row. The inner max keeps the upper
        // bound from being -1 without rows, since std::clamp needs ordered bounds.
        const int row = std::clamp(rowAt(at.y()), 0, std::max(0, m_frame.Layout().positionCount - 1));
        m_ghost->setRect(x1 + slotsMoved * SlotWidth, RulerHeight + row * RowHeight + 3, x2 - x1, RowHeight - 6);
    } else {
        // At least one slot wide, matching the shortest length that release will send.
        m_ghost->setRect(x1, RulerHeight + p.record.position * RowHeight + 3,
                         std::max<qreal>(x2 - x1 + slotsMoved * SlotWidth, SlotWidth), RowHeight - 6);
    }
}

void PlannerView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = mapToScene(event->position().toPoint());
    // The drag ends before the frame is called, so every return below leaves the view idle.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (m_ghost) {
        // Deleting a scene item also takes it out of its scene.
        delete m_ghost;
        m_ghost = nullptr;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const double slotTime = 1.0 / (24.0 * m_frame.SlotsPerHour());
    const int slotsMoved = int(std::round((at.x() - m_pressPoint.x()) / SlotWidth));
    if (drag == Drag::Cells) {
        const int first = std::min(m_cellFirst, m_cellLast), last = std::max(m_cellFirst, m_cellLast);
        // Stored in order, because Rebuild draws the selection from first to last.
        m_cellFirst = first;
        m_cellLast = last;
        // A press and release on nearly the same spot also counts as a plain background click,
        // reported before its single cell is selected.
        if (first == last && std::abs(at.x() - m_pressPoint.x()) < 3)
            m_frame.BackgroundLeftClicked();
        // With 2 slots an hour and displayStart 12, slots 3 to 5 run from 15/48 to 18/48, which is
        // 7:30 to 9:00.
        const double start = double(first + m_frame.Layout().axis.displayStart) * slotTime;
        m_frame.SelectCells(m_cellRow, start, start + (last - first + 1) * slotTime);
        return;
    }
    // The item list may have become shorter since the press, so the index is checked again.
    if (drag == Drag::None || m_dragItem < 0 || m_dragItem >= ItemCount())
        return;
    const PlannerItem p = m_frame.Items().at(size_t(m_dragItem));
    if (drag == Drag::Move) {
        const int row = std::clamp(rowAt(at.y()), 0, std::max(0, m_frame.Layout().positionCount - 1));
        // A plain click on an item selects it and reports no move.
        if (slotsMoved == 0 && row == p.record.position)
            return;
        // Whole slots are added to the item's own times, so one starting at 7:10 and moved two
        // half-hour slots starts at 8:10.
        const double shift = slotsMoved * slotTime;
        m_frame.ItemMoved(m_dragItem, row, p.startTime + shift, p.endTime + shift);
    } else if (slotsMoved != 0) {
        // The end stays at least one slot after the start: 8:00 to 9:00 shortened by three
        // half-hour slots would end at 7:30 and becomes 8:30.
        const double end = std::max(p.startTime + slotTime, p.endTime + slotsMoved * slotTime);
        m_frame.ItemSized(m_dragItem, p.startTime, end);
    }
}

void PlannerView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        const std::vector<PlannerItem>& items = m_frame.Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].selected) {
                // Deletes the first selected item and stops, because the loop walks the frame's
                // own list, which the deletion may change.
                m_frame.DeleteItem(int(i));
                return;
            }
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void PlannerView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The fit depends on the size of the viewport and must be worked out again.
    if (m_frame.FitToView())
        fitInView(m_scene.sceneRect(), Qt::IgnoreAspectRatio);
}

// --- The item menu ---

SchedulerItemMenu::SchedulerItemMenu(TSchedulerFrame& frame, QWidget* parent) : QFrame(parent), m_frame(frame)
{
    setFrameShape(QFrame::StyledPanel);
    // The menu is a child laid over the planner, not a window, so it needs a background of its own
    // to cover what is beneath.
    setAutoFillBackground(true);
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(4, 4, 4, 4);
    m_lines->setSpacing(1);
    hide();
}

void SchedulerItemMenu::Rebuild()
{
    // takeAt hands over the layout item but leaves its widget a child of the menu, so both are
    // deleted here. This precedes the test below, so a closed menu keeps no old entries.
    while (QLayoutItem* line = m_lines->takeAt(0)) {
        delete line->widget();
        delete line;
    }
    if (!m_frame.MenuShown()) {
        hide();
        return;
    }
    const auto& menu = m_frame.Menu();
    for (int i = 0; i < int(menu.size()); ++i) {
        const SchedulerMenuEntry& e = menu[size_t(i)];
        // Hidden entries are skipped without renumbering: i stays the index in the frame's menu,
        // which the callbacks and object names use.
        if (!e.visible)
            continue;
        if (e.kind == SchedulerMenuEntry::Check) {
            auto* box = new QCheckBox(e.caption, this);
            box->setObjectName(QStringLiteral("entry%1").arg(i));
            // Set before the signal is connected, so filling the box is not reported as the user's
            // change.
            box->setChecked(e.checked);
            QObject::connect(box, &QCheckBox::toggled, this, [this, i](bool on) { m_frame.SetMenuChecked(i, on); });
            m_lines->addWidget(box);
        } else if (e.kind == SchedulerMenuEntry::Edit) {
            auto* line = new QWidget(this);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new QLabel(e.caption, line));
            auto* edit = new QLineEdit(e.text, line);
            edit->setObjectName(QStringLiteral("entry%1").arg(i));
            // The prompt's angle brackets mark it as a prompt in the texts to translate.
            QString hint = e.hint;
            if (hint.startsWith(u'<') && hint.endsWith(u'>'))
                hint = hint.mid(1, hint.size() - 2);
            edit->setPlaceholderText(hint);
            // textEdited follows the user's typing alone, not text set by the program.
            QObject::connect(edit, &QLineEdit::textEdited, this,
                             [this, i](const QString& text) { m_frame.SetMenuText(i, text); });
            row->addWidget(edit);
            m_lines->addWidget(line);
        } else {
            auto* button = new QPushButton(e.caption, this);
            button->setObjectName(QStringLiteral("entry%1").arg(i));
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 10px;"));
            // The entry's action may rebuild this menu: it runs once the click is over.
            QObject::connect(button, &QPushButton::clicked, this, [this, i] {
                QMetaObject::invokeMethod(
                    this, [this, i] { m_frame.MenuEntryClicked(i); }, Qt::QueuedConnection);
            });
            m_lines->addWidget(button);
        }
    }
    // The size must be settled first, because the placing below uses width() and height().
    adjustSize();
    // The menu opens inside the part of the control the user sees: a control wider than the
    // form's room (a docked form scrolls) would otherwise hide it past the edge.
    const QPoint at = m_frame.MenuPoint();
    const QWidget* area = parentWidget();
    QRect sight = area->visibleRegion().boundingRect();
    // The visible region is empty while the control is not on screen; its whole area then serves.
    if (sight.isEmpty())
        sight = area->rect();
    // QRect::right() is the last pixel inside, hence the + 1. With 400 pixels in sight from 0, a
    // menu 150 wide asked for at 300 moves to 250. The inner max pins a menu larger than the sight
    // to its left and top edges.
    move(std::clamp(at.x(), sight.left(), std::max(sight.left(), sight.right() + 1 - width())),
         std::clamp(at.y(), sight.top(), std::max(sight.top(), sight.bottom() + 1 - height())));
    show();
    raise();
}

// --- The whole control ---

SchedulerWidget::SchedulerWidget(TSchedulerFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(29);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    // The order matters: the connections below pick the buttons by index.
    const char* captions[4] = {"Refresh", "+", "-", "Fit"};
    const char* hints[4] = {"Refresh View", "Zoom In", "Zoom Out", "Zoom to Fit"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(toolbar);
        m_buttons[i]->setText(QString::fromLatin1(captions[i]));
        m_buttons[i]->setToolTip(QString::fromLatin1(hints[i]));
        m_buttons[i]->setFixedWidth(55);
        tools->addWidget(m_buttons[i]);
    }
    tools->addStretch();
    column->addWidget(toolbar);
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { m_frame.RefreshView(); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] {
        // The frame answers false when it did not zoom, and the beep tells the user.
        if (!m_frame.ZoomIn())
            QApplication::beep();
    });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] {
        if (!m_frame.ZoomOut())
            QApplication::beep();
    });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { m_frame.ToggleFit(); });

    auto* datePanel = new QWidget(this);
    datePanel->setFixedHeight(23);
    auto* range = new QHBoxLayout(datePanel);
    range->setContentsMargins(4, 0, 4, 0);
    range->addWidget(new QLabel(tr("Starting Date"), datePanel));
    m_date = new QDateEdit(datePanel);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    range->addWidget(m_date);
    range->addWidget(new QLabel(tr("Displayed Days"), datePanel));
    m_days = new QSpinBox(datePanel);
    m_days->setRange(1, sched::kMaxDays);
    m_days->findChild<QLineEdit*>()->setReadOnly(true);  // typing is off: the arrows set it
    range->addWidget(m_days);
    range->addStretch();
    column->addWidget(datePanel);
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // Rebuild sets this box as well, and that must not go back to the frame as the user's
        // choice; the day box is guarded likewise.
        if (!m_rebuilding)
            m_frame.SetPickedDate(daynum::fromDate(date));
    });
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        if (!m_rebuilding)
            m_frame.SetDaysText(QString::number(days));
    });

    m_planner = new PlannerView(frame, this);
    column->addWidget(m_planner, 1);
    // Left out of the column layout on purpose: the menu floats over the planner and places
    // itself.
    m_menu = new SchedulerItemMenu(frame, this);
    // Comes last because it uses the boxes, the planner and the menu made above.
    Rebuild();
}

void SchedulerWidget::Rebuild()
{
    m_rebuilding = true;
    // 0 means that no date is picked; the box then keeps the date it shows.
    if (m_frame.PickedDate() != 0)
        m_date->setDate(daynum::toDate(m_frame.PickedDate()));
    // The box needs a number from 1 to 31, so text that is no integer shows as 1.
    m_days->setValue(sched::DayCountOfText(m_frame.DaysText()));
    m_rebuilding = false;
    m_planner->Rebuild();
    m_menu->Rebuild();
}

// --- The peer ---

namespace {

class SchedulerPeerImpl final : public QtPeer {
public:
    SchedulerPeerImpl(TSchedulerFrame* frame, QWidget* parent)
        : QtPeer(frame, new SchedulerWidget(*frame, parent), true)
    {
        m_clicksFromMouse = false;
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        // An Items change refreshes the whole control, its boxes and menu included, and is not
        // passed on to QtPeer.
        if (what == TPeerChange::Items) {
            static_cast<SchedulerWidget*>(m_widget.data())->Rebuild();
            return;
        }
        if (what == TPeerChange::Text || what == TPeerChange::Font || what == TPeerChange::Color)
            return;  // the planner keeps its own look
        QtPeer::apply(what);
    }
};

}  // namespace

// Gives null without a parent, so the caller must expect that. The control has to be a
// TSchedulerFrame, because the cast does not check it.
std::unique_ptr<TControlPeer> SchedulerPeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<SchedulerPeerImpl>(static_cast<TSchedulerFrame*>(control), parent);
}

}  // namespace zentra
