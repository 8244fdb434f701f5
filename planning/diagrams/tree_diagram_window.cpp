/*
 * Shows a project, topology or category tree as an outline of blocks joined by connectors, and
 * lets the user add and delete nodes. Reload reads the rows into m_steps and redraws the scene;
 * each block carries its index in m_steps, which clicks and selections use to get back to the
 * node. Adding takes two steps: BeginPlacing sets m_pending, and the next left click on a block,
 * seen by the event filter, inserts a child there. Project changes go through server actions,
 * while topology and category nodes are written through the data's own session.
 */
#include "planning/diagrams/tree_diagram_window.h"

#include "controls/diagram_canvas.h"
#include "planning/diagrams/project_events.h"
#include "platform/base/exception.h"
#include "scheduling/numbered_record.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentra::diagrams {

namespace {

// The item data slot that holds a block's index in m_steps. Connectors and caption texts leave it
// unset, so a valid value also marks an item as a block.
constexpr int kIndexRole = 0;

// What differs between the three trees.
struct TreeTable {
    // Table and column names cannot be bound as query parameters, so they are put into the SQL
    // text. They come only from the constants below; values from the data are bound.
    const char* table;
    const char* key;
    const char* parent;
    const char* level;
    const char* code;
    const char* caption;
    const char* placeholder;  // the empty case's root; none for the category tree
    const char* newTitle;
};

const TreeTable kProject = {"OV_STEP", "OV_STEP", "OV_STEP_PARENT", "SLEVEL", "SCODE", "COMM", "project name", ""};
const TreeTable kTopology = {"OV_TOPO", "OV_TOPO", "OV_TOPO_PARENT", "TLEVEL",
                             "TCODE",   "TITLE",   "topology name",  "New Topo"};
const TreeTable kCategory = {
    "OV_CATEGORY_ITEM", "OV_CATEGORY_ITEM", "OV_CATEGORY_ITEM_PARENT", "CLEVEL", "CCODE", "TITLE", "", "New Category"};

const TreeTable& tableOf(TreeKind kind)
{
    return kind == TreeKind::Project ? kProject : kind == TreeKind::Topology ? kTopology : kCategory;
}

QColor panelColour()
{
    return QColor(0xDD, 0xE8, 0xF5);
}

// Keys arrive as text, and both an empty one and "0" stand for no record; " 0 " counts too because
// of the trimming.
bool emptyOrZero(const QString& text)
{
    return text.trimmed().isEmpty() || text.trimmed() == u"0";
}

}  // namespace

// The code matters only for a project that is not in "running" mode, where an empty or zero code
// means a new one. The other two trees look at the mode alone.
QString TreeDiagramCaption(TreeKind kind, const QString& mode, const QString& code)
{
    switch (kind) {
    case TreeKind::Project:
        if (mode == u"running")
            return QStringLiteral("Project");
        return emptyOrZero(code) ? QStringLiteral("New Project") : QStringLiteral("Project ");
    case TreeKind::Topology: return mode == u"setup" ? QStringLiteral("Setup Topology") : QStringLiteral("Topology");
    case TreeKind::Category: return mode == u"setup" ? QStringLiteral("Setup Category") : QStringLiteral("Category");
    }
    return {};
}

