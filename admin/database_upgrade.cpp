/*
 * Moves table data between a session's database and .DAT files in the application's resources
 * folder, and chains such moves with server requests into two long upgrade sequences. Server
 * requests go through schemaCommand, which turns a failure into log text, while errors from the
 * other steps reach the caller. In both sequences the definition tables are imported before the
 * schema is read, the schema is read before the table upgrade, and ordinary data follows, so
 * reordering the calls changes what a later step finds.
 */
#include "admin/database_upgrade.h"

#include "admin/project_folders.h"
#include "admin/table_sets.h"
#include "core/context/upgrade_running.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_export_columns.h"

#include <QFileInfo>

namespace zentra {

namespace {

const QString kWaitLine = QStringLiteral("..........wait for server responce!");
const QString kSystemRows = QStringLiteral("SYSTEM_FLAG = '1'");
const QString kSystemMetrics = QStringLiteral("SYS_METRIC = '1'");
const QString kPublishedRows = QStringLiteral("PUBLISH_FLAG = '1'");
const QString kAgentsFile = QStringLiteral("OV_PROCEDURE.DAT");

// Exports and imports both take their file name from here, so that one finds what the other wrote:
// OV_PARAM becomes OV_PARAM.DAT.
QString datFile(const QString& table)
{
    return table + QStringLiteral(".DAT");
}

// The rows of a table file whose `flag` column holds "1", as the values of `column`.
QStringList flaggedValues(const QString& path, const QString& flag, const QString& column)
{
    // The field objects are fetched once and read again for each row. The flag column is optional:
    // without it flagField is null and the result is an empty list. Rows A flagged 1, B flagged 0
    // and C flagged 1 give A, C.
    TZFlatTable file;
    file.loadFromFile(path);
    file.open();
    QStringList values;
    db::Field* flagField = file.findField(flag);
    db::Field& valueField = file.fieldByName(column);
    for (file.first(); !file.eof(); file.next())
        if (flagField && flagField->asString() == u"1")
            values << valueField.asString();
    file.close();
    return values;
}

}  // namespace

void ManagerLog::Line(const QString& text)
{
    m_lines << text;
    if (Changed)
        Changed();
}

// Changed runs once for the whole reply. A reply of "a", CR LF, "b" adds an empty line, a and b;
// an empty reply adds two empty lines.
void ManagerLog::AppendReply(const QString& reply)
{
    m_lines << QString() << reply.split(QStringLiteral("\r\n"));
    if (Changed)
        Changed();
}

DatabaseUpgrade::DatabaseUpgrade(TZThread& session, UpgradeServices services, ManagerLog& log, QString tableName)
    : m_session(session), m_services(std::move(services)), m_log(log), m_tableName(std::move(tableName))
{
    // The folder comes from the application object, so a session without one is refused here;
    // RunLocalUpgrade later reads the application's name without checking again.
    if (!session.Application)
        throw Exception(QStringLiteral("The database manager needs a session of an application"));
    m_folder = ResolvePath(session.Application->ResourceFolder) + u'/';
}

// The command and the wait line are logged before the request is made, so a handler on Changed can
// show them while the call blocks. An unset request counts as an empty reply. What derives from
// std::exception becomes reply text; anything else passes through to the caller.
void DatabaseUpgrade::schemaCommand(const QString& line, const std::function<QString()>& request)
{
    m_log.Line(line);
    m_log.Line(kWaitLine);
    m_log.Line(QString());
    QString reply;
    try {
        reply = request ? request() : QString();
    } catch (const std::exception& error) {  // the server's refusal or silence: said, and the work goes on
        reply = ExceptionMessage(error);
    }
    m_log.AppendReply(reply);
}

void DatabaseUpgrade::ReadSchema()
{
    schemaCommand(QStringLiteral("- Load the database schema"), [this]() -> QString {
        return m_services.readSchema ? m_services.readSchema(QStringLiteral("data")) : QString();
    });
}

void DatabaseUpgrade::ReadSystemSchema()
{
    schemaCommand(QStringLiteral("- Load the database schema"), [this]() -> QString {
        return m_services.readSchema ? m_services.readSchema(QStringLiteral("sys")) : QString();
    });
}

// The scope sent is ALL even when one table was named; the second argument carries that name, or
// empty text. Both sequences call this method, so a name given to the constructor applies to their
// table upgrade too.
void DatabaseUpgrade::UpgradeDatabase()
{
    const QString line =
        m_tableName.isEmpty() ? QStringLiteral("- Upgrade Tables") : QStringLiteral("- Upgrade Table : ") + m_tableName;
    schemaCommand(line, [this]() -> QString {
        return m_services.upgradeDatabase ? m_services.upgradeDatabase(QStringLiteral("ALL"), m_tableName) : QString();
    });
}

void DatabaseUpgrade::UpgradeSystemDatabase()
{
    schemaCommand(QStringLiteral("- Upgrade System Tables"), [this]() -> QString {
        return m_services.upgradeDatabase ? m_services.upgradeDatabase(QStringLiteral("SYSTEM"), QString()) : QString();
    });
}

// The agent names are read back from OV_PROCEDURE.DAT in the folder, not from the database, so the
// tables are exported first. Agent AG1 has its code exported as AG1.CD, the file name the upgrade
// sequences hand to replaceAgentPrototype.
void DatabaseUpgrade::ExportSystemTablesAndAgents()
{
    const BusyCursorScope busy;
    for (const SystemExportTable& entry : SystemExportTables()) {
        m_log.Line(entry.table);
        ExportTable(entry.table, m_folder, datFile(entry.table), entry.filter, entry.keys, &m_session);
    }
    m_log.Line(QStringLiteral("System Agents"));
    for (const QString& agent : flaggedAgents(QStringLiteral("SYSTEM_FLAG"))) {
        m_log.Line(agent);
        if (m_services.exportAgentCode)
            m_services.exportAgentCode(agent, agent + QStringLiteral(".CD"));
    }
}

void DatabaseUpgrade::ExportApplicationSet()
{
    const BusyCursorScope busy;
    for (const QString& table : ApplicationTableSet())
        ExportTable(table, m_folder, datFile(table), QString(), {}, &m_session);
}

// The question comes before the first import, as tables are imported one after another with no
// transaction opened here around the set: an error halfway leaves the earlier tables imported.
bool DatabaseUpgrade::ImportApplicationSet()
{
    const QString question =
        TranslateText(&m_session, QStringLiteral("Are you sure?")) + QStringLiteral("\r\n")
        + TranslateText(&m_session, QStringLiteral("All the OV_ZEN*, OV_ESYS* tables will be overridden!"));
    // An unset confirm counts as a refusal, so a caller with no way to ask cannot overwrite the
    // set.
    if (!m_services.confirm || !m_services.confirm(question))
        return false;
    const BusyCursorScope busy;
    for (const QString& table : ApplicationTableSet())
        ImportTable(table, m_folder, datFile(table), &m_session);
    return true;
}

bool DatabaseUpgrade::ImportSystemSet()
{
    const QString question = TranslateText(&m_session, QStringLiteral("Are you sure?")) + QStringLiteral("\r\n")
                             + TranslateText(&m_session, QStringLiteral("All the OV_SYS* tables will be overridden!"));
    if (!m_services.confirm || !m_services.confirm(question))
        return false;
    const BusyCursorScope busy;
    for (const QString& table : SystemDefinitionSet())
        ImportTable(table, m_folder, datFile(table), &m_session);
    return true;
}

void DatabaseUpgrade::PublishSystemTables()
{
    const BusyCursorScope busy;
    for (const QString& table : PublishedTableSet()) {
        ExportTable(table, m_folder, datFile(table), QString(), {}, &m_session);
        const QString path = ExportFilePath(m_folder, datFile(table));
        // A table this database does not hold has no file to send.
        if (m_services.sendFileToServer && QFileInfo::exists(path))
            m_services.sendFileToServer(path, datFile(table));
    }
}

void DatabaseUpgrade::ImportSystemMessages()
{
    m_log.Line(QStringLiteral("OV_UMESSAGE"));
    if (!SchemaTableOf(QStringLiteral("OV_UMESSAGE"), &m_session))
        return;
    // The file is loaded and opened before the transaction starts, so an error in reading it comes
    // up before a row has been deleted.
    const QString path = ExportFilePath(m_folder, datFile(QStringLiteral("OV_UMESSAGE")));
    TZFlatTable file;
    file.loadFromFile(path);
    file.open();
    db::Field* flag = file.findField(QStringLiteral("SYSTEM_FLAG"));
    // The system messages are replaced as a whole: a row that cannot be written leaves
    // the old ones in place.
    TSessionTransaction transaction(&m_session);
    TZQuery remove(&m_session);
    remove.UseClientMode();
    remove.SQL = QStringList{QStringLiteral("DELETE FROM OV_UMESSAGE WHERE (SYSTEM_FLAG='1')")};
    remove.Execute();
    for (file.first(); !file.eof(); file.next()) {
        if (!flag || flag->asString() != u"1")
            continue;
        // The list alternates column name and value: MSG1, its text, MSG2, its text and so on,
        // ending with the language and the system flag, both 1. A message column the file lacks is
        // written as empty text. Index 1 is therefore the MSG1 text, which the error below quotes.
        QStringList pairs;
        for (const char* column : {"MSG1", "MSG2", "MSG3"}) {
            const db::Field* field = file.findField(QString::fromLatin1(column));
            pairs << QString::fromLatin1(column) << (field ? field->asString() : QString());
        }
        pairs << QStringLiteral("OV_LANGUAGE") << QStringLiteral("1") << QStringLiteral("SYSTEM_FLAG")
              << QStringLiteral("1");
        // An empty result from InsertInto is taken as a failure; raising here skips the commit.
        if (InsertInto(QStringLiteral("OV_UMESSAGE"), pairs, &m_session).isEmpty())
            throw Exception(QStringLiteral("The system message \"%1\" could not be written").arg(pairs.value(1)));
    }
    transaction.Commit();
}

void DatabaseUpgrade::ImportPermissionCatalog()
{
    m_log.Line(QStringLiteral("OV_ACTMAP"));
    ImportDatRecords(QStringLiteral("OV_ACTMAP"), m_folder, datFile(QStringLiteral("OV_ACTMAP")), kSystemRows,
                     QStringLiteral("ACODE"), &m_session);
}

void DatabaseUpgrade::importTable(const QString& table, const QString& logLine)
{
    m_log.Line(logLine.isEmpty() ? table : logLine);
    ImportTable(table, m_folder, datFile(table), &m_session);
}

// Key and filter are both strings and trade places in the call: this method takes the key first,
// ImportDatRecords the filter. A swap would still compile.
void DatabaseUpgrade::upsert(const QString& table, const QString& key, const QString& filter)
{
    m_log.Line(table);
    ImportDatRecords(table, m_folder, datFile(table), filter, key, &m_session);
}

QStringList DatabaseUpgrade::flaggedAgents(const QString& flag) const
{
    const QString path = ExportFilePath(m_folder, kAgentsFile);
    // A database without agent prototypes ships no agents file.
    return QFileInfo::exists(path) ? flaggedValues(path, flag, QStringLiteral("ANAME")) : QStringList();
}

void DatabaseUpgrade::writeRefreshFlag(const QString& iniName, const QString& value)
{
    WriteIniValue(ExportFilePath(m_folder, iniName), QStringLiteral("OPTIONS"), QStringLiteral("REFRESH_PROJECT"),
                  value);
}

// The sequence is not wrapped in one transaction here. The closing log line and the refresh flags
// come after the import steps, so a run that raised earlier leaves neither behind.
void DatabaseUpgrade::RunSystemUpgrade()
{
    // Both scopes are named objects, so they last until the method ends and are also destroyed on
    // an error; an unnamed temporary would be gone at the end of its own line.
    const UpgradeRunningScope running;
    const BusyCursorScope busy;
    m_log.Line(QStringLiteral("System Database Upgrade"));
    UpgradeSystemDatabase();
    // Definition rows go in after the system table upgrade and before ReadSchema, so the schema
    // request is made with the new definitions in place.
    for (const char* table : {"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_SYS_DOC"})
        importTable(QString::fromLatin1(table));
    m_log.Line(QStringLiteral("Read Schema"));
    ReadSchema();
    m_log.Line(QStringLiteral("Upgrade Tables"));
    UpgradeDatabase();
    for (const char* table : {"OV_DATATYPE", "OV_DATAITEM", "OV_UMESSAGE", "OV_LANGUAGE", "OV_INTERVAL", "OV_HYPTYPE",
                              "OV_MAILBOUNCETYPE", "OV_METRIC_TYPE", "OV_CURRENCY", "OV_COUNTRY", "OV_YES_NO",
                              "OV_RESOURCE_COST_TYPE", "OV_TYPE_PRICE", "OV_KEVENT", "OV_MSG_TYPE"})
        importTable(QString::fromLatin1(table));
    ImportSystemMessages();
    // The metric tables are filtered by SYS_METRIC instead of SYSTEM_FLAG, so they cannot simply
    // join the systemRows list below.
    for (const char* table : {"OV_METRIC", "OV_METRIC_PART", "OV_METRIC_REL"})
        upsert(QString::fromLatin1(table), QStringLiteral("UCODE"), kSystemMetrics);
    upsert(QStringLiteral("OV_PROCEDURE"), QStringLiteral("ANAME"), kSystemRows);
    m_log.Line(QStringLiteral("System Agents"));
    // The OV_PROCEDURE rows were imported just before, so a prototype is replaced after its row
    // has been brought in.
    for (const QString& agent : flaggedAgents(QStringLiteral("SYSTEM_FLAG")))
        if (m_services.replaceAgentPrototype)
            m_services.replaceAgentPrototype(agent, agent + QStringLiteral(".CD"));
    const QList<std::pair<const char*, const char*>> systemRows{
        {"OV_ACTMAP", "ACODE"},    {"OV_T_EVENT", "CODE"}, {"OV_T_PAYMENT", "CODE"}, {"OV_COVER_STAGE", "CODE"},
        {"OV_COVER_METH", "CODE"}, {"OV_PARAM", "PCODE"},  {"OV_ACTIVITY", "ACODE"}, {"OV_ACTIV_HELP", "ACODE"}};
    for (const auto& [table, key] : systemRows)
        upsert(QString::fromLatin1(table), QString::fromLatin1(key), kSystemRows);
    m_log.Line(QString());
    m_log.Line(QStringLiteral("Update Case 1"));
    if (m_services.checkForProcessAgents)
        m_services.checkForProcessAgents();
    m_log.Line(QString());
    m_log.Line(QStringLiteral("Import resource files"));
    if (m_services.importResourceFiles)
        m_services.importResourceFiles();
    // A new project's or database's upgrade is what makes the platform's tables: one that
    // made none (no kernel in the resources folder) failed, and does not say it finished.
    if (RefreshFlag(ExportFilePath(m_folder, QStringLiteral("NEWPROJECT.INI")), QStringLiteral("NO")) == u"YES") {
        // The count itself is thrown away: the query is a probe that fails when OV_USER does not
        // exist. The error is raised before NEWPROJECT.INI is set to NO, so the next run makes the
        // same test again.
        try {
            QueryValue(&m_session, QStringLiteral("SELECT COUNT(*) FROM OV_USER"));
        } catch (const std::exception& error) {
            throw Exception(QStringLiteral("System Upgrade did not make the platform's users table (%1): the "
                                           "resources folder %2 holds no kernel to make the platform's tables from")
                                .arg(ExceptionMessage(error), m_folder));
        }
    }
    m_log.Line(QString());
    m_log.Line(QStringLiteral("System Upgrade is finished!"));
    writeRefreshFlag(QStringLiteral("DEVELOPER.INI"), QStringLiteral("YES"));
    writeRefreshFlag(QStringLiteral("NEWPROJECT.INI"), QStringLiteral("NO"));
    // The conditions are tested left to right, so offlineSetUp is called only if it is set. The
    // step stands last because the users table has to exist by then.
    if (m_services.offlineSetUp && m_services.offlineSetUp() && m_services.createAdminUser) {
        m_services.createAdminUser();
        m_log.Line(QString());
        m_log.Line(QStringLiteral("User 'admin' with black password created!"));
        m_log.Line(QString());
        m_log.Line(QStringLiteral("Exit application now and login as 'admin'"));
    }
}

// Keeps the order of RunSystemUpgrade, but imports more definition tables and takes rows by
// PUBLISH_FLAG. It makes no users-table test, no separate system message import and no
// checkForProcessAgents call.
void DatabaseUpgrade::RunLocalUpgrade()
{
    const UpgradeRunningScope running;
    const BusyCursorScope busy;
    m_log.Line(QStringLiteral("Local Database Upgrade"));
    UpgradeSystemDatabase();
    for (const char* table : {"OV_SYS21", "OV_SYS22", "OV_SYS23", "OV_ESYS22", "OV_ESYS23", "OV_SYS_DOC", "OV_ZEN21",
                              "OV_ZEN22", "OV_ZEN23", "OV_ZEN_DOC"})
        importTable(QString::fromLatin1(table));
    for (const char* table : {"OV_LOC21", "OV_LOC22", "OV_LOC23"})
        importTable(QString::fromLatin1(table), QString::fromLatin1(table) + QStringLiteral(" older versions!"));
    importTable(QStringLiteral("OV_LOC_DOC"));
    for (const char* table : {"OV_PRO22", "OV_PRO23"})
        importTable(QString::fromLatin1(table), QString::fromLatin1(table) + QStringLiteral(" older versions!"));
    m_log.Line(QStringLiteral("Read Schema"));
    ReadSchema();
    m_log.Line(QStringLiteral("Upgrade Tables"));
    UpgradeDatabase();
    for (const char* table : {"OV_UMESSAGE", "OV_LANGUAGE", "OV_INTERVAL", "OV_HYPTYPE", "OV_METRIC_TYPE",
                              "OV_MAILBOUNCETYPE", "OV_CURRENCY", "OV_COUNTRY", "OV_YES_NO", "OV_RESOURCE_COST_TYPE",
                              "OV_TYPE_PRICE", "OV_KEVENT", "OV_MSG_TYPE"})
        importTable(QString::fromLatin1(table));
    // Here the metric tables and OV_PROCEDURE share one list with the rest, as all twelve are
    // filtered by PUBLISH_FLAG.
    const QList<std::pair<const char*, const char*>> publishedRows{
        {"OV_ACTMAP", "ACODE"},    {"OV_T_EVENT", "CODE"},      {"OV_T_PAYMENT", "CODE"},   {"OV_COVER_STAGE", "CODE"},
        {"OV_COVER_METH", "CODE"}, {"OV_PARAM", "PCODE"},       {"OV_ACTIVITY", "ACODE"},   {"OV_ACTIV_HELP", "ACODE"},
        {"OV_METRIC", "UCODE"},    {"OV_METRIC_PART", "UCODE"}, {"OV_METRIC_REL", "UCODE"}, {"OV_PROCEDURE", "ANAME"}};
    for (const auto& [table, key] : publishedRows)
        upsert(QString::fromLatin1(table), QString::fromLatin1(key), kPublishedRows);
    m_log.Line(QStringLiteral("Import Published Agents"));
    for (const QString& agent : flaggedAgents(QStringLiteral("PUBLISH_FLAG")))
        if (m_services.replaceAgentPrototype)
            m_services.replaceAgentPrototype(agent, agent + QStringLiteral(".CD"));
    m_log.Line(QString());
    m_log.Line(QStringLiteral("Import resource files"));
    if (m_services.importResourceFiles)
        m_services.importResourceFiles();
    m_log.Line(QString());
    m_log.Line(QStringLiteral("Local Upgrade is finished!"));
    // For an application named SHOP this sets the flag in SHOP.INI. NEWPROJECT.INI is left as it
    // was.
    writeRefreshFlag(m_session.Application->Name + QStringLiteral(".INI"), QStringLiteral("YES"));
    writeRefreshFlag(QStringLiteral("DEVELOPER.INI"), QStringLiteral("YES"));
}

}  // namespace zentra
