// Documents between two processes on 127.0.0.1: a hosting instance of the program with the
// demo and its documents folder, and this test as a client logged in as the administrator
// or as a clerk. A document is fetched by its key, only with the right to read it, only
// while its file lies inside the application's folders; a grant and a drop count at the
// clerk's very next request.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "script/engine.h"

#include "services/file_transfer.h"
#include "storage/query/zquery.h"
#include "tests/support/demo_clients_fixture.h"
#include <QDate>

namespace zentra {
namespace {

const QString kPassword = QStringLiteral("Two-Process-Documents-Pw");
const QString kClerkPassword = QStringLiteral("Clerk-Documents-Pw-3");

class DocumentsTwoProcessTest : public test::DemoClientsFixture {
protected:
    DocumentsTwoProcessTest() : DemoClientsFixture(kPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        docs = root.filePath("host-docs");
        {
            RegistryStore store(hostRegistry());
            RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
            key.WriteString(QStringLiteral("ORVODOCUMENTSDIR"), docs);
        }
        write(docs + "/OrvoDocuments/DOC1/plan.pdf", "the plan");
        write(root.filePath("outside/secret.txt"), "secret");
        QDir().mkpath(docs + "/OrvoDocuments/DOC3");
        QFile::link(root.filePath("outside/secret.txt"), docs + "/OrvoDocuments/DOC3/link.txt");
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                       + root.filePath("host/DEMO.sqlite"));
        connection.open();
        connection.execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER, UPASSWORD) "
                           "VALUES (77, 'clerk', 'clerk', 'Logged Out', '0', '0', '"
                           + HashPassword(kClerkPassword, 1000) + "')");
        const QString admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        for (const QString& sql : {
                 QString("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (1, 'plan.pdf', "
                         "'[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\plan.pdf')"),
                 "INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (2, 'secret.txt', '"
                     + root.filePath("outside/secret.txt") + "')",
                 QString("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (3, 'link.txt', "
                         "'[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC3\\link.txt')"),
                 "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (1, " + admin + ", '1')",
             })
            connection.execute(sql);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Whether the client fetched the document's file, and with which bytes.
    QString fetch(TZThread& context, const QString& kind, const QString& name, const QString& key)
    {
        QDir().mkpath(root.filePath("fetched"));
        const QString local = root.filePath("fetched/" + kind + key);
        QFile::remove(local);
        if (!GetFileFromServer(context, kind, name, local, key))
            return "refused";
        QFile file(local);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "<missing>";
    }

    // What the user gets from viewing the document through the script built-in: the
    // bytes of the file handed to the desktop, or the reason he is given.
    QString view(const QString& login, const QString& password, const QString& key)
    {
        QString seen;
        TDAppl appl;
        TSessionPool sessions(appl);
        const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
        RegisterStartUpSession(appl, sessions);
        appl.Services.ShowUserMessage = [](const QString&, const QString&) {};
        appl.Services.OpenWithShell = [&](const QString& file) {
            QFile opened(file);
            seen = opened.open(QIODevice::ReadOnly) ? "opened: " + QString::fromUtf8(opened.readAll()) : "<missing>";
        };
        TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("viewer-" + login), login);
        context.Password = password;
        appl.LoginUser(true, context);
        EXPECT_EQ(appl.Login.Result, 1) << login.toStdString();
        RunState().LastError.clear();
        try {
            appl.Services.RunScript("call DocView(\"" + key + "\",\"\",\"\")", context, nullptr);
        } catch (const std::exception& e) {
            seen = "told: " + QString::fromUtf8(e.what());
        }
        if (!RunState().LastError.isEmpty())
            seen = "told: " + RunState().LastError;
        appl.EndSession();
        return seen;
    }

    static void perm(TZThread& context, const QString& action, const QStringList& parameters)
    {
        SendAgentMessage("SERVER_AG", action, parameters, QString(), context.SessionKey, true, false, context);
    }

    // A statement the client sends as its own, as any user may try; its error, if any.
    static QString statement(TZThread& context, const QString& sql)
    {
        TZQuery query(&context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{sql};
        query.ExecuteStatement(false);
        return query.LastError;
    }

    // A new document of the user's own, uploaded from a local file: its key.
    QString upload(TZThread& context, const QString& name, const QByteArray& bytes)
    {
        const QString local = root.filePath("local/" + name);
        write(local, bytes);
        return SendFileToServer(context, "Documents", local, name, "0");
    }

    QString docs;
};