// The kind and mode in the setup decide the buttons, menu and object names once, here. Reload
// comes last because it draws into the scene and reads the setup.
TreeDiagramWindow::TreeDiagramWindow(TreeDiagramSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_scene(new QGraphicsScene(this)), m_view(new DiagramView(this)),
      m_menu(new QMenu(this))
{
    setObjectName(m_setup.kind == TreeKind::Project    ? QStringLiteral("ProjectDrawForm")
                  : m_setup.kind == TreeKind::Topology ? QStringLiteral("TopoDrawForm")
                                                       : QStringLiteral("CategoryDrawForm"));
    setWindowTitle(m_setup.caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("tool_panel"));
    auto* row = new QHBoxLayout(tools);
    // Creates a button, adds it to the row and connects it, so the buttons appear in the order of
    // the calls.
    const auto button = [&](const char* name, const QString& text, const QString& hint, auto slot) {
        auto* b = new QToolButton(tools);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    const bool project = m_setup.kind == TreeKind::Project;
    button("job_block", project ? QStringLiteral("job") : QStringLiteral("place"),
           project ? QStringLiteral("Add Job Code Block") : QStringLiteral("Add Place"), [this] { BeginPlacing(); });
    button("del_block", QStringLiteral("delete"), QStringLiteral("Delete Block"), [this] { DeleteSelected(); });
    button("print_diagram", QStringLiteral("print"), QStringLiteral("Print Diagram"), [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            m_view->PrintScene(printer);
    });
    button("btn_refresh", QStringLiteral("refresh"), QStringLiteral("Refresh"), [this] { Reload(); });
    if (project)
        button("btn_list", QStringLiteral("list"), QStringLiteral("View List"), [this] {
            if (m_setup.openTaskList)
                m_setup.openTaskList(m_setup.code);
        });
    row->addStretch();
    layout->addWidget(tools);
    m_view->setScene(m_scene);
    m_view->setObjectName(m_setup.kind == TreeKind::Category ? QStringLiteral("CatDiagram")
                                                             : QStringLiteral("Diagram"));
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    layout->addWidget(m_view);
    // Mouse events of a graphics view are delivered to its viewport, so a filter on the view
    // itself would not see the clicks that place a node.
    m_view->viewport()->installEventFilter(this);

    if (m_setup.kind == TreeKind::Category) {
        m_menu->addAction(QStringLiteral("New Category Item"), this, [this] { BeginPlacing(); });
        m_menu->addAction(QStringLiteral("Item"), this, [this] { OpenAssignments(); });
    } else {
        m_menu->addAction(QStringLiteral("New Job"), this, [this] { BeginPlacing(); });
        m_menu->addAction(QStringLiteral("Assignments"), this, [this] { OpenAssignments(); });
        m_menu->addAction(QStringLiteral("Activity"), this, [this] { OpenActivity(); });
    }
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu acts on the block right-clicked: the scene cleared the selection at the
        // right press, which no block takes, so the block under the pointer is chosen again.
        bool onOther = false;
        // Off any block the index is -1, for which Block returns null; the selection is then left
        // alone and the menu opens all the same.
        if (QGraphicsItem* block = Block(blockIndexAt(at, &onOther))) {
            m_scene->clearSelection();
            block->setSelected(true);
        }
        m_menu->popup(m_view->viewport()->mapToGlobal(at));
    });

    // "view" shows the tree read-only: no tools, and the left button pans.
    if (m_setup.mode == u"view") {
        tools->hide();
        m_view->setInteractive(false);
    }
    Reload();
}

// Drawing uses the steps just loaded, so the order is fixed. Afterwards item pointers, step
// references and indices taken before are stale.
void TreeDiagramWindow::Reload()
{
    loadSteps();
    drawBlocks();
}

// Fills m_steps from the tree's root downwards. Without a usable root code no query is run, and
// the steps are built from the placeholder caption for the empty case.
void TreeDiagramWindow::loadSteps()
{
    const TreeTable& t = tableOf(m_setup.kind);
    QString root = m_setup.code;
    // The topology window ignores the code it was given and starts at the lowest key in the table.
    if (m_setup.kind == TreeKind::Topology)
        root = m_setup.data.value(QStringLiteral("SELECT MIN(OV_TOPO) FROM OV_TOPO"));
    root = KeyText(root);
    const bool empty = root.isEmpty() || root == u"0";
    std::vector<TreeRow> rows;
    if (!empty) {
        const QString extra =
            m_setup.kind == TreeKind::Project ? QStringLiteral(" AND (OV_STEP.OV_PROJECT > 0)") : QString();
        // A node's code starts with its ancestors' keys, so a prefix search fetches the whole
        // branch: root 12 searches for "12%" and finds "12" and "12-15". The short aliases let one
        // row reader serve all three tables.
        m_setup.data.rows(QStringLiteral("SELECT %1.%2 AS K, %1.%3 AS P, %1.%4 AS L, %1.%5 AS C, %1.%6 AS T FROM %1 "
                                         "WHERE (%1.%5 LIKE :R)%7 ORDER BY %1.%5")
                              .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key),
                                   QString::fromLatin1(t.parent), QString::fromLatin1(t.level),
                                   QString::fromLatin1(t.code), QString::fromLatin1(t.caption), extra),
                          {root + u'%'}, [&](TZQuery& q) {
                              TreeRow row;
                              row.id = sched::Text(q, QStringLiteral("K"));
                              row.parentId = sched::Text(q, QStringLiteral("P"));
                              row.level = int(sched::Number(q, QStringLiteral("L")));
                              row.code = sched::Text(q, QStringLiteral("C"));
                              row.caption = sched::Text(q, QStringLiteral("T"));
                              rows.push_back(row);
                          });
    }
    // The category window's steps carry its code; the others' carry none from the database.
    const QString rootKey = m_setup.kind == TreeKind::Category ? m_setup.code : QString();
    m_steps = CodeOrderedSteps(rows, empty, QString::fromLatin1(t.placeholder), rootKey, m_firstLevel);
}

