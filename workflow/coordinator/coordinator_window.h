#pragma once
// The process coordinator's window: a toolbar of block kinds above the diagram of an
// agent's action code, the code itself beside it. In setup mode every edit through the
// diagram is an edit of the code: a kind chosen, then a click on a flow line puts the
// kind's snippet after the block the line leaves; "Move" on a job or event puts its line
// there instead; deleting a block deletes its lines; a click on a block shows its first
// line, a double click re-indents the code by the blocks' levels. After each edit the code
// is read and drawn again, so the diagram holds nothing the code does not say. In running
// mode the window shows a running agent's code with the holders of its reached steps, and
// changes nothing.

#include "workflow/coordinator/block_model.h"
#include "workflow/coordinator/diagram_items.h"
#include "workflow/coordinator/layout.h"

#include <QWidget>

#include <functional>

class QAction;
class QGraphicsScene;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QTimer;
class QToolBar;

namespace zentra {
class DiagramView;
class ScriptEngine;
}  // namespace zentra

namespace coordinator {

class CoordinatorWindow : public QWidget {
public:
    enum class Mode { Setup, Running };

    CoordinatorWindow(zentra::ScriptEngine& engine, Mode mode, QWidget* parent = nullptr);

    Mode GetMode() const { return m_mode; }
    // The code as the window holds it, read and drawn (a failure shows its message and
    // leaves an empty diagram: edits of an unread code would land on the wrong lines).
    void SetCode(const QString& actionCode);
    QString Code() const;
    // Running mode: the jobs whose steps were reached show their holders.
    void SetReachedSteps(std::vector<ReachedStep> steps);
    // Reads the code and draws it again.
    void ReadAndDraw();

    // The controls, by their names ("start_block" ... "event_block", "del_block",
    // "print_diagram", "zoom_plus", "zoom_minus", "zoom_fit", "save"), and the diagram's
    // pop-up menu ("Move" and the twelve kinds).
    QAction* Action(const QString& name) const;
    QMenu* ShapeMenu() const { return m_menu; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QPlainTextEdit* Editor() const { return m_editor; }
    zentra::DiagramView* View() const { return m_view; }
    QGraphicsScene* Scene() const { return m_scene; }
    // The message of the last reading, empty when the code was read.
    QString Message() const { return m_message; }

    const TCoord& Blocks() const { return m_coord; }
    const DiagramLayout& Layout() const { return m_layout; }
    const DrawnDiagram& Drawn() const { return m_drawn; }
    QString PendingKind() const { return m_pendingKind; }

    // Prints the diagram (the print dialog's printer, or a PDF file).
    bool PrintTo(QPrinter& printer) const;
    bool PrintToPdf(const QString& fileName) const;

    // "Save": the host stores the code where the agent keeps it.
    std::function<void()> onSave;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void choose(const QString& kind);
    void startMove();
    void highlightLines();
    void dropOn(int line);
    void deleteSelected();
    void showBlockLine(int tag);
    void reindent(int tag);
    void setLines(const QStringList& lines);
    QStringList lines() const;
    int tagAt(QPointF scenePoint) const;
    void print();

    zentra::ScriptEngine& m_engine;
    Mode m_mode;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_menu = nullptr;
    zentra::DiagramView* m_view = nullptr;
    QGraphicsScene* m_scene = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_messageLabel = nullptr;
    QTimer* m_typing = nullptr;
    TCoord m_coord;
    DiagramLayout m_layout;
    DrawnDiagram m_drawn;
    std::vector<ReachedStep> m_reached;
    QString m_message;
    QString m_pendingKind;
    int m_movedLine = -1;
    QString m_movedText;
    bool m_settingText = false;
};

}  // namespace coordinator
