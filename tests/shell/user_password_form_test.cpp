// The login dialog: its face (with a screenshot), what OK and Cancel leave in the session,
// the offline-mode name while a project is refreshed, and the session start-up driven
// through it.

#include "shell/user_password_form.h"

#include "core/context/gui_mode.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "shell/desktop_user.h"
#include "tests/application/appl_fakes.h"
#include "tests/support/test_support.h"

#include <QImage>

namespace zentra::test {
namespace {

// Runs the login dialog without a person or a server. SetUp puts fakes behind the login request
// and the message box, typeAndClick plays the modal dialog, and the tests then read what arrived
// in sent, boxes and seenName. A test must call typeAndClick before anything that opens the
// dialog, because SetUp installs no modal handler.
class UserPasswordFormTest : public ApplStartFixture {
protected:
    void SetUp() override
    {
        ApplStartFixture::SetUp();
        install("DEMO", {{"DovaRuzirServer", "192.0.2.7"}});
        appl->LoadApplications("DEMO");
        appl->MainContext = appl->Server(0)->ServerContext.get();
        appl->ClientRole = true;
        RegisterDesktopUser(*appl);
        SetGuiMode(true);
        // Accepts whatever name and password arrive, so a good login result says nothing about
        // what was typed; tests compare the recorded arguments for that.
        appl->Services.SendLogin = [this](TZThread&, const QStringList& arguments) {
            sent << arguments;
            return QHash<QString, QString>{{"login1_flag", "1"}};
        };
        ui::SetMessageHandler([this](const TMessageRequest& request) {
            boxes << request.Text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both handlers hold a pointer to this fixture but are stored outside it, so they have to
        // go before the object does; a later dialog or box would otherwise call into a destroyed
        // fixture.
        ui::SetModalHandler(nullptr);
        ui::SetMessageHandler(nullptr);
        ApplStartFixture::TearDown();
    }
    TZThread& context() { return *appl->MainContext; }

    // Plays the user of the dialog: types into the fields and clicks a button.
    void typeAndClick(const QString& name, const QString& password, bool ok)
    {
        // Only stores the handler; the dialog opens later, after this method has returned. That is
        // why name, password and ok are captured by copy.
        ui::SetModalHandler([=, this](TCustomForm* form) -> TModalResult {
            auto* dialog = dynamic_cast<TUserPasswordForm*>(form);
            if (!dialog)
                return mrCancel;
            // Has to be read before SetText replaces it, as it is the name the dialog offered by
            // itself.
            seenName = dialog->Edit1->Text();
            dialog->Edit1->SetText(name);
            dialog->Edit2->SetText(password);
            if (ok)
                dialog->Button1->Click();
            else
                dialog->Button2->Click();
            // The click has put the button's own result into the form, mrOk for Button1 and
            // mrCancel for Button2, and returning it ends the modal call.
            return dialog->ModalResult();
        });
    }

    QList<QStringList> sent;
    QStringList boxes;
    QString seenName;
};

TEST_F(UserPasswordFormTest, TheDialogsFaceAndItsScreenshot)
{
    TUserPasswordForm form(Application(), context());
    EXPECT_EQ(form.Caption(), "Zentra/VEL Login");
    EXPECT_EQ(form.BorderStyle(), bsDialog);
    EXPECT_EQ(form.FormStyle(), fsStayOnTop);
    EXPECT_EQ(form.Position(), poScreenCenter);
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.Label1->Caption(), "User Name");
    EXPECT_EQ(form.Label2->Caption(), "Password");
    EXPECT_EQ(form.Edit1->Text(), "admin");
    EXPECT_EQ(form.Edit1->SelText(), "admin");
    EXPECT_EQ(form.Edit2->PasswordChar(), u'*');
    EXPECT_EQ(form.Button1->Caption(), "OK");
    EXPECT_EQ(form.Button1->ModalResult(), mrOk);
    EXPECT_EQ(form.Button2->Caption(), "Cancel");
    EXPECT_EQ(form.Button2->ModalResult(), mrCancel);

    form.Edit2->SetText("hidden");
    const QImage image = form.RenderImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(form.Width(), form.Height()));
    const QString path = QDir(outputFolder()).filePath("user_password_form.png");
    EXPECT_TRUE(image.save(path));
    EXPECT_EQ(QImage(path).size(), image.size());
}

TEST_F(UserPasswordFormTest, TheModalDialogStopsWheelScrollingWhileActive)
{
    TUserPasswordForm form(Application(), context());
    form.Activate();
    EXPECT_FALSE(appl->WheelScrolling);
    form.Deactivate();
    EXPECT_TRUE(appl->WheelScrolling);
}

TEST_F(UserPasswordFormTest, OkCopiesBothFieldsCancelNothing)
{
    typeAndClick("maria", "secret", true);
    EXPECT_EQ(appl->ShowLoginDialog(), mrOk);
    EXPECT_EQ(seenName, "admin");
    EXPECT_EQ(context().LoginName, "maria");
    EXPECT_EQ(context().Password, "secret");

    // Clears what the OK half stored, so that empty fields afterwards mean the cancelled dialog
    // wrote nothing.
    context().LoginName = context().Password = "";
    typeAndClick("nikos", "other", false);
    EXPECT_EQ(appl->ShowLoginDialog(), mrCancel);
    EXPECT_EQ(context().LoginName, "");
    EXPECT_EQ(context().Password, "");
}

TEST_F(UserPasswordFormTest, ARefreshedProjectOnTheServerFillsTheOfflineName)
{
    touch(resources + "/NEWPROJECT.INI");
    QFile ini(resources + "/NEWPROJECT.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[OPTIONS]\r\nREFRESH_PROJECT=YES\r\n");
    ini.close();
    context().Application->InstalledFolder = dir.filePath("demo");
    context().Application->HostedHere = true;
    {
        // Without the offline mode configured the dialog stays as usual.
        TUserPasswordForm form(Application(), context());
        EXPECT_EQ(form.Edit1->Text(), "admin");
        EXPECT_TRUE(form.Edit1->Enabled());
    }
    // The INI file, the folder and HostedHere are the same for both forms, so this name alone
    // makes the second one differ. It must be set before the form is constructed, as the fields
    // are checked straight after.
    appl->Login.OfflineModeName = "~";
    TUserPasswordForm form(Application(), context());
    EXPECT_EQ(form.Edit1->Text(), "~");
    EXPECT_EQ(form.Edit2->Text(), "~");
    EXPECT_FALSE(form.Edit1->Enabled());
    EXPECT_FALSE(form.Edit2->Enabled());
}

TEST_F(UserPasswordFormTest, TheTypedPasswordIsSentToBeChecked)
{
    typeAndClick("maria", "secret", true);
    appl->StartUpSession(context());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][3], "maria");
    EXPECT_EQ(sent[0][4], "secret");
    EXPECT_EQ(sent[0][6], "1");
    EXPECT_EQ(appl->Login.Result, 1);
}

