/*
 * Draws an organisation chart on a graphics scene and moves it between the screen, a diagram file
 * and the database. Mouse events caught on the canvas create blocks and lines; the scene owns
 * their items, while the block and line vectors keep plain pointers in drawing order, and a line's
 * ends are written out as indexes into the block vector. Saving checks the drawing as a tree,
 * sends layout and diagram text to the server, then loads everything again so that new blocks
 * receive their keys. A key of 0 marks a block not yet stored. In running mode the same scene is
 * read-only and entering a permitted block opens a menu of commands for its position.
 */
#include "planning/diagrams/organogram_window.h"

#include "controls/diagram_canvas.h"
#include "planning/diagrams/chart_view_aids.h"
#include "planning/diagrams/tree_check.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentra::diagrams {

namespace {

// The size of a block placed with the mouse, and the fallback for a loaded block whose width or
// height is missing or not positive.
constexpr QSizeF kBlockSize(130, 50);
// The same limit is applied to the lines of a loaded drawing as to its blocks.
constexpr int kMaxDrawnBlocks = kMaxLayoutNodes;
// 16 MB, as 16 * 1024 * 1024 = 16777216 bytes; shifting it right by 20 gives back the 16 shown in
// the message to the user.
constexpr qint64 kMaxDiagramFileBytes = 16 * 1024 * 1024;

// A block's name, typed in place; editing ends when it loses the focus.
class CaptionText : public QGraphicsTextItem {
public:
    using QGraphicsTextItem::QGraphicsTextItem;
    // Called after each end of editing; it may be empty, so it is tested before the call.
    std::function<void()> edited;

protected:
    // The base class handles the event first, then typing is switched off again so that a later
    // click on the name selects or drags the block instead of placing a text cursor. The callback
    // comes last, when the text is final.
    void focusOutEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusOutEvent(event);
        setTextInteractionFlags(Qt::NoTextInteraction);
        if (edited)
            edited();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter ends the name; a name is one line.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Dropping the focus leads to focusOutEvent, so Enter and a click elsewhere finish the
            // name by the same path. The key is not passed on, or it would add a line break.
            clearFocus();
            return;
        }
        QGraphicsTextItem::keyPressEvent(event);
    }
};

}  // namespace

// The rectangle is kept at the local origin and its place goes into the item's position. A block
// given as (200, 100, 130, 50) gets the position (200, 100) and the rectangle (0, 0, 130, 50);
// DiagramText relies on this split when it reads pos() for the place and rect() for the size.
ChartBlock::ChartBlock(const QRectF& rect, const QString& caption, qlonglong key)
    : QGraphicsRectItem(QRectF(QPointF(0, 0), rect.size())), m_text(new CaptionText(this)), m_key(key)
{
    setPos(rect.topLeft());
    setBrush(QColor(0xDD, 0xE8, 0xF5));
    setPen(QPen(Qt::black, 1));
    // Without ItemSendsGeometryChanges, Qt would not report position changes to itemChange, and
    // the lines would stay behind when a block is dragged.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    // Leaves 4 units free on each side, matching the x offset of 4 in SetCaption: 130 - 8 = 122
    // for a standard block.
    m_text->setTextWidth(rect.width() - 8);
    m_text->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    // The cast holds because the initialiser list creates m_text as a CaptionText. Writing the
    // caption back to itself replaces the typed text with its simplified form and centres it
    // again.
    static_cast<CaptionText*>(m_text)->edited = [this] { SetCaption(Caption()); };
    SetCaption(caption);
}

// Whitespace at the ends is dropped and each inner run, line breaks included, becomes one space,
// so pasted text such as "Head  of", newline, "Sales" is read as "Head of Sales".
QString ChartBlock::Caption() const
{
    return m_text->toPlainText().simplified();
}

// The text is replaced when it differs, but it is centred in either case, since typing may have
// changed its height without this method seeing a different string. A text 24 high in a block 50
// high is placed at y = 13.
void ChartBlock::SetCaption(const QString& caption)
{
    if (m_text->toPlainText() != caption)
        m_text->setPlainText(caption);
    m_text->setPos(4, (rect().height() - m_text->boundingRect().height()) / 2);
}

// Typing has to be allowed before the focus is given, as the text otherwise takes no keyboard
// input. The whole name is selected so that the first key typed replaces it.
void ChartBlock::EditCaption()
{
    m_text->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_text->setFocus();
    QTextCursor cursor(m_text->document());
    cursor.select(QTextCursor::Document);
    m_text->setTextCursor(cursor);
}

QVariant ChartBlock::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported after the move, so the handler already reads the new place from
    // sceneBoundingRect. The callback is empty until addBlock sets it, which keeps construction
    // silent.
    if (change == ItemPositionHasChanged && moved)
        moved();
    return QGraphicsRectItem::itemChange(change, value);
}

