#pragma once
// Which tables a user who is not an administrator may write.
//
// What he sends himself (a statement through the query services, the tables a form save
// names) writes only the tables on an allow list: the application's data tables, and the
// few platform tables clients write directly, each named with the reason. The platform
// names its own tables "OV_" (the dictionary's system list, the document catalogues and
// the document kinds go by the same prefix), but for the few the installation makes under
// older names (InstallationTablesWithoutPrefix); every other name is the application's data,
// whatever list of the dictionary holds it (the ERP's tables of schema G such as EIDH0 and
// E_SYNT, the demo's CUSTOMER). Every other platform table (processes, steps, jobs, time
// records, documents, agents, users, positions, permissions, parameters, the dictionary)
// changes through the server action that owns it, which checks rights and takes the user
// from the session; a new platform table stays out of the user's reach until it is named
// here.
//
// The code a request sets going (an agent's activation, the table events of a save) is the
// application's and writes the job layer's tables through the platform's built-ins; for a
// non-administrator it still never writes the tables of code, rights and configuration.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

// A platform table that clients write directly, and why that is safe.
struct ClientWrittenTable {
    QString name;
    QString reason;
};

// The platform tables of the allow list.
const std::vector<ClientWrittenTable>& ClientWrittenPlatformTables();

// Whether `table` (any case) is one of the platform's own tables: named "OV_", the
// database's own ("sqlite_"), or one of the few the installation makes under other names
// (InstallationTablesWithoutPrefix).
bool IsPlatformTable(const QString& table);

// The platform tables the installation makes without the "OV_" prefix: the call
// attendant's tree, prompts and call records, the camera's picture series and codes.
const QStringList& InstallationTablesWithoutPrefix();

// Who reads a platform table by the statements he sends. Administrators read every table;
// the code a request starts reads what the application's code needs.
enum class ReadRule {
    Everyone,        // any logged-in user: what the clients' forms, lists and menus read
    Developers,      // administrators and developers: the agents' code and live variables
    OwnRows,         // anyone, his own rows only: a mail of his or his accounts', a chat or a
                     // meeting he is in, a pop-up to him
    Administrators,  // administrators alone: what no client reads by statements
    Actions,         // administrators: the others read it through the server's actions
};

// The rule of `table` (any case). Every platform table the installation makes has its
// rule here; an application table is read by everyone, and a platform table nobody has
// given a rule yet by administrators alone.
ReadRule TableReadRule(const QString& table);

// Whether `table` (any case) is one of the database's tables that describe other tables:
// their pages (dbstat, sqlite_dbpage), the statements running (sqlite_stmt) and the
// temporary schema, where the server keeps its own objects. Administrators' alone, even
// for the code a request starts.
bool DescribesOtherTables(const QString& table);

// Whether `user`'s statements read `column` of `table` (any case) as it is; a column they
// may not read comes back empty: the scripts of activities and metrics are read by
// developers and administrators, the users' login and logout times by administrators.
bool MayReadColumn(const QString& table, const QString& column, bool isAdmin, bool isDeveloper);

// Whether `user` may read `table` by a statement he sends, whole (`ReadRule::OwnRows`
// tables are read whole by administrators only).
bool MayReadWhole(const QString& table, bool isAdmin, bool isDeveloper);

// Whether a non-administrator may write `table` (any case) by a statement he sends or a
// form he saves: an application data table or a platform table of the allow list. The
// audit table is not (see IsAuditTable).
bool MayClientWrite(const QString& table);

// Whether a developer who is no administrator may write `table` (any case) by a form he
// saves, beyond what MayClientWrite allows: the code of the application he builds that
// neither grants nor configures anything, today the mail prototypes.
bool MayDeveloperWrite(const QString& table);

// Whether `table` (any case) holds code, rights or configuration: the agents and their
// variables, scripts of activities and metrics, saved filters, the agent language and the
// experts' rules, users, positions, the organisation and every grant, parameters and the
// interface texts, the dictionary and its document catalogues. Not even the code a
// request starts writes them for a non-administrator.
bool IsCodeRightsOrConfigurationTable(const QString& table);

// The audit table of data updates: rows are added, never changed or removed, through
// the network.
bool IsAuditTable(const QString& table);

}  // namespace zentra
