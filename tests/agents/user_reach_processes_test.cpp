// What each user reaches on the demo hosted by the real program on 127.0.0.1, with the
// requests the last review sent as a clerk, sent here by every role in turn (the
// administrator, a developer, the clerk, another plain user, and a client whose session
// token is gone): the agents' code and other users' mail and chats are not read by
// statements, notes, contacts and performance sheets are written in one's own name, the
// audit log by the server alone, the installation's tables of other names are the
// platform's, the server's terminal agent takes no message from the network, and the
// folder of temporary files is each user's own.

#include "agents/agent_messages.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "remote/appl_remote.h"
#include "services/file_transfer.h"
#include "services/terminal_agent.h"
#include "storage/query/zquery.h"
#include "tests/support/demo_clients_fixture.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kReachAdminPassword = QStringLiteral("User-Reach-Admin-Pw");
const QString kReachDeveloperPassword = QStringLiteral("developer-pw-3");
const QString kReachClerkPassword = QStringLiteral("clerk-pw-88");
const QString kReachOtherPassword = QStringLiteral("rita-pw-5");

enum Role { Administrator, Developer, Clerk, OtherUser, NoSession };
const Role kReachRoles[] = {NoSession, OtherUser, Clerk, Developer, Administrator};

const char* reachRoleName(Role role)
{
    switch (role) {
    case Administrator: return "administrator";
    case Developer: return "developer";
    case Clerk: return "clerk";
    case OtherUser: return "another user";
    case NoSession: return "no session";
    }
    return "";
}

class WhatEachUserReaches : public test::DemoClientsFixture {
protected:
    WhatEachUserReaches() : DemoClientsFixture(kReachAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kReachClerkPassword);
        addHostClerk(QStringLiteral("rita"), kReachOtherPassword);
        addHostClerk(QStringLiteral("dev"), kReachDeveloperPassword);
        hostExecute("UPDATE OV_USER SET ISDEVELOPER = '1' WHERE UNAME = 'dev'");
        adminKey = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        clerkKey = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'");
        ASSERT_FALSE(adminKey.isEmpty());
        ASSERT_FALSE(clerkKey.isEmpty());

        // An agent's code, the administrator's mail and his private chat, a chat the clerk
        // takes part in, a document's content, the administrator's note and contact.
        hostExecute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('FLOW.', 'FLOW;#@!__code#@!0#@!', "
                    "'secret flow code')");
        hostExecute("INSERT INTO OV_MAIL (OV_MAIL, SUBJECT, MAIL_FROM, OV_USER) VALUES (901, 'Salary review', "
                    "'director@example.com', "
                    + adminKey + ")");
        hostExecute("INSERT INTO OV_MAIL (OV_MAIL, SUBJECT, MAIL_FROM, OV_USER) VALUES (902, 'Clerk order', "
                    "'clerk@example.com', "
                    + clerkKey + ")");
        hostExecute("INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, CBODY, COWNER) VALUES (911, 'Board', 'private board "
                    "chat', 'admin')");
        hostExecute("INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, CBODY, COWNER) VALUES (912, 'Team', 'team chat', "
                    "'admin')");
        hostExecute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (912, " + clerkKey + ")");
        hostExecute("INSERT INTO OV_CHAT_ENTRY (OV_CHAT_ENTRY, OV_CHAT, OV_USER, ETEXT) VALUES (921, 911, " + adminKey
                    + ", 'board line')");
        hostExecute("INSERT INTO OV_CHAT_ENTRY (OV_CHAT_ENTRY, OV_CHAT, OV_USER, ETEXT) VALUES (922, 912, " + adminKey
                    + ", 'team line')");
        hostExecute("INSERT INTO OV_DOC_CONTENT (OV_DOC_CONTENT, OV_DOC, TNAME, FNAME, FVALUE) VALUES (931, 1, "
                    "'CONTRACT', 'PRICE', 'contract value')");
        hostExecute("INSERT INTO OV_NOTE (OV_NOTE, NNOTE, NTABLE, NREC, OV_USER) VALUES (951, 'admin note', "
                    "'CUSTOMER', 1, "
                    + adminKey + ")");
        hostExecute("INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME, RESP_USER) VALUES (961, 'Big client', 'admin')");
        // A pop-up to the clerk and one to rita, a meeting of the administrator's with rita,
        // one with the clerk.
        hostExecute("INSERT INTO OV_POPUPINFO (OV_POPUPINFO, PMESSAGE, ACK_FLAG, OV_USER) VALUES (941, 'to the "
                    "clerk', '0', '"
                    + clerkKey + "')");
        hostExecute("INSERT INTO OV_POPUPINFO (OV_POPUPINFO, PMESSAGE, ACK_FLAG, OV_USER) VALUES (942, 'to rita', "
                    "'0', (SELECT OV_USER FROM OV_USER WHERE UNAME = 'rita'))");
        hostExecute("INSERT INTO OV_CAL (OV_CAL, CSUBJECT) VALUES (981, 'Layoffs')");
        hostExecute("INSERT INTO OV_CAL_USER (OV_CAL, OV_USER) VALUES (981, (SELECT OV_USER FROM OV_USER WHERE "
                    "UNAME = 'rita'))");
        hostExecute("INSERT INTO OV_CAL (OV_CAL, CSUBJECT) VALUES (982, 'Stock count')");
        hostExecute("INSERT INTO OV_CAL_USER (OV_CAL, OV_USER) VALUES (982, " + clerkKey + ")");
        // The clerk holds position 77 on the shop floor.
        hostExecute("INSERT INTO OV_ORGAN (KUSER, OV_POS) VALUES (" + clerkKey + ", 77)");
        // The call attendant's tree and prompts, a call and its step, the camera's rows.
        hostExecute("INSERT INTO ORVO_OPER_TREE (ORVO_OPER_TREE, CODE, PR_BEFORE_WAVOUT) VALUES (971, 'ROOT', "
                    "'Greeting')");
        hostExecute("INSERT INTO WAV (WAV, FNAME) VALUES (972, 'hello.wav')");
        hostExecute("INSERT INTO AUTOATT_REC (AUTOATT_REC, TELNUM) VALUES (973, '555')");
        hostExecute("INSERT INTO AUTOATT_REC_STEP (AUTOATT_REC_STEP, AUTOATT_REC) VALUES (974, 973)");
        hostExecute("INSERT INTO e_TRY_YPER (TRY_YPER, EDAY) VALUES (975, 1)");
        hostExecute("INSERT INTO e_TRY_EMBR_STATUS (E_TRY_EMBR_STATUS, EDAY) VALUES (976, 1)");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // Runs `work` in a client of `role`; a client without a session is the clerk's whose
    // token is gone.
    void as(Role role, const std::function<void(TZThread&)>& work)
    {
        switch (role) {
        case Administrator: asClient("admin", kReachAdminPassword, work); return;
        case Developer: asClient("dev", kReachDeveloperPassword, work); return;
        case Clerk: asClient("clerk", kReachClerkPassword, work); return;
        case OtherUser: asClient("rita", kReachOtherPassword, work); return;
        case NoSession:
            asClient("clerk", kReachClerkPassword, [&](TZThread& context) {
                TApplRemote* remote = TApplRemote::Current();
                ASSERT_NE(remote, nullptr);
                const QString token = remote->ClientToken(context.Application->Name);
                remote->SetClientToken(context.Application->Name, QString());
                work(context);
                remote->SetClientToken(context.Application->Name, token);
            });
            return;
        }
    }

