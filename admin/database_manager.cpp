/*
 * Builds a dialog of menus, table trees and a log memo, and turns its entries into work on the
 * application's database or a second one. Upgrade entries go through run, which makes a
 * DatabaseUpgrade and then rebuilds the application tree; several others go through guarded, which
 * handles failures the same way but leaves the tree alone. Progress lands in m_log, whose callback
 * rewrites the memo. Transfers need selectOtherDatabase to have set m_otherConnection and
 * m_otherDialect first. OpenDatabaseManager admits one window at a time.
 */
#include "admin/database_manager.h"

#include "admin/connection_text.h"
#include "admin/data_link_file.h"
#include "admin/grid_import_window.h"
#include "admin/table_transfer.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/record_lock_clearing.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "storage/resources/project_resources.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_export.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

// A QPointer turns null by itself when its window is deleted, so closing the window lets the next
// call of OpenDatabaseManager open a new one.
QPointer<DatabaseManagerWindow> g_openManager;

QString caption(const TZThread& session, const char* text)
{
    return TranslateText(&session, QString::fromLatin1(text));
}

}  // namespace

// The session is kept by reference and must outlive the window. The menus have to exist before
// buildMenus fills them, and the trees before fillApplicationTree runs.
DatabaseManagerWindow::DatabaseManagerWindow(TZThread& session, UpgradeServices services, QString option,
                                             QStringList arguments, QWidget* parent)
    : QDialog(parent), m_session(session), m_services(std::move(services)), m_option(std::move(option)),
      m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("DatabaseManagerForm"));
    setWindowTitle(caption(session, "Database Manager and Migration Panel"));
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("mydata"));
    m_tables->setHeaderHidden(true);
    m_tables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_other = new QTreeWidget(this);
    m_other->setObjectName(QStringLiteral("otherdata"));
    m_other->setHeaderHidden(true);
    m_other->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Stays hidden until transfer mode is on and another database is connected.
    m_other->hide();
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->setReadOnly(true);
    m_transferButtons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_transferButtons);
    // The buttons are children of m_transferButtons, so switchTransferMode shows or hides them all
    // through that one widget.
    const auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(caption(session, text), m_transferButtons);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("Select Other Database", [this] { selectOtherDatabase(); });
    button("Create Tables", [this] { createTables(); });
    button("Transfer Data >>", [this] { transfer(true); });
    button("<< Transfer Data", [this] { transfer(false); });
    // Every table of one tree selected at once; the root is the database, not a table.
    const auto selectAll = [](QTreeWidget* tree) {
        // Clearing first also drops a selected root, which the loops below don't select again.
        tree->clearSelection();
        for (int r = 0; r < tree->topLevelItemCount(); ++r)
            for (int c = 0; c < tree->topLevelItem(r)->childCount(); ++c)
                tree->topLevelItem(r)->child(c)->setSelected(true);
    };
    auto* allTables = new QPushButton(QStringLiteral("SELECT ALL"), m_transferButtons);
    allTables->setObjectName(QStringLiteral("selectAllTables"));
    allTables->setToolTip(QStringLiteral("Every table of the application's database"));
    // selectAll is captured by copy because the connection outlives the constructor, where the
    // original is a local variable.
    connect(allTables, &QPushButton::clicked, this, [this, selectAll] { selectAll(m_tables); });
    auto* allOther = new QPushButton(QStringLiteral("SELECT ALL"), m_transferButtons);
    allOther->setObjectName(QStringLiteral("selectAllOther"));
    allOther->setToolTip(QStringLiteral("Every table of the other database"));
    connect(allOther, &QPushButton::clicked, this, [this, selectAll] { selectAll(m_other); });
    buttons->addWidget(allTables);
    buttons->addWidget(allOther);
    m_transferButtons->hide();
    auto* trees = new QHBoxLayout;
    trees->addWidget(m_tables);
    trees->addWidget(m_other);
    layout->addWidget(m_transferButtons);
    layout->addLayout(trees, 2);
    layout->addWidget(m_memo, 1);
    m_actions = menuBar->addMenu(caption(session, "Actions"));
    m_documents = menuBar->addMenu(caption(session, "Documents"));
    m_utilities = menuBar->addAction(caption(session, "Utilities"));
    m_import = menuBar->addMenu(caption(session, "Import"));
    m_locks = menuBar->addMenu(caption(session, "Locks"));
    m_upgrade = menuBar->addMenu(QStringLiteral("Upgrade"));
    buildMenus();
    // Whenever the log calls this, the memo is rebuilt from all the log's lines and the cursor
    // goes to the end, which keeps the newest line in view. It is set before the first line is
    // logged.
    m_log.Changed = [this] {
        m_memo->setPlainText(m_log.Lines().join(u'\n'));
        m_memo->moveCursor(QTextCursor::End);
    };
    m_log.Line(QString());
    fillApplicationTree();
    resize(720, 560);
}

