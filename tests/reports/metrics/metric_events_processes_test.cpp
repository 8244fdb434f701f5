// The metric events between two processes on 127.0.0.1: a hosting instance of the program
// with the demo, and this test as a client logged in as a clerk. The personal listing is
// the clerk's own whatever user the request names, an entity listing reads the host's
// values, and the chart's series come back paired with the clerk's customer. A metric not
// shared with the clerk's positions is in none of his listings, and its chart is refused.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "app/agent_services.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "platform/base/day_number.h"
#include "platform/db/connection.h"
#include "platform/format/marked_number.h"
#include "storage/sql/sql_literal.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Seeds the host's database with a clerk and two metrics, starts the host process on it, then logs
// a client application in as that clerk and questions the host's server agent over the connection.
// The rows have to be written before the host starts, and the login has to succeed before a
// request is sent, because requests carry the session key of the logged-in context. Replies are
// read by loading their variables into a temporary agent, by name and index. One of the metrics is
// shared with the clerk's position and the other with a different one, so a leak would show as an
// extra row or an unrefused chart.
const QString kPassword = QStringLiteral("Metric-Events-Pw");
// Used twice: hashed into the clerk's user row by SetUp and given in plain form to the client's
// context before the login. The two uses have to agree or the login fails.
const QString kClerkPassword = QStringLiteral("Metric-Clerk-Pw-3");

class MetricEventsProcesses : public test::DemoHostFixture {
protected:
    MetricEventsProcesses() : DemoHostFixture(kPassword, Ending::Terminate) {}

    void SetUp() override
    {
        // The fixture's own set-up comes first, since the database under root is opened right
        // after it. The wrapper is needed because a fatal failure inside a called function ends
        // that function but not this one.
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                       + root.filePath("host/DEMO.sqlite"));
        connection.open();
        // One day serves the four value rows. It lies inside the chart period used below, 1
        // October to 1 November 2026, and its month is the 10 stored as DP_MONTH.
        const QString day = sql::SqlDateLiteral("MSACCESS", daynum::fromDate(QDate(2026, 10, 31)));
        // User 2 holds position 2. Metric 101 may be viewed by position 1 and metric 102 by
        // position 2, so 102 alone is the clerk's. Value rows with relation 0 and no record are a
        // metric's own series; those with relation 1 or 2 and record 7 belong to the customer.
        // Both metrics have both kinds, so what is missing from a listing is missing because of
        // the sharing and not for want of data.
        for (const QString& sql :
             {"INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER, UPASSWORD) VALUES (2, "
              "'clerk', 'clerk', 'Logged Out', '0', '0', '"
                  + HashPassword(kClerkPassword, 1000) + "')",
              QStringLiteral("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (2, 'Sales')"),
              QStringLiteral("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (2, 2)"),
              QStringLiteral("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, "
                             "UNITMEAS, CURR_VAL, SET_TARGET) VALUES (101, 'Board only', '', '1', 1, 0, '', 1, '0')"),
              QStringLiteral("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, "
                             "UNITMEAS, CURR_VAL, SET_TARGET) VALUES (102, 'Orders per month', 'Orders taken', '1', "
                             "1, 0, 'orders', 12.5, '0')"),
              QStringLiteral("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (101, 1, '1')"),
              QStringLiteral("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (102, 2, '1')"),
              QStringLiteral("INSERT INTO OV_METRIC_REL (OV_METRIC_REL, OV_METRIC, TNAME, FNAME, EXT_GROUP) VALUES "
                             "(1, 102, 'CUSTOMER', 'CUSTOMER', '')"),
              // The board's metric has a value for the same customer.
              QStringLiteral("INSERT INTO OV_METRIC_REL (OV_METRIC_REL, OV_METRIC, TNAME, FNAME, EXT_GROUP) VALUES "
                             "(2, 101, 'CUSTOMER', 'CUSTOMER', '')"),
              QStringLiteral("INSERT INTO OV_METRIC_VAL (OV_METRIC, OV_METRIC_REL, REL_ID, DAT, VAL) VALUES (101, 2, "
                             "'7', CDATE('%1'), 99)")
                  .arg(day),
              QStringLiteral("INSERT INTO OV_METRIC_VAL (OV_METRIC, OV_METRIC_REL, REL_ID, DAT, VAL) VALUES (101, 0, "
                             "NULL, CDATE('%1'), 99)")
                  .arg(day),
              QStringLiteral("INSERT INTO OV_METRIC_VAL (OV_METRIC, OV_METRIC_REL, REL_ID, DAT, VAL) VALUES (102, 0, "
                             "NULL, CDATE('%1'), 12.5)")
                  .arg(day),
              QStringLiteral("INSERT INTO OV_METRIC_VAL (OV_METRIC, OV_METRIC_REL, REL_ID, DAT, VAL, DP_MONTH) "
                             "VALUES (102, 1, '7', CDATE('%1'), 4, 10)")
                  .arg(day)})
            connection.execute(sql);
        // Started last, so that the host finds the clerk, the metrics and the sharing in place.
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // The value of a variable of a reply, as the client's agent holds it after loading.
    static QString variable(TZServer& application, const CommandReply& reply, const QString& name, int index)
    {
        // The holder lives for one lookup and is released with the pointer; the text is returned
        // by value. Strings 2 to 5 of a reply are its head, so loading starts at 6, the first
        // variable group.
        std::unique_ptr<TAgent> holder(CreateAgent(application, {0, "METRIC_REPLY", "", false}));
        holder->LoadVarsFromCommand(*reply, 6, nullptr);
        return holder->GetVar(name, index);
    }
};

