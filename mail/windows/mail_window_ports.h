#pragma once
// What the mail windows need of the layers above them: the main window's pagers (the
// viewer docks in the right or the main one, the composer and the folder lists in the main
// one) and the desktop's open action for attachments. The program body fills the ports.

#include <QString>

#include <QList>

#include <functional>

namespace zentra {

class FormDock;
class ScriptEngine;
class TZThread;

// An action of the main window's menu marked for the user's attention, copied under the
// viewer's "New Action".
struct MailMenuAction {
    QString caption;
    std::function<void()> run;
};

struct MailWindowPorts {
    // The engine the windows' built-ins run in; page templates (a new mail's signature) too.
    ScriptEngine* Engine = nullptr;
    std::function<FormDock*()> MainDock;
    // Opens a file with the user's own program for it.
    std::function<void(const QString& path)> OpenWithShell;
    // Runs a line of script for the session (the forms a window opens, as a script would).
    std::function<void(const QString& command, TZThread& session)> RunScript;
    // The main window's actions marked for attention, in menu order.
    std::function<QList<MailMenuAction>()> AttentionActions;
    // Brings the open form of a resource ("OV_CONTACT_MADDRES_B.FM") to the front of its
    // pager; false when no such form is open.
    std::function<bool(const QString& resourceName)> ShowOpenForm;
    // Closes the open form of a resource, when there is one.
    std::function<void(const QString& resourceName)> CloseOpenForm;
};

}  // namespace zentra
