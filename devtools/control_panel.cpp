/*
 * Builds the tree once from fixed nodes, then tags each node with a kind number in its item data,
 * and the later decisions switch on that number, not on the node's text. Expanding a lazy folder
 * leads through the itemExpanded handler to fill, which asks the port for names and replaces the
 * children. The menu actions take the tree's current item, so a caller has to select a node before
 * calling editItem, createItem, deleteItem or importItem. The outside work goes through callbacks
 * in the port, which are tested before use because they may be unset.
 */
#include "devtools/control_panel.h"

#include "core/users/user_interaction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace zentra {

namespace {

constexpr int kKindRole = Qt::UserRole;
// Set to true only on folders whose children are read on expansion. On other items the role is
// unset and reads as false, so the expansion handler and RefreshOpenFolders pass them by.
constexpr int kLazyRole = Qt::UserRole + 1;
// A child is needed for the tree to offer the folder for expanding. This one gets no kind, and
// fill deletes it together with the other children.
const QString kPlaceholder = QStringLiteral("xxx");

// The kind of a folder's children.
int childKind(int folder)
{
    // Html maps to itself, so the folder and its pages carry the same kind and editItem has to
    // look at the parent to tell them apart. A folder without an entry here would give its
    // children -1, which no action accepts.
    switch (folder) {
    case panel::Menus: return panel::Menu;
    case panel::Forms: return panel::Form;
    case panel::Scripts: return panel::Script;
    case panel::Html: return panel::Html;
    case panel::AgentPrototypes: return panel::AgentPrototype;
    case panel::Packages: return panel::Package;
    case panel::Tables: return panel::Table;
    default: return -1;
    }
}

QString infoText(int kind)
{
    // Built once on the first call and shared by every panel. A kind that has no entry, such as a
    // single form or script, gives an empty text and so a blank label.
    static const std::map<int, const char*> texts = {
        {panel::Menus, "Menu specific information"},
        {panel::Forms, "Form specific information"},
        {panel::Scripts, "Scripts specific information"},
        {panel::AgentPrototypes, "Agent Prototypes specific information"},
        {panel::Agency, "Agency specific information"},
        {panel::UpdateBuilder, "Update Builder specific information"},
        {panel::Packages, "Packages specific information"},
        {panel::QueryExecutor, "Query Executor specific information"},
        {panel::ReportGenerator, "Reports Generator (Olap) specific information"},
        {panel::ActiveAgents, "Active Agents specific information"},
        {panel::Documentation, "Documentation specific information"},
        {panel::DeployServer, "Create InstallServer in order to deploy the Application"},
        {panel::CreateDeveloper, "Create InstallDevelopr"},
        {panel::CreateClient, "Create InstallClient"},
        {panel::CreateDemoClient, "Create InstallDemoClient"},
        {panel::Tables, "The tables of the application's database"},
    };
    const auto it = texts.find(kind);
    return it == texts.end() ? QString() : QString::fromLatin1(it->second);
}

}  // namespace

// The port and the flags are moved into the panel, but the user object is kept by reference and
// has to outlive it.
ControlPanel::ControlPanel(ControlPanelPort port, ControlPanelFlags flags, UserInteraction& user, QWidget* parent)
    : QWidget(parent), m_port(std::move(port)), m_flags(std::move(flags)), m_user(user)
{
    setObjectName(QStringLiteral("DeveloperForm"));
    setWindowTitle(tr("Developer's Control Panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* menuBar = new QMenuBar(this);
    column->setMenuBar(menuBar);
    QMenu* actions = menuBar->addMenu(tr("Actions"));
    actions->addAction(tr("Edit Item"), this, &ControlPanel::editItem);
    actions->addAction(tr("Create Item"), this, &ControlPanel::createItem);
    actions->addAction(tr("Delete Item"), this, &ControlPanel::deleteItem);
    actions->addAction(tr("Import Item"), this, &ControlPanel::importItem);
    QMenu* other = menuBar->addMenu(QStringLiteral("Other"));
    other->addAction(QStringLiteral("Import Res Files"), this, &ControlPanel::importResFiles);
    other->addAction(QStringLiteral("Library Utilities"), this, [this] {
        if (m_port.runCommand)
            m_port.runCommand(QStringLiteral("call OpenLibraryUtilities()"));
    });
    auto* split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("ResTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info = new QLabel(split);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    split->addWidget(m_tree);
    split->addWidget(m_info);
    split->setSizes({393, 400});
    column->addWidget(split);
    // Each expansion of a lazy folder reads it again, not just the first one. The m_ready test
    // keeps expansions that happen while buildTree runs from calling the port.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_ready && item->data(0, kLazyRole).toBool())
            fill(item);
    });
    // The new item can be null, for instance when the tree is cleared; showInfo copes because
    // kindOf turns null into -1.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { showInfo(item); });
    // editItem takes no argument and works on the current item, so the clicked node is made
    // current first.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        m_tree->setCurrentItem(item);
        editItem();
    });
    // Comes last because filling the tree needs m_tree, and the handlers connected above may write
    // to m_info.
    buildTree();
}

