#pragma once
// The organisation chart ("TOrganogramme"): the company's positions drawn freely as blocks
// joined by lines on the shared diagram canvas. In "setup" a user places blocks and draws
// lines from a parent to a child, types the blocks' names, deletes what is selected and
// saves: the drawing must be one tree (CheckTree's messages otherwise), and the server
// stores it as positions ("organogram_save") and keeps the drawing and its layout file on
// the head position; the chart is then read back from there. In "running" the chart is
// read-only and a block of the user's own department (any block, for an administrator)
// opens a menu of the position's lists, charts and dashboard when the mouse enters it.
// The window's menus save, print and preview the drawing, show rulers and a grid, zoom
// by the listed steps and colour, fill or rename the selected blocks; a drawing is also
// opened from a diagram file.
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
class QMenuBar;
class QToolBar;

namespace zentra {
class DiagramConnector;
class DiagramView;
}  // namespace zentra

namespace zentra::diagrams {

class ChartBlock;
class DiagramRuler;
class DiagramPrintPreview;

struct OrganogramSetup {
    QString mode;     // "setup" or "running"
    QString headKey;  // "0" for a new chart
    DiagramData data;
    QString user, address;
    // The client's "My Edits" folder: the drawing and its layout pass through its files
    // "_dddd1" and "_dddd" on their way to and from the server (none: kept in memory).
    QString myEditsFolder;
    bool administrator = false;
    std::function<void(const QString& text)> showMessage;
    // RunCommandText of a call of `command` with its arguments (OpenFormTop, OpenChart, ...).
    std::function<void(const QString& command, const QStringList& arguments)> runCommand;
    // Asks a yes/no question; true for yes.
    std::function<bool(const QString& question)> ask;
    // The file the user picks to open (title and filter as the dialog shows them); empty
    // when the user cancels.
    std::function<QString(const QString& title, const QString& filter)> chooseFile;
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
    // A drawing read from a diagram file the user picks, asking first over unsaved changes.
    void OpenDiagram();
    // The first selected block's position: its edit form, or the jobs waiting on it.
    void SetupActivity();
    void RunActivity();
    // The first selected block's name typed in place.
    void EditText();
    // The page the drawing prints on, shown in a window of its own.
    DiagramPrintPreview* PrintPreview();

    QString HeadKey() const { return m_setup.headKey; }
    bool Modified() const { return m_modified; }
    DiagramView* View() const { return m_view; }
    QGraphicsScene* Scene() const { return m_scene; }
    QMenu* RunningMenu() const { return m_running; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    DiagramRuler* TopRuler() const { return m_topRuler; }
    DiagramRuler* LeftRuler() const { return m_leftRuler; }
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
    void buildMenuBar();
    void setZoomPercent(int percent);
    ChartBlock* firstSelectedBlock() const;
    // A block's position key for an action on it, or none after saying why.
    bool storedPosition(const ChartBlock* block);
    QString positionCode(qlonglong key) const;
    // The text written to the named file of the "My Edits" folder and read back from it.
    QString throughFile(const char* name, const QString& text) const;

    OrganogramSetup m_setup;
    QToolBar* m_tools;
    QGraphicsScene* m_scene;
    DiagramView* m_view;
    QMenu* m_running;
    QMenuBar* m_menuBar;
    DiagramRuler* m_topRuler;
    DiagramRuler* m_leftRuler;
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
