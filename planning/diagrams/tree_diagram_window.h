#pragma once
// The project, topology and category diagrams: a tree of rows drawn as an indented
// outline (one block a row in code order, one block width right a level, an elbow line
// from each parent's bottom to its child's left side) on the shared diagram canvas. In
// "setup" a user places a new node under a block (the "job" button, then a click on the
// block), deletes a selected node, opens a node's forms, prints and refreshes; "view"
// only pans. The canvas is always rebuilt from the rows after a change.
//
// A project's tree changes only through the server's project actions (which check the
// user's right to the project); the topology and category trees are numbered records the
// window writes itself, and a node with children is never deleted.

#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/tree_nodes.h"

#include <QWidget>

#include <functional>

class QGraphicsItem;
class QGraphicsScene;
class QMenu;

namespace zentra {
class DiagramView;
}

namespace zentra::diagrams {

enum class TreeKind { Project, Topology, Category };

struct TreeDiagramSetup {
    TreeKind kind = TreeKind::Project;
    QString mode;  // "setup", "running" or "view"
    QString code;  // the project code or the category code
    QString caption;
    DiagramData data;
    QString user, address;
    // Opens a record form (form file, data group, key filter) for this window.
    std::function<void(const QString& form, const QString& group, const QString& filter)> openForm;
    // Opens or shows the project's task list for the project code.
    std::function<void(const QString& projectCode)> openTaskList;
    // Shows a user message (the user's own "A_USERS_MESSAGE" box).
    std::function<void(const QString& text)> showMessage;
};

class TreeDiagramWindow : public QWidget {
public:
    explicit TreeDiagramWindow(TreeDiagramSetup setup, QWidget* parent = nullptr);

    // LoadSteps and DrawBlocks: what ReloadProject, ReloadTopo and the refresh button do.
    void Reload();

    TreeKind Kind() const { return m_setup.kind; }
    const std::vector<TStep>& Steps() const { return m_steps; }
    QString Code() const { return m_setup.code; }
    QString Pending() const { return m_pending; }
    DiagramView* View() const { return m_view; }
    QGraphicsScene* Scene() const { return m_scene; }
    // The block of the step at `index`, or none.
    QGraphicsItem* Block(int index) const;
    int LineCount() const;

    // After every change of a project's tree: the linked task grid's reload.
    std::function<void()> afterChange;

    // Entered by the "job" button and left once a block is hit.
    void BeginPlacing();
    void DeleteSelected();
    void OpenAssignments();
    void OpenActivity();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadSteps();
    void drawBlocks();
    void place(int index);
    void placeProjectTask(int index);
    void placeNumberedNode(int index);
    int blockIndexAt(const QPoint& viewPoint, bool* onOther) const;
    int selectedIndex() const;
    void message(const QString& text);

    TreeDiagramSetup m_setup;
    std::vector<TStep> m_steps;
    int m_firstLevel = 0;
    QString m_pending;
    QGraphicsScene* m_scene;
    DiagramView* m_view;
    QMenu* m_menu;
};

// The window's title for its kind and mode, translated by the caller.
QString TreeDiagramCaption(TreeKind kind, const QString& mode, const QString& code);

}  // namespace zentra::diagrams
