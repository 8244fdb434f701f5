// The demo's order process between two processes on 127.0.0.1: a hosting instance of the
// program with the demo, and this test as the clients of admin and anna, both holders of
// the position "Sales desk". An order saved with its customer starts "Approve order"; the job
// shows for both; anna takes it, comments and finishes it; the process goes on to "Ship
// order" for admin; the history says who did what. Who acted is always the request's own
// user, whatever name the request carries.

#include "agents/agent_messages.h"
#include "comm/form_data_request.h"
#include "core/users/password_hash.h"
#include "script/host.h"
#include "services/form_data_save.h"
#include "tests/platform/db/qt_printers.h"
#include "tests/support/demo_clients_fixture.h"
#include "workflow/process_records.h"

#include <functional>
#include <ostream>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Order-Process-Admin-Pw");
const QString kAnnaPassword = QStringLiteral("Order-Process-Anna-Pw-5");

class OrderProcessTest : public test::DemoClientsFixture {
protected:
    OrderProcessTest() : DemoClientsFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        // The demo leaves anna's password to an administrator.
        hostExecute("UPDATE OV_USER SET UPASSWORD = :P WHERE UNAME = 'anna'", HashPassword(kAnnaPassword, 1000));
        ASSERT_NO_FATAL_FAILURE(startHost());
        // The planner's reminder job for admin comes with the scheduler's first tick: the
        // counts below are taken once it is there.
        QElapsedTimer waited;
        waited.start();
        while (adminsReminders() == 0 && waited.elapsed() < kWaitMs)
            QThread::msleep(100);
    }

    // The user's open activities as the main window's counter shows them.
    static int openJobs(TZThread& context)
    {
        return send(context, "SERVER_AG", "check_for_unread_items", {context.UserName}).value(0).toInt();
    }

    // The demo's planner gives admin a reminder job of its own on the scheduler's ticks.
    int adminsReminders() const
    {
        return hostValue("SELECT COUNT(*) FROM OV_STEP WHERE (UNAME = 'admin') AND (FINISHED = 0) AND "
                         "(STEP_CODE = 'Review the orders')")
            .toInt();
    }

    // Admin's open jobs outside the order process: the reminders, the demo project's
    // registration step and his machine upkeep, which he has not opened either.
    int adminsOtherJobs() const
    {
        return adminsReminders()
               + hostValue("SELECT COUNT(*) FROM OV_STEP WHERE (UNAME = 'admin') AND (FINISHED = 0) AND "
                           "(ISTEP = '0') AND (STEP_CODE = '_PROJECT' OR STEP_DESCR = 'Machine upkeep') AND "
                           "(FIRST_VIEWED_AT_DATE IS NULL)")
                     .toInt();
    }
};

