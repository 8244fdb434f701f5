#pragma once
// The tests between two processes whose users' clients run in this process one after
// another: the demo host of DemoHostFixture, and each client made, logged in, given its
// work and ended in turn. The test target links the program body (zentra_app).

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/form_data_request.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "services/form_data_save.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/demo_session.h"
#include "tests/support/remote_demo_client.h"

#include <functional>
#include <memory>

namespace zentra::test {

class DemoClientsFixture : public DemoHostFixture {
protected:
    using DemoHostFixture::DemoHostFixture;

    // The resources folder of `login`'s client.
    QString clientFolder(const QString& login) const { return root.filePath("client-" + login); }

    // Runs `work` in this process as a client of the host logged in as `login`, with its
    // resources in clientFolder(login). What would be shown to the user is kept in `user`
    // when one is given (who also answers the client's questions), else dropped.
    void asClient(const QString& login, const QString& password, const std::function<void(TZThread&)>& work,
                  const std::shared_ptr<MessageKeeper>& user = nullptr)
    {
        TDAppl appl;
        TSessionPool sessions(appl);
        const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
        RegisterStartUpSession(appl, sessions);
        if (user) {
            appl.User = user;
            appl.Services.ShowUserMessage = [user](const QString& key, const QString& text) {
                user->shown << key + u':' + text;
            };
        } else {
            appl.Services.ShowUserMessage = [](const QString&, const QString&) {};
        }
        TZThread& context = AddRemoteDemoApplication(appl, port, clientFolder(login), login);
        context.Password = password;
        appl.LoginUser(true, context);
        ASSERT_EQ(appl.Login.Result, 1) << login.toStdString();
        work(context);
        appl.EndSession();
    }

    // The demo's customer form of `customer` saved from `client` with its credit raised and
    // one new line in its orders, numbered `orderNo`: the save that starts the demo's order
    // process.
    static FormSaveReply saveCustomerWithNewOrder(TZThread& client, const QString& customer, const QString& orderNo,
                                                  const QString& total)
    {
        FormSaveRequest form;
        form.mode = 1;
        form.masterKey = customer;
        form.formFile = "CUSTOMER_E.FM";
        form.tables << FormSaveTable{"CUSTOMER", "", {"CREDIT"}, {{"5000"}}};
        form.tables << FormSaveTable{"ORDERS",
                                     "CUSTOMER",
                                     {"ORDERS", "ORDER_NO", "TOTAL", "_delkey", "xxEdited", "_order"},
                                     {{"", orderNo, total, "0", "1", "1"}}};
        return SendFormData(client, form);
    }

    // An action sent to `agent` from a client's session: the reply's texts after its
    // message number.
    static QStringList send(TZThread& context, const QString& agent, const QString& action,
                            const QStringList& parameters)
    {
        return AgentReplyTexts(
            SendAgentMessage(agent, action, parameters, QString(), context.SessionKey, true, false, context));
    }
};

}  // namespace zentra::test
