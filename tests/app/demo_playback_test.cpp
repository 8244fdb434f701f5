// A demonstration recorded and played back in the running demo client (offscreen, its
// forms shown): the user's keys on the customer form (Tab into the name field, typing, Tab
// to the form's "Greet" button and Enter on it), pressed in its window, are recorded live,
// stored as a recording document, and Recording("PLAYBACK") replays them through the forms' own input
// to the same end state: the same name typed, the same greeting shown. Pictures of the
// form after the live session and after the replay are kept in the test output folder.
// The replay starts from a clean main window (the administrator at the station, no form
// open, the navigation bar folded), so the form opens again before the lines play. "See
// More..." of the how-to list opens the list of the recorded demonstrations.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/std_controls.h"
#include "shell/nav_bar.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_client.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra {
namespace {

constexpr int kWaitMs = 60000;

TEdit1* nameField(TDForm& form)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().FieldName == u"NAME" && field->Source().TableName == u"CUSTOMER")
            return field;
    return nullptr;
}

// Presses Tab in the form's window until `control` holds the focus; false when it never does.
bool tabTo(TWinControl* control)
{
    for (int press = 0; press < 20 && Screen()->ActiveControl() != control; ++press) {
        test::key(Qt::Key_Tab);
        if (::testing::Test::HasFatalFailure())
            return false;
    }
    return Screen()->ActiveControl() == control;
}

// While it lives, a box shown modally (the station's "now for User" notice) is confirmed as
// a user does, with Enter; it counts the boxes it confirmed. A box that Enter leaves up is
// closed after five seconds and counted as stuck, so the scenario never waits on it for good.
class BoxConfirmer {
public:
    BoxConfirmer()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            if (box != m_last) {
                m_last = box;
                m_shownFor.start();
                ++confirmed;
                test::screen::Key(box, Qt::Key_Return);
            } else if (m_shownFor.hasExpired(5000)) {
                ++stuck;
                box->close();
            }
        });
        m_poll.start(20);
    }
    int confirmed = 0, stuck = 0;

private:
    QTimer m_poll;
    QPointer<QWidget> m_last;
    QElapsedTimer m_shownFor;
};