// Defined here because the header only declares db::Connection, and the unique_ptr member needs
// the complete type to delete it.
DatabaseManagerWindow::~DatabaseManagerWindow() = default;

// Compares with the caption as shown, thus the translated one, and the first match in the order of
// the list wins. The transfer switch changes its caption with the mode, so it is found only under
// the current one. The result is null when nothing matches.
QAction* DatabaseManagerWindow::Action(const QString& text) const
{
    for (QMenu* menu : {m_actions, m_documents, m_import, m_locks, m_upgrade})
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == text)
                return action;
    // Utilities is an action directly on the menu bar, outside the menus searched above.
    return m_utilities->text().remove(u'&') == text ? m_utilities : nullptr;
}

void DatabaseManagerWindow::buildMenus()
{
    // The work is stored in the connection and handed to run at each trigger, so the entry can be
    // used repeatedly, each time with a new DatabaseUpgrade.
    const auto add = [this](QMenu* menu, const QString& text, std::function<void(DatabaseUpgrade&)> work) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, work = std::move(work)] { run(work); });
    };
    const TZThread& s = m_session;
    // The local set's entries belong to one application alone.
    const bool localSet = s.Application && s.Application->Name == u"VOVIREV";
    // Entries marked local are left out altogether unless localSet holds, so Action() doesn't find
    // them either. File and command are captured by copy, as the arguments are gone when the entry
    // is triggered.
    const auto form = [this, localSet](QMenu* menu, const QString& text, const QString& file, const QString& command,
                                       bool local = false) {
        if (local && !localSet)
            return;
        connect(menu->addAction(text), &QAction::triggered, this,
                [this, file, command] { openPlatformForm(file, command); });
    };
    add(m_actions, QStringLiteral("1 - ") + caption(s, "Read Schema"), [](DatabaseUpgrade& u) { u.ReadSchema(); });
    add(m_actions, QStringLiteral("2 - ") + caption(s, "Upgrade Database"),
        [](DatabaseUpgrade& u) { u.UpgradeDatabase(); });
    m_actions->addSeparator();
    form(m_actions, caption(s, "Edit System Database Schema"), QStringLiteral("OV_DBSCHEMA0.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_DBSCHEMA0.FM\";\"QRY.DATA\")"));
    form(m_actions, caption(s, "Edit Local Database Schema"), QStringLiteral("OV_DBSCHEMA1.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA1.FM\",\"QRY.DATA\",1)"));
    form(m_actions, caption(s, "Edit LOC Schema"), QStringLiteral("OV_DBSCHEMA2.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_DBSCHEMA2.FM\";\"QRY.DATA\")"), true);
    m_actions->addSeparator();
    add(m_actions, caption(s, "Export System Tables and Agents"),
        [](DatabaseUpgrade& u) { u.ExportSystemTablesAndAgents(); });
    add(m_actions, caption(s, "Export Local Database Schema"), [](DatabaseUpgrade& u) { u.ExportApplicationSet(); });
    add(m_actions, caption(s, "Import System Database Schema"), [](DatabaseUpgrade& u) { u.ImportSystemSet(); });
    add(m_actions, caption(s, "Import Local Database Schema"), [](DatabaseUpgrade& u) { u.ImportApplicationSet(); });
    m_actions->addSeparator();
    // Without a table name both ask for the table file; the table is the file's name.
    connect(m_actions->addAction(caption(s, "Export Table")), &QAction::triggered, this,
            [this] { guarded([this] { ExportTable({}, {}, {}, {}, {}, &m_session); }); });
    // The table entries go through guarded: they take the session directly and need no
    // DatabaseUpgrade, and the tree isn't rebuilt after them.
    connect(m_actions->addAction(caption(s, "Import Table")), &QAction::triggered, this,
            [this] { guarded([this] { ImportTable({}, {}, {}, &m_session); }); });
    m_actions->addSeparator();
    add(m_actions, caption(s, "Read Sys Schema"), [](DatabaseUpgrade& u) { u.ReadSystemSchema(); });
    add(m_actions, caption(s, "Upgrade System Database"), [](DatabaseUpgrade& u) { u.UpgradeSystemDatabase(); });
    add(m_actions, caption(s, "Publish System Tables"), [](DatabaseUpgrade& u) { u.PublishSystemTables(); });
    m_actions->addAction(caption(s, "Publish Table"));  // an entry without work of its own
    m_actions->addSeparator();
    // The first caption matches m_transferMode, which starts as false. The pointer is kept so that
    // switchTransferMode can rewrite the text.
    m_transferSwitch = m_actions->addAction(caption(s, "Transfer Data is Off"));
    connect(m_transferSwitch, &QAction::triggered, this, [this] { switchTransferMode(); });
    connect(m_import->addAction(caption(s, "from MS-EXCEL")), &QAction::triggered, this,
            [this] { OpenImportData(m_session, this); });
    form(m_documents, caption(s, "Permissions for SYS"), QStringLiteral("OV_DEF_DOCPERM0.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_DEF_DOCPERM0.FM\";\"QRY.DATA\")"));
    form(m_documents, caption(s, "Permissions for ZEN"), QStringLiteral("OV_DEF_DOCPERM1.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_DEF_DOCPERM1.FM\";\"QRY.DATA\")"));
    form(m_documents, caption(s, "Permissions for LOC"), QStringLiteral("OV_DEF_DOCPERM2.FM"),
         QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_DEF_DOCPERM2.FM\";\"QRY.DATA\")"), true);
    // runCommand raises when no script engine was supplied, and guarded turns that into a log line
    // and a message.
    connect(m_utilities, &QAction::triggered, this,
            [this] { guarded([this] { runCommand(QStringLiteral("call OpenLibraryUtilities()")); }); });
    connect(m_locks->addAction(caption(s, "Clear Record Locks")), &QAction::triggered, this,
            [this] { guarded([this] { ClearRecordLocks(m_session); }); });
    add(m_upgrade, QStringLiteral("System Upgrade"), [](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    add(m_upgrade, QStringLiteral("Local Upgrade"), [](DatabaseUpgrade& u) { u.RunLocalUpgrade(); });
    add(m_upgrade, QStringLiteral("Import System Permission Catalog (ACTMAP)"),
        [](DatabaseUpgrade& u) { u.ImportPermissionCatalog(); });
    add(m_upgrade, QStringLiteral("Import System Messages (UMESSAGE)"),
        [](DatabaseUpgrade& u) { u.ImportSystemMessages(); });
}

// Clearing deletes the old items and with them the selection, so tables must be selected again
// after an upgrade entry has run. Without an application or a schema only the root is shown.
void DatabaseManagerWindow::fillApplicationTree()
{
    m_tables->clear();
    const TZServer* application = m_session.Application;
    auto* root =
        new QTreeWidgetItem(m_tables, {QStringLiteral("zentravel Database (%1)")
                                           .arg(DatabaseNameOf(application ? application->DbConnection : QString()))});
    // Each table goes first under the root: the tree shows the model's order reversed.
    if (const TRdb* schema = application ? application->Schema.get() : nullptr)
        for (int t = 0; t < schema->tablecount; ++t)
            if (const TSTable* table = schema->Table(t))
                root->insertChild(0, new QTreeWidgetItem({table->name}));
    root->setExpanded(true);
}

// The DatabaseUpgrade lives for this one call and takes m_tableName as it stands, so a table set
// by the start option also applies to later entries. Its construction is inside the try as well,
// so a failure there is reported like one in the work. The tree is refilled after a failure too.
void DatabaseManagerWindow::run(const std::function<void(DatabaseUpgrade&)>& work)
{
    try {
        DatabaseUpgrade upgrade(m_session, m_services, m_log, m_tableName);
        work(upgrade);
    } catch (const std::exception& error) {
        const QString message = ExceptionMessage(error);
        m_log.Line(message);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), message);
    }
    fillApplicationTree();  // a schema read or upgrade may have changed the tables
}

