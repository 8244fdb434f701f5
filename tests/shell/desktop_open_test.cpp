// A file or link the desktop has no program for: the user learns where the file is and
// may open its folder with Enter, or reads the link's address; nothing is asked when a
// program took it. The boxes are answered with keys on the real widgets (offscreen).

#include "shell/desktop_open.h"

#include "core/context/gui_mode.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/peer.h"
#include "shell/shared_dialogs.h"
#include "tests/shell/key_presses.h"
#include "tests/shell/ui_fixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QList<QStringList> kRows{
    {"DLG_ATTENTION", "Attention", "Προσοχή"}, {"DLG_YES", "Yes", "Ναι"},       {"DLG_NO", "No", "Όχι"},
    {"DLG_CONTINUE", "Continue", "Συνέχεια"},  {"A_USERS_MESSAGE", "%s", "%s"},
};

class DesktopOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGuiMode(true);
        ui::SetInteractive(true);
        file = dir.filePath("Customers.xlsx");
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        ui::ProcessReleases();
        ui::SetInteractive(false);
        SetGuiMode(false);
    }
    // Each box that comes up: its text kept, then answered with the next key.
    void answerBoxesWith(QList<Qt::Key> keys)
    {
        QTimer::singleShot(10, [this, keys]() mutable {
            auto* box = dynamic_cast<TYesNoForm*>(Screen()->ActiveForm());
            if (!box || box == answered.get()) {  // not up yet, or the last one still going
                answerBoxesWith(keys);
                return;
            }
            answered = box;
            texts << box->lab->Caption();
            const Qt::Key key = keys.takeFirst();
            if (!keys.isEmpty())
                answerBoxesWith(keys);  // the box the answer brings
            test::press(key);
        });
    }

    test::ScopedMessages messages{kRows, "ENGLISH"};
    QTemporaryDir dir;
    QString file;
    QList<QUrl> opened;
    QStringList texts;
    TRef<TYesNoForm> answered;
};

TEST_F(DesktopOpenTest, AFileWithoutAProgramNamesItsPlaceAndEnterOpensTheFolder)
{
    const DesktopOpener onlyFolders = [this](const QUrl& url) {
        opened << url;
        return QFileInfo(url.toLocalFile()).isDir();
    };
    answerBoxesWith({Qt::Key_Return});
    EXPECT_FALSE(OpenOnDesktop(file, onlyFolders));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QDir::toNativeSeparators(file))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("XLSX"));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(dir.path())}));

    // Escape: the folder stays closed.
    opened.clear();
    texts.clear();
    answerBoxesWith({Qt::Key_Escape});
    OpenOnDesktop(file, onlyFolders);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});

    // Without a program for folders either, the folder's path is what the user gets.
    texts.clear();
    answerBoxesWith({Qt::Key_Return, Qt::Key_Return});
    OpenOnDesktop(file, [](const QUrl&) { return false; });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QDir::toNativeSeparators(dir.path()))) << texts[1].toStdString();
}

TEST_F(DesktopOpenTest, ALinkWithoutABrowserShowsItsAddressAndATakenTargetAsksNothing)
{
    answerBoxesWith({Qt::Key_Return});
    EXPECT_FALSE(OpenOnDesktop("https://example.org/orders?id=7", [](const QUrl&) { return false; }));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("https://example.org/orders?id=7")) << texts[0].toStdString();

    texts.clear();
    EXPECT_TRUE(OpenOnDesktop(file, [](const QUrl&) { return true; }));
    EXPECT_TRUE(texts.isEmpty());
}

}  // namespace
}  // namespace zentra
