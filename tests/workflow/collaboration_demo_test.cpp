// The demo's chat in its client, in process, by the user's keys and clicks: Together ›
// "Team chat" posts a line that the window shows with its date and time and with the
// user's own tags as written; Together › "New chat" opens the chat form and saves a chat
// owned by the user at the screen.

#include "application/appl.h"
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
#include <QRegularExpression>
#include <QTest>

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

}  // namespace
}  // namespace zentra
