#pragma once
// What the form runtime needs of the layers above it: the application object's record of
// the form opened last, the main window's pagers and redraw bracket, the desktop's shell
// and messages. The program body fills it when it wires the runtime; a member left unset
// is done without (a tool, a server, a test of this layer).

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zentra {

class FormDock;
class TDForm;

struct FormPorts {
    // The form opened last, which the application object also reads and sets (its login
    // closes it, its message hook sets it). Unset: the runtime keeps its own.
    std::function<TDForm*&()> OpenedLast;
    // The open options scripts queue for the next form that opens ("HideField;NAME"),
    // kept where the built-ins that queue them write. Unset: the runtime keeps its own.
    std::function<QStringList&()> OpenOptions;
    // Whether the process has a main window: its forms are then interactive and open
    // only on its thread.
    std::function<bool()> HasMainWindow;
    // The main window's pagers that dock run-time forms; none without such a window.
    std::function<FormDock*()> Dock;
    // Opens (true) and closes (false) the main window's screen-update bracket.
    std::function<void(bool begin)> ScreenUpdate;
    // Tells the application's message hook that forms run now (every open says it).
    std::function<void()> FormsStarted;
    // The value a pending step of an agent window's action item leaves for the next form
    // that adds a record, taken once; none when no step waits.
    std::function<std::optional<QString>()> TakePendingStep;
    // The script command text run last, which a new form keeps as its command line.
    std::function<QString()> RunCommandText;
    // A message to the user by key.
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Opens a target (a web link, a "skype:" address) with the desktop's shell.
    std::function<void(const QString& target)> OpenWithShell;
};

}  // namespace zentra