int ControlPanel::kindOf(const QTreeWidgetItem* item)
{
    // Null gives -1, which matches no kind, so the callers can switch on the result before they
    // touch the item. An item without a stored kind, such as the placeholder, gives 0, the same
    // number as Resources.
    return item ? item->data(0, kKindRole).toInt() : -1;
}

QTreeWidgetItem* ControlPanel::add(QTreeWidgetItem* parent, const QString& text, int kind, bool lazy)
{
    // Either constructor attaches the item at once, so the tree owns it. A null parent makes a
    // top-level node, used here for the root alone.
    auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(m_tree, {text});
    item->setData(0, kKindRole, kind);
    if (lazy) {
        item->setData(0, kLazyRole, true);
        new QTreeWidgetItem(item, {kPlaceholder});
    }
    return item;
}

void ControlPanel::buildTree()
{
    // Stays false until the end of the build, so that the expansion handler ignores the half-built
    // tree.
    m_ready = false;
    // Deletes every item, so a node pointer held by a caller from before a rebuild is no longer
    // valid.
    m_tree->clear();
    QTreeWidgetItem* root = add(nullptr, QStringLiteral("Resources"), panel::Resources);
    QTreeWidgetItem* wizards = add(root, QStringLiteral("Wizards"), panel::Wizards);
    add(wizards, tr("Create Editing Form"), panel::CreateEditingForm);
    add(wizards, tr("Create Browsing Form"), panel::CreateBrowsingForm);
    add(wizards, tr("Create Report"), panel::CreateReport);
    add(wizards, tr("Create Menu"), panel::CreateMenu);
    add(root, QStringLiteral("Access Control Catalog"), panel::AccessControl);
    // The menus are read at once and the folder is not marked lazy. Expanding it or calling
    // RefreshOpenFolders therefore does not read it again; only another buildTree does.
    fill(add(root, QStringLiteral("Menus"), panel::Menus));
    add(root, QStringLiteral("Forms"), panel::Forms, true);
    add(root, QStringLiteral("Scripts"), panel::Scripts, true);
    add(root, QStringLiteral("HTML"), panel::Html, true);
    add(root, QStringLiteral("Agent Prototypes"), panel::AgentPrototypes, true);
    add(root, QStringLiteral("Tables"), panel::Tables, true);
    add(root, QStringLiteral("Database Manager"), panel::DatabaseManager);
    add(root, QStringLiteral("Agency"), panel::Agency);
    add(root, QStringLiteral("Query Executor"), panel::QueryExecutor);
    add(root, QStringLiteral("Report Generator"), panel::ReportGenerator);
    add(root, QStringLiteral("Active Agents"), panel::ActiveAgents);
    add(root, QStringLiteral("Create IT Documentation"), panel::Documentation);
    // The demo flag outweighs the vendor flag: with both set, none of the nodes in this block
    // appear, Packages included. With neither set, only Deploy Server and Packages are added.
    if (!m_flags.demoApplication) {
        add(root, QStringLiteral("Deploy Server (InstallServer)"), panel::DeployServer);
        if (m_flags.vendorInstallation) {
            // The name is put in upper case before the comparison, so the case in which it was
            // configured does not matter.
            if (m_flags.applicationName.toUpper() == u"DAVADEVE")
                add(root, QStringLiteral("Create Developer (InstallDeveloper)"), panel::CreateDeveloper);
            add(root, QStringLiteral("Create Client (InstallClient)"), panel::CreateClient);
            add(root, QStringLiteral("Create Demo Client (InstallDemoClient)"), panel::CreateDemoClient);
            add(root, QStringLiteral("Update Builder"), panel::UpdateBuilder);
        }
        add(root, QStringLiteral("Packages"), panel::Packages, true);
    }
    root->setExpanded(true);
    m_ready = true;
}