// Handles failures as run does, for work that needs no DatabaseUpgrade. An exception must not
// leave a slot into Qt's event loop, so it ends here as a log line and a message.
void DatabaseManagerWindow::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        const QString message = ExceptionMessage(error);
        m_log.Line(message);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), message);
    }
}

// Raises when the opener supplied no runCommand service, so callers wrap it in guarded.
void DatabaseManagerWindow::runCommand(const QString& text)
{
    if (!m_services.runCommand)
        throw Exception(QStringLiteral("\"%1\" needs the script engine of the running program").arg(text));
    m_services.runCommand(text);
}

// Looks for the form's file first and runs the command only when it is there. The whole body is
// under guarded, so a missing form and a failing command are both logged and shown.
void DatabaseManagerWindow::openPlatformForm(const QString& form, const QString& commandText)
{
    guarded([&] {
        QString name = form;
        bool present = false;
        // A failed lookup is only logged here and leaves present false. The user then sees the one
        // message about the missing form, while the log holds both texts.
        try {
            present = ResourceFileExists(name, m_session);
        } catch (const std::exception& error) {  // a file that cannot be looked for is missing too
            m_log.Line(ExceptionMessage(error));
        }
        if (!present)
            throw Exception(QStringLiteral("The form %1 is not among the application's resources: the schema and "
                                           "permission forms come with the platform's own forms, which this "
                                           "version of the program does not have yet")
                                .arg(form));
        runCommand(commandText);
    });
}

