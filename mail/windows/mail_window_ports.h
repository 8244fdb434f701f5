#pragma once
// What the mail windows need of the layers above them: the main window's pagers (the
// viewer docks in the right or the main one, the composer and the folder lists in the main
// one) and the desktop's open action for attachments. The program body fills the ports.

#include <QString>

#include <QList>

#include <functional>

namespace zentra {

class FormDock;
class TZThread;

// An action of the main window's menu marked for the user's attention, copied under the
// viewer's "New Action".
struct MailMenuAction {
    QString caption;
    std::function<void()> run;
};

struct MailWindowPorts {
    std::function<FormDock*()> MainDock;
    // Opens a file with the user's own program for it.
    std::function<void(const QString& path)> OpenWithShell;
    // Runs a line of script for the session (the forms a window opens, as a script would).
    std::function<void(const QString& command, TZThread& session)> RunScript;
    // The main window's actions marked for attention, in menu order.
    std::function<QList<MailMenuAction>()> AttentionActions;
};

}  // namespace zentra
