// Clearing every record lock between two processes on 127.0.0.1: a hosting instance of
// the program with the demo, and this test as the client. The administrator is asked
// first (Cancel leaves the locks), then OK clears them on the host; a clerk who says OK
// is refused and the locks stay.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "documents/record_lock_clearing.h"
#include "platform/base/exception_message.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kLocksAdminPassword = QStringLiteral("Record-Locks-Admin-Pw");
const QString kLocksClerkPassword = QStringLiteral("clerk-locks-48");

class RecordLocksAcrossProcesses : public test::DemoHostFixture {
protected:
    RecordLocksAcrossProcesses() : DemoHostFixture(kLocksAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kLocksClerkPassword);
        // Two locks a stopped program left behind.
        hostExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (1, 'CUSTOMER', '7', 'CUST.FM')");
        hostExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (1, 'ITEM', '12', 'ITEM.FM')");
        ASSERT_NO_FATAL_FAILURE(startHost());
        ui::SetMessageHandler([this](const TMessageRequest& request) {
            asked << request.Caption + "|" + request.Text;
            EXPECT_EQ(request.Buttons, mbOKCancel);
            return answer;
        });
    }

    void TearDown() override
    {
        ui::SetMessageHandler(nullptr);
        DemoHostFixture::TearDown();
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    QString locks() const { return hostValue("SELECT COUNT(*) FROM OV_RECLOCK"); }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
    QStringList asked;
    int answer = mrCancel;
};

TEST_F(RecordLocksAcrossProcesses, AnAdministratorClearsEveryLockAfterSayingOk)
{
    TZThread& context = logIn("admin", kLocksAdminPassword);
    EXPECT_FALSE(ClearRecordLocks(context));
    EXPECT_EQ(asked, QStringList{"Warning|Are you sure?\nAll Record Locks will be cleared!"});
    EXPECT_EQ(locks(), "2");

    answer = mrOk;
    EXPECT_TRUE(ClearRecordLocks(context));
    EXPECT_EQ(locks(), "0");
    EXPECT_EQ(hostProcess->state(), QProcess::Running);
}

TEST_F(RecordLocksAcrossProcesses, AClerkIsRefusedAndTheLocksStay)
{
    TZThread& context = logIn("clerk", kLocksClerkPassword);
    answer = mrOk;
    try {
        ClearRecordLocks(context);
        ADD_FAILURE() << "a clerk cleared the record locks";
    } catch (const std::exception& error) {
        EXPECT_TRUE(ExceptionMessage(error).contains("administrator")) << ExceptionMessage(error).toStdString();
    }
    EXPECT_EQ(locks(), "2");
}

}  // namespace
}  // namespace zentra
