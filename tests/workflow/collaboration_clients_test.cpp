// Two users at two desktop clients of one hosting instance, all three live at once as
// processes on 127.0.0.1 (the clients offscreen, each driven by its own lines): admin edits
// customer C003 and holds its lock; anna, opening the same record, is told "Form is locked
// by user admin" and her save is refused; admin saves and the lock is gone. Then admin
// opens the record's history from the menu "Together" and finds his save there; he writes
// to anna in the demo's chat from the menu "Together", anna's client opens the chat
// with the line at its next poll, she answers, and both windows hold both lines.
// Screenshots of both clients go to the test output folder.

#include "core/users/password_hash.h"
#include "platform/base/registry.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>

namespace zentra {
namespace {

const QString kPassword = QStringLiteral("Collab-Clients-Pw");
const QString kAnnaPassword = QStringLiteral("Anna-Clients-Pw");

class CollaborationClients : public test::DemoHostFixture {
protected:
    CollaborationClients() : DemoHostFixture(kPassword, Ending::Kill) {}

    // One client process and the lines it answers.
    struct Client {
        QProcess* process = nullptr;
        QString login;

        // Sends `line` and reads the answer up to its "done"; a client that stops or hangs
        // fails the test with what it said.
        QStringList ask(const QString& line)
        {
            if (!line.isEmpty())
                process->write((line + u'\n').toUtf8());
            QStringList answer;
            QByteArray buffer;
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < kWaitMs) {
                while (process->canReadLine()) {
                    const QString text = QString::fromUtf8(process->readLine()).trimmed();
                    if (text == u"done")
                        return answer;
                    answer << text;
                }
                if (process->state() != QProcess::Running) {
                    ADD_FAILURE() << login.toStdString() << "'s client ended at \"" << line.toStdString()
                                  << "\": " << process->readAllStandardError().toStdString();
                    return answer;
                }
                process->waitForReadyRead(200);
            }
            ADD_FAILURE() << login.toStdString() << "'s client did not answer \"" << line.toStdString() << '"';
            return answer;
        }

        // A line whose answer must not name a fault.
        void act(const QString& line)
        {
            const QStringList answer = ask(line);
            for (const QString& text : answer)
                EXPECT_FALSE(text.startsWith(u"fault")) << login.toStdString() << ": " << text.toStdString();
        }
    };