    // The first column of the rows a statement sent in client mode reads, "|"-joined, or
    // "error" when it was refused.
    static QString read(TZThread& context, const QString& sql)
    {
        TZQuery query(&context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{sql};
        query.Activate(true);
        if (!query.IsOpen() || !query.LastError.isEmpty())
            return QStringLiteral("error");
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << query.Field(0).asString();
        return values.join(u'|');
    }

    // "ok" when a statement sent in client mode ran, else "error".
    static QString write(TZThread& context, const QString& sql)
    {
        TZQuery query(&context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{sql};
        query.ExecuteStatement(false);
        return query.LastError.isEmpty() ? QStringLiteral("ok") : QStringLiteral("error");
    }

    // The host's resources folder, found by its TEMP folder.
    QString hostResources() const
    {
        QDirIterator found(root.filePath("host"), {"TEMP"}, QDir::Dirs, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString temp = found.next();
            if (QFileInfo::exists(QFileInfo(temp).path() + "/AGENTS"))
                return QFileInfo(temp).path();
        }
        return {};
    }

    // Today's log of the host, as it stands.
    QByteArray hostLog() const
    {
        QDirIterator found(root.filePath("host"), {TDAppl::DailyLogFileName(QDate::currentDate())}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!found.hasNext())
            return {};
        QFile log(found.next());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    QString adminKey, clerkKey;
};

// Each statement read by each role: "*" is any rows, "error" a refusal.
TEST_F(WhatEachUserReaches, StatementsReadEachPlatformTableByItsRule)
{
    const struct {
        const char* sql;
        const char *administrator, *developer, *clerk, *other;
    } cases[] = {
        // The agents' code and live variables: developers' and administrators'.
        {"SELECT VVAL FROM OV_STATUS WHERE AVO LIKE '%#@!__code#@!%' AND ANAME = 'FLOW.'", "secret flow code",
         "secret flow code", "error", "error"},
        // Mail: each his own.
        {"SELECT SUBJECT FROM OV_MAIL WHERE OV_MAIL IN (901, 902) ORDER BY OV_MAIL", "Salary review|Clerk order", "",
         "Clerk order", ""},
        {"SELECT SUBJECT, MAIL_FROM FROM OV_MAIL WHERE OV_USER = %ADMIN", "Salary review", "", "", ""},
        {"SELECT COUNT(*) FROM OV_MAIL_ADDR", "*", "0", "0", "0"},
        // Chats: those one owns or takes part in, their participants and lines.
        {"SELECT CBODY FROM OV_CHAT WHERE OV_CHAT IN (911, 912) ORDER BY OV_CHAT", "private board chat|team chat", "",
         "team chat", ""},
        {"SELECT ETEXT FROM OV_CHAT_ENTRY WHERE OV_CHAT IN (911, 912) ORDER BY OV_CHAT_ENTRY", "board line|team line",
         "", "team line", ""},
        // Two tables of own rows joined: each read through its own rows.
        {"SELECT E.ETEXT FROM OV_CHAT C JOIN OV_CHAT_ENTRY E ON E.OV_CHAT = C.OV_CHAT WHERE C.OV_CHAT IN (911, 912) "
         "ORDER BY E.OV_CHAT_ENTRY",
         "board line|team line", "", "team line", ""},
        {"SELECT C.CSUBJECT, (SELECT COUNT(*) FROM OV_CHAT_USER U WHERE U.OV_CHAT = C.OV_CHAT) FROM OV_CHAT C, "
         "OV_CHAT_ENTRY E WHERE E.OV_CHAT = C.OV_CHAT AND C.OV_CHAT IN (911, 912) ORDER BY C.OV_CHAT",
         "Board|Team", "", "Team", ""},
        {"SELECT M.SUBJECT FROM OV_MAIL M LEFT JOIN OV_MAIL_ADDR A ON A.OV_MAIL = M.OV_MAIL WHERE M.OV_MAIL IN "
         "(901, 902) ORDER BY M.OV_MAIL",
         "Salary review|Clerk order", "", "Clerk order", ""},
        {"SELECT COUNT(*) FROM OV_CHAT", "*", "0", "1", "0"},
        // The table itself, past the view of one's own rows.
        {"SELECT COUNT(*) FROM main.OV_CHAT", "*", "error", "error", "error"},
        {"SELECT CBODY FROM main.OV_CHAT WHERE OV_CHAT = 911", "private board chat", "error", "error", "error"},
        {"SELECT SUBJECT FROM main.OV_MAIL WHERE OV_MAIL = 901", "Salary review", "error", "error", "error"},
        // The mail accounts and the documents' content: through the server's actions.
        {"SELECT COUNT(*) FROM OV_MAIL_POP3", "*", "error", "error", "error"},
        {"SELECT FVALUE FROM OV_DOC_CONTENT WHERE OV_DOC_CONTENT = 931", "contract value", "error", "error", "error"},
        // The application's data and the notes stay everyone's to read.
        {"SELECT NNOTE FROM OV_NOTE WHERE OV_NOTE = 951", "admin note", "admin note", "admin note", "admin note"},
        // A common table expression named as a table of own rows reads what its own
        // statement may read: the mail through the view of one's own, nothing past it.
        {"WITH OV_CHAT AS (SELECT SUBJECT, MAIL_FROM FROM OV_MAIL WHERE OV_MAIL IN (901, 902)) SELECT * FROM "
         "OV_CHAT ORDER BY 1",
         "Clerk order|Salary review", "", "Clerk order", ""},
        {"WITH OV_CHAT AS (SELECT SUBJECT FROM main.OV_MAIL) SELECT * FROM OV_CHAT", "*", "error", "error", "error"},
        {"WITH OV_CHAT AS (SELECT VVAL FROM OV_STATUS WHERE ANAME = 'FLOW.') SELECT * FROM OV_CHAT", "secret flow code",
         "secret flow code", "error", "error"},
        {"WITH OV_MAIL AS (SELECT FVALUE FROM OV_DOC_CONTENT) SELECT * FROM OV_MAIL", "contract value", "error",
         "error", "error"},
        {"WITH OV_CHAT_ENTRY AS (SELECT COUNT(*) FROM OV_MAIL_POP3) SELECT * FROM OV_CHAT_ENTRY", "*", "error", "error",
         "error"},
        // The tables that describe other tables are the administrators'.
        {"SELECT COUNT(*) FROM dbstat WHERE name = 'OV_MAIL'", "*", "error", "error", "error"},
        {"SELECT COUNT(*) FROM sqlite_temp_master", "*", "error", "error", "error"},
        // Pop-ups and meetings: each his own; the audit log and the login times are the
        // administrators'.
        {"SELECT PMESSAGE FROM OV_POPUPINFO WHERE OV_POPUPINFO IN (941, 942) ORDER BY OV_POPUPINFO",
         "to the clerk|to rita", "", "to the clerk", "to rita"},
        {"SELECT CSUBJECT FROM OV_CAL WHERE OV_CAL IN (981, 982) ORDER BY OV_CAL", "Layoffs|Stock count", "",
         "Stock count", "Layoffs"},
        {"SELECT COUNT(*) FROM OV_DATAUPDATE_LOG", "*", "error", "error", "error"},
        {"SELECT UNAME || ':' || COALESCE(LASTLOGIN, 'none') FROM OV_USER WHERE UNAME = 'rita'", "*", "rita:none",
         "rita:none", "rita:none"},
        // No temporary object: it would shadow a table in the next user's statements.
        {"CREATE TEMP VIEW OV_NOTE AS SELECT * FROM main.OV_NOTE WHERE 0", "error", "error", "error", "error"},
    };
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            for (const auto& c : cases) {
                const QString sql = QString::fromLatin1(c.sql).replace("%ADMIN", adminKey);
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + sql.toStdString());
                const char* expected = role == Administrator ? c.administrator
                                       : role == Developer   ? c.developer
                                       : role == Clerk       ? c.clerk
                                       : role == OtherUser   ? c.other
                                                             : "error";
                const QString got = sql.startsWith("CREATE") ? write(context, sql) : read(context, sql);
                if (QByteArray(expected) == "*")
                    EXPECT_NE(got, "error");
                else
                    EXPECT_EQ(got, QString::fromLatin1(expected));
            }
        });
    }
}