void ChartBlock::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The movable flag doubles as the sign that a block may be edited: addBlock clears it in
    // running mode, so a double click there does not open the name.
    if (flags() & ItemIsMovable)
        EditCaption();
    QGraphicsRectItem::mouseDoubleClickEvent(event);
}

// The rulers take a reference to the view, so m_view must stay declared before them in the class:
// members are initialised in declaration order, whatever the order of this list.
OrganogramWindow::OrganogramWindow(OrganogramSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_tools(new QToolBar(this)), m_scene(new QGraphicsScene(this)),
      m_view(new DiagramView(this)), m_running(new QMenu(this)), m_menuBar(new QMenuBar(this)),
      m_topRuler(new DiagramRuler(Qt::Horizontal, *m_view, this)),
      m_leftRuler(new DiagramRuler(Qt::Vertical, *m_view, this))
{
    setObjectName(QStringLiteral("Organogramme"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    m_tools->setObjectName(QStringLiteral("ToolBar2"));
    // Adds a toolbar button and names its action, so that the action can be found by object name.
    const auto action = [&](const char* name, const QString& text, auto slot) {
        QAction* a = m_tools->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    action("acNewDiagram", QStringLiteral("New"), [this] { NewDiagram(); });
    action("acOpenDiagram", QStringLiteral("Open"), [this] { OpenDiagram(); });
    action("mi_saveorgan", QStringLiteral("Save Organogramme"), [this] { Save(); });
    action("acPrintDiagram", QStringLiteral("Print"), [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            m_view->PrintScene(printer);
    });
    action("acPreviewDiagram", QStringLiteral("Print preview"), [this] { PrintPreview(); });
    m_tools->addSeparator();
    action("block_tool", QStringLiteral("Message to user"), [this] { m_tool = Tool::Block; });
    action("line_tool", QStringLiteral("Connection"), [this] { m_tool = Tool::Line; });
    action("acDelete", QStringLiteral("Delete"), [this] { DeleteSelected(); });
    m_tools->addSeparator();
    action("acZoomFit", QStringLiteral("Fit"), [this] { m_view->ZoomToFit(); });
    action("acZoom10", QStringLiteral("Zoom 10 %"), [this] { setZoomPercent(10); });
    action("acSetupActivity", QStringLiteral("Setup Activity"), [this] { SetupActivity(); });
    action("acRunActivity", QStringLiteral("Run Activity"), [this] { RunActivity(); });
    layout->addWidget(m_tools);
    m_view->setObjectName(QStringLiteral("Diagram"));
    m_view->setScene(m_scene);
    m_scene->setSceneRect(-400, -300, 1600, 1200);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    // The rulers stand along the canvas's top and left edges.
    auto* canvas = new QGridLayout;
    canvas->setSpacing(0);
    canvas->addWidget(m_topRuler, 0, 1);
    canvas->addWidget(m_leftRuler, 1, 0);
    canvas->addWidget(m_view, 1, 1);
    layout->addLayout(canvas);
    // Qt delivers mouse events to the viewport and key presses to the view itself, so eventFilter
    // has to be installed on both.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    buildMenuBar();

    // The position in this list is the number passed to runningAction, whose switch must keep the
    // same order. The loop bound below must match the number of entries.
    const char* items[] = {"Open Activities",
                           "Count of Open Activities per Role",
                           "Statistics",
                           "Dashboard",
                           "Stuffing",
                           "Job Balance",
                           "Exit"};
    for (int i = 0; i < 7; ++i)
        m_running->addAction(QString::fromLatin1(items[i]), this, [this, i] { runningAction(i); });

    // The view stops passing mouse input to the scene, and tracking makes move events arrive with
    // no button held; without it, merely entering a block would go unnoticed.
    if (m_setup.mode == u"running") {
        m_tools->hide();
        m_menuBar->hide();
        m_view->setInteractive(false);
        m_view->viewport()->setMouseTracking(true);
    }
    setWindowTitle(QStringLiteral("Organogram"));
    // The key given at the start decides whether a chart is loaded at all; which chart it is comes
    // from Load's own search for the head position.
    if (m_setup.headKey.trimmed() != u"0" && !m_setup.headKey.trimmed().isEmpty())
        Load();
    m_modified = false;
}

// Called after the rulers and the view are created, since the entries act on them.
void OrganogramWindow::buildMenuBar()
{
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Save Organogramme"), this, [this] { Save(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Print"), this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            m_view->PrintScene(printer);
    });
    file->addAction(QStringLiteral("Print Preview"), this, [this] { PrintPreview(); });

    QMenu* view = m_menuBar->addMenu(QStringLiteral("View"));
    // The check mark is set before the signal is connected, so building the menu does not run the
    // action; the start value must therefore agree with the state the widget is already in.
    const auto toggle = [&](const QString& text, bool on, auto apply) {
        QAction* a = view->addAction(text);
        a->setCheckable(true);
        a->setChecked(on);
        connect(a, &QAction::toggled, this, apply);
    };
    toggle(QStringLiteral("Left ruler"), true, [this](bool on) { m_leftRuler->setVisible(on); });
    toggle(QStringLiteral("Top ruler"), true, [this](bool on) { m_topRuler->setVisible(on); });
    toggle(QStringLiteral("Grid"), false, [this](bool on) {
        // Dots every 10 units under the drawing.
        QImage dot(10, 10, QImage::Format_RGB32);
        dot.fill(Qt::white);
        dot.setPixel(0, 0, QColor(Qt::gray).rgb());
        m_view->setBackgroundBrush(on ? QBrush(dot) : QBrush());
    });
    view->addSeparator();
    QMenu* zoom = view->addMenu(QStringLiteral("Zoom"));
    const auto zoomItem = [&](int percent) {
        zoom->addAction(QStringLiteral("%1 %").arg(percent), this, [this, percent] { setZoomPercent(percent); });
    };
    zoomItem(100);
    zoom->addSeparator();
    for (int percent : {300, 150, 75, 50, 25, 10})
        zoomItem(percent);

    QMenu* object = m_menuBar->addMenu(QStringLiteral("Object"));
    object->addAction(QStringLiteral("Color"), this, [this] {
        // The first block supplies the colour the dialog opens with; the chosen colour then goes
        // to every selected block.
        ChartBlock* block = firstSelectedBlock();
        if (!block)
            return;
        const QColor chosen = QColorDialog::getColor(block->brush().color(), this);
        // Cancelling the dialog yields an invalid colour, which leaves the blocks and the modified
        // flag untouched.
        if (!chosen.isValid())
            return;
        for (QGraphicsItem* item : m_scene->selectedItems())
            if (auto* selected = dynamic_cast<ChartBlock*>(item))
                selected->setBrush(chosen);
        m_modified = true;
    });
    object->addAction(QStringLiteral("Picture"), this, [this] {
        ChartBlock* block = firstSelectedBlock();
        if (!block || !m_setup.chooseFile)
            return;
        const QImage picture(m_setup.chooseFile(QStringLiteral("Select picture"),
                                                QStringLiteral("Pictures (*.bmp *.png *.jpg);;All files (*.*)")));
        // A cancelled choice and a file that is no readable picture both end here as a null image.
        if (picture.isNull())
            return;
        // An image brush repeats its picture as tiles, so the picture is first stretched to the
        // block's size to appear once.
        block->setBrush(QBrush(picture.scaled(block->rect().size().toSize())));
        m_modified = true;
    });
    object->addAction(QStringLiteral("Edit Text"), this, [this] { EditText(); });
}

// Takes a percentage and hands the view a factor, so 75 becomes 0.75. The rulers are separate
// widgets and are asked to repaint for the new scale.
void OrganogramWindow::setZoomPercent(int percent)
{
    m_view->SetZoom(percent / 100.0);
    m_topRuler->update();
    m_leftRuler->update();
}

// Qt returns selected items in no particular order, so with several blocks selected the "first"
// need not be the topmost or the oldest. Selected lines are passed over.
ChartBlock* OrganogramWindow::firstSelectedBlock() const
{
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (auto* block = dynamic_cast<ChartBlock*>(item))
            return block;
    return nullptr;
}

// No selection gives a quiet false, while a block with key 0 gives the message, because there is
// no row yet that a form could open.
bool OrganogramWindow::storedPosition(const ChartBlock* block)
{
    if (!block)
        return false;
    if (block->Key() != 0)
        return true;
    if (m_setup.showMessage)
        m_setup.showMessage(QStringLiteral("You must save first the Organogram to database!"));
    return false;
}

// The form receives the key joined to the column name: for key 42 the last argument is
// "42=OV_POS".
void OrganogramWindow::SetupActivity()
{
    ChartBlock* block = firstSelectedBlock();
    if (storedPosition(block) && m_setup.runCommand)
        m_setup.runCommand(QStringLiteral("OpenFormTop"),
                           {QStringLiteral("ptEdit"), QStringLiteral("OV_POS_E.FM"), QStringLiteral("WORK.OV_POS"),
                            QStringLiteral("1"), QString::number(block->Key()) + QStringLiteral("=OV_POS")});
}

// Unlike SetupActivity, this passes the bare key as the last argument, with the form opened for
// browsing.
void OrganogramWindow::RunActivity()
{
    ChartBlock* block = firstSelectedBlock();
    if (storedPosition(block) && m_setup.runCommand)
        m_setup.runCommand(QStringLiteral("OpenFormTop"),
                           {QStringLiteral("ptBrowse"), QStringLiteral("OV_ORGAN_JOBS_B.FM"),
                            QStringLiteral("QRY.DATA"), QString::number(block->Key())});
}

void OrganogramWindow::EditText()
{
    if (ChartBlock* block = firstSelectedBlock()) {
        // The block has been found already, so clearing the selection does not lose it. The view
        // needs the keyboard focus before the caption can receive keys through the scene.
        m_scene->clearSelection();
        m_view->setFocus();
        block->EditCaption();
        m_modified = true;
    }
}

void OrganogramWindow::OpenDiagram()
{
    if (!m_setup.chooseFile)
        return;
    const QString path = m_setup.chooseFile(QStringLiteral("Select diagram file"),
                                            QStringLiteral("Diagram files (*.dgr);;All files (*.*)"));
    if (path.isEmpty())
        return;
    // The question comes after a file is picked, so cancelling the choice asks nothing. With no
    // ask callback the answer counts as no and the changed drawing is kept.
    if (m_modified && !(m_setup.ask && m_setup.ask(QStringLiteral("Open new diagram and discard current changes?"))))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_setup.showMessage)
            m_setup.showMessage(QStringLiteral("The file %1 cannot be read").arg(path));
        return;
    }
    // A drawing's blocks and lines are bounded, and so is its file: a larger one is no
    // drawing, refused before it is read (and the read stays bounded for a file that grows).
    if (file.size() > kMaxDiagramFileBytes) {
        if (m_setup.showMessage)
            m_setup.showMessage(QStringLiteral("The file %1 is larger than a diagram (%2 MB)")
                                    .arg(path)
                                    .arg(kMaxDiagramFileBytes >> 20));
        return;
    }
    LoadDiagramText(QString::fromUtf8(file.read(kMaxDiagramFileBytes)));
    // The drawing now matches the opened file, so leaving it raises no question until something is
    // changed.
    m_modified = false;
}