void ControlPanel::fill(QTreeWidgetItem* folder)
{
    const int kind = kindOf(folder);
    // takeChildren detaches the items and qDeleteAll frees them, the placeholder among them. Any
    // pointer to a child of this folder is dead from here on, so callers must look the child up
    // again by its text.
    qDeleteAll(folder->takeChildren());
    // Checked after the old children are gone: without a list callback the folder ends up empty
    // and the placeholder does not remain.
    if (!m_port.list)
        return;
    QStringList values;
    try {
        // The assignment happens only if the call returns, so after an exception values is still
        // empty and the loop below adds nothing. The call runs directly in the expansion handler,
        // so the window waits for it.
        values = m_port.list(kind);
    } catch (const std::exception&) {
        // A folder whose query fails stays empty; the log has the reason.
    }
    // The names keep the order the port gave. For the Forms folder, kind 10003, each name becomes
    // a node of kind 3, which editItem then opens as a form.
    for (const QString& value : values)
        add(folder, value, childKind(kind));
}

void ControlPanel::RefreshOpenFolders()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    const QString currentText = current ? current->text(0) : QString();
    // The folders are gathered before any of them is filled, so the walk over the tree is finished
    // when fill starts to delete and add items. Closed folders are left out because they read
    // their contents when next expanded.
    QList<QTreeWidgetItem*> open;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kLazyRole).toBool() && (*it)->isExpanded())
            open << *it;
    for (QTreeWidgetItem* folder : open) {
        const bool selectedHere = current && current->parent() == folder;
        fill(folder);
        if (!selectedHere)
            continue;
        // The folder itself is the fallback when the selected name has gone from the new list, so
        // the selection stays near its old place. If several children bear the name, the last one
        // is taken, as the loop does not stop at a match.
        QTreeWidgetItem* again = folder;
        for (int i = 0; i < folder->childCount(); ++i)
            if (folder->child(i)->text(0) == currentText)
                again = folder->child(i);
        m_tree->setCurrentItem(again);
    }
}

void RefreshControlPanels()
{
    // allWidgets returns its own list, covering hidden and nested widgets as well as top-level
    // windows. dynamic_cast is used because ControlPanel does not declare Q_OBJECT, which
    // qobject_cast would need.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* panel = dynamic_cast<ControlPanel*>(widget))
            panel->RefreshOpenFolders();
}

QTreeWidgetItem* ControlPanel::findNode(const QString& text) const
{
    // Searches only the nodes that exist now and expands nothing, so a script in a folder that was
    // not yet opened is not found. When a text occurs more than once, the first match is returned.
    const QList<QTreeWidgetItem*> found = m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

bool ControlPanel::selectNode(const QString& folderText, const QString& childText)
{
    QTreeWidgetItem* folder = findNode(folderText);
    if (!folder)
        return false;
    // The expansion signal is handled before this call returns, so a closed lazy folder already
    // has its real children when the loop starts. A folder that is open already sends no signal
    // and is searched as it stands.
    folder->setExpanded(true);
    for (int i = 0; i < folder->childCount(); ++i) {
        if (folder->child(i)->text(0) == childText) {
            m_tree->setCurrentItem(folder->child(i));
            m_tree->scrollToItem(folder->child(i));
            return true;
        }
    }
    // The folder was found but has no such child. It stays expanded, and this function has not set
    // a new selection.
    return false;
}

void ControlPanel::showInfo(QTreeWidgetItem* item)
{
    const QString text = infoText(kindOf(item));
    // The label recognises the markup by itself, so the text is escaped before it is placed
    // inside. An empty text clears what the previous node left there.
    m_info->setText(
        text.isEmpty()
            ? QString()
            : QStringLiteral("<p align=\"center\"><font face=\"Verdana\">%1</font></p>").arg(text.toHtmlEscaped()));
}

void ControlPanel::notApplied()
{
    m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("Not applied!"));
}

