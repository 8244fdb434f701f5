// Which tables of the demo a user who is not an administrator may write by the statements
// he sends and the forms he saves. Every platform table of the demo's schema, and of the
// process and mail tables its installation adds, is named here with its rule, so a platform table
// added to either fails this test until someone decides whether clients write it; the
// application's own tables are all his to write.

#include "mail/mail_tables.h"
#include "remote/query_services_rules.h"
#include "remote/request_identity.h"
#include "remote/system_tables.h"
#include "scheduling/scheduling_tables.h"
#include "tools/verbs/demo_description.h"
#include "workflow/workflow_tables.h"

#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Allowed: on the list, with its reason. Protected: written only through its own server
// actions. Code: code, rights or configuration, which not even the code a request starts
// writes for a user who is no administrator.
enum Rule { Allowed, Protected, Code };

// Every platform table of the demo with its rule.
const QMap<QString, Rule>& demoPlatformTables()
{
    static const QMap<QString, Rule> tables = {
        // The dictionary.
        {"OV_SYS21", Code},
        {"OV_SYS22", Code},
        {"OV_SYS23", Code},
        {"OV_ESYS22", Code},
        {"OV_ESYS23", Code},
        {"OV_ZEN21", Code},
        {"OV_ZEN22", Code},
        {"OV_ZEN23", Code},
        {"OV_PRO22", Code},
        {"OV_PRO23", Code},
        {"OV_LOC21", Code},
        {"OV_LOC22", Code},
        {"OV_LOC23", Code},
        // Users, positions, rights, configuration.
        {"OV_USER", Code},
        {"OV_POS", Code},
        {"OV_ORGAN", Code},
        {"OV_ACTMAP", Code},
        {"OV_POS_ACTMAP", Code},
        // Packages install code, tables and menus.
        {"OV_PACKAGE", Code},
        {"OV_USER_SUPP", Code},
        {"OV_PARAM", Code},
        {"OV_PARAM_USPOS", Code},
        {"OV_LANGUAGE", Code},
        {"OV_UMESSAGE", Code},
        {"OV_FORM_BR_SQL", Code},
        {"OV_METRIC", Code},
        {"OV_METRIC_VIEW", Code},
        {"OV_METRIC_VAL", Protected},
        {"OV_SEXPRESSION", Code},
        {"OV_EXPRT", Code},
        {"OV_EXPRT_RULE", Code},
        // The audit table takes new rows only, through its own rule.
        {"OV_DATAUPDATE_LOG", Protected},
        // Agents and their variables, activities, procedures.
        {"OV_AGENT", Code},
        {"OV_STATUS", Code},
        {"OV_STATUS0", Code},
        {"OV_STATUS2", Code},
        {"OV_ACTIVITY", Code},
        {"OV_ACTIV_HELP", Protected},
        {"OV_PROCEDURE", Protected},
        {"OV_METRIC_REL", Protected},
        {"OV_METRIC_PART", Protected},
        {"OV_METRIC_TARGET", Protected},
        // Processes, steps, jobs, time records, follow-ups, record locks.
        {"OV_PROCESS", Protected},
        {"OV_PROCESS_INFO", Protected},
        {"OV_STEP", Protected},
        {"OV_STEP_INFO", Protected},
        {"OV_STEP_CONN", Protected},
        {"OV_STEP_SCHED", Protected},
        {"OV_JOB", Protected},
        {"OV_BPM_REL", Protected},
        {"OV_FOLLOWUP", Protected},
        {"OV_FOLLOWUP_JOB", Protected},
        {"OV_POPUPINFO", Protected},
        {"OV_CONT_EVENT", Protected},
        {"OV_CAL_USER", Protected},
        // Calendar items and chats: their notices and lines go through the server's actions,
        // which write the session's user as their author.
        {"OV_CAL", Protected},
        {"OV_CHAT", Protected},
        {"OV_CHAT_USER", Protected},
        {"OV_CHAT_ENTRY", Protected},
        // Actions are the project plans' tasks, written by their import.
        {"OV_ACTION", Protected},
        // The mail manager's accounts (whose passwords are in the server's secrets), mails,
        // addresses, bounces and campaign queue: written by the server's mail passes and
        // actions. A contact's addresses are the user's own data, with the contact.
        {"OV_MAIL", Protected},
        {"OV_MAIL_ADDR", Protected},
        {"OV_MAIL_POP3", Protected},
        {"OV_MAIL_POP3_MBOX", Protected},
        {"OV_MAILADDRESS", Protected},
        {"OV_MAILADDRESS_BLOCK", Protected},
        {"OV_MAILBOUNCETYPE", Protected},
        {"OV_MAILCAMP", Protected},
        {"OV_MAILCAMP_MASS", Protected},
        {"OV_MAIL_BUFFER", Protected},
        {"OV_CONTACT_MAILADDR", Allowed},
        // A prototype's page runs as a template in every user's composer: code.
        {"OV_MAILPROT", Code},
        {"OV_MAILPROT_ATT", Code},
        // A collection's items name the records its reply writes: never a user's to change.
        {"OV_DATACOLLECT", Protected},
        {"OV_DATACOLLECT_ITM", Protected},
        {"OV_DATACOLLECTTYPE", Protected},
        {"OV_DATACOLLECTTYPE_ITM", Protected},
        {"OV_RECLOCK", Protected},
        // Documents, their rights, links and content.
        {"OV_DOC", Protected},
        {"OV_DOC_TYPE", Protected},
        {"OV_DOC_PERM", Code},
        {"OV_DOC_PERM_USER", Code},
        {"OV_DOC_PERM_SYSTBL", Code},
        {"OV_DOC_PERM_ZENTBL", Code},
        {"OV_DOC_PERM_LOCTBL", Code},
        {"OV_DOC_REL", Protected},
        {"OV_DOC_CONTENT", Protected},
        {"OV_DOC_VFIELD", Protected},
        {"OV_DOC_EVENT", Protected},
        {"OV_ISO_DOC", Protected},
        {"OV_ISO_DOC_PERM", Code},
        // Shifts, resources and their positions decide whose a planned item is.
        {"OV_POS_SHIFT_DAY", Protected},
        {"OV_POS_RGROUP_SPEC", Protected},
        {"OV_RESOURCE_POS", Protected},
        {"OV_AE_EVENT", Protected},
        {"OV_STEP_LOG", Protected},
        {"OV_RESOURCE_LOG", Protected},
        {"OV_RESOURCE_GROUP", Protected},
        {"OV_POS_SHIFT", Protected},
        {"OV_POS_RGROUP", Protected},
        {"OV_RESOURCE", Protected},
        {"OV_RESOURCE_GROUP_ITM", Protected},
        {"OV_POS_RESOURCE", Protected},
        {"OV_STEP_STAND", Protected},
        // What clients write directly.
        {"OV_TOPO", Allowed},
        {"OV_CATEGORY_ITEM", Allowed},
        {"OV_OBJECT_TYPE", Allowed},
        {"OV_PROD_FORM", Allowed},
        {"OV_PROD_FORM_GOOD", Allowed},
        {"OV_NOTE", Allowed},
        {"OV_STEP_SCHED_PERF", Allowed},
        {"OV_CONTACT", Allowed},
        {"OV_PROC_CLIST", Allowed},
        {"OV_PROC_CLIST_LST", Allowed},
        // The ERP's data.
        {"OV_CURRENCY", Allowed},
        {"OV_BUSINESS", Allowed},
        {"OV_COMPANY", Allowed},
        {"OV_ACCOUNT", Allowed},
        {"OV_T_EVENT", Allowed},
        {"OV_T_EVENT_SEIR", Allowed},
        {"OV_T_PAYMENT", Allowed},
        {"OV_EVENT", Allowed},
        {"OV_EVENT_CUR", Allowed},
        {"OV_ECOMP", Allowed},
        {"OV_K_ACCOUNT", Allowed},
        {"OV_KE_ACCOUNT", Allowed},
        {"OV_K_BUSINESS", Allowed},
        {"OV_KE_BUSINESS", Allowed},
        {"OV_BUSINESS1", Allowed},
        {"OV_UNITMEAS", Allowed},
        {"OV_TK_GOOD", Allowed},
        {"OV_T_GOOD", Allowed},
        {"OV_K_T_GOOD", Allowed},
        {"OV_GOOD", Allowed},
        {"OV_KE_GOOD", Allowed},
        {"OV_K_GOOD", Allowed},
        {"OV_K_SECUR", Allowed},
        {"OV_SECUR", Allowed},
        {"OV_KE_SECUR", Allowed},
        {"OV_KE_GOOD_SEIR", Allowed},
        {"OV_GOOD_UNITMEAS", Allowed},
        {"OV_ACCOUNT_YEAR", Allowed},
        {"OV_PER", Allowed},
        {"OV_WAREHOUSE", Allowed},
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
        EXPECT_EQ(MayClientWrite(table), demoPlatformTables().value(table) == Allowed);
        EXPECT_EQ(IsCodeRightsOrConfigurationTable(table), demoPlatformTables().value(table) == Code);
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
                        user->isAdmin || (origin == StatementOrigin::Sent ? it.value() == Allowed : it.value() != Code);
                    if (audit)
                        allowed = write.action == SQLITE_INSERT;
                    const QByteArray table = it.key().toLatin1();
                    EXPECT_EQ(AuthorizeNetworkAction(*user, origin, write.action, table.constData(), "NOTE"),
                              allowed ? SQLITE_OK : SQLITE_DENY)
                        << "by the authorizer";
                    EXPECT_EQ(NetworkStatementRefusal(sql, *user, false, origin).isEmpty(), allowed) << "by the text";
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
                bool allowed = origin == StatementOrigin::Sent ? it.value() == Allowed : it.value() != Code;
                if (audit)
                    allowed = sql.startsWith(u"INSERT");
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
    for (const char* name : {"OV_SOMETHING_NEW", "ov_process", " OV_STEP ", "OV_JOB", "OV_DOC_PERM", "sqlite_sequence",
                             "SQLITE_MASTER", "OV_DATAUPDATE_LOG", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MayClientWrite(QString::fromLatin1(name)));
    }
    for (const char* name : {"EIDH0", "E_SYNT", "CUSTOMER", "e_TRY_YPER", "HMER_XRHSHS", "ov_note"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MayClientWrite(QString::fromLatin1(name)));
    }
}

}  // namespace
}  // namespace zentra