TEST_F(UserPasswordFormTest, ACancelledDialogEndsTheClientWithoutARequest)
{
    typeAndClick("maria", "secret", false);
    appl->StartUpSession(context());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(appl->Login.Result, 0);
    EXPECT_FALSE(appl->Login.SelectionDone);
    EXPECT_EQ(boxes, QStringList{"Wrong User Name or Password !"});
    EXPECT_TRUE(appl->Terminated());
}

// One start-up to play: the registry values to install, the text typed as both name and password,
// and whether that must lead to offline mode.
struct OfflineCase {
    const char* name;
    QList<std::pair<QString, QString>> registry;
    QString typed;
    bool offline;
};

TEST_F(UserPasswordFormTest, TheOfflineModeNameWorksOnlyWhereConfigured)
{
    // With OFFLINE_MODE alone the name is ~. An OFFLINE_MODE_NAME of # replaces it, so in the last
    // row ~ is an ordinary name again and goes to the server.
    const QList<OfflineCase> cases = {
        {"not configured", {}, "~", false},
        {"configured, default name", {{"OFFLINE_MODE", "YES"}}, "~", true},
        {"configured, own name", {{"OFFLINE_MODE", "YES"}, {"OFFLINE_MODE_NAME", "#"}}, "#", true},
        {"configured, other name typed", {{"OFFLINE_MODE", "YES"}, {"OFFLINE_MODE_NAME", "#"}}, "~", false},
    };
    for (const OfflineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each row but does not empty sent, so the requests of the previous
        // row have to be cleared here.
        sent.clear();
        SetUp();
        // Comes after SetUp, which installs DEMO with the server entry only; the offline values
        // take effect during StartUpSession.
        install("DEMO", c.registry);
        typeAndClick(c.typed, c.typed, true);
        appl->StartUpSession(context());
        EXPECT_EQ(appl->Login.OfflineMode, c.offline);
        EXPECT_EQ(sent.isEmpty(), c.offline);  // offline: no server login at all
        EXPECT_EQ(appl->Login.Result, 1);
    }
}

}  // namespace
}  // namespace zentra::test