TEST_F(DocumentsTwoProcessTest, ADocumentIsFetchedByItsKeyWithItsRightsFromInsideTheApplication)
{
    const QString stored = docs + "\\OrvoDocuments\\DOC1\\plan.pdf";
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_EQ(fetch(clerk, "Documents", "plan.pdf", "1"), "refused");  // the admin's alone
        EXPECT_EQ(fetch(clerk, "Path", stored, "1"), "refused");
        // Documents open to everybody, but whose files lie outside the application's
        // folders, directly or through a link, are not served.
        EXPECT_EQ(fetch(clerk, "Path", root.filePath("outside/secret.txt"), "2"), "refused");
        EXPECT_EQ(fetch(clerk, "Path", "link.txt", "3"), "refused");
        // A path the caller names is never read: only the one the document's row holds.
        EXPECT_EQ(fetch(clerk, "Path", root.filePath("outside/secret.txt"), "3"), "refused");
    });
    asClient("admin", kPassword, [&](TZThread& admin) {
        EXPECT_EQ(fetch(admin, "Documents", "plan.pdf", "1"), "the plan");
        EXPECT_EQ(fetch(admin, "Path", stored, "1"), "the plan");
        perm(admin, "set_document_perm", {"1", "clerk", "", "0", "0", "1"});
    });
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_EQ(fetch(clerk, "Path", "plan.pdf", "1"), "the plan");
        // Granting himself owner is refused: the rows stay as the administrator left them.
        perm(clerk, "set_document_perm", {"1", "clerk", "", "1", "1", "1"});
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_DOC = 1"), "2");
    });
    asClient("admin", kPassword, [&](TZThread& admin) { perm(admin, "drop_document_perm", {"1", "clerk", ""}); });
    asClient("clerk", kClerkPassword,
             [&](TZThread& clerk) { EXPECT_EQ(fetch(clerk, "Documents", "plan.pdf", "1"), "refused"); });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC_PERM_USER WHERE OV_USER = 77"), "0");
}

// Viewing a restricted document: the administrator's client fetches it into My Edits and
// opens it; the clerk's is refused by the server and tells him why, opening nothing.
TEST_F(DocumentsTwoProcessTest, AUserWithoutTheRightIsToldTheServerRefusedToShowTheDocument)
{
    EXPECT_EQ(view("admin", kPassword, "1"), "opened: the plan");
    const QString clerk = view("clerk", kClerkPassword, "1");
    EXPECT_TRUE(clerk.startsWith("told: ") && clerk.size() > 10) << clerk.toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath("viewer-clerk/My Edits/plan.pdf")));
}