void TreeDiagramWindow::drawBlocks()
{
    // Deletes every item of the scene, including selected ones, so the selection is empty after a
    // redraw.
    m_scene->clear();
    m_scene->setBackgroundBrush(QColor(0xF3, 0xF6, 0xFA));
    std::vector<QGraphicsPathItem*> blocks;
    for (int i = 0; i < int(m_steps.size()); ++i) {
        const QRectF rect = OutlineBlockRect(i, m_steps[size_t(i)].level, m_firstLevel);
        QPainterPath path;
        // The outline is drawn from the origin and the item is then moved to its place, so the
        // caption, a child item, can be centred in the block's own coordinates.
        path.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), 8, 8);
        auto* block = new QGraphicsPathItem(path);
        block->setPos(rect.topLeft());
        block->setPen(QPen(Qt::black, 1));
        block->setBrush(panelColour());
        block->setData(kIndexRole, i);
        block->setToolTip(m_steps[size_t(i)].caption);
        // In "view" mode blocks cannot be selected, so selectedIndex gives -1 and the actions that
        // depend on it do nothing.
        block->setFlag(QGraphicsItem::ItemIsSelectable, m_setup.mode != u"view");
        auto* text = new QGraphicsSimpleTextItem(m_steps[size_t(i)].caption, block);
        const QRectF bounds = text->boundingRect();
        text->setPos((rect.width() - bounds.width()) / 2, (rect.height() - bounds.height()) / 2);
        // Lets a press on the caption fall through to the block, which is then selected. itemAt
        // still returns the text, which is why blockIndexAt climbs to the parent item.
        text->setAcceptedMouseButtons(Qt::NoButton);
        m_scene->addItem(block);
        blocks.push_back(block);
    }
    // A second pass, because a connector needs the final position of both its blocks. A step
    // without a parent gets no connector.
    for (int i = 0; i < int(blocks.size()); ++i) {
        const int parent = ParentIndex(m_steps, i);
        if (parent < 0)
            continue;
        const QRectF from = blocks[size_t(parent)]->sceneBoundingRect();
        const QRectF to = blocks[size_t(i)]->sceneBoundingRect();
        const QPointF start(from.center().x(), from.bottom());
        const QPointF end(to.left(), to.center().y());
        // An elbow: down from the middle of the parent's lower edge, then across to the middle of
        // the child's left edge. From (50, 40) to (80, 75) the corner lies at (50, 75).
        auto* line = new DiagramConnector(QPolygonF{start, QPointF(start.x(), end.y()), end}, QPen(Qt::black, 1));
        // Keeps connectors behind the blocks, which stay at the default height of 0.
        line->setZValue(-1);
        m_scene->addItem(line);
    }
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-20, -20, 20, 20));
}

// Searches all items instead of keeping a list, so it stays right when DeleteSelected has taken a
// block out of the scene. Returns null when no block has the index.
QGraphicsItem* TreeDiagramWindow::Block(int index) const
{
    for (QGraphicsItem* item : m_scene->items())
        if (item->data(kIndexRole).isValid() && item->data(kIndexRole).toInt() == index)
            return item;
    return nullptr;
}

// Counts connectors by their type, since they carry no data of their own.
int TreeDiagramWindow::LineCount() const
{
    int lines = 0;
    for (QGraphicsItem* item : m_scene->items())
        if (dynamic_cast<DiagramConnector*>(item))
            ++lines;
    return lines;
}

// Starts the placing state; nothing is inserted until a block is clicked. The thick green frames
// and the cursor mark the possible parents, and the redraw after an insertion removes them.
void TreeDiagramWindow::BeginPlacing()
{
    if (m_setup.mode == u"view")
        return;
    m_pending = QStringLiteral("job");
    for (QGraphicsItem* item : m_scene->items())
        if (auto* block = dynamic_cast<QGraphicsPathItem*>(item); block && block->data(kIndexRole).isValid()) {
            block->setPen(QPen(QColor(Qt::green), 5));
            block->setCursor(Qt::DragMoveCursor);
        }
}

