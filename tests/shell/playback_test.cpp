// The demo player on a small window of the component model: a recording's key lines type
// into the focused edit, its mouse lines click the control under the recorded point, the
// line three before the end and "Message" lines pause with a text for the idle handler,
// "Exec" lines click again where the pointer is, and a damaged recording is refused with
// its reason before anything plays. The main window's idle watch counts Qt's input events.

#include "application/appl.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "shell/input_idle.h"
#include "shell/playback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

QString keyUp(QChar c)
{
    return QStringLiteral("KEYUP=257,ParamL=%1,ParamH=%2,Time=2000,hwnd=0").arg(c).arg(c.unicode());
}
QString keyDown(QChar c)
{
    return QStringLiteral("KEYDOWN=256,ParamL=%1,ParamH=%2,Time=2000,hwnd=0").arg(c).arg(c.unicode());
}
QString leftDown(TPoint p)
{
    return QStringLiteral("LBUTTONDOWN=513,ParamL=%1,ParamH=%2,Time=2000,hwnd=1111111111").arg(p.X).arg(p.Y);
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm>(nullptr);
        window->SetBounds(0, 0, 400, 300);
        edit = new TEdit(window.get());
        edit->SetParent(window.get());
        edit->SetBounds(10, 10, 200, 21);
        button = new TButton(window.get());
        button->SetParent(window.get());
        button->SetBounds(10, 50, 80, 25);
        button->SetTabStop(false);  // a click leaves the focus in the edit
        button->OnClick = [this](TObject*) { ++clicks; };
        Application()->SetMainForm(window.get());
        Screen()->SetActiveForm(window.get());
        window->SetActiveControl(edit);
        player.UseTimer = false;
    }
    void TearDown() override
    {
        player.Stop();
        Application()->SetMainForm(nullptr);
        Screen()->SetActiveForm(nullptr);
    }
    // Ticks until the player pauses or ends; the posted input is delivered on the way,
    // and each line's own time (2 ms) passes.
    void playToPause()
    {
        for (int i = 0; i < 200 && player.Playing() && !player.Paused(); ++i) {
            player.Tick();
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    // The user confirms the message the player left for the idle handler.
    QString confirm()
    {
        const QString text = appl.TakePendingUserMessage();
        player.Resume();
        return text;
    }

    TDAppl appl;
    TDemoPlayer player{appl};
    std::unique_ptr<TForm> window;
    TEdit* edit = nullptr;
    TButton* button = nullptr;
    int clicks = 0;
    // Inside the button, in the window's coordinates as the recorder writes them.
    TPoint onButton() const { return button->ClientToParent({10, 10}, window.get()); }
};

TEST_F(Playback, KeysTypeIntoTheFocusedEditAndAPressClicksTheControlUnderThePoint)
{
    player.Start({QStringLiteral("WIDTH=640,HEIGHT=480"), keyDown(u'Σ'), keyUp(u'Σ'), keyDown(u'b'), keyUp(u'b'),
                  leftDown(onButton()), QStringLiteral("LBUTTONUP=514,ParamL=1,ParamH=1,Time=2000,hwnd=1111111111"),
                  keyUp(u'x'), keyUp(u'y'), keyUp(u'z')});
    EXPECT_EQ(confirm(), "Demo begins. Please be patient.");
    playToPause();
    EXPECT_EQ(edit->Text(), QStringLiteral("Σb")) << "each character once, on its key-up";
    EXPECT_EQ(clicks, 1) << "the press clicks; the release adds nothing";
    EXPECT_EQ((QList<int>{window->Width(), window->Height()}), (QList<int>{640, 480})) << "the header's size";
    EXPECT_EQ(confirm(), "Thank you for watching the Demo.");
}

TEST_F(Playback, TenLinesPlayTheHeaderSixEventsPauseOnTheSeventhAndEndBeforeTheLast)
{
    QStringList lines{QStringLiteral("WIDTH=400,HEIGHT=300")};
    for (QChar c : QStringLiteral("123456789"))
        lines << keyUp(c);
    player.Start(lines);
    confirm();
    playToPause();
    EXPECT_EQ(edit->Text(), "123456");
    EXPECT_EQ(player.LineIndex(), 8);
    EXPECT_EQ(confirm(), "Thank you for watching the Demo.");
    playToPause();
    EXPECT_EQ(edit->Text(), "1234568") << "line 7 is not played, line 8 is, line 9 never";
    EXPECT_FALSE(player.Playing());
}

TEST_F(Playback, AMessageLinePausesWithItsText)
{
    player.Start({QStringLiteral("WIDTH=400,HEIGHT=300"), QStringLiteral("Message,Now the button, \"quoted\""),
                  keyUp(u'a'), keyUp(u'b'), keyUp(u'c'), keyUp(u'd')});
    confirm();
    playToPause();
    EXPECT_EQ(confirm(), "Now the button, \"quoted\"");
    playToPause();
    EXPECT_EQ(edit->Text(), "a");
}

TEST_F(Playback, ADamagedRecordingIsRefusedWithItsReason)
{
    const struct {
        QStringList lines;
        const char* reason;
    } cases[] = {
        {{}, "the recording is empty"},
        {{"WIDTH=abc,HEIGHT=300", keyUp(u'a')}, "line 1 does not give the window's width and height"},
        {{"WIDTH=400,HEIGHT=300", keyUp(u'a'), "KEYUP=257,ParamL=a"},
         "line 3 is not an event of five name=value items"},
        {{"WIDTH=400,HEIGHT=300", "garbage"}, "line 2 is not an event"},
    };
    for (const auto& c : cases) {
        try {
            player.Start(c.lines);
            ADD_FAILURE() << c.reason << ": played";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.reason))) << e.what();
        }
        EXPECT_FALSE(player.Playing());
        EXPECT_TRUE(appl.TakePendingUserMessage().isEmpty()) << "nothing asks the user";
    }
    // The recorder's own header and the three-item header both give the size.
    EXPECT_TRUE(RecordingFault({"WIDTH=400,HEIGHT=300"}).isEmpty());
    EXPECT_TRUE(RecordingFault({"X=1,W=400,H=300"}).isEmpty());
}

TEST_F(Playback, TheTimerThreadPlaysToTheEndAndAnExecLineClicksWherethePointerIs)
{
    player.UseTimer = true;
    player.ExecPauseMs = 10;
    player.Start({QStringLiteral("WIDTH=400,HEIGHT=300"), leftDown(onButton()), QStringLiteral("Exec,"), keyUp(u'q'),
                  keyUp(u'r'), keyUp(u's')});
    QDeadlineTimer deadline(10000);
    while (player.Playing() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!appl.TakePendingUserMessage().isEmpty())
            player.Resume();
    }
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(clicks, 2) << "the press, then the click of the Exec line at the same place";
    EXPECT_EQ(edit->Text(), "r") << "focus stays with the edit; 'q' is the paused line";
}

TEST(InputIdleWatch, QtInputEventsResetTheIdleTimeOtherEventsDoNot)
{
    TInputIdleWatch watch;
    QObject target;
    QThread::msleep(1100);
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_GE(watch.IdleSeconds(), 1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(watch.IdleSeconds(), 0);
}

}  // namespace
}  // namespace zentra