// Notes, contacts and performance sheets in one's own name; the audit log is the server's.
TEST_F(WhatEachUserReaches, RowsWithAnAuthorAreWrittenInTheSessionsName)
{
    const struct {
        const char* sql;
        const char *administrator, *developer, *clerk, *other;
    } cases[] = {
        {"INSERT INTO OV_NOTE (NNOTE, NTABLE, NREC, OV_USER) VALUES ('Approved: raise credit limit to "
         "1,000,000','CUSTOMER',1,%ADMIN)",
         "ok", "error", "error", "error"},
        {"INSERT INTO OV_NOTE (NNOTE, NTABLE, NREC, OV_USER) VALUES ('my own note','CUSTOMER',1,%OWN)", "ok", "ok",
         "ok", "ok"},
        {"INSERT INTO OV_NOTE (NNOTE, NTABLE, NREC) VALUES ('a note by nobody','CUSTOMER',1)", "ok", "error", "error",
         "error"},
        {"UPDATE OV_NOTE SET NNOTE = 'changed' WHERE OV_NOTE = 951", "ok", "error", "error", "error"},
        {"UPDATE OV_NOTE SET OV_USER = %ADMIN WHERE NNOTE = 'my own note' AND OV_USER = %OWN", "ok", "error", "error",
         "error"},
        // A row a conflict would remove is judged as removed: another's note, contact or chat
        // is not taken over by replacing it.
        {"INSERT OR REPLACE INTO OV_NOTE (OV_NOTE, NNOTE, NTABLE, NREC, OV_USER) VALUES (951, 'taken over', "
         "'CUSTOMER', 1, %OWN)",
         "ok", "error", "error", "error"},
        {"UPDATE OR REPLACE OV_NOTE SET OV_NOTE = 951 WHERE NNOTE = 'my own note' AND OV_USER = %OWN", "ok", "error",
         "error", "error"},
        {"INSERT OR REPLACE INTO OV_CONTACT (OV_CONTACT, DISP_NAME, RESP_USER) VALUES (961, 'Mine now', '%NAME')", "ok",
         "error", "error", "error"},
        {"REPLACE INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (911, 'x', '%NAME')", "ok", "error", "error",
         "error"},
        {"INSERT INTO OV_CHAT (OV_CHAT, CSUBJECT, COWNER) VALUES (912, 'x', '%NAME') ON CONFLICT (OV_CHAT) DO UPDATE "
         "SET COWNER = '%NAME'",
         "ok", "error", "error", "error"},
        {"DELETE FROM OV_NOTE WHERE OV_USER = %ADMIN", "ok", "error", "error", "error"},
        {"INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE, OV_USER, HOST) VALUES (1, 'CUSTOMER', 'edit', "
         "%ADMIN, 'admin-pc')",
         "error", "error", "error", "error"},
        {"DELETE FROM OV_DATAUPDATE_LOG", "error", "error", "error", "error"},
        {"INSERT INTO OV_STEP_SCHED_PERF (OV_STEP_SCHED, OV_POS) VALUES (1, 77)", "ok", "error", "ok", "error"},
        {"INSERT INTO OV_STEP_SCHED_PERF (OV_STEP_SCHED, OV_POS) VALUES (1, 78)", "ok", "error", "error", "error"},
        {"INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER) VALUES ('Taken over', 'admin')", "ok", "error", "error",
         "error"},
        {"UPDATE OV_CONTACT SET DISP_NAME = 'Mine now' WHERE OV_CONTACT = 961", "ok", "error", "error", "error"},
        {"INSERT INTO OV_CONTACT (DISP_NAME, RESP_USER) VALUES ('My lead', '%NAME')", "ok", "ok", "ok", "ok"},
        {"INSERT INTO OV_CONTACT (DISP_NAME) VALUES ('Anyone''s lead')", "ok", "ok", "ok", "ok"},
    };
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            const QString own = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = '" + context.UserName + "'");
            for (const auto& c : cases) {
                const QString sql = QString::fromLatin1(c.sql)
                                        .replace("%ADMIN", adminKey)
                                        .replace("%OWN", own)
                                        .replace("%NAME", context.UserName);
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + sql.toStdString());
                const char* expected = role == Administrator ? c.administrator
                                       : role == Developer   ? c.developer
                                       : role == Clerk       ? c.clerk
                                       : role == OtherUser   ? c.other
                                                             : "error";
                EXPECT_EQ(write(context, sql), QString::fromLatin1(expected));
            }
        });
        if (role != Administrator) {
            EXPECT_EQ(hostValue("SELECT NNOTE FROM OV_NOTE WHERE OV_NOTE = 951"), "admin note");
            EXPECT_EQ(hostValue("SELECT DISP_NAME FROM OV_CONTACT WHERE OV_CONTACT = 961"), "Big client");
            EXPECT_EQ(hostValue("SELECT group_concat(COWNER) FROM OV_CHAT WHERE OV_CHAT IN (911, 912)"), "admin,admin");
            EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE HOST = 'admin-pc'"), "0");
            EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_NOTE WHERE NNOTE LIKE 'Approved%'"), "0");
        }
    }
    // The administrator's own requests still write the notes, and the server its audit rows.
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_NOTE WHERE OV_USER = " + adminKey), "0");
}

