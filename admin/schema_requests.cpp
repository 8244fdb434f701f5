#include "admin/schema_requests.h"

#include "admin/admin_ports.h"
#include "admin/maintenance_scope.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "comm/send_command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/appl_remote.h"
#include "storage/query/zquery_services.h"
#include "storage/schema/schema_file.h"
#include "storage/schema/schema_sysdict.h"
#include "storage/schema/schema_upgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <array>
#include <memory>

namespace zentra {

namespace {

const QString kServerAgent = QStringLiteral("SERVER_AG");
const QString kLineBreak = QStringLiteral("\r\n");
// Lets the commands that were already running when the maintenance began finish.
constexpr unsigned long kSettleMs = 1000;

// The tables are opened by name on the session's connection: the dictionary loaded for
// the upgrade is the file's, bound to no dataset of any form.
class UpgradeTarget final : public TSchemaDdlTarget {
public:
    UpgradeTarget(TZThread& session, QStringList& log) : m_session(&session), m_log(log) {}
    QStringList OpenTable(TSTable& table) override { return m_session.TableColumns(table.name); }
    void CloseTable(TSTable& table) override { m_session.CloseTable(table); }
    QStringList DatabaseIndexNames(const QString& tableName) override
    {
        return m_session.DatabaseIndexNames(tableName);
    }
    QStringList TableColumns(const QString& tableName) override { return m_session.TableColumns(tableName); }
    QString ExecuteStatement(const QStringList& lines) override { return m_session.ExecuteStatement(lines); }
    // Only the document lists' synchronisation reads rows: a database without one of the
    // lists (an application that keeps no documents) gets the reason in the log, and the
    // tables already upgraded are not reported as a failed upgrade.
    QStringList SelectFirstColumn(const QStringList& lines) override
    {
        try {
            return m_session.SelectFirstColumn(lines);
        } catch (const std::exception& error) {
            m_log.append(ExceptionMessage(error).section(u':', 0, 1));  // without the statement
            return {};
        }
    }

private:
    TZQueryDdlTarget m_session;
    QStringList& m_log;
};

QString resourceFile(const TZServer& application, const QString& name)
{
    return ResolvePath(JoinPath(application.ResourceFolder, name));
}

std::shared_ptr<TRdb> loadSchema(const QString& path)
{
    auto schema = std::make_shared<TRdb>();
    LoadSchemaFile(*schema, path);
    return schema;
}

std::shared_ptr<TCommand> logReply(const QStringList& log)
{
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    AddReplyString(*reply, log.join(kLineBreak));
    return reply;
}

// The log the server answered; its refusal or failure raises with the reason.
QString askServer(TZThread& session, const QString& action, const QStringList& parameters, int waitFactor)
{
    CommandReply reply;
    {
        // The job's own call waits longer; every other call keeps the fetch time-out.
        const TApplRemote* remote = TApplRemote::Current();
        const int fetch =
            remote && remote->FetchTimeoutSeconds > 0 ? remote->FetchTimeoutSeconds : kDefaultFetchTimeoutSeconds;
        const CallTimeoutScope longer(CallTimeoutScope::Current(fetch) * std::max(waitFactor, 1));
        reply = SendAgentMessage(kServerAgent, action, parameters, QString(), session.SessionKey, true, false, session);
    }
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(action));
    if (GetCommandString(*reply, 2) == u"error")
        throw Exception(GetCommandString(*reply, 3));
    return GetCommandString(*reply, 1);
}

// The session's cached copy of the server's file goes, so that loading fetches the one
// the server has just written; it becomes the application's schema.
void reloadFromServer(TZThread& session, const QString& fileName)
{
    TZServer& application = *session.Application;
    QString path;
    if (!application.ServerAddress.isEmpty()) {
        path = ResolvePath(JoinPath(JoinPath(application.ResourceFolder, application.ServerAddress), fileName));
        QFile::remove(path);
        if (AdminPorts* ports = ProcessPort<AdminPorts>(); ports && ports->CopyFileFromServer)
            ports->CopyFileFromServer(session, fileName, path);
        else
            LogTrace(QStringLiteral("ReadDatabaseSchema: the file transfer is not available"));
    }
    if (path.isEmpty() || !QFileInfo::exists(path))  // the hosting instance reads its own
        path = resourceFile(application, fileName);
    if (!QFileInfo::exists(path))
        throw Exception(QStringLiteral("The server's schema \"%1\" could not be fetched").arg(fileName));
    application.Schema = loadSchema(path);
}

TZThread& applicationSession(const TActionCall& call)
{
    TZThread& session = ActionSession(call);
    if (!session.Application)
        throw Exception(QStringLiteral("The action \"%1\" needs an application").arg(call.action));
    return session;
}

}  // namespace

