// The demo's chat in its client, in process, by the user's keys and clicks: Together ›
// "Team chat" posts a line that the window shows with its date and time and with the
// user's own tags as written; Together › "New chat" opens the chat form and saves a chat
// owned by the user at the screen; a line posted elsewhere shows in the open window at this
// client's next poll.

#include "agents/agent_messages.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"
#include "workflow/activity/chat_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TMenuItem* togetherItem(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* together = window && window->Menu() ? window->Menu()->Items()->Find("Together") : nullptr;
    return together ? together->Find(caption) : nullptr;
}

TButton* chatButton(TChatWindow& window, const QString& name)
{
    for (int i = 0; i < window.ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(window.Components(i)); button && button->Name() == name)
            return button;
    return nullptr;
}

TEST(CollaborationDemo, ALinePostedShowsItsTimeAndANewChatIsTheUsers)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Chat-Demo-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        TMenuItem* teamChat = togetherItem(appl, "Team chat");
        TMenuItem* newChat = togetherItem(appl, "New chat");
        if (!teamChat || !newChat) {
            ADD_FAILURE() << "Together lacks Team chat or New chat";
            return 0;
        }
        teamChat->Click();
        QCoreApplication::processEvents();
        TChatWindow* chat = TChatWindow::Find("1");
        QWidget* memo = chat ? test::widgetOf(chat->Input()) : nullptr;
        QWidget* post = chat ? test::widgetOf(chatButton(*chat, "SubmitBtn")) : nullptr;
        if (!memo || !post) {
            ADD_FAILURE() << "the chat window did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        QWidget* window = memo->window();
        window->resize(1100, 700);
        window->show();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        QTest::mouseClick(memo, Qt::LeftButton);
        QTest::keyClicks(memo, QStringLiteral("Credit <b>8000</b> agreed"));
        QTest::mouseClick(post, Qt::LeftButton);
        QCoreApplication::processEvents();

        // Stored as written, with a time of day the database reads back as a time.
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT ETEXT FROM OV_CHAT_ENTRY WHERE OV_CHAT = 1").trimmed(),
                  "Credit <b>8000</b> agreed");
        EXPECT_EQ(
            test::DemoDatabaseValue(database, "SELECT ETIME LIKE '1899-12-30 __:__:__' FROM OV_CHAT_ENTRY").trimmed(),
            "1");
        // The newest line under the opening cell: author, date and time, the user's tags as text.
        const QString line = chat->Lines()->Cells(0, 1);
        EXPECT_TRUE(QRegularExpression(R"(^<b>admin \(\d\d?/\d\d?/\d{4}, \d\d?:\d\d:\d\d \))").match(line).hasMatch())
            << line.toStdString();
        EXPECT_TRUE(line.contains("Credit &lt;b&gt;8000&lt;/b&gt; agreed")) << line.toStdString();
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/demo_team_chat.png"));

        // A new chat: the form opens for a new record, and its save makes the user its owner.
        newChat->Click();
        QCoreApplication::processEvents();
        TDForm* form = appl.Services.FindFormByResName("OV_CHAT1.FM");
        QWidget* subject = form ? test::editorOf(test::fieldOf(*form, "OV_CHAT", "CSUBJECT")) : nullptr;
        if (!subject) {
            ADD_FAILURE() << "the chat form did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        test::showFormWindow(form);
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClicks(subject, QStringLiteral("Delivery dates"));
        EXPECT_TRUE(subject->window()->grab().save(test::outputFolder() + "/demo_new_chat.png"));
        auto* save = dynamic_cast<TControl*>(form->FindComponent(QStringLiteral("SaveButton")));
        if (!save || !test::widgetOf(save)) {
            ADD_FAILURE() << "the chat form has no Save button";
            return 0;
        }
        QTest::mouseClick(test::widgetOf(save), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CSUBJECT || '|' || COWNER || '|' || CCLOSED FROM OV_CHAT "
                                                    "WHERE OV_CHAT > 1")
                      .trimmed(),
                  "Delivery dates|admin|0")
            << messages->shown.join('\n').toStdString();
        return 0;
    });
}

// A line another participant posts reaches the chat window standing open at the next poll
// of this client, which hosts the demo: the window reads its lines again where it stands.
TEST(CollaborationDemo, ALinePostedElsewhereShowsInTheOpenWindowAtTheNextPoll)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Chat-Demo-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        TMenuItem* teamChat = togetherItem(appl, "Team chat");
        if (!teamChat) {
            ADD_FAILURE() << "Together lacks Team chat";
            return 0;
        }
        teamChat->Click();
        QCoreApplication::processEvents();
        TChatWindow* chat = TChatWindow::Find("1");
        if (!chat) {
            ADD_FAILURE() << "the chat window did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        const int before = chat->Lines()->RowCount();
        // The line goes to the server as any participant's does (not through this window);
        // the server parks its push for every logged-in participant.
        TZThread& session = *appl.MainContext;
        SendAgentMessage("SERVER_AG", "submit_chatting", {"1", session.UserKey, "", "Truck arrives at nine", ""},
                         QString(), session.SessionKey, true, false, session);
        EXPECT_EQ(chat->Lines()->RowCount(), before) << "the window changed before any poll";
        // The user idles: the program's idle handler polls once he has made no input for a
        // few seconds, each poll fetching one parked command (at most 30 s).
        QElapsedTimer waited;
        waited.start();
        while (chat->Lines()->RowCount() == before && waited.elapsed() < 30000) {
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();  // the loop waits for events, so the idle handler runs
        }
        if (chat->Lines()->RowCount() != before + 1) {
            ADD_FAILURE() << "the open window did not show the line at the next polls: "
                          << messages->shown.join('\n').toStdString();
            return 0;
        }
        EXPECT_TRUE(chat->Lines()->Cells(0, 1).contains("Truck arrives at nine"))
            << chat->Lines()->Cells(0, 1).toStdString();
        EXPECT_EQ(TChatWindow::Find("1"), chat) << "a plain line opened another window";
        return 0;
    });
}

}  // namespace
}  // namespace zentra
