// The "File Transfer" window offscreen, driven by the mouse: the chosen files are uploaded
// one by one, a cancelled choice uploads the previous list again, and a failing file
// leaves the others going.

#include "admin/file_transfer_window.h"
#include "platform/base/exception.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

TEST(FileTransferWindow, UploadSendsTheChosenFilesAndAgainAfterACancelledChoice)
{
    QList<QStringList> choices{{"/data/a.txt", "/data/broken.txt", "/data/b.txt"}, {}};
    QStringList uploaded;
    FileTransferPort port;
    port.chooseFiles = [&] { return choices.takeFirst(); };
    port.upload = [&](const QString& path) {
        if (path.contains("broken"))
            throw Exception("refused");
        uploaded << path;
    };
    FileTransferWindow window(port);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.UploadButton()->text(), "Upload to other client(s)");

    QTest::mouseClick(window.UploadButton(), Qt::LeftButton);
    EXPECT_EQ(uploaded, (QStringList{"/data/a.txt", "/data/b.txt"}));
    QTest::mouseClick(window.UploadButton(), Qt::LeftButton);  // the choice is cancelled
    EXPECT_EQ(uploaded, (QStringList{"/data/a.txt", "/data/b.txt", "/data/a.txt", "/data/b.txt"}));
    if (qEnvironmentVariableIsSet("ZENTRA_TEST_SCREENSHOTS"))
        window.grab().save(QDir(qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS")).filePath("file_transfer.png"));
}

}  // namespace
}  // namespace zentra::test