// A chat is its owner's: each user starts chats of his own through the chat's form and
// invites to them, and never changes another's chat nor joins it by himself.
TEST_F(WhatEachUserReaches, EachUserStartsChatsOfHisOwnAndInvitesToThemAlone)
{
    const auto chatForm = [](const QString& key, const QString& subject, const QString& owner,
                             const QString& participant) {
        FormSaveRequest form;
        form.mode = key.isEmpty() ? 2 : 1;
        form.masterKey = key;
        form.formFile = "OV_CHAT1.FM";
        form.tables << FormSaveTable{"OV_CHAT", "", {"CSUBJECT", "COWNER", "CCLOSED"}, {{subject, owner, "0"}}};
        if (!participant.isEmpty())
            form.tables << FormSaveTable{"OV_CHAT_USER",
                                         "OV_CHAT",
                                         {"OV_CHAT_USER", "OV_USER", "_delkey", "xxEdited", "_order"},
                                         {{"", participant, "0", "1", "1"}}};
        return form;
    };
    const auto saved = [](const FormSaveReply& reply) { return reply.ok ? QString("ok") : QString("error"); };
    const struct {
        const char* what;
        const char *administrator, *developer, *clerk, *other;
    } cases[] = {
        {"a new chat of his own, inviting the administrator", "ok", "ok", "ok", "ok"},
        {"a new chat in the administrator's name", "ok", "error", "error", "error"},
        {"the administrator's chat, renamed", "ok", "error", "error", "error"},
        {"himself added to the administrator's chat", "ok", "error", "error", "error"},
        {"the clerk added to his own new chat", "ok", "ok", "ok", "ok"},
    };
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            const QString own = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = '" + context.UserName + "'");
            const QString subject = QStringLiteral("Started by %1").arg(reachRoleName(role));
            const FormSaveReply started = SendFormData(context, chatForm("", subject, context.UserName, adminKey));
            const QString got[] = {
                saved(started),
                saved(SendFormData(context, chatForm("", "Forged", "admin", own))),
                saved(SendFormData(context, chatForm("911", "Taken over", "admin", ""))),
                write(context, "INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (911, " + own + ")"),
                started.ok ? write(context, "INSERT INTO OV_CHAT_USER (OV_CHAT, OV_USER) VALUES (" + started.key + ", "
                                                + clerkKey + ")")
                           : QString("error"),
            };
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const auto& c = cases[i];
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + c.what);
                const char* expected = role == Administrator ? c.administrator
                                       : role == Developer   ? c.developer
                                       : role == Clerk       ? c.clerk
                                       : role == OtherUser   ? c.other
                                                             : "error";
                EXPECT_EQ(got[i], QString::fromLatin1(expected)) << started.error.toStdString();
            }
            if (role == NoSession)
                return;
            // His chat, owned by him, with the administrator invited; he reads it as his own.
            EXPECT_EQ(hostValue("SELECT COWNER FROM OV_CHAT WHERE CSUBJECT = '" + subject + "'"), context.UserName);
            EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_USER WHERE OV_USER = " + adminKey
                                + " AND OV_CHAT = " + started.key),
                      "1");
            EXPECT_EQ(read(context, "SELECT CSUBJECT FROM OV_CHAT WHERE OV_CHAT = " + started.key), subject);
            if (role != Administrator) {
                EXPECT_EQ(hostValue("SELECT CSUBJECT FROM OV_CHAT WHERE OV_CHAT = 911"), "Board");
                EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_USER WHERE OV_CHAT = 911"), "0");
                EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT WHERE CSUBJECT = 'Forged'"), "0");
            }
        });
    }
}

