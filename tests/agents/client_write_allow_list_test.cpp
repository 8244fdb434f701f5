// Which tables of the demo a user who is not an administrator may write by the statements
// he sends and the forms he saves. Every platform table of the demo's schema, and of the
// process and mail tables its installation adds, is named here with its rule, so a platform table
// added to either fails this test until someone decides whether clients write it; the
// application's own tables are all his to write.

#include "admin/application_description.h"
#include "mail/mail_tables.h"
#include "remote/query_services_rules.h"
#include "remote/record_authors.h"
#include "remote/request_identity.h"
#include "remote/server_object_names.h"
#include "remote/system_tables.h"
#include "scheduling/scheduling_tables.h"
#include "workflow/workflow_tables.h"

#include <QMap>
#include <QSet>

#include <optional>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Allowed: on the list, with its reason. Protected: written only through its own server
// actions. Code: code, rights or configuration, which not even the code a request starts
// writes for a user who is no administrator.
enum Rule { Allowed, Protected, Code };

// Who writes a table, and who reads it by his statements.
struct Rules {
    Rule write;
    ReadRule read;
};

// Every platform table of the demo with its rules.
const QMap<QString, Rules>& demoPlatformTables()
{
    static const QMap<QString, Rules> tables = {
        // The dictionary.
        {"OV_SYS21", {Code, ReadRule::Everyone}},
        {"OV_SYS22", {Code, ReadRule::Everyone}},
        {"OV_SYS23", {Code, ReadRule::Everyone}},
        {"OV_ESYS22", {Code, ReadRule::Everyone}},
        {"OV_ESYS23", {Code, ReadRule::Everyone}},
        {"OV_ZEN21", {Code, ReadRule::Everyone}},
        {"OV_ZEN22", {Code, ReadRule::Everyone}},
        {"OV_ZEN23", {Code, ReadRule::Everyone}},
        {"OV_PRO22", {Code, ReadRule::Everyone}},
        {"OV_PRO23", {Code, ReadRule::Everyone}},
        {"OV_LOC21", {Code, ReadRule::Everyone}},
        {"OV_LOC22", {Code, ReadRule::Everyone}},
        {"OV_LOC23", {Code, ReadRule::Everyone}},
        // Users, positions, rights, configuration.
        {"OV_USER", {Code, ReadRule::Everyone}},
        {"OV_POS", {Code, ReadRule::Everyone}},
        {"OV_ORGAN", {Code, ReadRule::Everyone}},
        {"OV_ORGAN_UNIT", {Code, ReadRule::Everyone}},
        // The kinds of input Word forms collect: read by the mail pass, kept by administrators.
        {"OV_FORMINPUTTYPE", {Protected, ReadRule::Everyone}},
        {"OV_ACTMAP", {Code, ReadRule::Everyone}},
        {"OV_POS_ACTMAP", {Code, ReadRule::Everyone}},
        // Packages install code, tables and menus.
        {"OV_PACKAGE", {Code, ReadRule::Everyone}},
        {"OV_USER_SUPP", {Code, ReadRule::Everyone}},
        {"OV_PARAM", {Code, ReadRule::Everyone}},
        {"OV_PARAM_USPOS", {Code, ReadRule::Everyone}},
        {"OV_LANGUAGE", {Code, ReadRule::Everyone}},
        {"OV_UMESSAGE", {Code, ReadRule::Everyone}},
        {"OV_FORM_BR_SQL", {Code, ReadRule::Everyone}},
        {"OV_METRIC", {Code, ReadRule::Everyone}},
        {"OV_METRIC_VIEW", {Code, ReadRule::Everyone}},
        {"OV_METRIC_VAL", {Protected, ReadRule::Everyone}},
        {"OV_SEXPRESSION", {Code, ReadRule::Everyone}},
        {"OV_EXPRT", {Code, ReadRule::Everyone}},
        {"OV_EXPRT_RULE", {Code, ReadRule::Everyone}},
        // The audit table takes new rows only, through its own rule; who changed what, from
        // which computer, and every login, are the administrators' to read.
        {"OV_DATAUPDATE_LOG", {Protected, ReadRule::Administrators}},
        // Agents and their variables, activities, procedures.
        {"OV_AGENT", {Code, ReadRule::Everyone}},
        {"OV_STATUS", {Code, ReadRule::Developers}},
        {"OV_STATUS0", {Code, ReadRule::Developers}},
        {"OV_STATUS2", {Code, ReadRule::Developers}},
        {"OV_ACTIVITY", {Code, ReadRule::Everyone}},
        {"OV_ACTIV_HELP", {Protected, ReadRule::Everyone}},
        {"OV_PROCEDURE", {Protected, ReadRule::Everyone}},
        {"OV_METRIC_REL", {Protected, ReadRule::Everyone}},
        {"OV_METRIC_PART", {Protected, ReadRule::Everyone}},
        {"OV_METRIC_TARGET", {Protected, ReadRule::Everyone}},
        // Processes, steps, jobs, time records, follow-ups, record locks.
        {"OV_PROCESS", {Protected, ReadRule::Everyone}},
        {"OV_PROCESS_INFO", {Protected, ReadRule::Everyone}},
        {"OV_STEP", {Protected, ReadRule::Everyone}},
        {"OV_STEP_INFO", {Protected, ReadRule::Everyone}},
        {"OV_STEP_CONN", {Protected, ReadRule::Everyone}},
        {"OV_STEP_SCHED", {Protected, ReadRule::Everyone}},
        {"OV_JOB", {Protected, ReadRule::Everyone}},
        {"OV_BPM_REL", {Protected, ReadRule::Everyone}},
        {"OV_FOLLOWUP", {Protected, ReadRule::Everyone}},
        {"OV_FOLLOWUP_JOB", {Protected, ReadRule::Everyone}},
        // A pop-up is read by its addressee (the unread count and its form).
        {"OV_POPUPINFO", {Protected, ReadRule::OwnRows}},
        {"OV_CONT_EVENT", {Protected, ReadRule::Everyone}},
        {"OV_CAL_USER", {Protected, ReadRule::OwnRows}},
        // Calendar items and chats' lines: their notices and lines go through the server's
        // actions, which write the session's user as their author. A chat and its
        // participants are written by its owner (record_authors.h).
        {"OV_CAL", {Protected, ReadRule::OwnRows}},
        {"OV_CHAT", {Allowed, ReadRule::OwnRows}},
        {"OV_CHAT_USER", {Allowed, ReadRule::OwnRows}},
        {"OV_CHAT_ENTRY", {Protected, ReadRule::OwnRows}},
        // Actions are the project plans' tasks, written by their import.
        {"OV_ACTION", {Protected, ReadRule::Everyone}},
        // The mail manager's accounts (whose passwords are in the server's secrets), mails,
        // addresses, bounces and campaign queue: written by the server's mail passes and
        // actions. A contact's addresses are the user's own data, with the contact.
        {"OV_MAIL", {Protected, ReadRule::OwnRows}},
        {"OV_MAIL_ADDR", {Protected, ReadRule::OwnRows}},
        {"OV_MAIL_POP3", {Protected, ReadRule::Actions}},
        {"OV_MAIL_POP3_MBOX", {Protected, ReadRule::Actions}},
        {"OV_MAILADDRESS", {Protected, ReadRule::Everyone}},
        {"OV_MAILADDRESS_BLOCK", {Protected, ReadRule::Actions}},
        {"OV_MAILBOUNCETYPE", {Protected, ReadRule::Everyone}},
        {"OV_MAILCAMP", {Protected, ReadRule::Administrators}},
        {"OV_MAILCAMP_MASS", {Protected, ReadRule::Administrators}},
        {"OV_MAIL_BUFFER", {Protected, ReadRule::Actions}},
        {"OV_CONTACT_MAILADDR", {Allowed, ReadRule::Everyone}},
        // A prototype's page runs as a template in every user's composer: code.
        {"OV_MAILPROT", {Code, ReadRule::Everyone}},
        {"OV_MAILPROT_ATT", {Code, ReadRule::Everyone}},
        // A collection's items name the records its reply writes: never a user's to change;
        // its answers are read by the server's mail passes and administrators.
        {"OV_DATACOLLECT", {Protected, ReadRule::Administrators}},
        {"OV_DATACOLLECT_ITM", {Protected, ReadRule::Administrators}},
        {"OV_DATACOLLECTTYPE", {Protected, ReadRule::Everyone}},
        {"OV_DATACOLLECTTYPE_ITM", {Protected, ReadRule::Everyone}},
        {"OV_RECLOCK", {Protected, ReadRule::Everyone}},
        // Documents, their rights, links and content.
        {"OV_DOC", {Protected, ReadRule::Everyone}},
        {"OV_DOC_TYPE", {Protected, ReadRule::Everyone}},
        {"OV_DOC_PERM", {Code, ReadRule::Everyone}},
        {"OV_DOC_PERM_USER", {Code, ReadRule::Everyone}},
        {"OV_DOC_PERM_SYSTBL", {Code, ReadRule::Everyone}},
        {"OV_DOC_PERM_ZENTBL", {Code, ReadRule::Everyone}},
        {"OV_DOC_PERM_LOCTBL", {Code, ReadRule::Everyone}},
        {"OV_DOC_REL", {Protected, ReadRule::Everyone}},
        {"OV_DOC_RELTYPE2", {Protected, ReadRule::Everyone}},
        {"OV_DOC_CONTENT", {Protected, ReadRule::Actions}},
        {"OV_DOC_VFIELD", {Protected, ReadRule::Everyone}},
        {"OV_DOC_EVENT", {Protected, ReadRule::Everyone}},
        {"OV_ISO_DOC", {Protected, ReadRule::Everyone}},
        {"OV_ISO_DOC_PERM", {Code, ReadRule::Everyone}},
        // Shifts, resources and their positions decide whose a planned item is.
        {"OV_POS_SHIFT_DAY", {Protected, ReadRule::Everyone}},
        {"OV_POS_RGROUP_SPEC", {Protected, ReadRule::Everyone}},
        {"OV_RESOURCE_POS", {Protected, ReadRule::Everyone}},
        {"OV_AE_EVENT", {Protected, ReadRule::Everyone}},
        {"OV_STEP_LOG", {Protected, ReadRule::Everyone}},
        {"OV_RESOURCE_LOG", {Protected, ReadRule::Everyone}},
        {"OV_RESOURCE_GROUP", {Protected, ReadRule::Everyone}},
        {"OV_POS_SHIFT", {Protected, ReadRule::Everyone}},
        {"OV_POS_RGROUP", {Protected, ReadRule::Everyone}},
        {"OV_RESOURCE", {Protected, ReadRule::Everyone}},
        {"OV_RESOURCE_GROUP_ITM", {Protected, ReadRule::Everyone}},
        {"OV_POS_RESOURCE", {Protected, ReadRule::Everyone}},
        {"OV_STEP_STAND", {Protected, ReadRule::Everyone}},
        // The resources' cost rates, which the cost sheet reads; the costing writes its rows on
        // the server.
        {"OV_RESOURCE_COST", {Protected, ReadRule::Everyone}},
        // What clients write directly.
        {"OV_TOPO", {Allowed, ReadRule::Everyone}},
        {"OV_CATEGORY_ITEM", {Allowed, ReadRule::Everyone}},
        {"OV_OBJECT_TYPE", {Allowed, ReadRule::Everyone}},
        {"OV_PROD_FORM", {Allowed, ReadRule::Everyone}},
        {"OV_PROD_FORM_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_NOTE", {Allowed, ReadRule::Everyone}},
        {"OV_STEP_SCHED_PERF", {Allowed, ReadRule::Everyone}},
        {"OV_CONTACT", {Allowed, ReadRule::Everyone}},
        {"OV_PROC_CLIST", {Allowed, ReadRule::Everyone}},
        {"OV_PROC_CLIST_LST", {Allowed, ReadRule::Everyone}},
        // The ERP's data.
        {"OV_CURRENCY", {Allowed, ReadRule::Everyone}},
        {"OV_BUSINESS", {Allowed, ReadRule::Everyone}},
        {"OV_COMPANY", {Allowed, ReadRule::Everyone}},
        {"OV_ACCOUNT", {Allowed, ReadRule::Everyone}},
        {"OV_T_EVENT", {Allowed, ReadRule::Everyone}},
        {"OV_T_EVENT_SEIR", {Allowed, ReadRule::Everyone}},
        {"OV_T_PAYMENT", {Allowed, ReadRule::Everyone}},
        {"OV_EVENT", {Allowed, ReadRule::Everyone}},
        {"OV_EVENT_CUR", {Allowed, ReadRule::Everyone}},
        {"OV_ECOMP", {Allowed, ReadRule::Everyone}},
        {"OV_K_ACCOUNT", {Allowed, ReadRule::Everyone}},
        {"OV_KE_ACCOUNT", {Allowed, ReadRule::Everyone}},
        {"OV_K_BUSINESS", {Allowed, ReadRule::Everyone}},
        {"OV_KE_BUSINESS", {Allowed, ReadRule::Everyone}},
        {"OV_BUSINESS1", {Allowed, ReadRule::Everyone}},
        {"OV_UNITMEAS", {Allowed, ReadRule::Everyone}},
        {"OV_TK_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_T_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_K_T_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_KE_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_K_GOOD", {Allowed, ReadRule::Everyone}},
        {"OV_K_SECUR", {Allowed, ReadRule::Everyone}},
        {"OV_SECUR", {Allowed, ReadRule::Everyone}},
        {"OV_KE_SECUR", {Allowed, ReadRule::Everyone}},
        {"OV_KE_GOOD_SEIR", {Allowed, ReadRule::Everyone}},
        {"OV_GOOD_UNITMEAS", {Allowed, ReadRule::Everyone}},
        {"OV_ACCOUNT_YEAR", {Allowed, ReadRule::Everyone}},
        {"OV_PER", {Allowed, ReadRule::Everyone}},
        {"OV_WAREHOUSE", {Allowed, ReadRule::Everyone}},
        // The installation's tables of older names: the call attendant's tree names the
        // procedures the telephony workstation calls and the prompts it plays; its call
        // records and the camera's rows are written by the devices.
        {"ORVO_OPER_TREE", {Code, ReadRule::Everyone}},
        {"WAV", {Code, ReadRule::Everyone}},
        {"AUTOATT_REC", {Protected, ReadRule::Everyone}},
        {"AUTOATT_REC_STEP", {Protected, ReadRule::Everyone}},
        {"e_TRY_YPER", {Protected, ReadRule::Everyone}},
        {"e_TRY_EMBR_STATUS", {Protected, ReadRule::Everyone}},
    };
    return tables;
}

