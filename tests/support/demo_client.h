#pragma once
// The demo's client run in this process, offscreen and logged in without the dialog: the
// demo installed into a temporary folder, the application started with every service of
// the running program, and `body` run where the message loop would run. What the program
// would have shown the user is kept in `shown`. Header only, for test targets that link
// the program's library and install the demo (see demo_install.h).

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace zentra::test {

// Clicks the item of the main window's new menu with `caption`, as the user would; false
// when the window or the item is missing.
inline bool ClickMainWindowItem(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    if (!window)
        return false;
    for (int i = 0; i < window->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TCommandMenuItem*>(window->Components(i)); item && item->Caption() == caption) {
            item->Click();
            return true;
        }
    return false;
}

// Runs the client of an installed demo: the application started with every service of the
// running program, `messages` answering what it asks, `body` run where the message loop
// would run, the session ended afterwards. `body` returns the loop's exit code.
inline void RunInstalledDemoClient(const std::shared_ptr<UserInteraction>& messages,
                                   const std::function<void(TDAppl&)>& prepare, const std::function<int(TDAppl&)>& body)
{
    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = messages;
    if (prepare)
        prepare(appl);
    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();
        return body(appl);
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
    if (appl.MainContext)
        appl.TerminateSession(*appl.MainContext);
    appl.State<MainThreadPosts>().Close();
    // Ending the client asked every Qt loop to quit, and Qt forgets that request only when its
    // own loop returns: run that loop once, so a later client's dialogs in this process wait
    // for their user instead of returning at once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The demo installed into a temporary folder and its client run there.
// Call with ASSERT_NO_FATAL_FAILURE. `prepare` may replace services before the start.
inline void RunDemoClient(const QString& password, const std::function<void(TDAppl&)>& prepare,
                          const std::function<void(TDAppl&, MessageKeeper&)>& body)
{
    DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(password));
    auto messages = std::make_shared<MessageKeeper>();
    RunInstalledDemoClient(messages, prepare, [&](TDAppl& appl) {
        body(appl, *messages);
        return 0;
    });
}

}  // namespace zentra::test