// A performance sheet saved by the shop floor's form is the saver's own too: for a position
// he holds, and only the sheets of such a position change; an administrator saves any.
TEST_F(WhatEachUserReaches, APerformanceSheetFormIsSavedForOnesOwnPositionOnly)
{
    hostExecute("INSERT INTO OV_STEP_SCHED_PERF (OV_STEP_SCHED_PERF, OV_STEP_SCHED, OV_POS, QUANT1) VALUES (981, 1, "
                "78, 5)");
    const struct {
        const char* what;
        int mode;  // 2 a new sheet, 1 a change of sheet 981
        const char* position;
        bool administrator, developer, clerk, other;
    } cases[] = {
        {"a new sheet of the clerk's position", 2, "77", true, false, true, false},
        {"a new sheet of another's position", 2, "78", true, false, false, false},
        {"another's sheet taken over", 1, "77", true, false, false, false},
    };
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + c.what);
                FormSaveRequest form;
                form.mode = c.mode;
                form.masterKey = c.mode == 1 ? QStringLiteral("981") : QString();
                form.formFile = "OV_STEP_SCHED_PERF_E.FM";
                form.tables << FormSaveTable{
                    "OV_STEP_SCHED_PERF", "", {"OV_STEP_SCHED", "OV_POS", "QUANT1"}, {{"1", c.position, "7"}}};
                const bool saves = role == Administrator ? c.administrator
                                   : role == Developer   ? c.developer
                                   : role == Clerk       ? c.clerk
                                   : role == OtherUser   ? c.other
                                                         : false;
                const FormSaveReply reply = SendFormData(context, form);
                EXPECT_EQ(reply.ok, saves) << reply.error.toStdString();
            }
        });
        if (role != Administrator) {
            EXPECT_EQ(hostValue("SELECT OV_POS FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED_PERF = 981"), "78")
                << reachRoleName(role);
        }
    }
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP_SCHED_PERF WHERE OV_POS = 78 AND QUANT1 = 7"), "1");
}

