/*
 * Keeps an editor's text and a diagram of it in step, with the text as the only source. Choosing a
 * kind or starting a move only records what is pending; the click that the event filter catches on
 * a flow line then rewrites the text. Each such rewrite ends in ReadAndDraw, which parses the
 * text, lays it out and rebuilds the scene. Block tags index m_coord.blocks, and line indexes are
 * shared by m_layout.lines and m_drawn.lines, so these three are replaced together and an index or
 * item from before a redraw must not be used after it.
 */
#include "workflow/coordinator/coordinator_window.h"

#include "agents/source_procedure.h"
#include "controls/diagram_canvas.h"
#include "core/users/user_interaction.h"
#include "workflow/coordinator/code_edits.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace coordinator {

namespace {

// A tag above 0 stands for a block kind and goes through KindOfTag to choose; tag 0 marks a
// command, which buildToolBar tells apart by its name.
struct Control {
    const char* name;
    const char* caption;
    const char* hint;
    int tag;
};

// The table's order is the order of the buttons. The names become object names, which Action looks
// up and buildToolBar compares, so a renamed entry must be renamed there too.
const Control kControls[] = {
    {"start_block", "start", "Add Start Code Block", 1},
    {"stop_block", "stop", "Add End Code Block", 2},
    {"if_block", "if", "Add If Code Block", 3},
    {"elseif_block", "elseif", "Add Elseif Code Block", 4},
    {"else_block", "else", "Add Else Code Block", 5},
    {"for_block", "for", "Add For Code Block", 6},
    {"split_block", "split", "Add Split Code Block", 7},
    {"branch_block", "branch", "Add Branch Code Block", 8},
    {"split_for_block", "split_for", "Add Split For Code Block", 9},
    {"code_block", "code", "Add Simple Code Block", 10},
    {"job_block", "job", "Add Job Code Block", 11},
    {"event_block", "event", "Add Evant Code Block", 12},
    {"del_block", "delete", "Delete Block", 0},
    {"print_diagram", "print", "Print Diagram", 0},
    {"zoom_plus", "+", "Zoom In", 0},
    {"zoom_minus", "-", "Zoom Out", 0},
    {"zoom_fit", "fit", "Zoom to fit", 0},
    {"save", "save", "Save the code to the agent", 0},
};

// Indexed by tag - 1, so tag 3 gives "If Block"; the order must follow tags 1 to 12 of kControls.
const char* const kMenuItems[] = {"Start Block",     "Stop Block", "If Block",    "Elseif Block",
                                  "Else Block",      "For Block",  "Split Block", "Branch Block",
                                  "Split_For Block", "Code Block", "Job Block",   "Event Block"};

// How near a click must come to a line, in pixels of the screen.
constexpr qreal kLineTolerance = 5;

}  // namespace

CoordinatorWindow::CoordinatorWindow(zentra::ScriptEngine& engine, Mode mode, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_mode(mode)
{
    setObjectName(QStringLiteral("AgCoordFrm"));
    m_scene = new QGraphicsScene(this);
    m_view = new zentra::DiagramView;
    m_view->setObjectName(QStringLiteral("diagram"));
    m_view->setScene(m_scene);
    m_view->setBackgroundBrush(palette().window());
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse and context menu events of a graphics view arrive at its viewport, so the filter is
    // installed there and not on the view.
    m_view->viewport()->installEventFilter(this);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("code"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setFont(QFont(QStringLiteral("Monospace"), 9));
    m_editor->setReadOnly(mode == Mode::Running);
    m_messageLabel = new QLabel;
    m_messageLabel->setObjectName(QStringLiteral("message"));
    m_messageLabel->setStyleSheet(QStringLiteral("color: darkred"));
    m_messageLabel->hide();
    // Called after m_view exists, because the zoom buttons connect straight to its slots.
    buildToolBar();

    // The splitter and the layout adopt the widgets created without a parent, so the window
    // destroys them with itself.
    auto* split = new QSplitter;
    split->addWidget(m_view);
    split->addWidget(m_editor);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({900, 350});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_messageLabel);
    layout->addWidget(split, 1);

    // Typing in the code redraws the diagram once the typing pauses, so a drop never
    // lands by the lines of an older text.
    m_typing = new QTimer(this);
    // Starting a running timer begins its interval anew: with keys at 0, 200 and 300 ms the redraw
    // comes at 700 ms, once.
    m_typing->setSingleShot(true);
    m_typing->setInterval(400);
    connect(m_typing, &QTimer::timeout, this, [this] { ReadAndDraw(); });
    // Changes made by setLines are left out, since each of its callers redraws by itself.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_typing->start();
    });
    resize(1250, 760);
}

