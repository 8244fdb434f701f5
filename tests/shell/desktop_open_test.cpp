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

// The desktop's opener starts xdg-open and reports success at once, though xdg-open then
// finds no program: a file whose type the desktop names no program for is not handed to
// it, so the user is told where the file is. The desktop's answer comes from a stand-in
// xdg-mime first on the PATH.
TEST_F(DesktopOpenTest, AFileTypeTheDesktopNamesNoProgramForIsNotHandedToIt)
{
    QTemporaryDir tools;
    const QByteArray path = qgetenv("PATH");
    const std::shared_ptr<void> restore(nullptr, [path](void*) { qputenv("PATH", path); });
    qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);
    struct Case {
        const char* answer;  // what "xdg-mime query default <type>" prints
        bool handed;
    };
    for (const Case& c : {Case{"", false}, Case{"libreoffice-calc.desktop", true}}) {
        SCOPED_TRACE(c.answer);
        QFile script(tools.filePath("xdg-mime"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray("#!/bin/sh\n[ \"$1 $2\" = \"query default\" ] && echo '") + c.answer + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        opened.clear();
        texts.clear();
        if (!c.handed)
            answerBoxesWith({Qt::Key_Escape});
        const bool taken = OpenOnDesktop(file, WhenTheDesktopHasAProgram([this](const QUrl& url) {
                                             opened << url;
                                             return true;
                                         }));
        EXPECT_EQ(taken, c.handed);
        EXPECT_EQ(opened.size(), c.handed ? 1 : 0);
        EXPECT_EQ(texts.size(), c.handed ? 0 : 1);
        if (!c.handed && !texts.isEmpty()) {
            EXPECT_TRUE(texts[0].contains(QDir::toNativeSeparators(file))) << texts[0].toStdString();
        }
    }
}

}  // namespace
}  // namespace zentra
