// The developer built-ins on agent prototypes between two processes on 127.0.0.1: a
// hosting instance of the program with the demo, and this test as the developer's client.
// A prototype's code is replaced from a file of the project (the host keeps the new code;
// a new name makes a new prototype), exported to a file of the project and never outside
// its folders, and edited in the code editor's agent mode from the control panel (the host
// keeps the edit); a session without the developer right is refused before anything is
// sent.

#include "admin/packages/package_commands.h"
#include "admin/packages/package_jobs.h"
#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "core/users/user_rights.h"
#include "devtools/action_catalogue.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools/control_panel.h"
#include "devtools/field_description.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"
#include "tests/support/demo_clients_fixture.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kPassword = QStringLiteral("Developer-Agent-Tools-Pw");
const QString kClerkPassword = QStringLiteral("Developer-Tools-Clerk-Pw-7");

class DeveloperAgentToolsTest : public test::DemoClientsFixture {
protected:
    DeveloperAgentToolsTest() : DemoClientsFixture(kPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        // The demo leaves the clerk's password to an administrator.
        hostExecute("UPDATE OV_USER SET UPASSWORD = :P WHERE UNAME = 'anna'", HashPassword(kClerkPassword, 1000));
        ASSERT_NO_FATAL_FAILURE(startHost());
    }
    QString storedCodeHolding(const QString& agent, const QString& text) const
    {
        return hostValue(
            QStringLiteral("SELECT COUNT(*) FROM OV_STATUS WHERE ANAME = '%1.' AND VVAL LIKE '%%2%'").arg(agent, text));
    }
};

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// An agent's code with one activity, which the action assigns.
QString codeSaying(const QString& agent, const QString& text)
{
    return QStringLiteral("start_agent_info\n   AgentName = \"%1\"\nend_agent_info\n\n"
                          "start_bpm_activity \"Remind\"\nstart_bpm_subactivity \"Look\"\n"
                          "    call message(\"looking\")\nend_bpm_subactivity\nend_bpm_activity\n\n"
                          "start_action\n     call message(\"%2\")\n"
                          "     callwait bpm_assign_job ( \"Remind\" , __activation_user , \"\" , 0 , 1 )\nend_action")
        .arg(agent, text);
}