TEST(DemoPlayback, ARecordedSessionReplaysToTheSameEndState)
{
    // The forms show their widgets, so the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    ASSERT_NO_FATAL_FAILURE(test::RunDemoClient(
        QStringLiteral("Demo-Playback-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper& messages) {
            TZThread& session = *appl.MainContext;
            const auto run = [&](const QString& script) { appl.Services.RunScript(script, session, nullptr); };
            // A demonstration is recorded from where its playback starts: the bar folded.
            run("call CollapseNavBar()");
            run("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")");
            TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            TEdit1* name = record ? nameField(*record) : nullptr;
            auto* greet =
                record ? dynamic_cast<TCommandBtn*>(record->FindComponent(QStringLiteral("GreetButton"))) : nullptr;
            if (!name || !greet || !name->Editor()) {
                ADD_FAILURE() << "the customer form, its name field or its Greet button is missing";
                return;
            }
            const QString before = name->EditorText();
            // The user puts the demonstration's how-to list away before recording.
            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            auto* howTo = window ? dynamic_cast<TControl*>(window->FindComponent(u"HowToList")) : nullptr;
            ASSERT_NE(howTo, nullptr) << "the demonstration shows its how-to list";
            howTo->SetVisible(false);

            ASSERT_NE(Screen()->ActiveControl(), name->Editor()) << "Tab moves into the field";
            ASSERT_NE(test::showFormWindow(record), nullptr);

            // The live session, recorded. A recording keeps each key as the character of its key
            // (a small letter plays as its capital, a Ctrl chord as its letter) and its clicks
            // but not where a click puts the caret: the user who records goes by the keyboard,
            // Tab to the name, capitals, a space and a digit typed over its text, Tab to Greet
            // and Enter on it.
            run("call Recording(\"start\")");
            ASSERT_TRUE(tabTo(name->Editor())) << "Tab never reaches the name";
            ASSERT_NO_FATAL_FAILURE(test::type(QStringLiteral("ZETA 7")));
            ASSERT_TRUE(tabTo(greet)) << "Tab never reaches the Greet button";
            ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Return));
            for (int i = 0; i < 3; ++i)  // the pointer moves on to stop the recording
                ASSERT_NO_FATAL_FAILURE(test::screen::MoveTo(test::widgetOf(record), QPoint(20 + 10 * i, 20)));
            const QStringList lines = appl.Macro.Stop();
            const QString live = name->EditorText();
            const QStringList liveMessages = messages.shown;
            EXPECT_EQ(live, "ZETA 7") << "typed over the name it held";
            EXPECT_TRUE(liveMessages.join('\n').contains("Greetings from the customer form"))
                << liveMessages.join('\n').toStdString();
            EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_playback_live.png"));

            // Stored as a recording document, the form put back as it was, and played.
            const QString file = QDir(ResolvePath(session.Application->ResourceFolder)).filePath("DEMO_SESSION.KREC");
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write((lines.join('\n') + '\n').toUtf8());
            out.close();
            const QString key = InsertInto("OV_DOC", {"FILE_NAME", "DEMO_SESSION.KREC", "DESCR", "test"}, &session);
            EXPECT_FALSE(key.isEmpty());
            // Another user has the station and the navigation bar is open when the demo starts.
            const QString clerk = InsertInto("OV_USER", {"UNAME", "clerk"}, &session);
            ASSERT_FALSE(clerk.isEmpty());
            BoxConfirmer boxes;
            run("call ChangeTerminalUser(\"" + clerk + "\",\"Clerk\",\"0\")");
            EXPECT_EQ(boxes.confirmed, 1) << "the station's change is told in a box";
            EXPECT_EQ(boxes.stuck, 0) << "Enter did not confirm the box";
            ASSERT_EQ(session.UserName, "clerk");
            ASSERT_NE(window->NavBar, nullptr);
            if (window->NavBar->Collapsed()) {
                appl.Services.ScreenUpdate(appl, true);  // as a press on the bar opens it; its change handler closes it
                window->NavBar->SetCollapsed(false);
            }
            ASSERT_FALSE(window->NavBar->Collapsed());
            const TRef<TDForm> liveForm(record);
            messages.shown.clear();
            run("call Recording(\"PLAYBACK\", \"" + key + "\")");

            // The demonstration starts as its recording did: the administrator at the station,
            // no form open, the navigation bar folded.
            EXPECT_EQ(session.UserName, "admin");
            EXPECT_FALSE(liveForm) << "the pages are closed";
            EXPECT_TRUE(window->NavBar->Collapsed());
            // The recording began on the customer form: it opens again while the first
            // message waits, as the user had it.
            run("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")");
            record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            ASSERT_NE(record, nullptr);
            name = nameField(*record);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->EditorText(), before);
            // The station's new user gets the tool bars anew, with the how-to list: put away.
            if (auto* list = dynamic_cast<TControl*>(window->FindComponent(u"HowToList")))
                list->SetVisible(false);
            messages.shown.clear();

            QStringList paused;
            QDeadlineTimer deadline(kWaitMs);
            while (!deadline.hasExpired() && paused.size() < 2) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                const QString text = appl.TakePendingUserMessage();
                if (!text.isEmpty()) {
                    paused << text;
                    appl.Services.ResumeDemoPlayback();
                }
            }
            // The last line plays after the closing message; then the player stops.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(10);
            }
            EXPECT_EQ(paused, (QStringList{"Demo begins. Please be patient.", "Thank you for watching the Demo."}));
            EXPECT_EQ(name->EditorText(), live);
            EXPECT_EQ(messages.shown, liveMessages);
            EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_playback_replayed.png"));
            run("call Recording(\"STOPPLAYBACK\")");
        }));
}

// "See More..." at the foot of the how-to list opens the list of the recorded
// demonstrations, which names each stored recording.
TEST(DemoPlayback, SeeMoreOpensTheListOfTheRecordedDemonstrations)
{
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    ASSERT_NO_FATAL_FAILURE(test::RunDemoClient(
        QStringLiteral("Demo-See-More-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper& messages) {
            InsertInto("OV_DOC", {"FILE_NAME", "ORDERS_TOUR.KREC", "DESCR", "Orders tour"}, appl.MainContext);
            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            auto* howTo = window ? dynamic_cast<TComponent*>(window->FindComponent(u"HowToList")) : nullptr;
            ASSERT_NE(howTo, nullptr) << "the demonstration shows its how-to list";
            TLabel* more = nullptr;
            for (int i = 0; i < howTo->ComponentCount(); ++i)
                if (auto* label = dynamic_cast<TLabel*>(howTo->Components(i));
                    label && label->Caption() == "See More...")
                    more = label;
            ASSERT_NE(more, nullptr);
            ASSERT_NO_FATAL_FAILURE(test::screen::Click(test::widgetOf(more), QPoint(2, 2)));
            TDForm* list = appl.Services.FindFormByResName("OV_DEMOREC_B.FM");
            ASSERT_NE(list, nullptr) << messages.shown.join('\n').toStdString();
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
            TDList* rows = FirstDataList(*list);
            ASSERT_TRUE(rows && rows->Grid());
            EXPECT_EQ(rows->Grid()->Cells(1, rows->TopDataRow()), "Orders tour");
        }));
}

}  // namespace
}  // namespace zentra
