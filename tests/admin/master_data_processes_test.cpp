// The master-data upload between two processes: a hosting instance of the program with
// the demo, and this test as an administrator's or a clerk's client. The demo's
// dictionary lacks the fields a "Businesses" sheet writes, so the administrator's import
// is undone whole (the user its row made is gone again) and the reply names the row and
// the field; a clerk's upload is refused; the uploaded files never stay on the server,
// and the server goes on answering.

#include "admin/master_data_import.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kImportAdminPassword = QStringLiteral("Master-Data-Admin-Pw");
const QString kImportClerkPassword = QStringLiteral("clerk-pw-master-data");

class MasterDataAcrossProcesses : public test::DemoHostFixture {
protected:
    MasterDataAcrossProcesses() : DemoHostFixture(kImportAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kImportClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    QString workbook(const QList<QStringList>& rows)
    {
        office::Workbook book;
        office::Sheet& sheet = book.AddSheet("Businesses");
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    sheet.At(r + 1, c + 1) = {office::CellKind::Text, 0, 0, rows[r][c]};
        const QString path = root.filePath("businesses.xlsx");
        office::WriteXlsx(book, path);
        return path;
    }

    // The files the host keeps of uploaded imports.
    QStringList importsOnHost() const
    {
        QStringList files;
        QDirIterator it(root.filePath("host"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/IMPORTS/"))
                files << path;
        }
        return files;
    }

    QString uploadError(TZThread& context, const QString& file, const QString& sheet)
    {
        try {
            UploadMasterDataSheet(context, file, sheet);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

TEST_F(MasterDataAcrossProcesses, AnAdministratorsFailedImportIsUndoneWholeAndTheServerGoesOn)
{
    const QString file = workbook({{"TITLE", "STREET", "CITY", "COUNTRY", "", "", "", "USER"},
                                   {"Acme Ltd", "1 Main St", "Nicosia", "Cyprus", "", "", "", "newcomer"}});
    TZThread& admin = logIn("admin", kImportAdminPassword);
    const QString refused = uploadError(admin, file, "Businesses");
    EXPECT_TRUE(refused.contains("was undone: Sheet Businesses, row 2: The application's dictionary has no field "
                                 "COUNTRY in OV_BUSINESS"))
        << refused.toStdString();
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_USER WHERE UNAME = 'newcomer'"), "0")
        << "the user the row made went with the rest of the sheet";
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_BUSINESS WHERE TITLE = 'Acme Ltd'"), "0");
    EXPECT_TRUE(importsOnHost().isEmpty()) << importsOnHost().join(", ").toStdString();
    QDirIterator clientCopies(root.filePath("client"), {"importdata*"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(clientCopies.hasNext()) << "the client's copy stayed";

    // The server goes on: a sheet it has no mapping for is stored, imports nothing, and goes.
    EXPECT_EQ(uploadError(admin, file, "Users"), QString());
    EXPECT_TRUE(importsOnHost().isEmpty());
}

TEST_F(MasterDataAcrossProcesses, AClerksUploadIsRefused)
{
    const QString file = workbook({{"TITLE"}, {"Acme Ltd"}});
    TZThread& clerk = logIn("clerk", kImportClerkPassword);
    EXPECT_TRUE(uploadError(clerk, file, "Businesses").contains("Only administrators import master data"));
    EXPECT_TRUE(importsOnHost().isEmpty());
}

}  // namespace
}  // namespace zentra