TEST_F(MetricEventsProcesses, AClerkListsHisOwnMetricsAndDrawsAChartFromTheHost)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    // Held in a local so that the registered services stay in place until the test ends.
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    // The client gets a folder of its own beside the host's and reaches the host by its port, so
    // the two processes share no files through this call.
    TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "clerk");
    const test::ClientTrace trace(appl);
    TZServer& application = *context.Application;
    // The password has to be in the context before LoginUser is called.
    context.Password = kClerkPassword;
    appl.LoginUser(true, context);
    ASSERT_EQ(appl.Login.Result, 1) << trace.Text();

    // Prepending runs backwards: the last text put in front becomes the first. The arguments {"1",
    // "PERSONAL_MODE", ...} are sent as session key, action, "synch", "1", "PERSONAL_MODE" and so
    // on, the order in which the host's event reads them.
    const auto send = [&](const QString& action, QStringList arguments) {
        arguments.prepend(QStringLiteral("synch"));
        arguments.prepend(action);
        arguments.prepend(context.SessionKey);
        return SendAgentMessage("SERVER_AG", action, arguments, QString(), context.SessionKey, true, false, context);
    };

    // The request names the administrator (1); the host lists what the clerk may view.
    const CommandReply personal = send("GetMetricData", {"1", "PERSONAL_MODE", "", "", ""});
    // A missing reply has to stop the test here, as the next lines dereference it. String 2 tells
    // a result from a refusal, and string 3 holds the refusal's text, printed if the check fails.
    ASSERT_TRUE(personal);
    ASSERT_EQ(GetCommandString(*personal, 2), "return_info") << GetCommandString(*personal, 3).toStdString();
    EXPECT_EQ(variable(application, personal, "count", 0), "1");
    EXPECT_EQ(variable(application, personal, "TITLE", 1), "Orders per month");
    // Fractions travel in a marked form, 12.5 as 12_ds_5, and so are converted before comparing.
    EXPECT_EQ(MarkedTextToFloat(variable(application, personal, "CURR_VAL", 1)), 12.5);

    // Every active metric, for the clerk: those shared with him.
    const CommandReply all = send("GetMetricData", {"2", "ALL_MODE", "", "", ""});
    ASSERT_TRUE(all);
    EXPECT_EQ(variable(application, all, "count", 0), "1");
    EXPECT_EQ(variable(application, all, "OV_METRIC", 1), "102");

    // Customer 7 has a value of 99 for metric 101 and 4 for metric 102. A count of 1 shows that
    // the sharing also filters the listing by record.
    const CommandReply entity = send("GetMetricData", {"", "ENTITY_MODE", "CUSTOMER", "7", ""});
    ASSERT_TRUE(entity);
    EXPECT_EQ(variable(application, entity, "count", 0), "1");
    EXPECT_EQ(variable(application, entity, "OV_METRIC", 1), "102");
    EXPECT_EQ(variable(application, entity, "VAL", 1), "4");
    EXPECT_EQ(variable(application, entity, "DP_MONTH", 1), "10");

    // A table name that carries SQL matches no table of the host and has to come back as an error
    // reply, not as a listing.
    const CommandReply refused = send("GetMetricData", {"", "ENTITY_MODE", "OV_USER' OR '1'='1", "7", ""});
    ASSERT_TRUE(refused);
    EXPECT_EQ(GetCommandString(*refused, 2), "error");

    // The bounds are sent as marked day numbers, the form in which the chart's x values return.
    const QString from = MarkedNumberText(daynum::fromDate(QDate(2026, 10, 1)));
    const QString to = MarkedNumberText(daynum::fromDate(QDate(2026, 11, 1)));
    // The arguments after the period are the relation, the record and the external record.
    // Relation 1 with record 7 asks for the customer's values as y3 beside the metric's own y1.
    const CommandReply chart = send("GetMetricGraph", {"102", from, to, "1", "7", ""});
    ASSERT_TRUE(chart);
    EXPECT_EQ(variable(application, chart, "title", 0), "Orders per month");
    EXPECT_EQ(variable(application, chart, "count", 0), "1");
    EXPECT_EQ(MarkedTextToFloat(variable(application, chart, "y1", 1)), 12.5);
    EXPECT_EQ(variable(application, chart, "y3", 1), "4");
    EXPECT_EQ(daynum::toDate(MarkedTextToFloat(variable(application, chart, "x", 1))), QDate(2026, 10, 31));

    // Relation 2 and record 7 do have a value for metric 101, so the refusal can come from the
    // sharing alone.
    const CommandReply board = send("GetMetricGraph", {"101", from, to, "2", "7", ""});
    ASSERT_TRUE(board);
    EXPECT_EQ(GetCommandString(*board, 2), "error");
    EXPECT_EQ(GetCommandString(*board, 3), "The metric 101 is not shared with you");
    // Ends the login while the application, its sessions and its agent services still exist.
    appl.EndSession();
}

}  // namespace
}  // namespace zentra