// Every table of the demo's schema and of the tables its installation adds.
QStringList demoTables()
{
    const demo::DemoDescription demo = demo::ReadDemoDescription(QStringLiteral(ZENTRA_DEMO_DESCRIPTION));
    if (demo.tables.isEmpty())
        return {};  // the callers fail on an empty list
    QStringList tables;
    for (const demo::TableDescription& table : demo.tables)
        tables << table.name;
    for (const WorkflowTable& table : WorkflowTables())
        tables << QString::fromLatin1(table.name);
    for (const WorkflowTable& table : sched::SchedulingTables())
        tables << QString::fromLatin1(table.name);
    for (const WorkflowTable& table : MailTables())
        tables << QString::fromLatin1(table.name);
    tables.removeDuplicates();
    return tables;
}

TEST(ClientWriteAllowList, EveryPlatformTableOfTheDemoHasItsRule)
{
    const QStringList tables = demoTables();
    ASSERT_FALSE(tables.isEmpty());
    QSet<QString> named;
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        if (!IsPlatformTable(table)) {
            // The application's data, whatever list of the dictionary holds it.
            EXPECT_TRUE(MayClientWrite(table));
            continue;
        }
        ASSERT_TRUE(demoPlatformTables().contains(table))
            << "a platform table of the demo that this test does not name: decide whether clients write it";
        named.insert(table);
        EXPECT_EQ(MayClientWrite(table), demoPlatformTables().value(table).write == Allowed);
        EXPECT_EQ(IsCodeRightsOrConfigurationTable(table), demoPlatformTables().value(table).write == Code);
        EXPECT_EQ(TableReadRule(table), demoPlatformTables().value(table).read);
        // Letter case never opens a table.
        EXPECT_EQ(MayClientWrite(table.toLower()), MayClientWrite(table));
    }
    // A table this test names that the demo no longer has is a stale line here.
    for (auto it = demoPlatformTables().cbegin(); it != demoPlatformTables().cend(); ++it)
        EXPECT_TRUE(named.contains(it.key())) << it.key().toStdString() << " is not in the demo's schema";
}