TEST_F(DeveloperAgentToolsTest, PrototypesAreReplacedAndExportedInsideTheProject)
{
    auto user = std::make_shared<test::MessageKeeper>();
    const QString project = clientFolder("admin");
    ASSERT_TRUE(QDir().mkpath(project));
    asClient(
        "admin", kPassword,
        [&](TZThread& context) {
            const auto run = [&](const QString& command) { AgentEngine()->RunCommandText(command, nullptr, &context); };

            // The demo's prototype gets the code of a file; the host keeps it.
            writeFile(QDir(project).filePath("REMINDER.CD"), codeSaying("DEMO_REMINDER", "replaced-by-developer"));
            EXPECT_EQ(storedCodeHolding("DEMO_REMINDER", "replaced-by-developer"), "0");
            run(QStringLiteral("call ReplaceAgentPrototype(\"DEMO_REMINDER\", \"REMINDER.CD\")"));
            EXPECT_NE(storedCodeHolding("DEMO_REMINDER", "replaced-by-developer"), "0");
            EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_AGENT WHERE AGENTNAME = 'DEMO_REMINDER'"), "1");

            // A name the host does not know becomes a new prototype with that code.
            writeFile(QDir(project).filePath("NEWCOMER.CD"), codeSaying("DEV_NEWCOMER", "a-new-prototype"));
            run(QStringLiteral("call ReplaceAgentPrototype(\"DEV_NEWCOMER\", \"NEWCOMER.CD\")"));
            EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_AGENT WHERE AGENTNAME = 'DEV_NEWCOMER'"), "1");
            EXPECT_NE(storedCodeHolding("DEV_NEWCOMER", "a-new-prototype"), "0");

            // Exported into the project; a name that leads out of it writes nothing.
            run(QStringLiteral("call ExportAgentCode(\"DEMO_REMINDER\", \"EXPORTED.CD\")"));
            QFile exported(QDir(project).filePath("EXPORTED.CD"));
            ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
            EXPECT_TRUE(exported.readAll().contains("replaced-by-developer"))
                << "messages: " << user->shown.join(" | ").toStdString();
            EXPECT_THROW(run(QStringLiteral("call ExportAgentCode(\"DEMO_REMINDER\", \"../OUTSIDE.CD\")")),
                         std::exception);
            EXPECT_FALSE(QFile::exists(root.filePath("OUTSIDE.CD")));
            // An agent the server does not have is no empty code: the export says so, writes nothing.
            EXPECT_THROW(run(QStringLiteral("call ExportAgentCode(\"NO_SUCH_AGENT\", \"MISSING.CD\")")),
                         std::exception);
            EXPECT_FALSE(QFile::exists(QDir(project).filePath("MISSING.CD")));

            // The prototype from the control panel, in the code editor's agent mode: a line typed
            // into its activity's section is saved, and the host holds it.
            run(QStringLiteral("call show_developer()"));
            ControlPanel* panel = test::ShownWindow<ControlPanel>();
            ASSERT_NE(panel, nullptr) << user->shown.join(" | ").toStdString();
            ASSERT_TRUE(panel->selectNode("Agent Prototypes", "DEV_NEWCOMER"));
            panel->editItem();
            CodeWindow* agentWindow = test::ShownWindow<CodeWindow>();
            ASSERT_NE(agentWindow, nullptr);
            CodeFrame& frame = *agentWindow->frame();
            EXPECT_EQ(frame.mode(), CodeFrame::Mode::Agent);
            EXPECT_TRUE(frame.memo()->toPlainText().contains(u"a-new-prototype"))
                << frame.memo()->toPlainText().toStdString() << "\n"
                << user->shown.join(" | ").toStdString();
            const QRect line = frame.memo()->lineRect(2);  // the assignment of "Remind"
            test::screen::DoubleClick(frame.memo()->viewport(), QPoint(line.left() + 40, line.center().y()));
            ASSERT_EQ(frame.currentSection(), 0);
            test::screen::ClickLineEnd(frame.step(), 2);
            test::screen::Key(agentWindow, Qt::Key_Return);
            test::screen::Type(agentWindow, QStringLiteral("    call message(\"edited-in-agent-mode\")"));
            frame.action(QStringLiteral("save"))->trigger();
            EXPECT_NE(storedCodeHolding("DEV_NEWCOMER", "edited-in-agent-mode"), "0");
            agentWindow->close();
            panel->close();

            // Without the developer right: told so, and the host's code stays.
            context.State<UserRights>() = UserRights{};
            writeFile(QDir(project).filePath("SNEAKY.CD"), codeSaying("DEMO_REMINDER", "not-a-developer"));
            user->shown.clear();
            run(QStringLiteral("call ReplaceAgentPrototype(\"DEMO_REMINDER\", \"SNEAKY.CD\")"));
            EXPECT_EQ(user->shown, QStringList{"A_USERS_MESSAGE:You must have the \"Developer\" role!"});
            EXPECT_EQ(storedCodeHolding("DEMO_REMINDER", "not-a-developer"), "0");
            EXPECT_NE(storedCodeHolding("DEMO_REMINDER", "replaced-by-developer"), "0");
        },
        user);
}