void CoordinatorWindow::buildToolBar()
{
    m_toolBar = new QToolBar;
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setFixedHeight(37);
    m_menu = new QMenu(this);
    QAction* move = m_menu->addAction(QStringLiteral("Move"));
    move->setObjectName(QStringLiteral("mi_shapecolor"));
    connect(move, &QAction::triggered, this, [this] { startMove(); });
    // The lambda copies the tag, so each menu item keeps its own number after the loop has moved
    // on.
    for (int tag = 1; tag <= 12; ++tag) {
        QAction* item = m_menu->addAction(QString::fromLatin1(kMenuItems[tag - 1]));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { choose(KindOfTag(tag)); });
    }
    for (const Control& c : kControls) {
        QAction* action = m_toolBar->addAction(QString::fromLatin1(c.caption));
        action->setObjectName(QString::fromLatin1(c.name));
        action->setToolTip(QString::fromLatin1(c.hint));
        action->setData(c.tag);
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setMinimumSize(65, 35);
        const QString name = QString::fromLatin1(c.name);
        if (c.tag > 0)
            connect(action, &QAction::triggered, this, [this, tag = c.tag] { choose(KindOfTag(tag)); });
        else if (name == u"del_block")
            connect(action, &QAction::triggered, this, [this] { deleteSelected(); });
        else if (name == u"print_diagram")
            connect(action, &QAction::triggered, this, [this] { print(); });
        else if (name == u"zoom_plus")
            connect(action, &QAction::triggered, m_view, &zentra::DiagramView::ZoomIn);
        else if (name == u"zoom_minus")
            connect(action, &QAction::triggered, m_view, &zentra::DiagramView::ZoomOut);
        else if (name == u"zoom_fit")
            connect(action, &QAction::triggered, m_view, &zentra::DiagramView::ZoomToFit);
        else if (name == u"save")
            connect(action, &QAction::triggered, this, [this] {
                // Tested at the click and not while connecting, so the host may assign onSave
                // after the window is built; without it the button does nothing.
                if (onSave)
                    onSave();
            });
        // A running agent's code is shown, never edited.
        if (m_mode == Mode::Running && (c.tag > 0 || name == u"save"))
            action->setEnabled(false);
    }
    if (m_mode == Mode::Running)
        for (QAction* item : m_menu->actions())
            item->setEnabled(false);
}

// Buttons are found by object name but menu items by their visible text, so "Move" is found under
// that word and not under its object name. Gives nullptr when nothing matches.
QAction* CoordinatorWindow::Action(const QString& name) const
{
    for (QAction* action : m_toolBar->actions())
        if (action->objectName() == name)
            return action;
    for (QAction* action : m_menu->actions())
        if (action->text() == name)
            return action;
    return nullptr;
}

// Only here does a parse failure also open a message box. The other ways into ReadAndDraw leave it
// at the label, so half-typed code does not interrupt the user.
void CoordinatorWindow::SetCode(const QString& actionCode)
{
    setLines(zentra::SourceLines(actionCode));
    ReadAndDraw();
    if (!m_message.isEmpty())
        zentra::UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), m_message);
}

QString CoordinatorWindow::Code() const
{
    return m_editor->toPlainText();
}

// The steps are kept because each reading builds new blocks, which have to be marked again.
void CoordinatorWindow::SetReachedSteps(std::vector<ReachedStep> steps)
{
    m_reached = std::move(steps);
    ReadAndDraw();
}