QString ReadDatabaseSchema(const QString& scope, TZThread& session)
{
    if (!session.Application)
        throw Exception(QStringLiteral("ReadDatabaseSchema needs a session of an application"));
    const QString log =
        askServer(session, QStringLiteral("read_database_schema"),
                  {session.UserName, session.SessionKey.section(u';', 1), scope}, kSchemaReadWaitFactor);
    if (scope == kSchemaScopeData)
        reloadFromServer(session, kFullSchemaFile);
    else if (scope == kSchemaScopeSystem)
        reloadFromServer(session, kSystemSchemaFile);
    return log;
}

QString UpgradeDatabase(const QString& scope, const QString& table, TZThread& session)
{
    if (!session.Application)
        throw Exception(QStringLiteral("UpgradeDatabase needs a session of an application"));
    return askServer(session, QStringLiteral("upgrade_database"),
                     {session.UserName, session.SessionKey.section(u';', 1), scope, table}, kUpgradeWaitFactor);
}

CommandReply ServerReadDatabaseSchema(TActionCall& call)
{
    TZThread& session = applicationSession(call);
    TZServer& application = *session.Application;
    const QString scope = call.parameters.value(2);
    QStringList log{QStringLiteral("- Load the database schema"), QString()};
    if (scope == kSchemaScopeData || scope == kSchemaScopeSystem) {
        const bool system = scope == kSchemaScopeSystem;
        auto built = std::make_shared<TRdb>();
        TZQuerySysDictSource source(&session);
        SysDataToSchema(*built, session.SqlFlavour, log, source, system,
                        [&application](const TRdb& schema, const QString& fileName) {
                            SaveSchemaFile(schema, resourceFile(application, fileName));
                        });
        // The server goes on with the whole schema: a read of the system set alone only
        // writes its file.
        if (!system)
            application.Schema = std::move(built);
    }
    log << QString() << QStringLiteral("- Job is finished!");
    return logReply(log);
}

CommandReply ServerUpgradeDatabase(TActionCall& call)
{
    TZThread& session = applicationSession(call);
    TZServer& application = *session.Application;
    ProcessContext* process = ProcessContext::Instance();
    if (!process)
        throw Exception(QStringLiteral("upgrade_database needs the process context"));
    const QString scope = call.parameters.value(2);
    const QString table = call.parameters.value(3);
    const QString dialect = session.SqlFlavour;
    LogTrace(QStringLiteral("upgrade_database %1 \"%2\" for %3")
                 .arg(scope, table, call.identity ? call.identity->userName : QStringLiteral("the server itself")));

    QStringList log;
    {
        const MaintenanceScope maintenance(*process);
        QThread::msleep(kSettleMs);
        UpgradeTarget target(session, log);
        log << QStringLiteral("- Upgrade Tables") << QString();
        std::shared_ptr<TRdb> schema = application.Schema;
        if (scope == kUpgradeScopeAll) {
            schema = loadSchema(resourceFile(application, kFullSchemaFile));
            UpgradeTable(*schema, table, false, target, log, dialect);
        } else if (scope == kUpgradeScopeSystem) {
            schema = loadSchema(resourceFile(application, kSystemSchemaFile));
            UpgradeTable(*schema, QString(), true, target, log, dialect);
        }
        log << QString() << QStringLiteral("- Upgrade Indexes") << QString();
        if (schema)
            ReindexTable(*schema, table, dialect, target, false, log);
        log << QString() << QStringLiteral("- Job is finished")
            << QStringLiteral("- Exit the application and login again");
    }
    // The server works on the whole schema as the file now has it.
    if (scope == kUpgradeScopeAll)
        application.Schema = loadSchema(resourceFile(application, kFullSchemaFile));
    return logReply(log);
}

namespace {

constexpr std::array kHandlers{
    ServerAgentHandlerRow{"read_database_schema", ServerReadDatabaseSchema},
    ServerAgentHandlerRow{"upgrade_database", ServerUpgradeDatabase},
};

}  // namespace

void RegisterSchemaRequests()
{
    RegisterServerAgentHandlers(kHandlers);
}

void UnregisterSchemaRequests()
{
    UnregisterServerAgentHandlers(kHandlers);
}

}  // namespace zentra