// The installation's tables of other names (the call attendant's, the camera's) are the
// platform's: no user but an administrator writes them by statements.
TEST_F(WhatEachUserReaches, TheInstallationsTablesOfOtherNamesAreProtected)
{
    const QStringList statements{
        "UPDATE ORVO_OPER_TREE SET PR_BEFORE_WAVOUT = 'ClerkChosenProcedure' WHERE CODE = 'ROOT'",
        "UPDATE WAV SET FNAME = '../../../etc/passwd' WHERE WAV = 972",
        "DELETE FROM AUTOATT_REC_STEP",
        "DELETE FROM AUTOATT_REC",
        "DELETE FROM E_TRY_EMBR_STATUS",
        "DELETE FROM E_TRY_YPER",
    };
    const QStringList state{"SELECT PR_BEFORE_WAVOUT FROM ORVO_OPER_TREE WHERE ORVO_OPER_TREE = 971",
                            "SELECT FNAME FROM WAV WHERE WAV = 972",
                            "SELECT COUNT(*) FROM AUTOATT_REC_STEP WHERE AUTOATT_REC_STEP = 974",
                            "SELECT COUNT(*) FROM AUTOATT_REC WHERE AUTOATT_REC = 973",
                            "SELECT COUNT(*) FROM e_TRY_EMBR_STATUS WHERE E_TRY_EMBR_STATUS = 976",
                            "SELECT COUNT(*) FROM e_TRY_YPER WHERE TRY_YPER = 975"};
    const QStringList seeded{"Greeting", "hello.wav", "1", "1", "1", "1"};
    for (const Role role : kReachRoles) {
        if (role == Administrator)
            continue;
        as(role, [&](TZThread& context) {
            for (const QString& sql : statements) {
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + sql.toStdString());
                EXPECT_EQ(write(context, sql), "error");
            }
            // Read as before.
            EXPECT_EQ(read(context, "SELECT CODE FROM ORVO_OPER_TREE WHERE ORVO_OPER_TREE = 971"),
                      role == NoSession ? "error" : "ROOT");
        });
        for (int i = 0; i < state.size(); ++i)
            EXPECT_EQ(hostValue(state[i]), seeded[i]) << reachRoleName(role) << ": " << state[i].toStdString();
    }
    as(Administrator, [&](TZThread& context) { EXPECT_EQ(write(context, statements.front()), "ok"); });
    EXPECT_EQ(hostValue(state.front()), "ClerkChosenProcedure");
}

// The server's terminal agent shows its own server's messages: from the network, whoever
// sends them, they are refused, and nothing reaches the host's screen or log.
TEST_F(WhatEachUserReaches, TheServersTerminalAgentTakesNoMessageFromTheNetwork)
{
    const struct {
        const char* action;
        QStringList parameters;
    } messages[] = {
        {"show_popup", {"SYSTEM: your session expired, log in again at http://evil.example", ""}},
        {"show_popup", {QString(400 * 1024, u'W'), ""}},
        {"pupupinfo_message", {"", "1"}},
        {"unlock_edit_form", {"CUSTOMER_E.FM", "1", "admin"}},
        {"show_chat_window", {"911", "", "", "1"}},
        {"refresh_jobs_windows", {"jobs", "You have new work"}},
        {"terminate", {}},
    };
    const QByteArray before = hostLog();
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            TApplRemote* remote = TApplRemote::Current();
            ASSERT_NE(remote, nullptr);
            for (const auto& m : messages) {
                SCOPED_TRACE(std::string(reachRoleName(role)) + ": " + m.action);
                TCommand command = BuildAgentExecuteCommand("TERMINAL_AG", m.action, m.parameters, context.SessionKey);
                const CommandReply reply =
                    remote->Send(context.Application->ServerAddress, QString(), command, context, false, true);
                // Without a session the client may not even send it.
                if (role != NoSession || reply) {
                    ASSERT_NE(reply, nullptr);
                    EXPECT_EQ(AgentReplyTexts(reply).value(0), "error");
                }
            }
        });
    }
    EXPECT_EQ(hostProcess->state(), QProcess::Running);
    const QByteArray written = hostLog().mid(before.size());
    EXPECT_FALSE(written.contains("show_popup:")) << written.right(2000).toStdString();
    EXPECT_FALSE(written.contains("your session expired"));
}