// List positions are the zero-based line numbers that firstLine and lastLine of a block refer to.
// An empty text still gives one empty line.
QStringList CoordinatorWindow::lines() const
{
    return m_editor->toPlainText().split(u'\n');
}

void CoordinatorWindow::setLines(const QStringList& lines)
{
    // One edit of the document, so Ctrl+Z takes back a drop, a move or a deletion.
    m_settingText = true;
    QTextCursor cursor(m_editor->document());
    cursor.select(QTextCursor::Document);
    // Inserting through a cursor keeps the undo history, which setPlainText would clear.
    // textChanged fires during this call, so the flag has to be set around it.
    cursor.insertText(lines.join(u'\n'));
    m_settingText = false;
}

void CoordinatorWindow::ReadAndDraw()
{
    // This reading covers whatever was typed so far, so a redraw still waiting for the pause is
    // dropped.
    m_typing->stop();
    try {
        m_coord = ParseActionCode(m_engine, lines());
        MarkReachedSteps(m_coord, m_reached);
        m_message.clear();
    } catch (const ParseError& e) {
        // With no blocks left, the checks of a tag against Count() turn every block action away
        // until the code parses again.
        m_coord = TCoord{};
        m_message = e.text();
    }
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    // A pending move holds a line number of the text before this reading, so it is forgotten
    // together with the pending kind.
    m_pendingKind.clear();
    m_movedLine = -1;
    m_movedText.clear();
    // Clearing deletes the items, which leaves the pointers in m_drawn dangling until DrawLayout
    // replaces them; nothing may use m_drawn in between.
    m_scene->clear();
    m_layout = LayOut(m_coord, QColor(220, 228, 240));
    m_drawn = DrawLayout(*m_scene, m_layout);
    // Set explicitly because the rectangle a scene works out for itself grows but never shrinks,
    // and would keep the size of a larger earlier diagram.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-20, -20, 40, 40));
}

// Also cancels a move begun before, so that its line is not taken out when the new kind is
// dropped.
void CoordinatorWindow::choose(const QString& kind)
{
    if (m_mode != Mode::Setup || kind.isEmpty())
        return;
    m_pendingKind = kind;
    m_movedLine = -1;
    m_movedText.clear();
    highlightLines();
}

void CoordinatorWindow::startMove()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (m_mode != Mode::Setup || selected.isEmpty())
        return;
    // An item without this data reads as 0 and is refused together with the first block.
    const int tag = selected.first()->data(0).toInt();
    if (tag <= 0 || tag >= m_coord.Count())
        return;
    const TStep& block = m_coord.blocks[static_cast<std::size_t>(tag)];
    if (block.kind != u"job" && block.kind != u"event")
        return;
    m_pendingKind = block.kind;
    m_movedLine = block.firstLine;
    // A move carries just the first line of the block, which is why only jobs and events get this
    // far.
    m_movedText = lines().value(block.firstLine);
    highlightLines();
}

// The green pens are not taken back here: the next ReadAndDraw replaces the connectors with
// plainly drawn ones.
void CoordinatorWindow::highlightLines()
{
    for (std::size_t i = 0; i < m_drawn.lines.size(); ++i) {
        if (m_layout.lines[i].laneBorder)
            continue;
        m_drawn.lines[i]->setPen(QPen(QColor(0, 255, 0), 5));
        m_drawn.lines[i]->setCursor(Qt::DragMoveCursor);
    }
}

void CoordinatorWindow::dropOn(int line)
{
    const ShapeSpec& from =
        m_layout.shapes[static_cast<std::size_t>(m_layout.lines[static_cast<std::size_t>(line)].fromShape)];
    const int afterLine = m_coord.blocks[static_cast<std::size_t>(from.tag)].lastLine;
    // Nothing pending: the text stays as it is and the diagram is drawn again.
    if (!m_pendingKind.isEmpty())
        setLines(DropSnippet(lines(), afterLine, m_pendingKind, m_movedLine, m_movedText));
    ReadAndDraw();
}

