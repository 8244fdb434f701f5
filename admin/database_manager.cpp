#include "admin/database_manager.h"

#include "admin/connection_text.h"
#include "core/user_interaction.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception_message.h"
#include "storage/schema_model.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

QPointer<DatabaseManagerWindow> g_open;

QString caption(const TZThread& session, const char* text)
{
    return TranslateText(&session, QString::fromLatin1(text));
}

}  // namespace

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
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->setReadOnly(true);
    layout->addWidget(m_tables, 2);
    layout->addWidget(m_memo, 1);
    m_actions = menuBar->addMenu(caption(session, "Actions"));
    m_upgrade = menuBar->addMenu(QStringLiteral("Upgrade"));
    buildMenus();
    m_log.Changed = [this] {
        m_memo->setPlainText(m_log.Lines().join(u'\n'));
        m_memo->moveCursor(QTextCursor::End);
    };
    m_log.Line(QString());
    fillApplicationTree();
    resize(720, 560);
}

QAction* DatabaseManagerWindow::Action(const QString& text) const
{
    for (QMenu* menu : {m_actions, m_upgrade})
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == text)
                return action;
    return nullptr;
}

void DatabaseManagerWindow::buildMenus()
{
    const auto add = [this](QMenu* menu, const QString& text, std::function<void(DatabaseUpgrade&)> work) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, work = std::move(work)] { run(work); });
    };
    const TZThread& s = m_session;
    add(m_actions, QStringLiteral("1 - ") + caption(s, "Read Schema"), [](DatabaseUpgrade& u) { u.ReadSchema(); });
    add(m_actions, QStringLiteral("2 - ") + caption(s, "Upgrade Database"),
        [](DatabaseUpgrade& u) { u.UpgradeDatabase(); });
    m_actions->addSeparator();
    add(m_actions, caption(s, "Export System Tables and Agents"),
        [](DatabaseUpgrade& u) { u.ExportSystemTablesAndAgents(); });
    add(m_actions, caption(s, "Export Local Database Schema"), [](DatabaseUpgrade& u) { u.ExportApplicationSet(); });
    add(m_actions, caption(s, "Import System Database Schema"), [](DatabaseUpgrade& u) { u.ImportSystemSet(); });
    add(m_actions, caption(s, "Import Local Database Schema"), [](DatabaseUpgrade& u) { u.ImportApplicationSet(); });
    m_actions->addSeparator();
    add(m_actions, caption(s, "Read Sys Schema"), [](DatabaseUpgrade& u) { u.ReadSystemSchema(); });
    add(m_actions, caption(s, "Upgrade System Database"), [](DatabaseUpgrade& u) { u.UpgradeSystemDatabase(); });
    add(m_actions, caption(s, "Publish System Tables"), [](DatabaseUpgrade& u) { u.PublishSystemTables(); });
    add(m_upgrade, QStringLiteral("System Upgrade"), [](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    add(m_upgrade, QStringLiteral("Local Upgrade"), [](DatabaseUpgrade& u) { u.RunLocalUpgrade(); });
    add(m_upgrade, QStringLiteral("Import System Permission Catalog (ACTMAP)"),
        [](DatabaseUpgrade& u) { u.ImportPermissionCatalog(); });
    add(m_upgrade, QStringLiteral("Import System Messages (UMESSAGE)"),
        [](DatabaseUpgrade& u) { u.ImportSystemMessages(); });
}

void DatabaseManagerWindow::fillApplicationTree()
{
    m_tables->clear();
    const TZServer* application = m_session.Application;
    auto* root = new QTreeWidgetItem(
        m_tables, {QStringLiteral("zentravel Database (%1)")
                       .arg(MaskedConnectionString(application ? application->DbConnection : QString()))});
    // Each table goes first under the root: the tree shows the model's order reversed.
    if (const TRdb* schema = application ? application->Schema.get() : nullptr)
        for (int t = 0; t < schema->tablecount; ++t)
            if (const TSTable* table = schema->Table(t))
                root->insertChild(0, new QTreeWidgetItem({table->name}));
    root->setExpanded(true);
}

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

void DatabaseManagerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_option.isEmpty())
        runStartOption();
}

void DatabaseManagerWindow::runStartOption()
{
    const QString option = std::exchange(m_option, QString());
    const QString first = m_arguments.value(0);
    if (option == u"SERVER_UPGRADE" && first == u"SYS_UPGRADE") {
        m_log.Line(QStringLiteral("System Upgrade is executed!"));
        run([](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    } else if (option == u"SERVER_UPGRADE" && first == u"LOC_UPGRADE") {
        run([](DatabaseUpgrade& u) { u.RunLocalUpgrade(); });
    } else if (option == u"SETUP_SERVER") {
        run([](DatabaseUpgrade& u) { u.RunSystemUpgrade(); });
    } else if (option == u"ONLY_TABLE_UPGRADE") {
        m_tableName = first;
        run([](DatabaseUpgrade& u) { u.UpgradeDatabase(); });
    } else if (option == u"ONLY_READ_SCHEMA") {
        m_tableName = first;
        run([](DatabaseUpgrade& u) { u.ReadSchema(); });
    }
}

void OpenDatabaseManager(TZThread& session, UpgradeServices services, const QString& option,
                         const QStringList& arguments)
{
    if (g_open)
        return;
    DatabaseManagerWindow window(session, std::move(services), option, arguments);
    g_open = &window;
    window.exec();
}

}  // namespace zentra