// "Publish Agent" in the agent's editor puts the command that starts it into the host's
// action catalogue, once however often it is pressed; a clerk's request to publish is
// refused by the host and stores nothing.
TEST_F(DeveloperAgentToolsTest, PublishingAnAgentIsForDevelopersOnly)
{
    const QString published =
        QStringLiteral("SELECT COUNT(*) FROM OV_ACTMAP WHERE ACOMMAND = 'call bpm_startagent(\"DEMO_REMINDER\")'");
    EXPECT_EQ(hostValue(published), "0");
    auto user = std::make_shared<test::MessageKeeper>();
    asClient(
        "admin", kPassword,
        [&](TZThread& context) {
            AgentEngine()->RunCommandText(QStringLiteral("call show_developer()"), nullptr, &context);
            ControlPanel* panel = test::ShownWindow<ControlPanel>();
            ASSERT_NE(panel, nullptr) << user->shown.join(" | ").toStdString();
            ASSERT_TRUE(panel->selectNode("Agent Prototypes", "DEMO_REMINDER"));
            const QRect at = panel->tree()->visualItemRect(panel->tree()->currentItem());
            QTest::mouseClick(panel->tree()->viewport(), Qt::LeftButton, {}, at.center());
            QTest::mouseDClick(panel->tree()->viewport(), Qt::LeftButton, {}, at.center());
            CodeWindow* agentWindow = test::ShownWindow<CodeWindow>();
            ASSERT_NE(agentWindow, nullptr) << user->shown.join(" | ").toStdString();
            QAction* publish = agentWindow->frame()->action(QStringLiteral("publishAgent"));
            ASSERT_TRUE(publish && publish->isVisible());
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(agentWindow->frame()->toolBar()->widgetForAction(publish), Qt::LeftButton);
            EXPECT_TRUE(user->shown.isEmpty()) << user->shown.join(" | ").toStdString();
            EXPECT_EQ(hostValue(published), "1");
            agentWindow->editor()->document()->setModified(false);
            agentWindow->close();
            panel->close();
        },
        user);
    asClient("anna", kClerkPassword, [&](TZThread& clerk) {
        const QString refusal =
            PublishToActionMap(clerk, QStringLiteral("Sneaky"), QStringLiteral("call message(\"sneaky\")"));
        EXPECT_TRUE(refusal.contains("developers", Qt::CaseInsensitive)) << refusal.toStdString();
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_ACTMAP WHERE ADESCR = 'Sneaky'"), "0");
    });
}

// A package's actions are published with links to the positions of the user who installs
// them: publishing twice keeps one catalogue entry and offers it to each position once more,
// marked new; removing it takes its links too; removing an entry the catalogue lacks
// changes nothing. A clerk can neither remove entries nor describe the dictionary.
TEST_F(DeveloperAgentToolsTest, CatalogueEntriesAreLinkedToPositionsAndRemovedByDevelopersOnly)
{
    for (const char* position : {"7", "8"})
        hostExecute(QStringLiteral("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, :P FROM OV_USER "
                                   "WHERE UNAME = 'admin'"),
                    QString::fromLatin1(position));
    const int positions =
        hostValue("SELECT COUNT(*) FROM OV_ORGAN WHERE KUSER = (SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin')")
            .toInt();
    ASSERT_GE(positions, 2);
    const QString entries = QStringLiteral("SELECT COUNT(*) FROM OV_ACTMAP WHERE ADESCR = 'Price list'");
    const QString links = QStringLiteral(
        "SELECT COUNT(*) || '/' || COALESCE(SUM(NEWACT_FLAG = '1'), 0) || '/' || COUNT(DISTINCT OV_POS) "
        "FROM OV_POS_ACTMAP WHERE OV_ACTMAP IN (SELECT OV_ACTMAP FROM OV_ACTMAP WHERE ADESCR = 'Price list')");
    asClient("admin", kPassword, [&](TZThread& context) {
        EXPECT_EQ(PublishToActionMap(context, "Price list", "call OpenForm(\"ptBrowse\",\"PRICES.FM\")", true), "");
        EXPECT_EQ(PublishToActionMap(context, "Price list", "call OpenForm(\"ptBrowse\",\"PRICES2.FM\")", true), "");
        EXPECT_EQ(PublishToActionMap(context, "Kept", "call message(\"kept\")"), "");
        EXPECT_EQ(hostValue(entries), "1");
        EXPECT_EQ(hostValue("SELECT ACOMMAND FROM OV_ACTMAP WHERE ADESCR = 'Price list'"),
                  "call OpenForm(\"ptBrowse\",\"PRICES2.FM\")");
        EXPECT_EQ(hostValue(links), QStringLiteral("%1/%1/%2").arg(2 * positions).arg(positions));
        EXPECT_EQ(DeleteFromActionMap(context, "Not in the catalogue"), "");
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_ACTMAP WHERE ADESCR IN ('Price list', 'Kept')"), "2");
    });
    asClient("anna", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_TRUE(DeleteFromActionMap(clerk, "Price list").contains("developers", Qt::CaseInsensitive));
        EXPECT_EQ(hostValue(entries), "1");
        const QString before = hostValue("SELECT DESCR FROM OV_LOC21 WHERE FILENAME = 'PRODUCT'");
        EXPECT_TRUE(WriteFieldDescription(clerk, "PRODUCT", "PRICE", {"Taken", "1", "Taken", "1"})
                        .contains("developers", Qt::CaseInsensitive));
        EXPECT_EQ(hostValue("SELECT DESCR FROM OV_LOC21 WHERE FILENAME = 'PRODUCT'"), before);
    });
    asClient("admin", kPassword, [&](TZThread& context) {
        // Names the schema lacks are refused before any statement.
        EXPECT_FALSE(WriteFieldDescription(context, "NO_SUCH_TABLE", "X", {"a", "1", "b", "1"}).isEmpty());
        // A package's removal takes its actions out as the catalogue does, links and all.
        EXPECT_EQ(SessionPackageServices(context, *AgentEngine()).deleteAction("Price list"), "");
        EXPECT_EQ(hostValue(entries), "0");
        EXPECT_EQ(
            hostValue("SELECT COUNT(*) FROM OV_POS_ACTMAP WHERE OV_ACTMAP NOT IN (SELECT OV_ACTMAP FROM OV_ACTMAP)"),
            "0");
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_ACTMAP WHERE ADESCR = 'Kept'"), "1");
    });
}