void CoordinatorWindow::deleteSelected()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty())
        return;
    const int tag = selected.first()->data(0).toInt();
    // The first block, the start of the action, stays.
    if (tag <= 0 || tag >= m_coord.Count())
        return;
    // A running agent's code is not edited: its shapes vanish until the next drawing.
    if (m_mode == Mode::Running) {
        for (QGraphicsItem* item : selected) {
            item->setSelected(false);
            item->setVisible(false);
        }
        return;
    }
    // A reference into m_coord, valid only until ReadAndDraw replaces the blocks.
    const TStep& block = m_coord.blocks[static_cast<std::size_t>(tag)];
    // A lane has no lines of its own: taking it away takes no code, and the next drawing
    // brings it back while a job names it. Of several selected blocks the first goes:
    // the others' lines have moved once its lines are gone.
    if (!block.IsLane())
        setLines(RemoveLines(lines(), block.firstLine, block.lastLine));
    ReadAndDraw();
}

void CoordinatorWindow::showBlockLine(int tag)
{
    if (m_mode != Mode::Setup || tag < 0 || tag >= m_coord.Count()
        || m_coord.blocks[static_cast<std::size_t>(tag)].IsLane())
        return;
    const QTextBlock line =
        m_editor->document()->findBlockByNumber(m_coord.blocks[static_cast<std::size_t>(tag)].firstLine);
    // The blocks date from the last reading, so a text shortened since then may no longer have
    // this line.
    if (!line.isValid()) {
        QApplication::beep();
        return;
    }
    QTextCursor cursor(line);
    m_editor->setTextCursor(cursor);
    m_editor->centerCursor();
}

void CoordinatorWindow::reindent(int tag)
{
    if (m_mode != Mode::Setup || tag < 0)
        return;
    setLines(Reindent(lines(), m_coord));
    ReadAndDraw();
    // Comes after the redraw because the line number is taken from the newly read blocks.
    showBlockLine(tag);
    m_editor->setFocus();
}

// The scene lists items from the top down. Connectors lie above the blocks but fail the cast, so a
// block wins over a line that crosses it. Lanes have tags as well and can be the answer; -1 means
// no block or lane is there.
int CoordinatorWindow::tagAt(QPointF scenePoint) const
{
    for (QGraphicsItem* item : m_scene->items(scenePoint))
        if (auto* block = dynamic_cast<BlockItem*>(item); block && block->isVisible() && block->Tag() >= 0)
            return block->Tag();
    return -1;
}

// Returning false lets the view handle the event too, which it needs for selecting; true ends it
// here. Presses are not intercepted, so the selection is already up to date when the release
// arrives.
bool CoordinatorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu) {
        // The popup does not wait for a choice. "Move" later acts on the scene's selection, not on
        // the block under the pointer.
        m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPointF at = m_view->mapToScene(mouse->position().toPoint());
    const int tag = tagAt(at);
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (tag >= 0)
            reindent(tag);
        return tag >= 0;
    }
    if (tag >= 0) {
        // A drop belongs on a line; on a block it is refused.
        if (!m_pendingKind.isEmpty())
            QApplication::beep();
        else
            showBlockLine(tag);
        return false;
    }
    if (m_mode != Mode::Setup)
        return false;
    // Distances are measured in scene units, so the tolerance shrinks as the zoom grows: at zoom 2
    // it is 2.5 units, still 5 pixels on the screen.
    const int line = FlowLineAt(m_layout, m_drawn, at, kLineTolerance / m_view->Zoom());
    if (line < 0)
        return false;
    // The drop rebuilds the scene; the view does not see this release any more.
    dropOn(line);
    return true;
}

void CoordinatorWindow::print()
{
    // These are the values the dialog starts from, with margins of one inch (25.4 mm); the user
    // may change them there.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(25.4, 25.4, 25.4, 25.4), QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

bool CoordinatorWindow::PrintTo(QPrinter& printer) const
{
    return m_view->PrintScene(printer);
}

bool CoordinatorWindow::PrintToPdf(const QString& fileName) const
{
    return m_view->PrintToPdf(fileName);
}

}  // namespace coordinator
