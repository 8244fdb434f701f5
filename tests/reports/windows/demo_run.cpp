/*
 * Starts the installed demo client inside the test process and drives its controls with synthetic
 * Qt events. RunDemo prepares the install, the GUI switches and the services, then calls the
 * scenario from the message loop hook, so the other helpers work on an application that is already
 * starting up. Keys and clicks go directly to a control's peer widget, stamped from one shared
 * counter.
 */
#include "tests/reports/windows/demo_run.h"

#include "app/start_application.h"
#include "core/appl.h"
#include "core/gui_mode.h"
#include "core/session_pool.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "reports/windows/report_printing.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra::reports_test {

namespace {

ulong nextTime()
{
    // Shared by keys and clicks, so stamps strictly increase across both: 500001, 500002 and so
    // on.
    static ulong time = 500000;
    return ++time;
}

QWidget* widgetOf(TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

}  // namespace

void sendKey(TControl* control, int key, const QString& text)
{
    QWidget* w = widgetOf(control);
    ASSERT_NE(w, nullptr);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier, text);
        e.setTimestamp(nextTime());
        QApplication::sendEvent(w, &e);
    }
}

void clickAt(TControl* control, QPoint at, bool twice)
{
    QWidget* w = widgetOf(control);
    ASSERT_NE(w, nullptr);
    // A double click is press, release, double-click, release: Qt puts the double-click event in
    // place of the second press.
    std::vector<QEvent::Type> events{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice)
        events.insert(events.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
    for (QEvent::Type type : events) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        e.setTimestamp(nextTime());
        QApplication::sendEvent(w, &e);
    }
    // Runs what the click posted before the caller looks at the result; sendKey leaves posted
    // events pending.
    QCoreApplication::processEvents();
}

void clickButton(TControl* button)
{
    ASSERT_NE(button, nullptr);
    // Integer halves: a 75 by 25 button is clicked at (37, 12).
    clickAt(button, QPoint(button->Width() / 2, button->Height() / 2));
}

// The item of the main window's menu under the path of captions.
TMenuItem* menuItem(TDAppl& appl, const QStringList& path)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* item = window && window->Menu() ? window->Menu()->Items() : nullptr;
    for (const QString& caption : path) {
        TMenuItem* next = nullptr;
        for (int i = 0; item && i < item->Count(); ++i)
            if (item->Items(i)->Caption() == caption)
                next = item->Items(i);
        // A caption without a match makes this null, and it stays null for the rest of the path.
        // Among equal captions the last wins; an empty path returns the menu's root.
        item = next;
    }
    return item;
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program cannot start, so the caller gets this marker text instead of
    // output.
    if (!process.waitForFinished(60000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The main window, and so the report's form docked in it, at the size of a window on a
// desk, for the pictures.
void windowSized(TDAppl& appl)
{
    if (auto* window = dynamic_cast<TControl*>(appl.MainForm.get()))
        window->SetBounds(0, 0, 1200, 900);
    QCoreApplication::processEvents();
}

// The demo installed and its client started in process with every service of the running
// program; `scenario` runs where the message loop would.
void RunDemo(const char* password, const std::function<void(TDAppl&, DemoRun&)>& scenario)
{
    DemoRun run;
    ASSERT_NO_FATAL_FAILURE(run.demo.Install(QString::fromLatin1(password)));
    run.database = run.demo.root.filePath("demo/DEMO.sqlite");
    run.resources = run.demo.root.filePath("demo/RESOURCES");
    SetGuiMode(true);
    ui::SetInteractive(true);
    // A shared_ptr runs its deleter even for a null pointer. Declared before appl, it resets these
    // globals only after the agents, sessions and appl are destroyed, also on an early return.
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        SetReportPrintDialog(nullptr);
        ui::SetInteractive(false);
        SetGuiMode(false);
    });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = run.person;
    // Tells a scenario that ran from a Start that returned 0 without reaching the loop.
    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();
        scenario(appl, run);
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
}

}  // namespace zentra::reports_test