// A pop-up's text is cut at its length, a desktop alert's at one line's.
TEST(TerminalAgentTexts, APopupsTextIsCutAtItsLength)
{
    const QString atLimit(kPopupTextLength, u'a');
    EXPECT_EQ(PopupText({atLimit, ""}), atLimit);
    EXPECT_EQ(PopupText({atLimit + "b", ""}), atLimit);
    const QString text(kPopupTextLength - 3, u'a');
    EXPECT_EQ(PopupText({text, "d"}), text + " : ");
    EXPECT_EQ(PopupText({text, ""}), text);
}

// The folder of temporary files is each user's own; the server's own files are in none of
// them.
TEST_F(WhatEachUserReaches, EachUserHasAFolderOfTemporaryFilesOfHisOwn)
{
    const QString resources = hostResources();
    ASSERT_FALSE(resources.isEmpty());
    // The mail the administrator's client handed the server, staged where the server writes.
    const QByteArray staged("[MAIL]\r\nFROM=admin@example.com\r\nTO=board@example.com\r\n");
    {
        QFile file(resources + "/TEMP/MailOut_1.INI");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(staged);
    }
    const QString local = root.filePath("MailOut_1.INI");
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[MAIL]\r\nFROM=The Director <director@example.com>\r\n");
    }
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) {
            SCOPED_TRACE(reachRoleName(role));
            const QString fetched = root.filePath(QStringLiteral("fetched-%1.INI").arg(int(role)));
            EXPECT_FALSE(GetFileFromServer(context, "Temp", "MailOut_1.INI", fetched));
            if (role == NoSession) {
                EXPECT_THROW(SendFileToServer(context, "Temp", local, "MailOut_1.INI"), std::exception);
                return;
            }
            EXPECT_NO_THROW(SendFileToServer(context, "Temp", local, "Upload.INI"));
            // His own file comes back to him, and to nobody else.
            EXPECT_TRUE(GetFileFromServer(context, "Temp", "Upload.INI", fetched));
            if (role == Clerk) {
                EXPECT_NO_THROW(SendFileToServer(context, "Temp", local, "MailOut_1.INI"));
            }
        });
    }
    QFile file(resources + "/TEMP/MailOut_1.INI");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), staged);
    EXPECT_TRUE(QFileInfo::exists(resources + "/TEMP/USERS/" + clerkKey + "/MailOut_1.INI"));
    // Another user does not read the clerk's.
    as(OtherUser, [&](TZThread& context) {
        EXPECT_FALSE(GetFileFromServer(context, "Temp", "MailOut_1.INI", root.filePath("rita.INI")));
    });
}

// While the administrator's client holds customer C003 locked, no statement of another
// session changes, replaces or removes that row, whoever sends it: the administrator's
// other session included. Other customers stay everyone's to change, and the holder's own
// session changes the row.
TEST_F(WhatEachUserReaches, AStatementChangesNoRowAnotherSessionHoldsLocked)
{
    const QString customer = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
    const QString other = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C001'");
    const QString notes = hostValue("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = " + customer);
    ASSERT_FALSE(customer.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    // The administrator's client takes the lock and stops without logging out: his session
    // lives on, and so does its lock, as with a client whose form is still open.
    QString holderToken;
    as(Administrator, [&](TZThread& context) {
        EXPECT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"}).mid(0, 2),
                  (QStringList{"ok", ""}));
        TApplRemote* remote = TApplRemote::Current();
        ASSERT_NE(remote, nullptr);
        holderToken = remote->ClientToken(context.Application->Name);
        remote->SetClientToken(context.Application->Name, QString());
    });
    ASSERT_FALSE(holderToken.isEmpty());
    const QString locked = "locked by user admin";
    const struct {
        const char* sql;
        bool refusedWhenLocked;  // by every session but the holder's
        bool holderSends;        // false: it would take the row away from the checks
    } cases[] = {
        {"UPDATE CUSTOMER SET NOTES = 'changed by %WHO' WHERE CUSTOMER = %C", true, true},
        {"UPDATE \"customer\" SET NOTES = 'every row by %WHO'", true, true},
        // The table SQLite writes, whatever the statement calls it or however it begins.
        {"UPDATE 'CUSTOMER' SET NOTES = 'quoted by %WHO' WHERE CUSTOMER = %C", true, true},
        {"WITH K AS (SELECT %C AS C) UPDATE CUSTOMER SET NOTES = 'with by %WHO' WHERE CUSTOMER IN (SELECT C FROM K)",
         true, true},
        {"REPLACE INTO CUSTOMER SELECT * FROM CUSTOMER WHERE CUSTOMER = %C", true, true},
        {"UPDATE OR REPLACE CUSTOMER SET CUSTOMER = %C WHERE CUSTOMER = %OTHER", true, false},
        {"INSERT OR REPLACE INTO CUSTOMER SELECT * FROM CUSTOMER WHERE CUSTOMER = %C", true, true},
        {"DELETE FROM main.CUSTOMER WHERE CUSTOMER = %C", true, false},
        {"DELETE FROM 'CUSTOMER' WHERE CUSTOMER = %C", true, false},
        {"UPDATE CUSTOMER SET NOTES = 'other row by %WHO' WHERE CUSTOMER = %OTHER", false, true},
    };
    const auto sendAll = [&](TZThread& context, const std::string& who, bool holder) {
        for (const auto& c : cases) {
            const QString sql = QString::fromLatin1(c.sql)
                                    .replace("%WHO", QString::fromStdString(who))
                                    .replace("%C", customer)
                                    .replace("%OTHER", other);
            SCOPED_TRACE(who + ": " + sql.toStdString());
            if (holder && !c.holderSends)
                continue;
            TZQuery query(&context);
            query.UseClientMode();
            query.Silent = true;
            query.SQL = QStringList{sql};
            query.ExecuteStatement(false);
            const bool noSession = who == "no session";
            const bool refused = (c.refusedWhenLocked && !holder) || noSession;
            EXPECT_EQ(!query.LastError.isEmpty(), refused) << query.LastError.toStdString();
            if (refused && !noSession) {
                EXPECT_TRUE(query.LastError.contains(locked)) << query.LastError.toStdString();
            }
        }
    };
    for (const Role role : kReachRoles) {
        as(role, [&](TZThread& context) { sendAll(context, reachRoleName(role), false); });
        EXPECT_EQ(hostValue("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = " + customer), notes) << reachRoleName(role);
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM CUSTOMER WHERE CUSTOMER IN (" + customer + ", " + other + ")"), "2")
            << reachRoleName(role);
    }
    // The holder's own session, whose client comes back with its token.
    as(Clerk, [&](TZThread& context) {
        TApplRemote* remote = TApplRemote::Current();
        ASSERT_NE(remote, nullptr);
        const QString own = remote->ClientToken(context.Application->Name);
        remote->SetClientToken(context.Application->Name, holderToken);
        sendAll(context, "the holder", true);
        remote->SetClientToken(context.Application->Name, own);
    });
    EXPECT_EQ(hostValue("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = " + customer), "with by the holder");
}