void ControlPanel::editItem()
{
    // May be null when nothing is selected. The kind is then -1 and control falls through to
    // notApplied, so the cases below can use item without a test of their own.
    QTreeWidgetItem* item = m_tree->currentItem();
    const int kind = kindOf(item);
    // Drops the command silently when the port cannot run any. openTool, by contrast, tells the
    // user when its command is not available.
    const auto run = [this](const QString& command) {
        if (m_port.runCommand)
            m_port.runCommand(command);
    };
    switch (kind) {
    case panel::Script:
        if (m_port.openCodeEditor)
            m_port.openCodeEditor(item->text(0));
        return;
    // The kind alone cannot tell a page from its folder, so the parent decides: a page's parent
    // has the kind Html, the folder's parent is the Resources root. If no code editor is wired, a
    // page also ends at notApplied.
    case panel::Html:
        // The folder itself opens nothing; its pages open in the code editor.
        if (item->parent() && kindOf(item->parent()) == panel::Html && m_port.openCodeEditor) {
            m_port.openCodeEditor(item->text(0));
            return;
        }
        break;
    case panel::AgentPrototype:
        if (m_port.openAgent)
            m_port.openAgent(item->text(0));
        return;
    case panel::Form:
        run(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"%1\",\"QRY.DATA\")").arg(item->text(0)));
        return;
    case panel::Agency:
        run(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_ACTIVEAGENTS.FM\",\"QRY.DATA\")"));
        return;
    case panel::ActiveAgents:
        run(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_ACTIVEAGENTS1.FM\",\"QRY.DATA\")"));
        return;
    case panel::AccessControl:
        run(QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_ACTMAP.FM\";\"QRY.DATA\")"));
        return;
    case panel::CreateEditingForm: run(QStringLiteral("call NewEditForm()")); return;
    case panel::CreateBrowsingForm: run(QStringLiteral("call NewBrowseForm()")); return;
    case panel::CreateReport: run(QStringLiteral("call NewReportForm()")); return;
    case panel::Menu:
        // The first argument is the bare command name, used to ask whether the program has it; the
        // second is the full text that is run. The two have to be kept in step when a command is
        // renamed.
        openTool(QStringLiteral("design_menu"), QStringLiteral("call design_menu(\"%1\")").arg(item->text(0)),
                 tr("the form and menu designer"));
        return;
    case panel::CreateMenu:
        openTool(QStringLiteral("design_menu"), QStringLiteral("call design_menu()"), tr("the form and menu designer"));
        return;
    case panel::QueryExecutor:
        openTool(QStringLiteral("OpenRemoteSqlExecutor"), QStringLiteral("call OpenRemoteSqlExecutor()"),
                 tr("the developer tools' SQL executor"));
        return;
    case panel::DatabaseManager:
        openTool(QStringLiteral("OpenDatabaseManager"), QStringLiteral("call OpenDatabaseManager(\"OPEN_DEVELOPER\")"),
                 tr("the administration tools"));
        return;
    case panel::ReportGenerator:
        openTool(QStringLiteral("ShowMISReportForm"), QStringLiteral("call ShowMISReportForm()"),
                 tr("the reports' MIS designer"));
        return;
    case panel::Documentation:
        openTool(QStringLiteral("OpenDocumentor"), QStringLiteral("call OpenDocumentor()"),
                 tr("the administration tools' help-file generator"));
        return;
    // Both nodes run the same command and differ only through the installation. Create Developer
    // is added only when vendorInstallation is set, so it passes 1; Deploy Server passes 1 there
    // and 0 elsewhere.
    case panel::DeployServer:
    case panel::CreateDeveloper:
        openTool(QStringLiteral("ExportProjectPackage"),
                 QStringLiteral("call ExportProjectPackage(%1)").arg(m_flags.vendorInstallation ? 1 : 0),
                 tr("the administration tools' installers"));
        return;
    // The two client nodes share one command, told apart by its argument: 1 for the demo client, 0
    // for the ordinary one.
    case panel::CreateClient:
    case panel::CreateDemoClient:
        openTool(QStringLiteral("GenerateSetupScript"),
                 QStringLiteral("call GenerateSetupScript(%1)").arg(kind == panel::CreateDemoClient ? 1 : 0),
                 tr("the administration tools' installers"));
        return;
    case panel::UpdateBuilder:
        openTool(QStringLiteral("OpenUpdateBuilder"), QStringLiteral("call OpenUpdateBuilder()"),
                 tr("the administration tools' packages and updates"));
        return;
    // The second argument is 0 here and 1 in importItem, which runs the same command. A package
    // named P1 gives call OpenPackageBuilder("P1",0,0).
    case panel::Package:
        openTool(QStringLiteral("OpenPackageBuilder"),
                 QStringLiteral("call OpenPackageBuilder(\"%1\",0,0)").arg(item->text(0)),
                 tr("the administration tools' packages and updates"));
        return;
    default: break;
    }
    // Reached by the kinds that have no case, such as a table, the root and most folders, and by
    // the Html case when it breaks out.
    notApplied();
}

