/*
 * Edits a menu file as a tree: each tree item carries one menu node, a row of edits shows the
 * current item's node, and a change in an edit goes straight back into that node. Reading turns
 * the nested menu into tree items, and writing walks the items to build a fresh nested menu, so
 * the tree is the working copy. A shared flag keeps the edits from writing back while they are
 * being filled. Applying and saving both need the developer role and close the written file;
 * applying then has the application show it, while saving first backs up the file it replaces.
 */
#include "designer/menu_designer.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/menu_file.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_stream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentra::design {

namespace {

const QString kReport = QStringLiteral("Open a Report");
const QString kBrowser = QStringLiteral("Open a data Browser");
const QString kSimple = QStringLiteral("Open a simple Form");

// A node of the tree: the item it stands for, its sub-items being the node's children.
class MenuNodeItem : public QTreeWidgetItem {
public:
    // The sub-items are dropped from the copy because addNodes makes child items for them and
    // treeNode collects them from those items again. Left in the node, they would be written
    // twice.
    explicit MenuNodeItem(MenuNode n) : QTreeWidgetItem(UserType), node(std::move(n))
    {
        node.Children.clear();
        setText(0, node.Caption);
    }
    MenuNode node;
};

// Gives null for no item or an item of another type, so callers can pass currentItem() straight
// in. The type check is what makes the cast valid, as MenuNodeItem hands UserType to its base.
MenuNodeItem* nodeOf(QTreeWidgetItem* item)
{
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<MenuNodeItem*>(item) : nullptr;
}

// Goes depth first and keeps the order of the list. A null parent means the top level; the
// recursive calls pass the new item instead. A node skipped for its empty caption takes its whole
// subtree with it, so that subtree is also absent from what is written later.
void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<MenuNode>& nodes)
{
    for (const MenuNode& n : nodes) {
        if (n.Caption.isEmpty())
            continue;  // an item without text has no place in the tree
        auto* item = new MenuNodeItem(n);
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
        addNodes(item, tree, n.Children);
    }
}

// The reverse of addNodes: the item's own node, then its children in tree order. The item must be
// a MenuNodeItem.
MenuNode treeNode(QTreeWidgetItem* item)
{
    MenuNode n = nodeOf(item)->node;
    for (int i = 0; i < item->childCount(); ++i)
        n.Children.push_back(treeNode(item->child(i)));
    return n;
}

// Blanks around the number are allowed: " 12 " gives 12, while an empty text or "12a" gives -1.
int imageNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString resourcesOf(const TZThread& session)
{
    return session.Application && !session.Application->ResourceFolder.isEmpty()
               ? ResolvePath(session.Application->ResourceFolder)
               : QDir::currentPath();
}

// Called before a file is created or backed up, so a refusal leaves the files as they were. The
// buttons turn the exception into a message; a direct caller of Apply or Save receives it.
void requireDeveloper(const TZThread& session)
{
    if (!MayDevelop(&session))
        throw Exception(QStringLiteral("You must have the \"Developer\" role!"));
}

}  // namespace

QStringList MenuCommandTemplates()
{
    return {kReport, kBrowser, kSimple};
}

QString MenuTemplateCommand(const QString& choice, const QString& folder)
{
    const bool report = choice == kReport;
    if (!report && choice != kBrowser)
        return {};
    QString name;
    const QDir dir(folder);
    // The first free name ends the loop. With report1.rt present and report2.rt absent, the
    // command becomes call OpenFormTop("ptReport","report2.rt"). The file is not created here, so
    // a second call gives the same name until it exists.
    for (int n = 1; n <= 1000 && name.isEmpty(); ++n) {
        const QString candidate = (report ? QStringLiteral("report%1.rt") : QStringLiteral("form%1.fm")).arg(n);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            name = candidate;
    }
    return report ? QStringLiteral("call OpenFormTop(\"ptReport\",\"%1\")").arg(name)
                  : QStringLiteral("call OpenFormTop(\"ptBrowse\",\"%1\",\"QRY.DATA\")").arg(name);
}

