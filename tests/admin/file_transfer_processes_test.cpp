// The file-transfer window's upload between two processes on 127.0.0.1: a hosting instance
// of the program with the demo on a free port, and this test as a clerk's client. The
// chosen files arrive in the host's shared folder with their bytes; a file gone by the
// time of the upload fails alone.

#include "admin/file_transfer_window.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kTransferAdminPassword = QStringLiteral("File-Transfer-Admin-Pw");
const QString kTransferClerkPassword = QStringLiteral("clerk-upload-48");

class FileTransferAcrossProcesses : public test::DemoHostFixture {
protected:
    FileTransferAcrossProcesses() : DemoHostFixture(kTransferAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kTransferClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // The file of that name the host holds, wherever under its folder; empty when none.
    QString hostFile(const QString& name) const
    {
        QDirIterator files(root.filePath("host"), {name}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

TEST_F(FileTransferAcrossProcesses, ChosenFilesArriveInTheServersSharedFolder)
{
    TZThread& context =
        test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), "clerk", kTransferClerkPassword);
    ASSERT_EQ(appl.Login.Result, 1);

    const QByteArray bytes("price list\r\n\x00\x01\xFF binary tail", 28);
    const QString chosen = root.filePath("PRICES-48.TXT");
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const FileTransferPort port = SessionFileTransferPort(context);
    port.upload(chosen);

    const QString arrived = hostFile("PRICES-48.TXT");
    ASSERT_FALSE(arrived.isEmpty());
    EXPECT_TRUE(arrived.contains("/TEMP/", Qt::CaseInsensitive)) << arrived.toStdString();
    QFile file(arrived);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);

    // A chosen file that is gone by then fails alone; the host goes on serving.
    EXPECT_THROW(port.upload(root.filePath("NO-SUCH-FILE.TXT")), std::exception);
    EXPECT_EQ(hostProcess->state(), QProcess::Running);
}

}  // namespace
}  // namespace zentra
