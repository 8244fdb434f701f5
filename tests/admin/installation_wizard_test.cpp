// The installation wizard offscreen, filled by keys and saved with the mouse: a server's
// values are refused while one fails its check (the wizard stays open with what was
// typed), then written, the connection string with its password to the owner-only
// secrets file alone, and an unprepared database goes on into the database manager; a
// client's settings stay open after saving; the demo client is installed without a window.
// The checks of both pages as a table.

#include "admin/admin_commands.h"
#include "admin/installation_wizard.h"
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/registry.h"
#include "script/engine.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Works the installation wizard as a user would, with keys and clicks on its named fields, and
// reads the outcome back from the registry. The fixture points the registry at a temporary folder,
// builds an application called SHOP with a session, and puts Messages in place of the user's
// message boxes, so each refusal lands in a list. The tests type values, press the button, then
// compare the messages, the wizard's state and the stored values. The plain checks behind both
// pages are called without a window, and the last test opens the wizard through its script
// command.
class Messages : public UserInteraction {
public:
    void ShowMessage(const QString&, const QString& text) override { shown << text; }
    QStringList shown;
};

class InstallationWizardTest : public testing::Test {
protected:
    // The variable is set before TDAppl is made, so nothing the application does can reach another
    // registry. The temporary folder and the message list already exist here, since members are
    // initialised before the constructor's body. The fixture keeps its own share of user to read
    // the messages later.
    InstallationWizardTest()
    {
        qputenv("ZENTRA_REGISTRY_ROOT", registry.path().toUtf8());
        appl = std::make_unique<TDAppl>();
        appl->User = user;
        application = appl->AddServer("SHOP");
        application->RegistryKeyName = "SHOP";
        application->ServerContext = std::make_unique<TZThread>();
        application->ServerContext->Application = application;
    }
    // The variable belongs to the whole process, so it is removed before later tests can meet a
    // folder that is gone. The body runs before the members are destroyed: appl is taken down with
    // the variable already unset.
    ~InstallationWizardTest() override { qunsetenv("ZENTRA_REGISTRY_ROOT"); }

    TZThread& session() { return *application->ServerContext; }
    QString stored(const QString& value) { return appl->ReadRegistryConfig("SHOP", value, true, &session()); }
    // Replaces what a field holds, by its object name. The click gives it the focus, and the old
    // text is selected and deleted first, since typed keys would otherwise add to it. A missing
    // field fails the test but leaves only this helper.
    static void type(InstallationWizard& wizard, const char* field, const QString& text)
    {
        auto* edit = wizard.findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr) << field;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The button has the same object name on the server's and the client's page, so one helper
    // serves both.
    static void pressContinue(InstallationWizard& wizard)
    {
        QTest::mouseClick(wizard.findChild<QPushButton*>("AdvGlowButton1"), Qt::LeftButton);
    }

    QTemporaryDir registry;
    std::shared_ptr<Messages> user = std::make_shared<Messages>();
    std::unique_ptr<TDAppl> appl;
    TZServer* application = nullptr;
};

TEST(InstallationChecks, PortsMailsAndFoldersAreChecked)
{
    // A set of values that passes both checks. Each case below copies it and spoils one field, so
    // a refusal can only come from that field.
    InstallationSettings good;
    good.port = "8091";
    good.installationMail = "owner@shop.example";
    good.documentsFolder = "/srv/docs";
    EXPECT_TRUE(ServerSettingsRefusal(good).isEmpty());
    EXPECT_TRUE(ClientSettingsRefusal(good).isEmpty());
    const QString badPort = "You must enter a valid \"Communication Port\"!";
    // "0" is a number but no usable port; the others are no numbers at all. Both pages refuse them
    // with the same words.
    for (const char* port : {"0", "", "abc", " "}) {
        InstallationSettings s = good;
        s.port = port;
        EXPECT_EQ(ServerSettingsRefusal(s), badPort) << port;
        EXPECT_EQ(ClientSettingsRefusal(s), badPort) << port;
    }
    InstallationSettings noMail = good;
    noMail.installationMail = "owner.shop.example";
    EXPECT_EQ(ServerSettingsRefusal(noMail), "You must enter a valid \"Installation Mail\"!");
    InstallationSettings noFolder = good;
    noFolder.documentsFolder = "";
    EXPECT_EQ(ServerSettingsRefusal(noFolder), "You must enter a valid directory in \"OrvoDocuments dir\"!");
}