MenuDesigner::MenuDesigner(TZThread& session, const QString& fileName, const QString& caption, MenuDesignerPorts ports)
    : m_session(session), m_fileName(QFileInfo(fileName).fileName()), m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("FWizMenu"));
    // Closing destroys the window, so it has to be created with new, and a plain pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Taken before any Apply can change it, so that changeEvent knows which menu to put back.
    // Without this port the name stays empty and nothing is put back.
    if (m_ports.mainMenuName)
        m_appMenuName = m_ports.mainMenuName();

    auto* layout = new QVBoxLayout(this);
    auto* edits = new QFormLayout;
    // The label doubles as the object name, which is the key Edit() searches by: changing a label
    // changes the name callers must ask for.
    const auto line = [&](const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edits->addRow(name, edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { edited(); });
        return edit;
    };
    m_caption = line(QStringLiteral("Displayed Text"));
    m_command = line(QStringLiteral("Command"));
    m_shortcut = line(QStringLiteral("Shortcut"));
    m_bitmap = line(QStringLiteral("Bitmap"));
    m_small = line(QStringLiteral("Small Image#"));
    m_large = line(QStringLiteral("Large Image#"));
    m_files = new QCheckBox(QStringLiteral("Is the Files"), this);
    m_reports = new QCheckBox(QStringLiteral("Is the Reports"), this);
    for (QCheckBox* box : {m_files, m_reports}) {
        box->setObjectName(box->text());
        edits->addRow(box);
        connect(box, &QCheckBox::toggled, this, [this] { edited(); });
    }
    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("Templates"));
    m_templates->addItems(MenuCommandTemplates());
    m_templates->setCurrentIndex(-1);
    // textActivated comes only from the user's choice, so setting the index to -1 above inserts no
    // command.
    connect(m_templates, &QComboBox::textActivated, this, [this](const QString& choice) { chooseTemplate(choice); });
    edits->addRow(QStringLiteral("Insert Command"), m_templates);
    auto* test = new QPushButton(QStringLiteral("Test (execute) Command"), this);
    test->setObjectName(test->text());
    connect(test, &QPushButton::clicked, this, [this] {
        if (m_ports.runCommand)
            m_ports.runCommand(m_command->text());
    });
    edits->addRow(test);
    layout->addLayout(edits);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& hint, auto action) {
        auto* b = new QPushButton(hint, this);
        b->setObjectName(hint);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, action] {
            // Qt does not carry exceptions through its event loop, so a refusal thrown by Apply or
            // Save has to end here, as a message.
            try {
                action();
            } catch (const Exception& e) {
                UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), e.message());
            }
        });
        buttons->addWidget(b);
    };
    button(QStringLiteral("Apply Menu"), [this] { Apply(); });
    button(QStringLiteral("New Menu Item"), [this] { NewItem(); });
    button(QStringLiteral("New Menu Subitem"), [this] { NewSubitem(); });
    button(QStringLiteral("Delete Selected Menu Item"), [this] { DeleteItem(); });
    button(QStringLiteral("Save to Menu Resource"), [this] { Save(); });
    layout->addLayout(buttons);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TV"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) { showNode(now); });
    layout->addWidget(m_tree, 1);

    auto* close = new QPushButton(QStringLiteral("Close/Save"), this);
    close->setObjectName(close->text());
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_ports.runCommand)
            m_ports.runCommand(QStringLiteral("call design_end()"));
    });
    layout->addWidget(close);

    // Must follow the building of the edits and the tree: load() fills the tree and showNode
    // writes into the edits, whose signals ask the tree for its current item.
    load();
    resize(520, 600);
}

MenuDesigner::~MenuDesigner() = default;

void MenuDesigner::load()
{
    // A damaged or missing file opens what could be read: the developer sees it and saves anew.
    try {
        QString name = m_fileName;
        if (!name.isEmpty() && ResourceFileExists(name, m_session)) {
            bool created = false;
            std::unique_ptr<TRes> res = OpenResourceFile(name, false, created, m_session);
            res->Handle = -1;  // read only
            // Items are added only after ReadMenuFile has returned, so an exception from it leaves
            // the tree empty.
            addNodes(nullptr, m_tree, ReadMenuFile(*res).Menu.Items);
        }
    } catch (const std::exception&) {
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(nullptr);
    // Called directly because setCurrentItem sends no signal when no item was current before. It
    // also sets m_ready, which starts out false.
    showNode(nullptr);
}

QLineEdit* MenuDesigner::Edit(const QString& caption) const
{
    return findChild<QLineEdit*>(caption);
}

// Built anew at each call, so later edits do not reach a menu already handed out or kept in
// m_saved.
MenuTree MenuDesigner::Menu() const
{
    MenuTree menu;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        menu.Items.push_back(treeNode(m_tree->topLevelItem(i)));
    return menu;
}

void MenuDesigner::showNode(QTreeWidgetItem* item)
{
    // Each setText below fires edited(). Without this guard the first one would write the previous
    // item's command, shortcut and images into the node just selected.
    m_ready = false;
    if (MenuNodeItem* n = nodeOf(item)) {
        m_caption->setText(n->node.Caption);
        m_command->setText(n->node.Command);
        m_shortcut->setText(n->node.ShortcutText);
        m_bitmap->setText(n->node.Bitmap);
        m_small->setText(QString::number(n->node.SmallImage));
        m_large->setText(QString::number(n->node.LargeImage));
        m_files->setChecked(n->node.Files);
        m_reports->setChecked(n->node.Reports);
    } else {
        for (QLineEdit* e : {m_caption, m_command, m_shortcut, m_bitmap})
            e->clear();
    }
    m_ready = true;
}

// Copies all the edits into the current node, whichever of them changed. It does nothing while
// showNode is filling them or when no item is current.
void MenuDesigner::edited()
{
    MenuNodeItem* n = nodeOf(m_tree->currentItem());
    if (!m_ready || !n)
        return;
    n->node.Caption = m_caption->text();
    n->setText(0, n->node.Caption);
    n->node.Command = m_command->text();
    // Only the node's text is cut to the limit; the edit keeps what was typed until the item is
    // shown again.
    n->node.ShortcutText = m_shortcut->text().left(kMaxShortcutText);
    n->node.Bitmap = m_bitmap->text();
    n->node.SmallImage = imageNumber(m_small->text());
    n->node.LargeImage = imageNumber(m_large->text());
    n->node.Files = m_files->isChecked();
    n->node.Reports = m_reports->isChecked();
}

QTreeWidgetItem* MenuDesigner::itemFromEdits() const
{
    MenuNode n;
    n.Caption = m_caption->text();
    n.Command = m_command->text();
    n.ShortcutText = m_shortcut->text().left(kMaxShortcutText);
    n.Bitmap = m_bitmap->text();
    n.SmallImage = imageNumber(m_small->text());
    n.LargeImage = imageNumber(m_large->text());
    n.Files = m_files->isChecked();
    n.Reports = m_reports->isChecked();
    return new MenuNodeItem(std::move(n));
}

// With A, B and B current, the result is A, copy, B, and the copy becomes current, so further
// typing changes the copy and not B. The copy has no sub-items. Without a current item, only an
// empty tree gets a first entry.
void MenuDesigner::NewItem()
{
    if (QTreeWidgetItem* current = m_tree->currentItem()) {
        // Before the current item, a copy of what the edits hold.
        QTreeWidgetItem* item = itemFromEdits();
        if (QTreeWidgetItem* parent = current->parent())
            parent->insertChild(parent->indexOfChild(current), item);
        else
            m_tree->insertTopLevelItem(m_tree->indexOfTopLevelItem(current), item);
        m_tree->setCurrentItem(item);
        return;
    }
    if (m_tree->topLevelItemCount() > 0)
        return;
    MenuNode first;
    first.Caption = QStringLiteral("new item");
    auto* item = new MenuNodeItem(std::move(first));
    m_tree->addTopLevelItem(item);
    m_tree->setCurrentItem(item);
}

// The new item starts as a copy of the edits and goes last among the children. The edits are read
// before it becomes current, since that refills them.
void MenuDesigner::NewSubitem()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return;
    QTreeWidgetItem* item = itemFromEdits();
    current->addChild(item);
    current->setExpanded(true);
    m_tree->setCurrentItem(item);
}

