#include "tests/support/demo_run.h"

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace zentra::test {

namespace {

// Events of one run come in order, as a user's do: a widget that compares times (a double
// click, a repeated key) sees them apart.
ulong nextTime()
{
    static ulong time = 500000;
    return ++time;
}

}  // namespace

std::optional<QString> Person::ChooseFile(const FileQuestion& question)
{
    asked << question.Title;
    return pdfFile.isEmpty() ? std::nullopt : std::optional<QString>(pdfFile);
}

bool Person::Ask(const QString&, const QString& bodyCode, const QStringList&, const QString&, const QString&)
{
    asked << bodyCode;
    return yesTo.contains(bodyCode);
}

UnsavedChanges Person::AskSaveChanges(const QString&)
{
    asked << QStringLiteral("QUESTION_TO_SAVE_DATA");
    return yesTo.contains(QStringLiteral("QUESTION_TO_SAVE_DATA")) ? UnsavedChanges::Save : UnsavedChanges::Cancel;
}

void RunDemo(const QString& password, const std::function<void(TDAppl&, DemoRun&)>& scenario,
             const std::function<void(TDAppl&)>& prepare)
{
    DemoRun run;
    ASSERT_NO_FATAL_FAILURE(run.demo.Install(password));
    run.database = run.demo.root.filePath("demo/DEMO.sqlite");
    run.resources = run.demo.root.filePath("demo/RESOURCES");
    // Controls get their Qt widgets, as in the running program: the keys and clicks go to
    // those.
    SetGuiMode(true);
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        ui::SetInteractive(false);
        SetGuiMode(false);
    });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.User = run.person;
    if (prepare)
        prepare(appl);
    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();  // what the main window posted to itself while opening
        scenario(appl, run);
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
}

QWidget* widgetOf(TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    ASSERT_NE(widget, nullptr);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, modifiers, text);
        e.setTimestamp(nextTime());
        QApplication::sendEvent(widget, &e);
    }
}

void sendKey(TControl* control, int key, const QString& text)
{
    sendKey(widgetOf(control), key, Qt::NoModifier, text);
}

namespace {

void mouseEvents(QWidget* widget, QPoint at, Qt::MouseButton button, const std::vector<QEvent::Type>& events,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(widget, nullptr);
    for (QEvent::Type type : events) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, down ? button : Qt::NoButton,
                      modifiers);
        e.setTimestamp(nextTime());
        QApplication::sendEvent(widget, &e);
    }
}

}  // namespace

void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouseEvents(widget, at, button, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, modifiers);
}

void clickAt(TControl* control, QPoint at, bool twice)
{
    std::vector<QEvent::Type> events{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice)
        events.insert(events.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
    mouseEvents(widgetOf(control), at, Qt::LeftButton, events);
    QCoreApplication::processEvents();
}

void clickButton(TControl* button)
{
    ASSERT_NE(button, nullptr);
    clickAt(button, QPoint(button->Width() / 2, button->Height() / 2));
}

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
