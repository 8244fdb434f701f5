#pragma once
// The widget that shows a planner control (scheduler_frame.h): its tool bar (refresh and
// zoom), the start date and the day count, the planner on a QGraphicsView and the item menu,
// a popup of our own that stays open until an entry closes it. It draws the model's
// layout and items and reports the mouse to the model; it decides nothing itself.

#include <QFrame>
#include <QGraphicsView>
#include <QPointer>

class QDateEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace zentra {

class TSchedulerFrame;

// Sizes of the planner's drawing.
namespace planner_geometry {
constexpr int HeaderWidth = 102;  // the rows' header: day captions and turned group titles
constexpr int RulerHeight = 30;   // the time side bar
constexpr int RowHeight = 36;     // one position
constexpr int SlotWidth = 14;     // one slot of the display unit
constexpr int ResizeGrip = 6;     // the right edge of an item that stretches it
}  // namespace planner_geometry

// The planner: positions down, slots across.
class PlannerView final : public QGraphicsView {
public:
    PlannerView(TSchedulerFrame& frame, QWidget* parent);
    // Draws the frame's layout and items again.
    void Rebuild();
    // Where a row and a time of day are drawn, in the viewport's coordinates (tests aim the
    // mouse with them).
    QPoint PointOf(int position, double timeOfDay) const;
    int ItemCount() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Cells };
    // The time of day at a scene x, snapped to the slot that holds it.
    double timeAt(qreal x) const;
    int slotAt(qreal x) const;
    int rowAt(qreal y) const;
    qreal xOfTime(double timeOfDay) const;
    int itemAt(QPointF scenePoint, bool& onGrip) const;
    QPoint framePoint(QMouseEvent* event) const;

    TSchedulerFrame& m_frame;
    QGraphicsScene m_scene;
    Drag m_drag = Drag::None;
    int m_dragItem = -1;
    QPointF m_pressPoint;
    QGraphicsRectItem* m_ghost = nullptr;  // the outline that follows a drag
    int m_cellRow = -1, m_cellFirst = 0, m_cellLast = 0;
};

// The item menu: the visible entries of the model's 27, one per line.
class SchedulerItemMenu final : public QFrame {
public:
    SchedulerItemMenu(TSchedulerFrame& frame, QWidget* parent);
    void Rebuild();

private:
    TSchedulerFrame& m_frame;
    QVBoxLayout* m_lines;
};

class SchedulerWidget final : public QWidget {
public:
    SchedulerWidget(TSchedulerFrame& frame, QWidget* parent);
    // Shows the model again: range, tool bar, planner and menu.
    void Rebuild();

    PlannerView* Planner() const { return m_planner; }
    SchedulerItemMenu* ItemMenu() const { return m_menu; }
    QDateEdit* DateEdit() const { return m_date; }
    QSpinBox* DaysBox() const { return m_days; }
    QToolButton* Button(int index) const { return m_buttons[index]; }  // refresh, in, out, fit

private:
    TSchedulerFrame& m_frame;
    QToolButton* m_buttons[4] = {};
    QDateEdit* m_date = nullptr;
    QSpinBox* m_days = nullptr;
    PlannerView* m_planner = nullptr;
    SchedulerItemMenu* m_menu = nullptr;
    bool m_rebuilding = false;
};

}  // namespace zentra