TEST_F(OrderProcessTest, AnOrderStartsItsApprovalWhichAnnaTakesCommentsAndFinishes)
{
    const QString customer = hostValue("SELECT MIN(CUSTOMER) FROM CUSTOMER");
    asClient("admin", kAdminPassword, [&](TZThread& admin) {
        const FormSaveReply saved = saveCustomerWithNewOrder(admin, customer, "AO-1", "120");
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    });
    const QString order = hostValue("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'AO-1'");
    ASSERT_FALSE(order.isEmpty());
    const QString process = hostValue("SELECT OV_PROCESS FROM OV_PROCESS WHERE COMM = 'Order AO-1'");
    ASSERT_FALSE(process.isEmpty()) << "no process for order " << order.toStdString();
    EXPECT_EQ(hostValue("SELECT AGENT_NAME || '/' || USER_OWNER FROM OV_PROCESS WHERE OV_PROCESS = " + process),
              "APPROVE_ORDER/admin");
    const QString agent = "APPROVE_ORDER." + hostValue("SELECT AGENT_ID FROM OV_PROCESS WHERE OV_PROCESS = " + process);
    const QString approve =
        hostValue("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Approve order' AND OV_PROCESS = " + process);
    ASSERT_FALSE(approve.isEmpty());
    EXPECT_EQ(hostValue("SELECT RNAME FROM OV_STEP WHERE OV_STEP = " + approve), "Sales desk");
    // An edit of the order later starts nothing more.
    asClient("admin", kAdminPassword, [&](TZThread& admin) {
        EXPECT_EQ(openJobs(admin), 1 + adminsOtherJobs());
        FormSaveRequest form;
        form.mode = 1;
        form.masterKey = order;
        form.formFile = "ORDER_E.FM";
        form.tables << FormSaveTable{"ORDERS", "", {"TOTAL"}, {{"125"}}};
        ASSERT_TRUE(SendFormData(admin, form).ok);
    });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'APPROVE_ORDER'"), "1");

    asClient("anna", kAnnaPassword, [&](TZThread& anna) {
        EXPECT_EQ(openJobs(anna), 1);
        EXPECT_EQ(send(anna, "SERVER_AG", "TakeIt", {"", "", "", approve, "admin", "Sales desk"}).value(2), "ok");
        // The activity window's agent of the step, as the client holds it.
        InMemoryAgent activity;
        activity.SetVar("OV_STEP", approve, 0);
        activity.SetVar("OV_PROCESS", process, 0);
        NotifyActivityViewed(activity, 0, anna);
        SendProcessComment(activity, "In stock, approved", anna);
        // She names admin as who finished it: the server takes her own name.
        EXPECT_EQ(send(anna, agent, "agent_rerun", {"userstependded", approve, "1", process, "admin"}).value(0), "ok");
        // Withdrawing the next step is for the process's owner.
        const QString ship = hostValue("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Ship order'");
        ASSERT_FALSE(ship.isEmpty());
        anna.LastError.clear();
        SendDeleteStep("0", ship, anna);
        EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP WHERE DELETED_FLAG = '1'"), "0");
    });
    asClient("admin", kAdminPassword, [&](TZThread& admin) {
        // Taken by anna: gone from admin's list, and nobody takes it twice.
        EXPECT_EQ(send(admin, "SERVER_AG", "TakeIt", {"", "", "", approve, "admin", "Sales desk"}).value(2),
                  "Activity has just been taken by anna");
        EXPECT_EQ(openJobs(admin), 1 + adminsOtherJobs());  // "Ship order" is his
    });

    EXPECT_EQ(hostValue("SELECT FINISHED || '/' || UNAME || '/' || COMM FROM OV_STEP WHERE OV_STEP = " + approve),
              "1/anna/In stock, approved");
    EXPECT_FALSE(hostValue("SELECT FIRST_VIEWED_AT_DATE FROM OV_STEP WHERE OV_STEP = " + approve).isEmpty());
    EXPECT_EQ(hostValue("SELECT COMM FROM OV_PROCESS WHERE OV_PROCESS = " + process), "In stock, approved");
    EXPECT_EQ(hostValue("SELECT UNAME || '/' || FINISHED FROM OV_STEP WHERE STEP_CODE = 'Ship order'"), "admin/0");
    // The history: admin started the process, anna moved it on.
    const QString admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
    const QString anna = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'anna'");
    EXPECT_EQ(hostValue("SELECT OV_USER FROM OV_DATAUPDATE_LOG WHERE UMODE = 'start process' AND OV_PROCESS = '"
                        + process + "'"),
              admin);
    EXPECT_EQ(hostValue("SELECT OV_USER || '/' || REC_ID FROM OV_DATAUPDATE_LOG WHERE UMODE = 'forward' AND "
                        "REC_NAME = 'OV_STEP'"),
              anna + "/" + approve);
}

// Deleting a record others point at is refused with the reference, and nothing of the
// save happens; an order goes with its lines, which only link to it as their parent.
TEST_F(OrderProcessTest, ARecordOthersPointAtStaysAndAnOrderGoesWithItsLines)
{
    const QString customer = hostValue("SELECT CUSTOMER FROM ORDERS WHERE ORDER_NO = 'ORD-0001'");
    asClient("admin", kAdminPassword, [&](TZThread& admin) {
        FormSaveRequest customerForm;
        customerForm.mode = 3;
        customerForm.masterKey = customer;
        customerForm.formFile = "CUSTOMER_E.FM";
        customerForm.tables << FormSaveTable{"CUSTOMER", "", {"CUSTOMER"}, {{customer}}};
        const FormSaveReply refused = SendFormData(admin, customerForm);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "Record Deletion : Is Related to table ORDERS On Field CUSTOMER");

        const QString order = hostValue("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'ORD-0001'");
        FormSaveRequest orderForm;
        orderForm.mode = 3;
        orderForm.masterKey = order;
        orderForm.formFile = "ORDER_E.FM";
        orderForm.tables << FormSaveTable{"ORDERS", "", {"ORDERS"}, {{order}}};
        const FormSaveReply deleted = SendFormData(admin, orderForm);
        EXPECT_TRUE(deleted.ok) << deleted.error.toStdString();
    });
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM CUSTOMER WHERE CUSTOMER = " + customer), "1");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM ORDERS WHERE ORDER_NO = 'ORD-0001'"), "0");
}

}  // namespace
}  // namespace zentra
