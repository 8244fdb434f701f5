/*
 * Plays a user at the demo inside the test's own process: it installs and starts the program,
 * hands control to a scenario where the message loop would run, and gives that scenario keys,
 * clicks and menu picks. Controls are first resolved to their Qt widgets, and the input then goes
 * through the screen helpers to those widgets. Questions the program asks are answered from lists
 * the scenario fills in, and each one is noted for it to check. Many of the helpers report through
 * gtest's fatal assertions, which leave only the helper itself, so a caller that must stop too
 * wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/support/demo_run.h"

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "tests/support/screen_input.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra::test {

// The title is noted even when no file is given; an empty pdfFile answers with no choice.
std::optional<QString> Person::ChooseFile(const FileQuestion& question)
{
    asked << question.Title;
    return pdfFile.isEmpty() ? std::nullopt : std::optional<QString>(pdfFile);
}

// Only a code listed in yesTo gets a yes, so an unexpected question is refused but still shows up
// in asked.
bool Person::Ask(const QString&, const QString& bodyCode, const QStringList&, const QString&, const QString&)
{
    asked << bodyCode;
    return yesTo.contains(bodyCode);
}

// Uses the same yesTo list under a fixed code. Without that entry the answer is Cancel, not a
// discard of the changes.
UnsavedChanges Person::AskSaveChanges(const QString&)
{
    asked << QStringLiteral("QUESTION_TO_SAVE_DATA");
    return yesTo.contains(QStringLiteral("QUESTION_TO_SAVE_DATA")) ? UnsavedChanges::Save : UnsavedChanges::Cancel;
}

void RunDemo(const QString& password, const std::function<void(TDAppl&, DemoRun&)>& scenario,
             const std::function<void(TDAppl&)>& prepare)
{
    // Declared before the application so that it is destroyed after it: the installed folder
    // outlives the sessions that use it.
    DemoRun run;
    ASSERT_NO_FATAL_FAILURE(run.demo.Install(password));
    run.database = run.demo.root.filePath("demo/DEMO.sqlite");
    run.resources = run.demo.root.filePath("demo/RESOURCES");
    // Controls get their Qt widgets, as in the running program: the keys and clicks go to
    // those.
    SetGuiMode(true);
    ui::SetInteractive(true);
    // A shared_ptr made from nullptr with a deleter still runs that deleter. Standing before appl,
    // it resets both modes only once the application and its sessions are gone, also when the
    // function is left early.
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        ui::SetInteractive(false);
        SetGuiMode(false);
    });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = run.person;
    // Runs after the services and the user are set, so what it replaces stays replaced, except
    // RunMessageLoop, which is assigned below.
    if (prepare)
        prepare(appl);
    // Tells a start that reached the message loop from one that returned 0 without it, in which
    // case the scenario's checks would never have run.
    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();  // what the main window posted to itself while opening
        // The mouse reaches only what is on the screen: the window as a user's screen shows it.
        SizeMainWindowAsOnAScreen(appl);
        scenario(appl, run);
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
}

QWidget* widgetOf(TControl* control)
{
    // A control without a peer has no widget yet and gives null, just as a null control does.
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

namespace {

// A widget as a failure names it: its control's class and name, else its Qt class.
std::string shownName(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    // Climbs from the widget to the nearest ancestor that belongs to a control, since the focus
    // may sit in an inner Qt widget.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const TControl* control = ControlOfWidget(w))
            return (control->ClassName() + u' ' + control->Name()).trimmed().toStdString();
    return widget->metaObject()->className();
}

}  // namespace

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    ASSERT_NE(widget, nullptr) << "no widget to press the key in";
    // The keyboard gives the key to whoever holds the focus of the window in front: the
    // widget meant has to hold it (or the open menu, which holds the keyboard).
    if (!QApplication::activePopupWidget()) {
        ASSERT_NO_FATAL_FAILURE(screen::nativeWindowOf(widget));
        QWidget* focused = QApplication::focusWidget();
        // A widget inside the one meant may hold the focus, as with a control built of several
        // widgets.
        ASSERT_TRUE(focused && (focused == widget || widget->isAncestorOf(focused)))
            << "the key is meant for " << shownName(widget) << " but " << shownName(focused) << " has the focus";
    }
    screen::Key(widget, key, modifiers, text);
}

void sendKey(TControl* control, int key, const QString& text)
{
    sendKey(widgetOf(control), key, Qt::NoModifier, text);
}

void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::RightButton) {
        ASSERT_EQ(modifiers, Qt::NoModifier) << "a right click is given without modifiers";
        screen::RightClick(widget, at);
    } else {
        ASSERT_EQ(button, Qt::LeftButton) << "the left or the right button";
        screen::Click(widget, at, modifiers);
    }
}

void clickAt(TControl* control, QPoint at, bool twice)
{
    if (twice)
        screen::DoubleClick(widgetOf(control), at);
    else
        screen::Click(widgetOf(control), at);
}

void clickButton(TControl* button)
{
    ASSERT_NE(button, nullptr);
    screen::Click(widgetOf(button));
}

// Returns at once when the control is already visible. Only the nearest page control above it is
// clicked, so any outer pages must already be in front.
void clickTabOf(TControl* control)
{
    QWidget* widget = widgetOf(control);
    ASSERT_NE(widget, nullptr);
    if (widget->isVisible())
        return;
    for (TControl* page = control; page && page->Parent(); page = page->Parent())
        if (auto* pager = dynamic_cast<TPageControl*>(page->Parent()))
            for (int i = 0; i < pager->PageCount(); ++i)
                if (pager->Pages(i) == page) {
                    // The click goes to the middle of the tab: Left 10, Right 70, Top 0 and Bottom
                    // 20 give the point (40, 10).
                    const TRect tab = pager->TabRect(i);
                    ASSERT_FALSE(tab.IsEmpty()) << "the page's tab is out of sight";
                    screen::Click(widgetOf(pager), QPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
                    ASSERT_TRUE(widget->isVisible()) << "a click on its tab did not bring the window in front";
                    return;
                }
    FAIL() << "the control is hidden in no page";
}

// Returns immediately, so call it before the step that opens the menu: a menu that runs its own
// event loop blocks the caller, while the timer still fires inside that loop.
void whenMenuShown(const std::function<void(QMenu&)>& act)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // At 20 ms a tick, the 251st tick without a menu gives up after about five seconds, and
        // act is then never called; the caller has to notice that itself.
        if (!menu && ++*tries <= 250)
            return;
        // Stopped before act runs, as act may process events and a further tick would call it
        // again.
        poll->stop();
        poll->deleteLater();
        if (menu)
            act(*menu);
    });
    poll->start(20);
}

// Captions must match exactly, "&" included. A missing step turns item null and the remaining
// steps keep it null; among equal captions the last one wins, and an empty path gives the menu's
// root.
TMenuItem* menuItem(TDAppl& appl, const QStringList& path)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* item = window && window->Menu() ? window->Menu()->Items() : nullptr;
    for (const QString& caption : path) {
        TMenuItem* next = nullptr;
        for (int i = 0; item && i < item->Count(); ++i)
            if (item->Items(i)->Caption() == caption)
                next = item->Items(i);
        item = next;
    }
    return item;
}

namespace {

// The action of the captions' list shown as `caption` (its access letter's "&" and its
// shortcut aside), or none.
QAction* actionCaptioned(const QList<QAction*>& actions, const QString& caption)
{
    // "&Open", a tab and "Ctrl+O" compare as "Open".
    for (QAction* action : actions)
        if (QString(action->text()).remove(u'&').section(u'\t', 0, 0) == caption)
            return action;
    return nullptr;
}

// Waits at most two seconds for a menu to show.
bool shows(QMenu* menu)
{
    QDeadlineTimer deadline(2000);
    while (menu && !menu->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return menu && menu->isVisible();
}

}  // namespace

// For {"A", "B", "C"} it clicks A on the bar, waits for its menu, clicks B, waits for the submenu
// and clicks C. A path of one caption just leaves that menu open.
void pickMenu(TDAppl& appl, const QStringList& path)
{
    ASSERT_FALSE(path.isEmpty());
    QWidget* main = widgetOf(dynamic_cast<TControl*>(appl.MainForm.get()));
    ASSERT_NE(main, nullptr) << "no main window";
    auto* bar = main->findChild<QMenuBar*>();
    ASSERT_TRUE(bar && bar->isVisible()) << "the main window shows no menu bar";
    QAction* title = actionCaptioned(bar->actions(), path.first());
    ASSERT_NE(title, nullptr) << "the menu bar has no " << path.first().toStdString();
    ASSERT_NO_FATAL_FAILURE(screen::Click(bar, bar->actionGeometry(title).center()));
    QMenu* menu = title->menu();
    ASSERT_TRUE(shows(menu)) << path.first().toStdString() << " did not drop";
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* item = actionCaptioned(menu->actions(), path[i]);
        ASSERT_NE(item, nullptr) << path.first(i).join(u'/').toStdString() << " has no " << path[i].toStdString();
        ASSERT_NO_FATAL_FAILURE(screen::Click(menu, menu->actionGeometry(item).center()));
        // The last item is the one picked, so no submenu is awaited after it.
        if (i + 1 < path.size()) {
            menu = item->menu();
            ASSERT_TRUE(shows(menu)) << path[i].toStdString() << " did not open";
        }
    }
    QCoreApplication::processEvents();
}

// Returns standard output only; the exit code and error output are not looked at. A program that
// cannot start yields the same "did not finish" text as one still running after 60 seconds.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void windowSized(TDAppl& appl)
{
    if (auto* window = dynamic_cast<TControl*>(appl.MainForm.get()))
        window->SetBounds(0, 0, 1200, 900);
    QCoreApplication::processEvents();
}

}  // namespace zentra::test
