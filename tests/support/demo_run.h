#pragma once
// The interactive in-process demo run: the demo installed in a private folder and its
// client started in this process, offscreen with the real widgets, every service of the
// running program and modal windows run as the user meets them; a scenario runs where the
// message loop would, and drives keys and the mouse with the helpers below.

#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace zentra {

class TControl;
class TDAppl;
class TMenuItem;

namespace test {

// The person at the screen: names the file a save asks for, says yes to the questions
// named, declines the rest, and keeps what was asked and shown.
class Person : public MessageKeeper {
public:
    QString pdfFile;
    QStringList yesTo, asked;
    std::optional<QString> ChooseFile(const FileQuestion& question) override;
    bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
             const QString& noCode) override;
    // The close question of a form with edits: Save when told yes to it, else Cancel.
    UnsavedChanges AskSaveChanges(const QString& formName) override;
};

struct DemoRun {
    DemoFolder demo;
    QString database, resources;
    std::shared_ptr<Person> person = std::make_shared<Person>();
};

// Installs the demo with `password` for its administrator, starts its client in process
// (`prepare` may replace services first) and runs `scenario` in its message loop. The
// session ends with the client object, after the scenario: ending it inside the loop would
// close the main window and with it the process-wide application a later run needs.
void RunDemo(const QString& password, const std::function<void(TDAppl&, DemoRun&)>& scenario,
             const std::function<void(TDAppl&)>& prepare = {});

// The control's Qt widget, or none.
QWidget* widgetOf(TControl* control);
// A key pressed and released through the window system, as typed: the widget has to hold
// its window's focus.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});
void sendKey(TControl* control, int key, const QString& text = {});
// A click (and with `twice` a double click) at a point of the widget, through the window
// system: whatever widget shows there takes it.
void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void clickAt(TControl* control, QPoint at, bool twice = false);
void clickButton(TControl* button);
// The docked window holding the control brought in front as a user does it, by a click on
// its page's tab; nothing when it shows already.
void clickTabOf(TControl* control);
// Once a pop-up menu opens (its own loop runs meanwhile; a click that opens it may come after
// the call), `act` works it; given up on after five seconds.
void whenMenuShown(const std::function<void(QMenu&)>& act);
// The item of the main window's menu under the path of captions.
TMenuItem* menuItem(TDAppl& appl, const QStringList& path);
// The item under the path of captions picked with the mouse: its title clicked in the main
// window's menu bar, then each item in the menus that drop and open from it.
void pickMenu(TDAppl& appl, const QStringList& path);
// What a command-line tool prints.
QString runTool(const QString& program, const QStringList& arguments);
// The main window, and so the forms docked in it, at the size of a window on a desk, for
// the pictures.
void windowSized(TDAppl& appl);

}  // namespace test
}  // namespace zentra