// Qt calls this at every showing, but runStartOption empties m_option, so only the first one runs
// it. The work is done inside the event, before show() returns to its caller.
void DatabaseManagerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_option.isEmpty())
        runStartOption();
}

void DatabaseManagerWindow::runStartOption()
{
    // The option is emptied before its work starts, so a further show event finds nothing to run,
    // even one that arrives while the work is still going on.
    const QString option = std::exchange(m_option, QString());
    // value(0) gives an empty string when no arguments came, so a missing one needs no check here.
    const QString first = m_arguments.value(0);
    if (option == u"SERVER_UPGRADE" && first == u"SYS_UPGRADE") {
        m_log.Line(QStringLiteral("System Upgrade is executed!"));
        run([](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    } else if (option == u"SERVER_UPGRADE" && first == u"LOC_UPGRADE") {
        run([](DatabaseUpgrade& u) { u.RunLocalUpgrade(); });
    } else if (option == u"SETUP_SERVER") {
        run([](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    } else if (option == u"ONLY_TABLE_UPGRADE") {
        // Must be set before run, which passes m_tableName to the DatabaseUpgrade it builds.
        m_tableName = first;
        run([](DatabaseUpgrade& u) { u.UpgradeDatabase(); });
    } else if (option == u"ONLY_READ_SCHEMA") {
        m_tableName = first;
        run([](DatabaseUpgrade& u) { u.ReadSchema(); });
    }
}

// Switching off only hides the controls. The other connection stays open, so switching on again
// brings its tree back without choosing the file anew.
void DatabaseManagerWindow::switchTransferMode()
{
    m_transferMode = !m_transferMode;
    m_transferSwitch->setText(caption(m_session, m_transferMode ? "Transfer Data is On" : "Transfer Data is Off"));
    m_transferButtons->setVisible(m_transferMode);
    m_other->setVisible(m_transferMode && m_otherConnection);
}

void DatabaseManagerWindow::selectOtherDatabase()
{
    FileQuestion question;
    question.Title = caption(m_session, "Select the UDL File");
    question.Filter = QStringLiteral("UDL Files (*.UDL)|*.UDL");
    question.DefaultExt = QStringLiteral("UDL");
    question.InitialDir = m_session.Application ? ResolvePath(m_session.Application->ResourceFolder) : QString();
    const std::optional<QString> file = UserAtScreen().ChooseFile(question);
    // A cancelled choice changes nothing: an earlier connection stays in use and the log gets no
    // line.
    if (!file)
        return;
    m_log.Line(QStringLiteral("- Connect to Target Database..."));
    m_log.Line(QString());
    try {
        const DataLink link = ReadDataLinkFile(*file);
        // The new connection is opened in a local variable and replaces the member only once
        // open() has succeeded. A failing file or database thus leaves the former connection and
        // its dialect in place, still matching each other.
        auto connection = std::make_unique<db::Connection>();
        connection->setConnectionString(link.connection);
        connection->open();
        m_otherConnection = std::move(connection);
        m_otherDialect = link.dialect;
        m_log.Line(QStringLiteral("- Target Database Connected... (%1)").arg(link.note));
    } catch (const std::exception& error) {
        m_log.Line(QStringLiteral("- Target Database Failed to Connect!") + ExceptionMessage(error));
    }
    // Null only if no attempt has succeeded so far. After a later failed attempt the code goes on
    // and lists the former database again.
    if (!m_otherConnection)
        return;
    fillOtherTree();
    m_other->setVisible(m_transferMode);
}

// Needs an open m_otherConnection; the callers check it. The names are read from the database anew
// each time and sorted without regard to case.
void DatabaseManagerWindow::fillOtherTree()
{
    m_other->clear();
    auto* root = new QTreeWidgetItem(
        m_other, {QStringLiteral("External Database (%1)").arg(DatabaseNameOf(m_otherConnection->connectionString()))});
    QStringList tables = m_otherConnection->tableNames();
    tables.sort(Qt::CaseInsensitive);
    for (const QString& table : tables)
        root->addChild(new QTreeWidgetItem({table}));
    root->setExpanded(true);
}

// Moves the selected tables in either direction. Both directions look the table up in the
// application's dictionary, so a table known only to the other database is logged as a failure.
void DatabaseManagerWindow::transfer(bool toOther)
{
    QTreeWidget* from = toOther ? m_tables : m_other;
    db::Connection* application = m_session.Connection.get();
    const TRdb* schema = m_session.Application ? m_session.Application->Schema.get() : nullptr;
    const BusyCursorScope busy;
    m_log.Line(QString());
    m_log.Line(QStringLiteral("- Transfer Data..."));
    m_log.Line(QString());
    for (QTreeWidgetItem* item : from->selectedItems()) {
        // The root has no parent and stands for the database, so selecting it alone moves nothing.
        if (!item->parent())
            continue;
        const QString name = item->text(0);
        // The try is inside the loop, so a table that fails gets its own log line and the
        // remaining ones still move.
        try {
            // Only the dictionary's tables move: a name the other database gives is never
            // put into a statement as it is.
            const TSTable* table = schema ? schema->FindTable(name) : nullptr;
            if (!table)
                throw Exception(QStringLiteral("%1 is no table of the application's dictionary").arg(name));
            // Both pointers are dereferenced in the calls below, so they are checked here, within
            // the reach of the catch.
            if (!m_otherConnection || !application)
                throw Exception(QStringLiteral("No other database is connected"));
            // Source comes before target, and the dialect is the target's: m_otherDialect on the
            // way out, the session's SqlFlavour on the way in.
            const int rows = toOther ? TransferTable(*table, *application, *m_otherConnection, m_otherDialect)
                                     : TransferTable(*table, *m_otherConnection, *application, m_session.SqlFlavour);
            m_log.Line(QStringLiteral("%1 : %2 rows").arg(table->name).arg(rows));
        } catch (const std::exception& error) {
            m_log.Line(name + QStringLiteral(" : ") + ExceptionMessage(error));
        }
    }
    m_log.Line(QString());
    m_log.Line(QStringLiteral("- Data Transfer is finished"));
    // The application tree needs no refill after the other direction, because it lists the schema
    // model and not what the database holds.
    if (toOther && m_otherConnection)  // the tables made there show
        fillOtherTree();
}

// Takes its selection from the application tree only, whichever tree was used last. Unlike
// transfer it clears the log first, so the memo then shows this run alone.
void DatabaseManagerWindow::createTables()
{
    const TRdb* schema = m_session.Application ? m_session.Application->Schema.get() : nullptr;
    const BusyCursorScope busy;
    m_log.Clear();
    m_log.Line(QString());
    m_log.Line(QStringLiteral("- Create the Tables..."));
    m_log.Line(QString());
    for (QTreeWidgetItem* item : m_tables->selectedItems()) {
        if (!item->parent())
            continue;
        const QString name = item->text(0);
        // As in transfer, a failure ends only the table at hand. Without a connection each
        // selected table gets a line saying so.
        try {
            const TSTable* table = schema ? schema->FindTable(name) : nullptr;
            if (!table)
                throw Exception(QStringLiteral("%1 is no table of the application's dictionary").arg(name));
            if (!m_otherConnection)
                throw Exception(QStringLiteral("No other database is connected"));
            // False means the table was there already; that is logged as an ordinary outcome, not
            // as a failure.
            const bool made = CreateTableIfMissing(*table, *m_otherConnection, m_otherDialect);
            m_log.Line(table->name + (made ? QStringLiteral(" : created") : QStringLiteral(" : exists already")));
        } catch (const std::exception& error) {
            m_log.Line(name + QStringLiteral(" : ") + ExceptionMessage(error));
        }
    }
    m_log.Line(QString());
    m_log.Line(QStringLiteral("- Table Creation is finished"));
    // Done even if some tables failed, so the tree shows what the other database holds now.
    if (m_otherConnection)
        fillOtherTree();
}

void OpenDatabaseManager(TZThread& session, UpgradeServices services, const QString& option,
                         const QStringList& arguments, bool waitUntilClosed)
{
    // The services, option and arguments of this call are dropped when a window is open; the
    // option isn't passed on to that window.
    if (g_openManager)
        return;
    auto* window = new DatabaseManagerWindow(session, std::move(services), option, arguments);
    // The window deletes itself once closed, so it must come from new, and the pointer must not be
    // used after exec() returns.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    // Set before the window is shown, because the start option runs during the showing, and a call
    // made from that work must already find the window open.
    g_openManager = window;
    // exec() runs its own event loop until the window closes, while show() returns at once. The
    // modal setting above is what blocks the other windows in the second case.
    if (waitUntilClosed)
        window->exec();
    else
        window->show();
}

}  // namespace zentra
