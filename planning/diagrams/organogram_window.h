#pragma once
// The organisation chart ("TOrganogramme"): the company's positions drawn freely as blocks
// joined by lines on the shared diagram canvas. In "setup" a user places blocks and draws
// lines from a parent to a child, types the blocks' names, deletes what is selected and
// saves: the drawing must be one tree (CheckTree's messages otherwise), and the server
// stores it as positions ("organogram_save") and keeps the drawing and its layout file on
// the head position; the chart is then read back from there. In "running" the chart is
// read-only and a block of the user's own department (any block, for an administrator)
// opens a menu of the position's lists, charts and dashboard when the mouse enters it.
//
// The drawing is stored in a format of our own: a JSON text of the blocks (place, size,
// name, key) and the lines (the blocks they join), bounded when read.

#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/layout_file.h"

#include <QGraphicsRectItem>
#include <QWidget>

#include <functional>

class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QMenu;
class QToolBar;

namespace zentra {
class DiagramConnector;
class DiagramView;
}  // namespace zentra

namespace zentra::diagrams {

class ChartBlock;

struct OrganogramSetup {
    QString mode;     // "setup" or "running"
    QString headKey;  // "0" for a new chart
    DiagramData data;
    QString user, address;
    bool administrator = false;
    std::function<void(const QString& text)> showMessage;
    // RunCommandText of a call of `command` with its arguments (OpenFormTop, OpenChart, ...).
    std::function<void(const QString& command, const QStringList& arguments)> runCommand;
    // Asks a yes/no question; true for yes.
    std::function<bool(const QString& question)> ask;
};

// A line from a block to a block; either end may be loose (none), then it ends at a point.
struct ChartLine {
    ChartBlock* source = nullptr;
    ChartBlock* target = nullptr;
    QPointF looseEnd;
    DiagramConnector* item = nullptr;
};

class ChartBlock : public QGraphicsRectItem {
public:
    ChartBlock(const QRectF& rect, const QString& caption, qlonglong key);
    QString Caption() const;
    void SetCaption(const QString& caption);
    qlonglong Key() const { return m_key; }
    void SetKey(qlonglong key) { m_key = key; }
    void EditCaption();
    std::function<void()> moved;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QGraphicsTextItem* m_text;
    qlonglong m_key;
};

class OrganogramWindow : public QWidget {
public:
    enum class Tool { Pointer, Block, Line };

    explicit OrganogramWindow(OrganogramSetup setup, QWidget* parent = nullptr);
    ~OrganogramWindow() override;

    // Reads the head position's drawing and layout from the database.
    void Load();
    // Checks, sends to the server and reads back; false when the check failed.
    bool Save();
    void SetTool(Tool tool) { m_tool = tool; }
    void DeleteSelected();
    void NewDiagram();

    QString HeadKey() const { return m_setup.headKey; }
    bool Modified() const { return m_modified; }
    DiagramView* View() const { return m_view; }
    QGraphicsScene* Scene() const { return m_scene; }
    QMenu* RunningMenu() const { return m_running; }
    const std::vector<ChartBlock*>& Blocks() const { return m_blocks; }
    const std::vector<ChartLine>& Lines() const { return m_lines; }
    const Layout& LayoutRead() const { return m_layout; }

    // The drawing as stored, and back.
    QString DiagramText() const;
    void LoadDiagramText(const QString& text);

    // Running mode: the menu for the block, when the user may see its position.
    void EnterBlock(ChartBlock* block);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ChartBlock* addBlock(const QRectF& rect, const QString& caption, qlonglong key);
    void addLine(ChartBlock* source, ChartBlock* target, QPointF looseEnd);
    void route(ChartLine& line);
    void clearDrawing();
    ChartBlock* blockAt(const QPointF& scenePoint) const;
    void removeBlock(ChartBlock* block);
    void runningAction(int item);
    QString positionCode(qlonglong key) const;

    OrganogramSetup m_setup;
    QToolBar* m_tools;
    QGraphicsScene* m_scene;
    DiagramView* m_view;
    QMenu* m_running;
    std::vector<ChartBlock*> m_blocks;  // canvas order
    std::vector<ChartLine> m_lines;     // canvas order
    Layout m_layout;                    // as last read; its scale and unknown keys are written back
    std::vector<TStep> m_removed;       // removed stored blocks since the last load
    Tool m_tool = Tool::Pointer;
    ChartBlock* m_lineFrom = nullptr;
    ChartBlock* m_menuBlock = nullptr;
    bool m_modified = false;
    QString m_departmentKey, m_departmentCode;
};

}  // namespace zentra::diagrams
