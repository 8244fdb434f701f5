#pragma once
// The database manager's data work on the table files of an application's resources
// folder: the schema commands (which ask the server, admin/schema_requests.h), the export,
// import and publishing of the table sets (admin/table_sets.h), the system messages and
// permission catalogue, and the two sequences that bring a database up to the shipped
// state, System Upgrade and Local Upgrade. Everything runs on the session it is given
// and writes what it does to the manager's log.
//
// A step that fails raises: the sequence stops there, the steps already done stay done,
// and the upgrade-running state and the busy cursor are put back. A failed server request
// is no such step: its reason is appended in place of the reply and the sequence goes on.

#include "storage/tables/table_export.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZThread;

// The manager's log: lines, and server replies appended after an empty line.
class ManagerLog {
public:
    void Line(const QString& text);
    // The reply's lines (CR LF between them) follow the log after an empty line.
    void AppendReply(const QString& reply);
    const QStringList& Lines() const { return m_lines; }
    QString Text() const { return m_lines.join(QStringLiteral("\r\n")); }
    void Clear() { m_lines.clear(); }
    // Called after every change (the window shows the text).
    std::function<void()> Changed;

private:
    QStringList m_lines;
};

// What the sequences need beyond the session's own tables: the server's answers, the
// agent prototypes' code, the file upload and the tools of other windows. An operation
// left empty is passed over (a test or a tool without it).
struct UpgradeServices {
    std::function<QString(const QString& scope)> readSchema;
    std::function<QString(const QString& scope, const QString& table)> upgradeDatabase;
    std::function<void(const QString& agent, const QString& fileName)> exportAgentCode;
    std::function<void(const QString& agent, const QString& fileName)> replaceAgentPrototype;
    std::function<void(const QString& path, const QString& fileName)> sendFileToServer;
    std::function<void()> checkForProcessAgents;
    std::function<void()> importResourceFiles;
    // Only for a set-up session opened without the server (see RunSystemUpgrade), which
    // `offlineSetUp` tells.
    std::function<void()> createAdminUser;
    std::function<bool()> offlineSetUp;
    // An OK/Cancel question before a set is overwritten; none: the answer is Cancel.
    std::function<bool(const QString& text)> confirm;
    // Runs a script command text on the session (the manager's form and tool entries).
    std::function<void(const QString& text)> runCommand;
};

class DatabaseUpgrade {
public:
    // `tableName`: the one table a start option named, else empty (every table).
    DatabaseUpgrade(TZThread& session, UpgradeServices services, ManagerLog& log, QString tableName = {});

    // The schema commands.
    void ReadSchema();
    void ReadSystemSchema();
    void UpgradeDatabase();
    void UpgradeSystemDatabase();

    // The table sets.
    void ExportSystemTablesAndAgents();
    void ExportApplicationSet();
    // Each asks first; false when the answer was Cancel and nothing was touched.
    bool ImportApplicationSet();
    bool ImportSystemSet();
    void PublishSystemTables();
    void ImportSystemMessages();
    void ImportPermissionCatalog();

    // The sequences. A session opened by the set-up login that skips the server (the
    // services' `offlineSetUp`) ends System Upgrade by creating the administrator.
    void RunSystemUpgrade();
    void RunLocalUpgrade();

    // The folder text of the table files (with its separator at the end).
    QString Folder() const { return m_folder; }

private:
    void schemaCommand(const QString& line, const std::function<QString()>& request);
    void importTable(const QString& table, const QString& logLine = {});
    void upsert(const QString& table, const QString& key, const QString& filter);
    // The agent names of OV_PROCEDURE.DAT whose `flag` column holds "1", in file order.
    QStringList flaggedAgents(const QString& flag) const;
    void writeRefreshFlag(const QString& iniName, const QString& value);

    TZThread& m_session;
    UpgradeServices m_services;
    ManagerLog& m_log;
    QString m_tableName;
    QString m_folder;
};

}  // namespace zentra