// Climbs from the topmost item at the point to the first one with an index, so a hit on a caption
// counts as its block. onOther separates a hit on something else, such as a connector, from a
// click on empty canvas; both return -1.
int TreeDiagramWindow::blockIndexAt(const QPoint& viewPoint, bool* onOther) const
{
    *onOther = false;
    for (QGraphicsItem* item = m_view->itemAt(viewPoint); item; item = item->parentItem())
        if (item->data(kIndexRole).isValid())
            return item->data(kIndexRole).toInt();
    *onOther = m_view->itemAt(viewPoint) != nullptr;
    return -1;
}

bool TreeDiagramWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release and only while placing. A block gets the new child, another item gives a
    // beep, and empty canvas does nothing, so the user can simply click again.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease && !m_pending.isEmpty()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            bool onOther = false;
            const int index = blockIndexAt(mouse->position().toPoint(), &onOther);
            if (index >= 0)
                place(index);
            else if (onOther)
                QApplication::beep();
        }
    }
    // The event is not swallowed here, so ordinary clicks still select blocks.
    return QWidget::eventFilter(watched, event);
}

// Exceptions must stop here, because this runs inside Qt's event handling, which they must not
// cross. m_pending is cleared only near the end of both insert methods, so after an exception the
// window is still placing.
void TreeDiagramWindow::place(int index)
{
    try {
        if (m_setup.kind == TreeKind::Project)
            placeProjectTask(index);
        else
            placeNumberedNode(index);
    } catch (const Exception& e) {
        message(e.message());
    }
}

// Inserts a child under the clicked step, creating the project first when only its placeholder is
// shown. In that case one click sends two actions, and the second needs the key returned by the
// first.
void TreeDiagramWindow::placeProjectTask(int index)
{
    TStep& step = m_steps[size_t(index)];
    // A new project's placeholder root: the project is made first. A stored root (it has
    // an id) is not made again.
    if (m_steps.size() == 1 && emptyOrZero(step.rootKey) && step.id.isEmpty()) {
        const auto reply = ProjectAnswer(m_setup.data.serverAction(
            QString::fromLatin1(kCreateProject), {m_setup.user, m_setup.address, QStringLiteral("Project Name")}));
        if (reply.value(QStringLiteral("result")) != u"ok") {
            message(reply.value(QStringLiteral("msg")));
            return;  // still placing
        }
        const QString key = reply.value(QStringLiteral("__ov_step"));
        // The new root is its own tree root and its code is just its key: with key 12 all three
        // fields become "12", and the child insertion below sends them.
        step.rootKey = step.id = step.code = key;
        step.level = 0;
        // Without this the Reload below would still look for the old empty code and show the
        // placeholder again.
        m_setup.code = key;
    }
    const auto reply = ProjectAnswer(m_setup.data.serverAction(
        QString::fromLatin1(kInsertChild), {m_setup.user, m_setup.address, QStringLiteral("new activity"), step.rootKey,
                                            step.id, QString::number(step.level), step.code}));
    if (reply.value(QStringLiteral("result")) == u"ok") {
        if (afterChange)
            afterChange();
    } else {
        message(reply.value(QStringLiteral("msg")));
    }
    // Also reached when the server refused the child, so a refusal ends placing, unlike a refused
    // project above.
    m_pending.clear();
    Reload();
}

// Inserts a topology or category node directly, without a server action. On an empty topology it
// makes the root and then its first child, using the key returned by the first insertion as the
// parent of the second.
void TreeDiagramWindow::placeNumberedNode(int index)
{
    const sched::NumberedTree tree = m_setup.kind == TreeKind::Topology ? sched::TopologyTree() : sched::CategoryTree();
    const QString title = QString::fromLatin1(tableOf(m_setup.kind).newTitle);
    // A reference into m_steps, valid only until the Reload at the end.
    TStep& step = m_steps[size_t(index)];
    // The category window's steps carry its code: only the topology's placeholder makes a root.
    if (m_steps.size() == 1 && emptyOrZero(step.rootKey) && step.id.isEmpty())
        step.id = sched::InsertNumberedRecord(tree, QString(), title, *m_setup.data.session);
    sched::InsertNumberedRecord(tree, step.id, title, *m_setup.data.session);
    m_pending.clear();
    Reload();
}

