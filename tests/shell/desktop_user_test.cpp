// The desktop's answers to core and storage: the file dialog with the question's settings,
// the confirmation box and the screen's busy cursor.

#include "shell/desktop_user.h"

#include "core/context/gui_mode.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class DesktopUserTest : public ::testing::Test {
protected:
    void SetUp() override { SetGuiMode(true); }
    void TearDown() override
    {
        ui::SetDialogHandler(nullptr);
        ui::SetMessageHandler(nullptr);
        SetGuiMode(false);
    }
    TDesktopUser user;
};

TEST_F(DesktopUserTest, TheFileDialogIsSetFromTheQuestion)
{
    FileQuestion question{true,      "Export Table", "Data Files (*.DAT)|*.DAT", "DAT", "Give_the_exact_table_name",
                          "/tmp/res"};
    bool save = false;
    QString title, filter, ext, name, dir;
    ui::SetDialogHandler([&](TCommonDialog* dialog) {
        auto* open = dynamic_cast<TOpenDialog*>(dialog);
        EXPECT_NE(open, nullptr);
        save = dynamic_cast<TSaveDialog*>(dialog) != nullptr;
        title = open->Title();
        filter = open->Filter();
        ext = open->DefaultExt();
        name = open->FileName();
        dir = open->InitialDir();
        open->SetFileName("/tmp/res/OV_USER.DAT");
        return true;
    });
    EXPECT_EQ(user.ChooseFile(question), QString("/tmp/res/OV_USER.DAT"));
    EXPECT_TRUE(save);
    EXPECT_EQ(
        (QStringList{title, filter, ext, name, dir}),
        (QStringList{"Export Table", "Data Files (*.DAT)|*.DAT", "DAT", "Give_the_exact_table_name", "/tmp/res"}));

    ui::SetDialogHandler([](TCommonDialog*) { return false; });
    EXPECT_EQ(user.ChooseFile(question), std::nullopt);
}

// A save question that names no folder (the report's "PDF") starts in the user's documents
// folder, or home without one, never in the folder the program was started from; an open
// question without a folder is left to the dialog.
TEST_F(DesktopUserTest, ASaveDialogStartsInTheUsersDocuments)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QStringList dirs;
    ui::SetDialogHandler([&](TCommonDialog* dialog) {
        dirs << dynamic_cast<TOpenDialog*>(dialog)->InitialDir();
        return false;
    });
    FileQuestion save;
    save.Save = true;
    save.Title = "Save the report as PDF";
    save.FileName = "Customers by country.pdf";
    user.ChooseFile(save);  // no documents folder yet: home
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    user.ChooseFile(save);
    FileQuestion open;
    user.ChooseFile(open);
    qputenv("HOME", oldHome);
    EXPECT_EQ(dirs, (QStringList{home.path(), home.filePath("Documents"), QString()}));
}

TEST_F(DesktopUserTest, OnlyYesConfirms)
{
    for (const int answer : {IDYES, IDNO, IDCANCEL}) {
        QString shown;
        ui::SetMessageHandler([&](const TMessageRequest& request) {
            shown = request.Text;
            return answer;
        });
        EXPECT_EQ(user.Confirm("Overwrite OV_USER.DAT ; "), answer == IDYES);
        EXPECT_EQ(shown, "Overwrite OV_USER.DAT ; ");
    }
}

TEST_F(DesktopUserTest, BusyCursorsNestAndPutBackWhatWasShown)
{
    Screen()->SetCursor(crHandPoint);
    user.BeginBusy();
    EXPECT_EQ(Screen()->Cursor(), crHourGlass);
    user.BeginBusy();
    user.EndBusy();
    EXPECT_EQ(Screen()->Cursor(), crHourGlass);
    user.EndBusy();
    EXPECT_EQ(Screen()->Cursor(), crHandPoint);
    user.EndBusy();  // an unmatched end changes nothing
    EXPECT_EQ(Screen()->Cursor(), crHandPoint);
    Screen()->SetCursor(crDefault);
}

}  // namespace
}  // namespace zentra
