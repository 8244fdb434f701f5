// The order job of the demo's order process between two processes on 127.0.0.1: a hosting
// instance of the program with the demo, and this test as the clients of admin and anna.
// An order admin saves starts "Approve order" for the sales desk; anna takes it and saves
// the order from its line "Open the order" as her order form sends it: the first save makes
// the step's job, which her client then reads back as the activity window's line does
// when it opens the order again, and the next save continues that job. She forwards the
// step; the update log says she saved the order for the process and moved it on.

#include "comm/form_data_request.h"
#include "core/users/password_hash.h"
#include "services/form_data_save.h"
#include "tests/support/demo_clients_fixture.h"
#include "workflow/activity/activity_agent.h"

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Order-Job-Admin-Pw");
const QString kAnnaPassword = QStringLiteral("Order-Job-Anna-Pw-7");

class OrderJobProcesses : public test::DemoClientsFixture {
protected:
    OrderJobProcesses() : DemoClientsFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        // The demo leaves anna's password to an administrator.
        hostExecute("UPDATE OV_USER SET UPASSWORD = :P WHERE UNAME = 'anna'", HashPassword(kAnnaPassword, 1000));
        ASSERT_NO_FATAL_FAILURE(startHost());
    }
};

TEST_F(OrderJobProcesses, AnnasOrderSavesFromTheJobMakeOneJobAndSheForwardsIt)
{
    const QString customer = hostValue("SELECT MIN(CUSTOMER) FROM CUSTOMER");
    asClient("admin", kAdminPassword, [&](TZThread& admin) {
        const FormSaveReply saved = saveCustomerWithNewOrder(admin, customer, "AJ-1", "80");
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    });
    const QString order = hostValue("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'AJ-1'");
    const QString process = hostValue("SELECT OV_PROCESS FROM OV_PROCESS WHERE COMM = 'Order AJ-1'");
    ASSERT_FALSE(process.isEmpty()) << "no process for order " << order.toStdString();
    const QString agentId = hostValue("SELECT AGENT_ID FROM OV_PROCESS WHERE OV_PROCESS = " + process);
    const QString approve =
        hostValue("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Approve order' AND OV_PROCESS = " + process);
    ASSERT_FALSE(approve.isEmpty());

    asClient("anna", kAnnaPassword, [&](TZThread& anna) {
        EXPECT_EQ(send(anna, "SERVER_AG", "TakeIt", {"", "", "", approve, "anna", "Sales desk"}).value(2), "ok");
        // The order form opened from the job's line, as it sends its saves.
        const auto orderForm = [&](const QString& notes, const QString& job) {
            FormSaveRequest form;
            form.mode = 1;
            form.masterKey = order;
            form.formFile = "ORDER_E.FM";
            form.process = process;
            form.positionName = "Sales desk";
            form.workflow = true;
            form.agent = {"APPROVE_ORDER", agentId,  job,          approve, "1",    "Open the order",
                          "ORDERS",        "ORDERS", "ORDER_E.FM", "",      process};
            form.tables << FormSaveTable{"ORDERS", "", {"NOTES"}, {{notes}}};
            return SendFormData(anna, form);
        };
        const FormSaveReply first = orderForm("checked", "");
        ASSERT_TRUE(first.ok) << first.error.toStdString();
        ASSERT_FALSE(first.job.isEmpty());
        // Opened again from the line: the job of the line, as her client reads it.
        const QList<ServiceRow> jobs = ClientRows(
            anna, "SELECT OV_JOB FROM OV_JOB WHERE (OV_STEP = :S) AND (JOB_NO = :N) ORDER BY OV_JOB", {approve, "1"});
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs.front().value("OV_JOB").trimmed(), first.job);
        const FormSaveReply second = orderForm("checked, approved", first.job);
        ASSERT_TRUE(second.ok) << second.error.toStdString();
        EXPECT_EQ(send(anna, "APPROVE_ORDER." + agentId, "agent_rerun", {"userstependded", approve, "1", process, ""})
                      .value(0),
                  "ok");
    });

    EXPECT_EQ(hostValue("SELECT NOTES FROM ORDERS WHERE ORDERS = " + order), "checked, approved");
    EXPECT_EQ(hostValue("SELECT group_concat(OV_JOB || '|' || REC_NAME || '|' || REC_ID || '|' || JOB_DESCR || '|' "
                        "|| FORM_NAME) FROM OV_JOB WHERE OV_STEP = "
                        + approve)
                  .section(u'|', 1)
                  .toStdString(),
              ("ORDERS|" + order + "|Open the order|ORDER_E.FM").toStdString());
    EXPECT_EQ(hostValue("SELECT FINISHED || '/' || UNAME FROM OV_STEP WHERE OV_STEP = " + approve), "1/anna");
    EXPECT_EQ(hostValue("SELECT UNAME || '/' || FINISHED FROM OV_STEP WHERE STEP_CODE = 'Ship order' AND OV_PROCESS = "
                        + process),
              "admin/0");
    const QString anna = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'anna'");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'ORDERS' AND REC_ID = '" + order
                        + "' AND OV_PROCESS = '" + process + "' AND OV_USER = '" + anna + "'"),
              "2");
    EXPECT_EQ(hostValue("SELECT OV_USER FROM OV_DATAUPDATE_LOG WHERE UMODE = 'forward' AND REC_NAME = 'OV_STEP' AND "
                        "REC_ID = '"
                        + approve + "'"),
              anna);
}

}  // namespace
}  // namespace zentra