    // A client of the host in its own registry: the host's key with the host's address,
    // logging in with the dialog (which the client's user answers).
    Client startClient(const QString& login, const QString& password)
    {
        const QString registry = root.filePath("registry-" + login);
        QDirIterator files(hostRegistry(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = registry + from.mid(hostRegistry().size());
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        {
            RegistryStore store(registry);
            RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
            key.WriteString(QStringLiteral("DovaRuzirServer"), QStringLiteral("127.0.0.1"));
            key.WriteString(QStringLiteral("ACTIVE_DIRECTORY"), QStringLiteral("NO"));
            key.WriteString(QStringLiteral("PASSWORDLESS_LOGIN"), QStringLiteral("NO"));
        }
        QProcessEnvironment environment = env;
        environment.insert("ZENTRA_REGISTRY_ROOT", registry);
        processes.push_back(std::make_unique<QProcess>());
        Client client{processes.back().get(), login};
        client.process->setProcessEnvironment(environment);
        test::TieToTest(*client.process);
        client.process->start(ZENTRA_COLLAB_CLIENT, {login, password});
        EXPECT_TRUE(client.process->waitForStarted(kWaitMs));
        const QStringList ready = client.ask({});
        EXPECT_TRUE(ready.contains("ready " + login)) << ready.join('\n').toStdString();
        return client;
    }

    static QString shot(const char* name) { return test::outputFolder() + "/collab_" + name + ".png"; }
};

TEST_F(CollaborationClients, ALockedRecordAndAChatBetweenTwoLiveClients)
{
    hostExecute("UPDATE OV_USER SET UPASSWORD = :P WHERE UNAME = 'anna'", HashPassword(kAnnaPassword, 1000));
    ASSERT_NO_FATAL_FAILURE(startHost());
    const QString customer = hostValue("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C003'");
    const QString name = hostValue("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer);
    Client admin = startClient("admin", kPassword);
    Client anna = startClient("anna", kAnnaPassword);

    // admin changes the name: the record is his while his form is open.
    admin.act("open " + customer);
    admin.act("type NAME Nordwind Handel AG");
    EXPECT_EQ(hostValue("SELECT U.UNAME FROM OV_RECLOCK L JOIN OV_USER U ON U.OV_USER = L.OV_USER WHERE L.RECID = '"
                        + customer + "'"),
              "admin");

    // anna opens it too: she is told who holds it, and her save writes nothing.
    anna.act("open " + customer);
    anna.act("type NAME Taken over");
    EXPECT_TRUE(anna.ask("shown").contains("shown A_USERS_MESSAGE:Form is locked by user admin"));
    anna.act("grab " + shot("anna_locked"));
    anna.act("click SaveButton");
    EXPECT_TRUE(
        anna.ask("shown").contains("shown A_USERS_MESSAGE:Data will not saved, because they are not locked for that!"));
    EXPECT_EQ(hostValue("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer), name);
    admin.act("grab " + shot("admin_editing"));

    // admin saves: his name stands and the lock is given back.
    admin.act("click SaveButton");
    EXPECT_EQ(hostValue("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = " + customer), "Nordwind Handel AG");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_RECLOCK WHERE RECID = '" + customer + "'"), "0");
    EXPECT_TRUE(admin.ask("shown").filter("locked").isEmpty());

    // The record's history, from the menu with its form on top, lists admin's save.
    admin.act("open " + customer);
    admin.act("menu Together|History of the record");
    const QStringList history = admin.ask("rows OV_HISTORY.FM");
    EXPECT_FALSE(history.isEmpty() || history == QStringList{"no list"});
    EXPECT_TRUE(std::all_of(history.begin(), history.end(), [](const QString& row) { return row.contains("|admin|"); }))
        << history.join('\n').toStdString();

    // admin writes to anna from the menu; her client opens the chat at its next poll.
    admin.act("menu Together|Team chat");
    admin.act("chat 1 !Can we raise their credit to 8000?");
    EXPECT_EQ(hostValue("SELECT U.UNAME FROM OV_CHAT_ENTRY E JOIN OV_USER U ON U.OV_USER = E.OV_USER"), "admin");
    EXPECT_EQ(hostValue("SELECT OPEN_FLAG FROM OV_CHAT_ENTRY"), "1");
    EXPECT_EQ(anna.ask("lines 1"), QStringList{"no window"});
    anna.act("poll");
    const auto holds = [](const QStringList& lines, const QString& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
    };
    EXPECT_TRUE(holds(anna.ask("lines 1"), "Can we raise their credit to 8000?"));

    // She answers; admin's window shows it at his next poll, and both hold the history.
    anna.act("chat 1 !Yes, up to 8000.");
    admin.act("poll");
    for (Client* client : {&admin, &anna}) {
        const QStringList lines = client->ask("lines 1");
        SCOPED_TRACE(client->login.toStdString() + ":\n" + lines.join('\n').toStdString());
        EXPECT_TRUE(holds(lines, "Can we raise their credit to 8000?"));
        EXPECT_TRUE(holds(lines, "Yes, up to 8000."));
        // The newest line first.
        EXPECT_LT(lines.indexOf(QRegularExpression(".*Yes, up to 8000.*")),
                  lines.indexOf(QRegularExpression(".*Can we raise.*")));
    }
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CHAT_ENTRY WHERE OV_CHAT = 1"), "2");
    admin.act("grab " + shot("admin_chat"));
    anna.act("grab " + shot("anna_chat"));
    admin.ask("quit");
    anna.ask("quit");
}

}  // namespace
}  // namespace zentra