// Each write of each platform table of the demo, as a user who is no administrator sends it
// and as the code his request starts runs it, judged by the statement's text (the other
// databases) and by SQLite's authorizer: the rule decides, and the audit table takes new
// rows only, from anyone.
TEST(ClientWriteAllowList, EachPlatformTableOfTheDemoTakesTheWritesItsRuleAllows)
{
    const struct {
        int action;
        const char* sql;
    } writes[] = {
        {SQLITE_INSERT, "INSERT INTO %1 (NOTE) VALUES ('x')"},
        {SQLITE_UPDATE, "UPDATE %1 SET NOTE = 'x' WHERE NOTE = 'y'"},
        {SQLITE_DELETE, "DELETE FROM %1"},
    };
    TSessionIdentity clerk, administrator;
    clerk.userName = QStringLiteral("clerk");
    administrator.userName = QStringLiteral("admin");
    administrator.isAdmin = true;
    for (auto it = demoPlatformTables().cbegin(); it != demoPlatformTables().cend(); ++it) {
        const bool audit = IsAuditTable(it.key());
        for (const auto& write : writes) {
            for (const StatementOrigin origin : {StatementOrigin::Sent, StatementOrigin::Run}) {
                for (const TSessionIdentity* user : {&clerk, &administrator}) {
                    const QString sql = QString::fromLatin1(write.sql).arg(it.key());
                    SCOPED_TRACE(sql.toStdString() + (origin == StatementOrigin::Sent ? ", sent by " : ", run for ")
                                 + user->userName.toStdString());
                    bool allowed =
                        user->isAdmin
                        || (origin == StatementOrigin::Sent ? it.value().write == Allowed : it.value().write != Code);
                    // The audit log is the server's: the code a request starts adds rows.
                    if (audit)
                        allowed = origin == StatementOrigin::Run && write.action == SQLITE_INSERT;
                    const QByteArray table = it.key().toLatin1();
                    EXPECT_EQ(AuthorizeNetworkAction(*user, origin, write.action, table.constData(), "NOTE"),
                              allowed ? SQLITE_OK : SQLITE_DENY)
                        << "by the authorizer";
                    // Elsewhere the text alone judges, and no check of the rows' owner runs: a
                    // table a user's statements do not read whole (a chat) they do not write.
                    const bool byText =
                        allowed
                        && (origin == StatementOrigin::Run || user->isAdmin || it.value().read == ReadRule::Everyone);
                    EXPECT_EQ(NetworkStatementRefusal(sql, *user, false, origin).isEmpty(), byText) << "by the text";
                }
            }
        }
    }
}