// A rubber band can select several blocks; only the first one listed counts, and the scene
// promises no particular order. Returns -1 when nothing is selected.
int TreeDiagramWindow::selectedIndex() const
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty() || !selected.first()->data(kIndexRole).isValid())
        return -1;
    return selected.first()->data(kIndexRole).toInt();
}

// For a project the server decides whether the step may go. For the other trees the check for
// children is made here, before the row is deleted.
void TreeDiagramWindow::DeleteSelected()
{
    const int index = selectedIndex();
    if (index <= 0 || index >= int(m_steps.size()))
        return;  // nothing selected, or the root
    const TStep& step = m_steps[size_t(index)];
    try {
        if (m_setup.kind == TreeKind::Project) {
            const auto reply = ProjectAnswer(m_setup.data.serverAction(
                QString::fromLatin1(kDeleteChild), {m_setup.user, m_setup.address, step.id, step.parentId}));
            if (reply.value(QStringLiteral("result")) != u"ok") {
                message(reply.value(QStringLiteral("msg")));
                return;
            }
            if (afterChange)
                afterChange();
            // The block goes at once; the rows are read again on the next refresh.
            for (QGraphicsItem* item : m_scene->selectedItems()) {
                // removeItem hands the item back to the caller, so it has to be deleted here.
                m_scene->removeItem(item);
                delete item;
            }
            // m_steps still holds the deleted step, so the indices on the remaining blocks keep
            // pointing at their own steps until the next Reload.
            return;
        }
        const TreeTable& t = tableOf(m_setup.kind);
        const QString id = KeyText(step.id);
        // Counts the direct children in the database, not in the drawing, so nodes added since the
        // last refresh are included.
        const int children = m_setup.data
                                 .value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :K)")
                                            .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.parent)),
                                        {id})
                                 .toInt();
        // A node with children is kept, since deleting it would leave them with a parent that no
        // longer exists. An empty key is refused as well, so no statement is run for it.
        if (id.isEmpty() || children > 0) {
            QApplication::beep();
            return;
        }
        m_setup.data.execute(QStringLiteral("DELETE FROM %1 WHERE (%1.%2 = :K)")
                                 .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                             {id});
        Reload();
    } catch (const Exception& e) {
        message(e.message());
    }
}

// Opens the edit form for the selected node, filtered by its key: topology node 42 gives
// "42=OV_TOPO". The root may be opened too, unlike in DeleteSelected, so only a negative index is
// turned away.
void TreeDiagramWindow::OpenAssignments()
{
    const int index = selectedIndex();
    if (index < 0 || !m_setup.openForm)
        return;
    const QString id = m_steps[size_t(index)].id;
    switch (m_setup.kind) {
    case TreeKind::Project:
        m_setup.openForm(QStringLiteral("OV_PROJECT_TASK_E1.FM"), QStringLiteral("WORK.OV_STEP"), id + "=OV_STEP");
        break;
    case TreeKind::Topology:
        m_setup.openForm(QStringLiteral("OV_TOPO_E.FM"), QStringLiteral("WORK.OV_TOPO"), id + "=OV_TOPO");
        break;
    case TreeKind::Category:
        m_setup.openForm(QStringLiteral("OV_CATEGORY_ITEM_E.FM"), QStringLiteral("WORK.OV_CATEGORY_ITEM"),
                         id + "=OV_CATEGORY_ITEM");
        break;
    }
}

// The category tree is excluded because its menu has no such entry. Topology windows share this
// menu entry and open the same task form as projects.
void TreeDiagramWindow::OpenActivity()
{
    const int index = selectedIndex();
    if (index < 0 || !m_setup.openForm || m_setup.kind == TreeKind::Category)
        return;
    m_setup.openForm(QStringLiteral("OV_PROJECT_TASK_E.FM"), QStringLiteral("WORK.OV_STEP"),
                     m_steps[size_t(index)].id + "=OV_STEP");
}

// Without a callback the text is dropped, so callers need not check for one.
void TreeDiagramWindow::message(const QString& text)
{
    if (m_setup.showMessage)
        m_setup.showMessage(text);
}

}  // namespace zentra::diagrams