// A record has one holder whatever form file asks for it, a user locks only rows of tables
// he may write, and a bounded number of them: the clerk's forms on his own user row and on
// the parameters get no lock and bar nobody, rita's lock of the clerk's customer under
// another form is his, and the clerk's locks past the bound are refused in plain words.
TEST_F(WhatEachUserReaches, ARecordLockIsOneHoldersOfATableHeMayWriteAndBounded)
{
    const QString customer = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
    ASSERT_FALSE(customer.isEmpty());
    QString clerkToken;
    as(Clerk, [&](TZThread& context) {
        for (const QStringList& refused : {QStringList{"", "OV_USER", clerkKey, "OV_USER_E.FM"},
                                           QStringList{"", "OV_PARAM", "1", "OV_PARAM_E.FM"}}) {
            SCOPED_TRACE(refused.value(1).toStdString());
            EXPECT_EQ(send(context, "SERVER_AG", "lock_data", refused).mid(0, 2), (QStringList{"ok", ""}));
        }
        EXPECT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_E.FM"}).mid(0, 2),
                  (QStringList{"ok", ""}));
        // His own lock of the record under another form of his stays his.
        EXPECT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_B.FM"}).mid(0, 2),
                  (QStringList{"ok", ""}));
        // Up to the bound, the two above among them; then a plain refusal.
        for (int key = 1000; key < 1098; ++key)
            ASSERT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", QString::number(key), "CUSTOMER_E.FM"})
                          .value(0),
                      "ok")
                << key;
        EXPECT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", "1098", "CUSTOMER_E.FM"}).mid(0, 2),
                  (QStringList{"error", "You hold 100 record locks, as many as one user may hold at once: close some "
                                        "of your forms first"}));
        // His client stops without logging out: his session, and its locks, live on.
        TApplRemote* remote = TApplRemote::Current();
        ASSERT_NE(remote, nullptr);
        clerkToken = remote->ClientToken(context.Application->Name);
        remote->SetClientToken(context.Application->Name, QString());
    });
    ASSERT_FALSE(clerkToken.isEmpty());
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK WHERE TNAME IN ('OV_USER', 'OV_PARAM')"), "0");
    as(OtherUser, [&](TZThread& context) {
        EXPECT_EQ(send(context, "SERVER_AG", "lock_data", {"", "CUSTOMER", customer, "CUSTOMER_OTHER.FM"}).mid(0, 2),
                  (QStringList{"ok", "clerk"}));
        EXPECT_EQ(write(context, "UPDATE CUSTOMER SET NOTES = 'by rita' WHERE CUSTOMER = " + customer), "error");
    });
    as(Administrator, [&](TZThread& context) {
        EXPECT_EQ(write(context, "UPDATE OV_PARAM SET DESCR = DESCR"), "ok");
        EXPECT_EQ(write(context, "UPDATE OV_USER SET UMENU = UMENU WHERE OV_USER = " + clerkKey), "ok");
    });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK WHERE FNAME = 'CUSTOMER_OTHER.FM'"), "0");
}

}  // namespace
}  // namespace zentra