void ControlPanel::createItem()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    switch (kindOf(item)) {
    case panel::Scripts:
    case panel::Script:
    case panel::Html:
        // The empty name asks for a new text, whichever script or page is selected. Without the
        // callback the action does nothing and shows no message.
        if (m_port.openCodeEditor)
            m_port.openCodeEditor(QString());
        return;
    case panel::AgentPrototypes:
    case panel::AgentPrototype:
        if (m_port.openAgent)
            m_port.openAgent(QString());
        return;
    case panel::Menus:
    case panel::Menu:
        if (m_port.runCommand)
            m_port.runCommand(QStringLiteral("call design_menu(\"%1\")").arg(item->text(0)));
        return;
    default: notApplied();
    }
}

void ControlPanel::deleteItem()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Also covers an empty selection, because kindOf gives -1 for null; item is therefore valid
    // below.
    if (kindOf(item) != panel::AgentPrototype) {
        notApplied();
        return;
    }
    const QString name = item->text(0);
    if (!m_user.Confirm(tr("Are you sure? Agent Prototype %1 will be deleted!").arg(name)))
        return;
    // A missing callback counts as a refusal. The node is left in the tree in both cases, so the
    // panel goes on showing what was not deleted.
    if (!m_port.deleteAgent || !m_port.deleteAgent(name)) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("The agent prototype %1 was not deleted").arg(name));
        return;
    }
    // Deleting the item also takes it out of the tree, so the folder need not be read again. The
    // pointer dates from before the question and the port call, so neither may refill this folder
    // in the meantime.
    delete item;
}

void ControlPanel::importItem()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Works on the Packages folder, not on a single package, so the text put into the command is
    // the folder's own, Packages.
    if (kindOf(item) != panel::Packages) {
        notApplied();
        return;
    }
    openTool(QStringLiteral("OpenPackageBuilder"),
             QStringLiteral("call OpenPackageBuilder(\"%1\",1,0)").arg(item->text(0)),
             tr("the administration tools' packages and updates"));
}

void ControlPanel::openTool(const QString& command, const QString& text, const QString& comesWith)
{
    // hasCommand is asked before anything is run, and an unset callback counts as a missing tool.
    // The user then gets the message below in place of a command that would not be found.
    if (m_port.hasCommand && m_port.hasCommand(command) && m_port.runCommand) {
        m_port.runCommand(text);
        return;
    }
    m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), tr("This tool comes with %1").arg(comesWith));
}

void ControlPanel::importResFiles()
{
    if (!m_port.importResFiles)
        return;
    // Override cursors are stacked, so this call needs exactly one restore. Catching the exception
    // below lets the function reach it even when the import fails.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString said;
    try {
        said = m_port.importResFiles();
    } catch (const std::exception& e) {
        // The error text takes the place of the result, so success and failure are reported
        // through the same message.
        said = QString::fromUtf8(e.what());
    }
    // Restored before the message is shown, so the user does not answer it under a wait cursor. An
    // empty result shows no message at all.
    QApplication::restoreOverrideCursor();
    if (!said.isEmpty())
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), said);
}

}  // namespace zentra