void MenuDesigner::DeleteItem()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return;
    m_ready = false;
    // Deleting a tree item takes it out of the tree and deletes its sub-items too.
    delete current;
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
    showNode(nullptr);
}

// A command already typed is never overwritten. Setting the text fires edited(), which stores the
// command in the current node.
void MenuDesigner::chooseTemplate(const QString& choice)
{
    if (!m_command->text().isEmpty())
        return;
    m_command->setText(MenuTemplateCommand(choice, resourcesOf(m_session)));
}

void MenuDesigner::Apply()
{
    requireDeveloper(m_session);
    std::unique_ptr<TRes> res = CreateResourceFile(m_fileName, false, m_session);
    WriteMenuFile(*res, Menu());
    // Closed before the application is told, because it is given the file's name and makes the
    // menu from the file. m_saved stays as it was: applying does not count as saving.
    res->Close();
    if (m_ports.setMainMenu)
        m_ports.setMainMenu(m_fileName);
}

bool MenuDesigner::Save()
{
    requireDeveloper(m_session);
    FileQuestion question;
    question.Save = true;
    question.Title = QStringLiteral("Save Menu Resource");
    question.Filter = QStringLiteral("Menu Resources (*.MN)");
    question.DefaultExt = QStringLiteral("MN");
    question.FileName = m_fileName;
    question.InitialDir = resourcesOf(m_session);
    const std::optional<QString> chosen = UserAtScreen().ChooseFile(question);
    if (!chosen || chosen->isEmpty())
        return false;
    const QFileInfo target(*chosen);
    if (target.exists()) {
        QDir dir = target.dir();
        dir.mkpath(QStringLiteral("BACKUP"));
        const QString backup = dir.filePath(QStringLiteral("BACKUP/") + target.fileName());
        // QFile::copy refuses to overwrite, so the older backup goes first; one previous version
        // is kept per file name. A failed copy throws before the target is rewritten.
        QFile::remove(backup);
        if (!QFile::copy(target.filePath(), backup))
            throw Exception(QStringLiteral("The backup copy of %1 could not be written").arg(target.fileName()));
    }
    const MenuTree menu = Menu();
    std::unique_ptr<TRes> res = CreateResourceFile(target.filePath(), true, m_session);
    WriteMenuFile(*res, menu);
    res->Close();
    // Set only after writing and closing went through, so a save that throws still counts as
    // changed.
    m_saved = menu;
    return true;
}

bool MenuDesigner::ChangedSinceSave() const
{
    return !m_saved || *m_saved != Menu();
}

void MenuDesigner::changeEvent(QEvent* event)
{
    // Leaving the window gives the application its own main menu back, when Apply showed
    // another file in it: the menu is not made anew under a click that is opening it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_ports.setMainMenu && m_ports.mainMenuName
        && !m_appMenuName.isEmpty() && m_ports.mainMenuName() != m_appMenuName)
        m_ports.setMainMenu(m_appMenuName);
    QWidget::changeEvent(event);
}

}  // namespace zentra::design