// "ImportResFiles" from a developer's script: the host registers every file of its
// resource folder as a document (a folder is none), once however often it is asked.
TEST_F(DeveloperAgentToolsTest, ImportResFilesRegistersEveryResourceFileOfTheHost)
{
    const QDir resources(root.filePath(QStringLiteral("host/RESOURCES")));
    const QString registered = QStringLiteral("SELECT COUNT(*) FROM OV_DOC WHERE DDIR = '[RESOURCE]'");
    EXPECT_EQ(hostValue(registered), "0");
    auto user = std::make_shared<test::MessageKeeper>();
    asClient(
        "admin", kPassword,
        [&](TZThread& context) {
            AgentEngine()->RunCommandText(QStringLiteral("call ImportResFiles()"), nullptr, &context);
            AgentEngine()->RunCommandText(QStringLiteral("call ImportResFiles()"), nullptr, &context);
        },
        user);
    // The host's files as they are now (the session may have left files of its own there).
    const int files = int(resources.entryList(QDir::Files | QDir::Hidden | QDir::System).size());
    ASSERT_GT(files, 2);
    EXPECT_EQ(hostValue(registered).toInt(), files) << user->shown.join(" | ").toStdString();
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC WHERE STORED_FILE_NAME = '[RESOURCE]\\ORDERS_AFTERPOST.CD' AND "
                        "FILE_NAME = 'ORDERS_AFTERPOST.CD'"),
              "1");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC WHERE FILE_NAME IN ('.', '..', 'AGENTS')"), "0");
}

// OpenCodeEditor fetches a script from the host into the project's copy of the server's
// files and shows it there; the host gives scripts to developers only, so a clerk's fetch
// of the same file brings nothing.
TEST_F(DeveloperAgentToolsTest, ScriptsAreFetchedFromTheServerForDevelopersOnly)
{
    const QString script = QStringLiteral("ORDERS_AFTERPOST.CD");
    QFile original(root.filePath("host/RESOURCES/" + script));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(original.readAll()).trimmed();
    ASSERT_FALSE(text.isEmpty());
    auto user = std::make_shared<test::MessageKeeper>();
    asClient(
        QStringLiteral("admin"), kPassword,
        [&](TZThread& context) {
            AgentEngine()->RunCommandText(QStringLiteral("call OpenCodeEditor(\"%1\")").arg(script), nullptr, &context);
            CodeWindow* window = test::ShownWindow<CodeWindow>();
            ASSERT_NE(window, nullptr) << user->shown.join(" | ").toStdString();
            const QString copy = QDir(ResolvePath(ServerCopyFolderOf(context))).filePath(script);
            EXPECT_EQ(window->filePath(), QDir::cleanPath(copy));
            EXPECT_EQ(window->editor()->toPlainText().trimmed(), text);
            EXPECT_FALSE(window->readOnlyBox()->isChecked());
            window->close();
        },
        user);
    asClient(
        QStringLiteral("anna"), kClerkPassword,
        [&](TZThread& context) {
            EXPECT_FALSE(FetchResourceFile(script, ServerAddressOf(context), context));
            EXPECT_FALSE(QFile::exists(QDir(ResolvePath(ServerCopyFolderOf(context))).filePath(script)));
        },
        user);
}

}  // namespace
}  // namespace zentra