TEST_F(InstallationWizardTest, AServerIsCheckedWrittenWithItsSecretApartAndItsDatabaseBuilt)
{
    InstallationWizard wizard(*appl, session(), "INSTALL_SERVER");
    QStringList opened;
    // Takes the place of the real database manager and only notes the option it would be opened
    // with.
    wizard.OpenDatabaseManager = [&](const QString& option) { opened << option; };
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_EQ(wizard.findChild<QLineEdit*>("edit22")->text(), "8091");  // the default port

    // The first press meets a mail without an @ while the port is still 8091, so only the mail is
    // refused. Then the mail is mended and the port set to 0, so the second press refuses only the
    // port. Each press adds one message.
    type(wizard, "edit20", "owner.shop.example");
    pressContinue(wizard);
    type(wizard, "edit20", "owner@shop.example");
    type(wizard, "edit22", "0");
    pressContinue(wizard);
    EXPECT_EQ(user->shown, (QStringList{"You must enter a valid \"Installation Mail\"!",
                                        "You must enter a valid \"Communication Port\"!"}));
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.findChild<QLineEdit*>("edit20")->text(), "owner@shop.example");

    const QString connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/shop.sqlite;"
                               "Jet OLEDB:Database Password=Db-Secret-48";
    type(wizard, "edit22", "8095");
    type(wizard, "edit23", "/srv/docs");
    type(wizard, "edit21", connection);
    wizard.findChild<QComboBox*>("combo22")->setCurrentText("NO");
    // A picture of the filled page is saved only when the variable names a folder; an ordinary run
    // skips this.
    if (const QString folder = qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS"); !folder.isEmpty())
        wizard.grab().save(folder + "/installation_wizard_server.png");
    pressContinue(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(opened, QStringList{"SETUP_SERVER"});
    EXPECT_EQ(stored("DovaRuzirServerPort"), "8095");
    EXPECT_EQ(stored("ACTIVE_DIRECTORY"), "NO");
    EXPECT_EQ(stored("Installation_Mail"), "owner@shop.example");
    // Read back through the application, the connection string is whole again, password included,
    // although the password is kept apart from the ordinary values.
    EXPECT_EQ(stored("DBCONNECTION"), connection);
    EXPECT_EQ(stored("DBPREPARED"), "NO");
    // The password is in one file of the registry, readable by its owner alone.
    QStringList holding;
    QDirIterator files(registry.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (file.readAll().contains("Db-Secret-48")) {
            holding << file.fileName();
            EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
        }
    }
    // Exactly one file may hold the password. None would mean that it was not stored as typed, two
    // that it had also reached the ordinary values.
    EXPECT_EQ(holding.size(), 1) << holding.join(", ").toStdString();
}

TEST_F(InstallationWizardTest, AClientsSettingsStayOpenAfterSavingAndTheDemoClientNeedsNoWindow)
{
    InstallationWizard wizard(*appl, session(), "SETUP_CLIENT");
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    type(wizard, "edit11", "server.shop.example");
    type(wizard, "edit12", "8099");
    pressContinue(wizard);
    EXPECT_TRUE(user->shown.isEmpty()) << user->shown.join(" | ").toStdString();
    // Unlike INSTALL_SERVER, which ends with Accepted, saving under SETUP_CLIENT leaves the window
    // open.
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(stored("DovaRuzirServer"), "server.shop.example");
    EXPECT_EQ(stored("DovaRuzirServerPort"), "8099");
    EXPECT_TRUE(stored("DBCONNECTION").isEmpty());

    // Runs over the values just saved and replaces them: the port goes from 8099 to 8093, and the
    // typed server gives way to the demo address.
    InstallDemoClient(*appl, session());
    EXPECT_EQ(stored("DovaRuzirServerPort"), "8093");
    EXPECT_EQ(stored("LANGUAGE"), "ENGLISH");
    EXPECT_EQ(stored("ACTIVE_DIRECTORY"), "NO");
    EXPECT_EQ(stored("DovaRuzirServer"), kDemoServerAddress);
    EXPECT_TRUE(appl->DemoApplication);
}

// The script built-in opens the wizard on the installation's own page: the server's where
// this program serves the application, the client's elsewhere; anyone but a developer or an
// administrator is told so and sees no wizard.
TEST_F(InstallationWizardTest, TheScriptOpensTheWizardOnTheInstallationsOwnPage)
{
    ScriptEngine engine;
    RegisterInstallationSettingsCommand(engine, *appl);
    // The third case differs from the first only in the developer right, so the missing wizard can
    // only come from that.
    const struct {
        bool servedHere;
        bool developer;
        const char* page;  // "" when no wizard opens
    } cases[] = {{true, true, "server"}, {false, true, "client"}, {true, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        application->Local = c.servedHere;
        session().State<UserRights>().Developer = c.developer;
        user->shown.clear();
        QString page;
        // Set before the command because the wizard is modal and the command does not return while
        // it is open. The timer fires inside the wizard's own event loop, notes the page and
        // rejects the wizard, which lets the command go on. Without a wizard the page stays empty.
        QTimer::singleShot(0, [&] {
            if (auto* wizard = dynamic_cast<InstallationWizard*>(QApplication::activeModalWidget())) {
                page = wizard->ServerPage() ? QStringLiteral("server") : QStringLiteral("client");
                wizard->reject();
            }
        });
        engine.RunCommandText(QStringLiteral("call SetInstallationParameters()"), nullptr, &session());
        // When no wizard opened, the timer may still be waiting. It has to fire here, because it
        // writes to page, which ends with this round of the loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(page, QLatin1String(c.page));
        EXPECT_EQ(user->shown.isEmpty(), c.developer) << user->shown.join(" | ").toStdString();
    }
}

}  // namespace
}  // namespace zentra