// The clerk points the row of a document of his own at files that are not his: another
// user's document, a script source of the application, the day's log, the same through
// "..", an absolute path or a link. Whether or not his statement is let through, the row
// is made to say so, and "Path" with his own key serves none of them: a document's file
// comes only from its own folder. His own file still comes back.
TEST_F(DocumentsTwoProcessTest, AUsersDocumentServesOnlyTheFileOfItsOwnFolder)
{
    const QString resources = root.filePath("host/RESOURCES");
    write(resources + "/PRICING.CD", "procedure Pricing() ...");
    const QString log = resources + "/BACKUP/" + TDAppl::DailyLogFileName(QDate::currentDate());
    if (!QFile::exists(log))
        write(log, "the day's log");
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        const QString key = upload(clerk, "offer.txt", "an offer");
        ASSERT_FALSE(key.isEmpty());
        EXPECT_EQ(fetch(clerk, "Path", "offer.txt", key), "an offer");
        EXPECT_EQ(fetch(clerk, "Resource", "PRICING.CD", ""), "refused");
        QFile::link(docs + "/OrvoDocuments/DOC1/plan.pdf", docs + "/OrvoDocuments/DOC" + key + "/alias.pdf");
        const struct {
            QString stored, name;
        } aimedAt[] = {
            {"[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC1\\plan.pdf", "plan.pdf"},
            {"[RESOURCE]\\PRICING.CD", "PRICING.CD"},
            {"[RESOURCE]\\BACKUP\\" + QFileInfo(log).fileName(), QFileInfo(log).fileName()},
            {"[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC" + key + "\\..\\DOC1\\plan.pdf", "plan.pdf"},
            {docs + "/OrvoDocuments/DOC1/plan.pdf", "plan.pdf"},
            {"[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC" + key + "\\alias.pdf", "alias.pdf"},
        };
        for (const auto& target : aimedAt) {
            SCOPED_TRACE(target.stored.toStdString());
            statement(clerk, "UPDATE OV_DOC SET STORED_FILE_NAME = '" + target.stored + "' WHERE OV_DOC = " + key);
            hostExecute("UPDATE OV_DOC SET STORED_FILE_NAME = :P WHERE OV_DOC = " + key, target.stored);
            EXPECT_EQ(fetch(clerk, "Path", target.name, key), "refused");
        }
    });
    EXPECT_EQ(hostProcess->state(), QProcess::Running);
}

// The agents' folder holds their code and their processes' saved state: a clerk fetches
// none of it, an administrator does.
TEST_F(DocumentsTwoProcessTest, AgentsSavedStateIsServedToAdministratorsOnly)
{
    write(root.filePath("host/RESOURCES/AGENTS/902.pr"), "procedure lines and variables");
    asClient("clerk", kClerkPassword,
             [&](TZThread& clerk) { EXPECT_EQ(fetch(clerk, "Agents", "902.pr", ""), "refused"); });
    asClient("admin", kPassword, [&](TZThread& admin) {
        EXPECT_EQ(fetch(admin, "Agents", "902.pr", ""), "procedure lines and variables");
    });
}

// A document nobody was given is the administrators' alone; what the clerk uploads is his,
// and he grants it to whom he likes.
TEST_F(DocumentsTwoProcessTest, TheUploaderOwnsHisDocumentAndOneWithoutPermissionsIsTheAdministrators)
{
    write(docs + "/OrvoDocuments/DOC4/minutes.txt", "board minutes");
    hostExecute("INSERT INTO OV_DOC (OV_DOC, FILE_NAME, STORED_FILE_NAME) VALUES (4, 'minutes.txt', "
                "'[ORVODOCUMENTSDIR]\\OrvoDocuments\\DOC4\\minutes.txt')");
    QString key;
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_EQ(fetch(clerk, "Documents", "minutes.txt", "4"), "refused");
        EXPECT_EQ(fetch(clerk, "Path", "minutes.txt", "4"), "refused");
        key = upload(clerk, "offer.txt", "an offer");
        ASSERT_FALSE(key.isEmpty());
        EXPECT_EQ(fetch(clerk, "Documents", "offer.txt", key), "an offer");
        perm(clerk, "set_document_perm", {key, "admin", "", "0", "0", "1"});
    });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC_PERM_USER WHERE OV_DOC = " + key
                        + " AND OV_USER = 77 AND "
                          "ISOWNER = '1'"),
              "1");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_DOC = " + key), "2");
    asClient("admin", kPassword, [&](TZThread& admin) {
        EXPECT_EQ(fetch(admin, "Documents", "minutes.txt", "4"), "board minutes");
        EXPECT_EQ(fetch(admin, "Documents", "offer.txt", key), "an offer");
    });
}

}  // namespace
}  // namespace zentra