// The preview deletes itself when closed, so the returned pointer must not be used after that.
DiagramPrintPreview* OrganogramWindow::PrintPreview()
{
    auto* preview = new DiagramPrintPreview(*m_view, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

OrganogramWindow::~OrganogramWindow()
{
    // The lines' items go with the scene; only the records are ours.
    m_lines.clear();
}

// The one way blocks enter the drawing, from the mouse or from a text. The scene takes ownership;
// m_blocks keeps the order that gives each block its index, so new blocks go to the end.
ChartBlock* OrganogramWindow::addBlock(const QRectF& rect, const QString& caption, qlonglong key)
{
    auto* block = new ChartBlock(rect, caption, key);
    if (m_setup.mode == u"running") {
        block->setFlag(QGraphicsItem::ItemIsMovable, false);
        block->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    // Each move reroutes the lines that have this block at either end. The handler is set after
    // construction, so placing the block initially does not mark the drawing as modified.
    block->moved = [this, block] {
        m_modified = true;
        for (ChartLine& line : m_lines)
            if (line.source == block || line.target == block)
                route(line);
    };
    m_scene->addItem(block);
    m_blocks.push_back(block);
    return block;
}

// A line leaves below the source's centre and enters above the target's. A standard block at (200,
// 100) has its centre at (265, 125), so a line leaves it at (265, 150) and enters it at (265,
// 100). A missing end uses the line's loose point.
void OrganogramWindow::route(ChartLine& line)
{
    const QPointF from =
        line.source ? line.source->sceneBoundingRect().center() + QPointF(0, kBlockSize.height() / 2) : line.looseEnd;
    const QPointF to =
        line.target ? line.target->sceneBoundingRect().center() - QPointF(0, kBlockSize.height() / 2) : line.looseEnd;
    line.item->SetPath(ElbowPath(from, to, Qt::Vertical));
}

void OrganogramWindow::addLine(ChartBlock* source, ChartBlock* target, QPointF looseEnd)
{
    ChartLine line{source, target, looseEnd, new DiagramConnector({}, QPen(Qt::black, 1))};
    // Blocks have the default depth 0, so -1 draws the lines beneath them.
    line.item->setZValue(-1);
    line.item->setFlag(QGraphicsItem::ItemIsSelectable, m_setup.mode != u"running");
    m_scene->addItem(line.item);
    route(line);
    m_lines.push_back(line);
    // Also set while a stored drawing is being read, which is why LoadDiagramText clears the flag
    // once its lines are added.
    m_modified = true;
}

// Items come topmost first, and the one hit is often the caption, a child of the block; climbing
// through the parents finds the block itself. Returns null over empty canvas or a bare line.
ChartBlock* OrganogramWindow::blockAt(const QPointF& scenePoint) const
{
    for (QGraphicsItem* item : m_scene->items(scenePoint))
        for (QGraphicsItem* up = item; up; up = up->parentItem())
            if (auto* block = dynamic_cast<ChartBlock*>(up))
                return block;
    return nullptr;
}

// Returning true swallows the event: presses and releases used by a tool must not also reach the
// view, where they would start a selection or a drag.
bool OrganogramWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress && m_setup.mode != u"running"
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !m_scene->focusItem()) {
        // Reached when no scene item has the focus; while a name is being typed, Delete belongs to
        // its text and must not remove the block.
        DeleteSelected();
        return true;
    }
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    const QPointF at = m_view->mapToScene(mouse->position().toPoint());
    if (m_setup.mode == u"running") {
        if (event->type() == QEvent::MouseMove) {
            ChartBlock* block = blockAt(at);
            if (block && block != m_menuBlock)
                EnterBlock(block);
            // Remembering the block under the pointer opens the menu once on entry and not on each
            // move within it. Passing over empty canvas resets this to null, so coming back to the
            // same block opens the menu again.
            m_menuBlock = block;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        if (m_tool == Tool::Block) {
            // An inserted kind does not stay selected.
            m_tool = Tool::Pointer;
            // The new block is centred on the click: at (300, 200) its corner lies at (235, 175).
            // The first block of an empty drawing is named as the head, later ones as positions.
            ChartBlock* block =
                addBlock(QRectF(at - QPointF(kBlockSize.width() / 2, kBlockSize.height() / 2), kBlockSize),
                         m_blocks.empty() ? QStringLiteral("Organogram") : QStringLiteral("Position"), 0);
            m_modified = true;
            m_scene->clearSelection();
            block->EditCaption();
            return true;
        }
        if (m_tool == Tool::Line) {
            // Null when the press hits no block, which gives the line a loose start. The tool
            // stays on Line so that the release is recognised as the line's end.
            m_lineFrom = blockAt(at);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_tool == Tool::Line) {
        m_tool = Tool::Pointer;
        // The release point is stored as the loose end even when both ends meet blocks; route then
        // does not use it.
        addLine(m_lineFrom, blockAt(at), at);
        m_lineFrom = nullptr;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OrganogramWindow::removeBlock(ChartBlock* block)
{
    // A stored position taken away is deleted on the next save.
    if (block->Key() != 0) {
        // The key alone identifies the row to delete. A block with key 0 has no row, so nothing is
        // noted for it.
        TStep gone;
        gone.dataId = QString::number(block->Key());
        m_removed.push_back(gone);
    }
    // The lines go before the block, since their records point to it and the next reroute would
    // follow a dangling pointer. Deleting an item also takes it out of the scene.
    for (auto it = m_lines.begin(); it != m_lines.end();)
        if (it->source == block || it->target == block) {
            delete it->item;
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    // Later blocks move down one index. That does no harm, because lines hold pointers and indexes
    // are worked out when a text or a save is made.
    m_blocks.erase(std::find(m_blocks.begin(), m_blocks.end(), block));
    delete block;
}

void OrganogramWindow::DeleteSelected()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    for (QGraphicsItem* item : selected)
        if (auto* block = dynamic_cast<ChartBlock*>(item))
            removeBlock(block);
    for (auto it = m_lines.begin(); it != m_lines.end();)
        if (selected.contains(it->item)) {
            delete it->item;
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    m_modified = true;
}

// The scene deletes its items in clear(), so the records and the two remembered blocks are dropped
// first and nothing is left pointing at deleted items.
void OrganogramWindow::clearDrawing()
{
    m_lines.clear();
    m_blocks.clear();
    m_menuBlock = m_lineFrom = nullptr;
    m_scene->clear();
}

void OrganogramWindow::NewDiagram()
{
    if (m_modified && !(m_setup.ask && m_setup.ask(QStringLiteral("Create new diagram and discard changes?"))))
        return;
    clearDrawing();
    m_modified = false;
}

QString OrganogramWindow::DiagramText() const
{
    // The drawing in the layout file's own sections: a block a node, a line a connection.
    Layout drawing;
    // The scale is not drawn on the canvas, so it is carried over from the layout last read.
    drawing.scale = m_layout.scale;
    for (const ChartBlock* block : m_blocks) {
        TStep node;
        node.descr = block->Caption();
        node.dataId = QString::number(block->Key());
        node.left = qRound(block->pos().x());
        node.top = qRound(block->pos().y());
        node.width = qRound(block->rect().width());
        node.height = qRound(block->rect().height());
        drawing.coord.steps.push_back(node);
    }
    // Gives -1 for a loose end, as null is never in the vector. With three blocks, a line from the
    // first to the third is written as 0 and 2.
    const auto indexOf = [&](const ChartBlock* block) {
        const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
        return it == m_blocks.end() ? -1 : int(it - m_blocks.begin());
    };
    for (const ChartLine& line : m_lines) {
        // Four parallel lists with one entry per line: source, target and the loose point's
        // coordinates. They must grow together, as the reader matches them by position.
        drawing.coord.steps1.push_back(indexOf(line.source));
        drawing.coord.steps2.push_back(indexOf(line.target));
        drawing.coord.endX.push_back(qRound(line.looseEnd.x()));
        drawing.coord.endY.push_back(qRound(line.looseEnd.y()));
    }
    return WriteLayout(drawing, LayoutWriter::Chart);
}

// The old drawing is cleared before the text is examined, so unreadable text leaves an empty
// canvas. Blocks are added before lines because lines name them by index.
void OrganogramWindow::LoadDiagramText(const QString& text)
{
    clearDrawing();
    // An index outside the blocks read, including one beyond the limit, becomes a loose end
    // instead of an invalid access.
    const auto blockOf = [&](int index) {
        return index >= 0 && index < int(m_blocks.size()) ? m_blocks[size_t(index)] : nullptr;
    };
    // Zero or negative sizes take the standard size, then the result is held between 20 and 1000:
    // a width of 0 becomes 130, 5 becomes 20 and 5000 becomes 1000.
    const auto sizeOf = [](double width, double height) {
        return QSizeF(std::clamp(width > 0 ? width : kBlockSize.width(), 20.0, 1000.0),
                      std::clamp(height > 0 ? height : kBlockSize.height(), 20.0, 1000.0));
    };
    if (text.trimmed().startsWith(u'{')) {
        // A chart stored before charts were kept in the layout file's form: read as it was,
        // and stored in the new form by its next save.
        const QJsonObject root = QJsonDocument::fromJson(text.toUtf8()).object();
        const QJsonArray blocks = root.value("blocks").toArray();
        for (qsizetype i = 0; i < blocks.size() && i < kMaxDrawnBlocks; ++i) {
            const QJsonObject b = blocks[i].toObject();
            // The key is stored as a string; one that is missing or no number converts to 0, which
            // makes the block a new one.
            addBlock(QRectF(QPointF(b.value("x").toDouble(), b.value("y").toDouble()),
                            sizeOf(b.value("w").toDouble(), b.value("h").toDouble())),
                     b.value("text").toString(), b.value("key").toString().toLongLong());
        }
        const QJsonArray lines = root.value("lines").toArray();
        for (qsizetype i = 0; i < lines.size() && i < kMaxDrawnBlocks; ++i) {
            const QJsonObject l = lines[i].toObject();
            // A missing index reads as -1 and so becomes a loose end.
            addLine(blockOf(l.value("from").toInt(-1)), blockOf(l.value("to").toInt(-1)),
                    QPointF(l.value("x").toDouble(), l.value("y").toDouble()));
        }
        m_modified = false;
        return;
    }
    Layout drawing;
    try {
        // ReadLayout may throw on text it cannot read; the message is shown and the canvas,
        // cleared above, stays empty.
        drawing = ReadLayout(text);
    } catch (const Exception& e) {
        if (m_setup.showMessage)
            m_setup.showMessage(e.message());
        m_modified = false;
        return;
    }
    const std::vector<TStep>& nodes = drawing.coord.steps;
    for (size_t i = 0; i < nodes.size() && i < size_t(kMaxDrawnBlocks); ++i)
        addBlock(QRectF(QPointF(nodes[i].left, nodes[i].top), sizeOf(nodes[i].width, nodes[i].height)), nodes[i].descr,
                 nodes[i].dataId.toLongLong());
    const TCoord& c = drawing.coord;
    // The four lists may differ in length in a file, so each is tested separately: a missing
    // target becomes loose and a missing coordinate 0.
    for (size_t i = 0; i < c.steps1.size() && i < size_t(kMaxDrawnBlocks); ++i)
        addLine(blockOf(c.steps1[i]), blockOf(i < c.steps2.size() ? c.steps2[i] : -1),
                QPointF(i < c.endX.size() ? c.endX[i] : 0, i < c.endY.size() ? c.endY[i] : 0));
    m_modified = false;
}

// Replaces drawing, layout and the list of removed blocks with what the database holds. Keys are
// copied from layout to blocks by position, which is meaningful only when both have the same
// number of entries, hence the comparison of sizes before the copy.
void OrganogramWindow::Load()
{
    clearDrawing();
    m_removed.clear();
    m_layout = Layout();
    const QString head =
        KeyText(m_setup.data.value(QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (DHEAD = '1') ORDER BY OV_POS")));
    if (!head.isEmpty()) {
        QString diagram, layoutText;
        m_setup.data.rows(QStringLiteral("SELECT DDATA, DDATA1 FROM OV_POS WHERE (OV_POS = :K)"), {head},
                          [&](TZQuery& q) {
                              diagram = sched::Text(q, QStringLiteral("DDATA"));
                              layoutText = sched::Text(q, QStringLiteral("DDATA1"));
                          });
        LoadDiagramText(throughFile("_dddd", diagram));
        try {
            // Uses the same working file as the diagram text just before, so with a folder set the
            // file ends up holding the layout.
            m_layout = ReadLayout(throughFile("_dddd", layoutText));
        } catch (const Exception& e) {
            m_layout = Layout();
            if (m_setup.showMessage)
                m_setup.showMessage(e.message());
        }
        // The server gave new blocks their keys after the drawing was sent: the layout has them.
        if (m_blocks.size() == m_layout.coord.steps.size())
            for (size_t i = 0; i < m_blocks.size(); ++i)
                m_blocks[i]->SetKey(m_layout.coord.steps[i].dataId.toLongLong());
        // From here on a save names the head that was found, and so updates that tree.
        m_setup.headKey = head;
        m_view->centerOn(m_scene->itemsBoundingRect().center());
        setWindowTitle(QStringLiteral("Organogram : ")
                       + m_setup.data.value(QStringLiteral("SELECT POS_D FROM OV_POS WHERE (OV_POS = :K)"), {head}));
    } else {
        setWindowTitle(QStringLiteral("Organogram"));
    }
    if (m_setup.mode == u"running") {
        // Department data is read again on each load. When the query finds no row, both stay empty
        // and EnterBlock shows a user who is no administrator no menu.
        m_departmentKey.clear();
        m_departmentCode.clear();
        bool first = true;
        m_setup.data.rows(QStringLiteral("SELECT OV_POS.OV_POS, OV_POS.DCODE FROM (OV_USER INNER JOIN OV_ORGAN ON "
                                         "OV_USER.OV_USER = OV_ORGAN.KUSER) INNER JOIN OV_POS ON OV_ORGAN.OV_POS = "
                                         "OV_POS.OV_POS WHERE (((OV_POS.IS_DEP)='1') AND ((OV_USER.UNAME)=:U))"),
                          {m_setup.user}, [&](TZQuery& q) {
                              // A user may belong to several departments; the first row returned
                              // is the one that counts.
                              if (!first)
                                  return;
                              first = false;
                              m_departmentKey = sched::Text(q, QStringLiteral("OV_POS"));
                              m_departmentCode = sched::Text(q, QStringLiteral("DCODE"));
                          });
    }
    m_modified = false;
}

// Nothing is sent unless CheckTree accepts the drawing; otherwise all its messages are shown and
// the canvas stays as it is for correction.
bool OrganogramWindow::Save()
{
    std::vector<DrawnBlock> blocks;
    for (const ChartBlock* block : m_blocks)
        blocks.push_back({block->Caption(), block->Key()});
    std::vector<DrawnLine> lines;
    // Indexes follow m_blocks, the same order in which the blocks were handed over above, so
    // CheckTree can match lines to blocks.
    const auto indexOf = [&](const ChartBlock* block) {
        const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
        return it == m_blocks.end() ? -1 : int(it - m_blocks.begin());
    };
    for (const ChartLine& line : m_lines)
        lines.push_back({indexOf(line.source), indexOf(line.target)});
    const TreeCheck check = CheckTree(blocks, lines);
    if (!check.ok) {
        for (const QString& message : check.messages)
            if (m_setup.showMessage)
                m_setup.showMessage(message);
        return false;
    }
    // Starts from the layout last read, so what the drawing does not contain is kept. The nodes
    // come from the check's result, and the removed blocks are added so that the server deletes
    // their rows.
    Layout layout = m_layout;
    layout.coord = check.coord;
    layout.coord.deletedSteps = m_removed;
    const QString diagramText = throughFile("_dddd1", DiagramText());
    const QString layoutText = throughFile("_dddd", WriteLayout(layout, LayoutWriter::Chart));
    const QStringList reply = m_setup.data.serverAction(
        QStringLiteral("organogram_save"),
        {m_setup.user, m_setup.address, m_setup.headKey.isEmpty() ? QStringLiteral("0") : m_setup.headKey, layoutText,
         diagramText});
    // The second entry is the root key after "ok" and otherwise the text shown to the user.
    // value() gives an empty string for a missing entry, so a short reply causes no invalid
    // access.
    if (reply.value(0) == u"ok")
        m_setup.headKey = reply.value(1);
    else if (m_setup.showMessage)
        m_setup.showMessage(reply.value(1));
    // Reading back brings the keys the server assigned and empties the list of removed blocks, so
    // the next save does not name them again.
    Load();
    return true;
}

// With no folder set the text is returned as it came, and no file is touched.
QString OrganogramWindow::throughFile(const char* name, const QString& text) const
{
    if (m_setup.myEditsFolder.isEmpty())
        return text;
    const QString path = QDir(ResolvePath(m_setup.myEditsFolder)).filePath(QString::fromLatin1(name));
    // A folder that cannot be written leaves the text as it was: the save still goes to the server.
    QSaveFile out(path);
    // QSaveFile replaces the target at commit, so a failed write leaves an earlier file whole.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        LogTrace(QStringLiteral("The file %1 cannot be written").arg(path));
        return text;
    }
    // The file is opened for reading after the commit, when the new content is in place.
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.read(kMaxDiagramFileBytes)) : text;
}

QString OrganogramWindow::positionCode(qlonglong key) const
{
    return m_setup.data.value(QStringLiteral("SELECT DCODE FROM OV_POS WHERE (OV_POS = :K)"), {QString::number(key)});
}

// Administrators may open any block. Others need a department, and the block must be its own
// position or lie beneath it by code: department "1-2" admits "1-2" and "1-2-5" but not "1-20",
// because the prefix compared includes the dash.
void OrganogramWindow::EnterBlock(ChartBlock* block)
{
    if (m_setup.mode != u"running" || !block)
        return;
    if (!m_setup.administrator) {
        if (m_departmentKey.isEmpty())
            return;
        const QString code = positionCode(block->Key());
        if (QString::number(block->Key()) != m_departmentKey
            && !(code == m_departmentCode || code.startsWith(m_departmentCode + u'-')))
            return;
    }
    m_scene->clearSelection();
    m_menuBlock = block;
    const QRectF r = block->sceneBoundingRect();
    // The menu opens 30 scene units right of the block, level with its top. The gap is added
    // before the view's mapping and so scales with the zoom: 15 pixels at 50 %.
    const QPoint at = m_view->viewport()->mapToGlobal(m_view->mapFromScene(QPointF(int(r.right()) + 30, r.top())));
    m_running->popup(at);
}

void OrganogramWindow::runningAction(int item)
{
    m_running->close();
    if (!m_menuBlock || !m_setup.runCommand)
        return;
    // The lists filter by the position's key, while the charts and the dashboard take its code, so
    // both are fetched here.
    const QString key = QString::number(m_menuBlock->Key());
    const QString code = positionCode(m_menuBlock->Key());
    const auto list = [&](const char* form) {
        m_setup.runCommand(QStringLiteral("OpenFormTop"),
                           {QStringLiteral("ptBrowse"), QString::fromLatin1(form), QStringLiteral("QRY.DATA"),
                            QStringLiteral("FILTER_DEPART"), key});
    };
    // The numbers follow the menu's order; "Exit" is 6 and falls to the default, as the menu has
    // already been closed above.
    switch (item) {
    case 0: list("OV_ORGANOGRAMME_JOBS_B.FM"); break;
    case 1: list("OV_ORGANOGRAMME_STUF_B.FM"); break;
    case 2:
        m_setup.runCommand(QStringLiteral("OpenChart"), {QStringLiteral("OV_ORGAN_DASH_EXPERT"),
                                                         QStringLiteral("GET_ASSOSIATES_PARTICIPATION"), code});
        break;
    case 3: m_setup.runCommand(QStringLiteral("OpenMetrics"), {QStringLiteral("OV_ORGAN_DASH_EXPERT"), code}); break;
    case 4: list("OV_ORGANOGRAMME_STUF2_B.FM"); break;
    case 5:
        m_setup.runCommand(QStringLiteral("OpenChart"),
                           {QStringLiteral("OV_ORGAN_DASH_EXPERT"), QStringLiteral("GET_ASSIGNED_ACTIVITIES"), code});
        break;
    default: break;
    }
}

void OrganogramWindow::closeEvent(QCloseEvent* event)
{
    // Running mode closes without a question. In setup, unsaved changes need a yes; with no ask
    // callback the window stays open.
    if (m_setup.mode == u"setup" && m_modified
        && !(m_setup.ask && m_setup.ask(QStringLiteral("Close Organogram and discard changes?")))) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace zentra::diagrams