// SQLite names a table to the authorizer as it was declared, so a database whose tables
// were made in lower case asks about "ov_agent" for a statement that wrote OV_AGENT: the rule
// is the same whatever the case of the declaration.
TEST(ClientWriteAllowList, ATableDeclaredInLowerCaseKeepsItsRuleInSQLite)
{
    struct Judge {
        const TSessionIdentity* user;
        StatementOrigin origin;
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto exec = [db](const QString& sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    for (auto it = demoPlatformTables().cbegin(); it != demoPlatformTables().cend(); ++it)
        ASSERT_EQ(exec(QStringLiteral("CREATE TABLE %1 (NOTE TEXT)").arg(it.key().toLower())), SQLITE_OK);
    TSessionIdentity clerk;
    clerk.userName = QStringLiteral("clerk");
    Judge judge{&clerk, StatementOrigin::Sent};
    sqlite3_set_authorizer(
        db,
        [](void* data, int action, const char* arg1, const char* arg2, const char*, const char*) {
            const Judge* j = static_cast<const Judge*>(data);
            return AuthorizeNetworkAction(*j->user, j->origin, action, arg1, arg2);
        },
        &judge);
    for (auto it = demoPlatformTables().cbegin(); it != demoPlatformTables().cend(); ++it) {
        const bool audit = IsAuditTable(it.key());
        for (const StatementOrigin origin : {StatementOrigin::Sent, StatementOrigin::Run}) {
            judge.origin = origin;
            for (const char* write : {"INSERT INTO %1 (NOTE) VALUES ('x')", "DELETE FROM %1"}) {
                const QString sql = QString::fromLatin1(write).arg(it.key());
                SCOPED_TRACE(sql.toStdString() + (origin == StatementOrigin::Sent ? ", sent" : ", run"));
                bool allowed = origin == StatementOrigin::Sent ? it.value().write == Allowed : it.value().write != Code;
                if (audit)
                    allowed = origin == StatementOrigin::Run && sql.startsWith(u"INSERT");
                EXPECT_EQ(exec(sql), allowed ? SQLITE_OK : SQLITE_AUTH);
            }
        }
    }
    sqlite3_close(db);
}

// On the other databases the text is all there is: a statement that changes a protected
// table without any of the usual writing words (a bulk load, a lock, a comment on the
// table) is refused as a write, not passed as a read.
TEST(ClientWriteAllowList, AStatementThatIsNoReadIsJudgedAsAWriteByItsText)
{
    TSessionIdentity clerk, administrator;
    clerk.userName = QStringLiteral("clerk");
    administrator.userName = QStringLiteral("admin");
    administrator.isAdmin = true;
    for (const char* sql : {"COPY OV_AGENT FROM '/srv/agents.csv'", "LOCK TABLE OV_JOB IN EXCLUSIVE MODE",
                            "COMMENT ON TABLE OV_USER_SUPP IS 'x'", "CALL refresh(OV_DOC_PERM)"}) {
        SCOPED_TRACE(sql);
        for (const StatementOrigin origin : {StatementOrigin::Sent, StatementOrigin::Run}) {
            const bool code = !QString::fromLatin1(sql).contains(u"OV_JOB");
            const QString refusal = NetworkStatementRefusal(QString::fromLatin1(sql), clerk, false, origin);
            EXPECT_EQ(refusal.isEmpty(), origin == StatementOrigin::Run && !code) << refusal.toStdString();
            EXPECT_TRUE(NetworkStatementRefusal(QString::fromLatin1(sql), administrator, false, origin).isEmpty());
        }
    }
    // Reads stay reads.
    EXPECT_TRUE(
        NetworkStatementRefusal(QStringLiteral("SELECT NOTE FROM OV_AGENT"), clerk, false, StatementOrigin::Sent)
            .isEmpty());
}

TEST(ClientWriteAllowList, EachAllowedPlatformTableSaysWhyAndHoldsNoRight)
{
    QSet<QString> seen;
    for (const ClientWrittenTable& table : ClientWrittenPlatformTables()) {
        SCOPED_TRACE(table.name.toStdString());
        EXPECT_TRUE(IsPlatformTable(table.name));
        EXPECT_FALSE(table.reason.trimmed().isEmpty());
        EXPECT_FALSE(IsCodeRightsOrConfigurationTable(table.name));
        EXPECT_FALSE(IsAuditTable(table.name));
        EXPECT_FALSE(seen.contains(table.name)) << "named twice";
        seen.insert(table.name);
    }
}

TEST(ClientWriteAllowList, AnyOtherPlatformNameIsProtected)
{
    for (const char* name :
         {"OV_SOMETHING_NEW", "ov_process", " OV_STEP ", "OV_JOB", "OV_DOC_PERM", "sqlite_sequence", "SQLITE_MASTER",
          "OV_DATAUPDATE_LOG", "", "e_TRY_YPER", "E_TRY_EMBR_STATUS", "orvo_oper_tree", "WAV", "AUTOATT_REC"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MayClientWrite(QString::fromLatin1(name)));
    }
    for (const char* name : {"EIDH0", "E_SYNT", "CUSTOMER", "E_TRY", "WAVES", "HMER_XRHSHS", "ov_note"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MayClientWrite(QString::fromLatin1(name)));
    }
}

// A table's rules hold for its name however it is written: in small letters or with blanks
// around it, a table of code reads as code, one a developer reads is read by a developer
// alone, one of the mail service's is read by an administrator alone, and an allowed one
// stays allowed.
TEST(ClientWriteAllowList, ATablesRulesHoldWhateverTheCaseAndBlanksOfItsName)
{
    for (const char* name : {"ov_status", " OV_STATUS ", "Ov_Status"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TableReadRule(QString::fromLatin1(name)), ReadRule::Developers);
        EXPECT_FALSE(MayReadWhole(QString::fromLatin1(name), false, false));
        EXPECT_TRUE(MayReadWhole(QString::fromLatin1(name), false, true));
        EXPECT_TRUE(IsCodeRightsOrConfigurationTable(QString::fromLatin1(name)));
        EXPECT_FALSE(MayClientWrite(QString::fromLatin1(name)));
    }
    for (const char* name : {"ov_mail_buffer", " OV_MAIL_BUFFER "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MayReadWhole(QString::fromLatin1(name), false, true));
        EXPECT_TRUE(MayReadWhole(QString::fromLatin1(name), true, false));
    }
    for (const char* name : {"ov_note", " OV_NOTE ", "Ov_Chat_User"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MayClientWrite(QString::fromLatin1(name)));
    }
    for (const char* name : {"ov_mailprot_att", " OV_MAILPROT "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MayDeveloperWrite(QString::fromLatin1(name)));
    }
}

// Each platform table of the demo read by each role, by a statement he sent and by the code
// his request starts, judged by SQLite's authorizer and by the text alone: the read rule
// decides, and no source a statement can name (a common table expression or a view named
// as the table, a view of his own) opens a table; only the server's own checks, whose
// names no statement knows, read past the rule.
TEST(ClientReadRules, EachPlatformTableOfTheDemoIsReadByItsRule)
{
    TSessionIdentity administrator, developer, clerk;
    administrator.userName = QStringLiteral("admin");
    administrator.isAdmin = true;
    developer.userName = QStringLiteral("dev");
    developer.isDeveloper = true;
    clerk.userName = QStringLiteral("clerk");
    for (auto it = demoPlatformTables().cbegin(); it != demoPlatformTables().cend(); ++it) {
        const QByteArray table = it.key().toLatin1();
        const ReadRule rule = it.value().read;
        for (const StatementOrigin origin : {StatementOrigin::Sent, StatementOrigin::Run}) {
            for (const TSessionIdentity* user : {&administrator, &developer, &clerk}) {
                SCOPED_TRACE(it.key().toStdString() + (origin == StatementOrigin::Sent ? ", sent by " : ", run for ")
                             + user->userName.toStdString());
                const bool whole = origin == StatementOrigin::Run || user->isAdmin || rule == ReadRule::Everyone
                                   || (rule == ReadRule::Developers && user->isDeveloper);
                const int wholeAnswer = whole ? SQLITE_OK : SQLITE_DENY;
                const char* column = it.key() == u"OV_USER" ? "UNAME" : "NOTE";
                EXPECT_EQ(
                    AuthorizeNetworkAction(*user, origin, SQLITE_READ, table.constData(), column, "main", nullptr),
                    wholeAnswer);
                EXPECT_EQ(AuthorizeNetworkAction(*user, origin, SQLITE_READ, table.constData(), column, "main",
                                                 table.constData()),
                          wholeAnswer)
                    << "through a source named as the table";
                const QByteArray check = ServerCheckName(QStringLiteral("author_check")).toLatin1();
                EXPECT_EQ(AuthorizeNetworkAction(*user, origin, SQLITE_READ, table.constData(), column, "main",
                                                 check.constData()),
                          SQLITE_OK)
                    << "through the server's check";
                EXPECT_EQ(
                    AuthorizeNetworkAction(*user, origin, SQLITE_READ, table.constData(), column, "main", "MY_VIEW"),
                    wholeAnswer)
                    << "through a view of his own";
                EXPECT_EQ(NetworkStatementRefusal(QStringLiteral("SELECT %1 FROM %2").arg(column, it.key()), *user,
                                                  false, origin)
                              .isEmpty(),
                          whole)
                    << "by the text";
            }
        }
    }
}

// Temporary objects outlive a request on a pooled connection, and a view named as a table
// with a read rule would pass for the server's view of a user's rows: no statement a user
// sends makes a temporary object, and only administrators name a view so.
TEST(ClientReadRules, NoStatementMakesTemporaryObjectsNorViewsNamedAsPrivateTables)
{
    TSessionIdentity administrator, developer, clerk;
    administrator.isAdmin = true;
    developer.isDeveloper = true;
    for (const int action : {SQLITE_CREATE_TEMP_TABLE, SQLITE_CREATE_TEMP_VIEW, SQLITE_CREATE_TEMP_INDEX,
                             SQLITE_DROP_TEMP_TABLE, SQLITE_DROP_TEMP_VIEW, SQLITE_DROP_TEMP_INDEX}) {
        SCOPED_TRACE(action);
        for (const StatementOrigin origin : {StatementOrigin::Sent, StatementOrigin::Run}) {
            EXPECT_EQ(AuthorizeNetworkAction(developer, origin, action, "OV_MAIL", "CUSTOMER", "temp", nullptr),
                      SQLITE_DENY);
            EXPECT_EQ(AuthorizeNetworkAction(clerk, origin, action, "OV_MAIL", "CUSTOMER", "temp", nullptr),
                      SQLITE_DENY);
            EXPECT_EQ(AuthorizeNetworkAction(administrator, origin, action, "OV_MAIL", "CUSTOMER", "temp", nullptr),
                      origin == StatementOrigin::Run ? SQLITE_OK : SQLITE_DENY);
        }
    }
    EXPECT_EQ(AuthorizeNetworkAction(developer, StatementOrigin::Sent, SQLITE_CREATE_VIEW, "OV_CHAT", nullptr),
              SQLITE_DENY);
    EXPECT_EQ(AuthorizeNetworkAction(developer, StatementOrigin::Sent, SQLITE_CREATE_VIEW, "CUSTOMER_VIEW", nullptr),
              SQLITE_OK);
    EXPECT_EQ(AuthorizeNetworkAction(clerk, StatementOrigin::Sent, SQLITE_CREATE_VIEW, "CUSTOMER_VIEW", nullptr),
              SQLITE_DENY);
    EXPECT_EQ(AuthorizeNetworkAction(administrator, StatementOrigin::Sent, SQLITE_CREATE_VIEW, "OV_CHAT", nullptr),
              SQLITE_OK);
    // The server's own temporary views are read by anyone they were made for.
    EXPECT_EQ(AuthorizeNetworkAction(clerk, StatementOrigin::Sent, SQLITE_READ, "OV_MAIL", "SUBJECT", "temp", nullptr),
              SQLITE_OK);
}

// Notes, contacts, performance sheets and chats written on a connection with the authors' checks,
// by each role: what his request writes carries his name; outside a request (the server's
// own work) anything goes.
TEST(RecordAuthors, RowsWithAnAuthorAreWrittenInTheRequestsName)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto exec = [db](const QString& sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    ASSERT_EQ(exec("CREATE TABLE OV_NOTE (OV_NOTE INTEGER PRIMARY KEY, NNOTE TEXT, OV_USER INTEGER)"), SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE OV_CONTACT (OV_CONTACT INTEGER PRIMARY KEY, DISP_NAME TEXT, RESP_USER TEXT)"),
              SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE OV_STEP_SCHED_PERF (OV_STEP_SCHED_PERF INTEGER PRIMARY KEY, OV_POS INTEGER)"),
              SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, KUSER INTEGER, OV_POS INTEGER)"), SQLITE_OK);
    ASSERT_EQ(exec("INSERT INTO OV_ORGAN (KUSER, OV_POS) VALUES (3, 77)"), SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE OV_CHAT (OV_CHAT INTEGER PRIMARY KEY, CSUBJECT TEXT, COWNER TEXT)"), SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE OV_CHAT_USER (OV_CHAT_USER INTEGER PRIMARY KEY, OV_CHAT INTEGER, OV_USER INTEGER)"),
              SQLITE_OK);
    InstallRecordAuthorChecks(db);
    InstallRecordAuthorChecks(db);  // once is enough; again changes nothing

    enum Who { Administrator, Developer, Clerk, Other, Server };
    const struct {
        Who who;
        const char* key;
        const char* name;
        bool admin, developer;
    } users[] = {{Administrator, "1", "admin", true, false},
                 {Developer, "2", "dev", false, true},
                 {Clerk, "3", "clerk", false, false},
                 {Other, "4", "rita", false, false},
                 {Server, "5", "server", false, false}};
    // The rows the statements meet: the administrator's note 10, his contact 20, his chat
    // 30 with the clerk taking part (row 40), and the clerk's chat 31 with rita (row 41).
    const struct {
        const char* sql;
        bool administrator, developer, clerk, other, server;
    } cases[] = {
        {"INSERT INTO OV_NOTE (OV_NOTE, NNOTE, OV_USER) VALUES (%N, 'x', 1)", true, false, false, false, true},
        {"INSERT INTO OV_NOTE (OV_NOTE, NNOTE, OV_USER) VALUES (%N, 'x', %KEY)", true, true, true, true, true},
        {"INSERT INTO OV_NOTE (OV_NOTE, NNOTE, OV_USER) VALUES (%N, 'x', '%KEY')", true, true, true, true, true},
        {"INSERT INTO OV_NOTE (OV_NOTE, NNOTE) VALUES (%N, 'x')", true, false, false, false, true},
        {"UPDATE OV_NOTE SET NNOTE = 'y' WHERE OV_NOTE = 10", true, false, false, false, true},
        {"DELETE FROM OV_NOTE WHERE OV_NOTE = 10", true, false, false, false, true},
        {"INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER) VALUES ('c', 'admin')", true, false, false, false, true},
        {"INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER) VALUES ('c', ' %NAME ')", true, true, true, true, true},
        {"INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER) VALUES ('c', '')", true, true, true, true, true},
        {"UPDATE OV_CONTACT SET DISP_NAME = 'y' WHERE OV_CONTACT = 20", true, false, false, false, true},
        {"UPDATE OV_CONTACT SET RESP_USER = 'admin' WHERE OV_CONTACT = 21", true, false, false, false, true},
        {"DELETE FROM OV_CONTACT WHERE OV_CONTACT = 20", true, false, false, false, true},
        {"INSERT INTO OV_STEP_SCHED_PERF (OV_POS) VALUES (77)", true, false, true, false, true},
        {"INSERT INTO OV_STEP_SCHED_PERF (OV_POS) VALUES (78)", true, false, false, false, true},
        {"INSERT INTO OV_STEP_SCHED_PERF (OV_POS) VALUES (NULL)", true, false, false, false, true},
        // A chat is started by its owner, who alone changes it and its participants.
        {"INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (%N, 's', ' %NAME ')", true, true, true, true, true},
        {"INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (%N, 's', 'CLERK')", true, false, true, false, true},
        {"INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (%N, 's', 'admin')", true, false, false, false, true},
        {"INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT) VALUES (%N, 'nobody''s')", true, false, false, false, true},
        {"UPDATE OV_CHAT SET CSUBJECT = 'y' WHERE OV_CHAT = 31", true, false, true, false, true},
        {"UPDATE OV_CHAT SET CSUBJECT = 'y' WHERE OV_CHAT = 30", true, false, false, false, true},
        {"UPDATE OV_CHAT SET COWNER = '%NAME' WHERE OV_CHAT = 30", true, false, false, false, true},
        {"UPDATE OV_CHAT SET COWNER = 'rita' WHERE OV_CHAT = 31", true, false, false, false, true},
        {"DELETE FROM OV_CHAT WHERE OV_CHAT = 31", true, false, true, false, true},
        {"DELETE FROM OV_CHAT WHERE OV_CHAT = 30", true, false, false, false, true},
        {"INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (31, 2)", true, false, true, false, true},
        {"INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (30, %KEY)", true, false, false, false, true},
        {"INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (99, %KEY)", true, false, false, false, true},
        {"UPDATE OV_CHAT_USER SET OV_USER = 2 WHERE OV_CHAT_USER = 41", true, false, true, false, true},
        {"UPDATE OV_CHAT_USER SET OV_CHAT = 30 WHERE OV_CHAT_USER = 41", true, false, false, false, true},
        {"UPDATE OV_CHAT_USER SET OV_CHAT = 31 WHERE OV_CHAT_USER = 40", true, false, false, false, true},
        {"DELETE FROM OV_CHAT_USER WHERE OV_CHAT_USER = 41", true, false, true, false, true},
        {"DELETE FROM OV_CHAT_USER WHERE OV_CHAT_USER = 40", true, false, false, false, true},
    };
    int next = 100;
    for (const auto& user : users) {
        for (const bool sent : {true, false}) {
            for (const auto& c : cases) {
                ASSERT_EQ(exec("DELETE FROM OV_NOTE; DELETE FROM OV_CONTACT; DELETE FROM OV_STEP_SCHED_PERF; "
                               "INSERT INTO OV_NOTE (OV_NOTE, NNOTE, OV_USER) VALUES (10, 'admin note', 1); "
                               "INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME, RESP_USER) VALUES (20, 'his', "
                               "'admin'), (21, 'anyone''s', NULL); DELETE FROM OV_CHAT; DELETE FROM OV_CHAT_USER; "
                               "INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (30, 'board', 'admin'), (31, "
                               "'team', 'clerk'); INSERT INTO OV_CHAT_USER (OV_CHAT_USER, OV_CHAT, OV_USER) VALUES "
                               "(40, 30, 3), (41, 31, 4)"),
                          SQLITE_OK);
                const QString sql = QString::fromLatin1(c.sql)
                                        .replace("%NAME", QString::fromLatin1(user.name))
                                        .replace("%KEY", QString::fromLatin1(user.key))
                                        .replace("%N", QString::number(++next));
                SCOPED_TRACE(sql.toStdString() + " by " + user.name + (sent ? " (sent)" : " (run)"));
                bool allowed = user.who == Administrator ? c.administrator
                               : user.who == Developer   ? c.developer
                               : user.who == Clerk       ? c.clerk
                               : user.who == Other       ? c.other
                                                         : c.server;
                // A performance sheet is checked in the statements a user sends; the shop
                // floor's own saves write the sheets of the positions they plan.
                if (!sent && sql.contains(u"OV_STEP_SCHED_PERF"))
                    allowed = true;
                std::optional<RequestAuthorScope> author;
                if (user.who != Server) {
                    TSessionIdentity identity;
                    identity.userKey = QString::fromLatin1(user.key);
                    identity.userName = QString::fromLatin1(user.name);
                    identity.isAdmin = user.admin;
                    identity.isDeveloper = user.developer;
                    author.emplace(identity, sent);
                }
                EXPECT_EQ(exec(sql), allowed ? SQLITE_OK : SQLITE_CONSTRAINT);
            }
        }
    }
    // Outside every request again: the server writes what it must.
    EXPECT_EQ(exec("UPDATE OV_NOTE SET OV_USER = 4 WHERE OV_NOTE = 10"), SQLITE_OK);
    sqlite3_close(db);
}

// A database that lacks a guarded table takes the checks of the others; the table's own
// come at the first request after it is made, whatever the letter case of its name.
TEST(RecordAuthors, ATableMadeLaterGetsItsChecksAtTheNextRequest)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    const auto triggers = [db] {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger'", -1, &query, nullptr);
        const int count = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int(query, 0) : -1;
        sqlite3_finalize(query);
        return count;
    };
    ASSERT_EQ(exec("CREATE TABLE OV_CONTACT (OV_CONTACT INTEGER PRIMARY KEY, DISP_NAME TEXT, RESP_USER TEXT)"),
              SQLITE_OK);
    InstallRecordAuthorChecks(db);
    EXPECT_EQ(triggers(), 3) << "the contacts' three checks";
    InstallRecordAuthorChecks(db);
    EXPECT_EQ(triggers(), 3);
    ASSERT_EQ(exec("CREATE TABLE ov_note (OV_NOTE INTEGER PRIMARY KEY, NNOTE TEXT, OV_USER INTEGER)"), SQLITE_OK);
    InstallRecordAuthorChecks(db);
    EXPECT_EQ(triggers(), 6) << "and now the notes' three";
    TSessionIdentity clerk;
    clerk.userKey = QStringLiteral("3");
    clerk.userName = QStringLiteral("clerk");
    {
        const RequestAuthorScope author(clerk, true);
        EXPECT_EQ(exec("INSERT INTO ov_note (NNOTE, OV_USER) VALUES ('x', 1)"), SQLITE_CONSTRAINT);
        EXPECT_EQ(exec("INSERT INTO ov_note (NNOTE, OV_USER) VALUES ('x', 3)"), SQLITE_OK);
    }
    sqlite3_close(db);
}

}  // namespace
}  // namespace zentra
