#pragma once
// What core and storage ask of the person at the screen: a question, a message, a value, a
// file, a login, a password change, and a busy cursor while they work. Core and storage
// make no window: they ask here, the desktop shell answers with its dialogs (it registers
// itself with the application object at start-up), and tests register a fake.
//
// This base class is also the answer of a process without anyone to ask (a server, a
// test that registers nothing): every question is cancelled, nothing is shown and the
// cursor stays as it is. That is what the dialogs themselves answer without a display.

#include "core/users/appl_users.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zentra {

class TZThread;

// How a file is asked for: its purpose, the dialog's title, the filter ("Data Files
// (*.DAT)|*.DAT"), the extension added to a bare name and where the dialog starts.
struct FileQuestion {
    bool Save = false;
    QString Title;
    QString Filter;
    QString DefaultExt;
    QString FileName;
    QString InitialDir;
};

// What becomes of a form's unsaved changes when it closes.
enum class UnsavedChanges { Save, Discard, Cancel };

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // A yes/no box whose texts all come from the translation table by code; true when the
    // user said yes. Without yes and no codes it only informs (OK) and answers false.
    virtual bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
                     const QString& noCode)
    {
        return false;
    }
    // One question when a form with unsaved changes closes: save them, let them go, or
    // keep the form open. Keeping it is the safe answer: the default of the box, Esc's,
    // and that of a process without anyone to ask. `formName` says which form it is.
    virtual UnsavedChanges AskSaveChanges(const QString& formName) { return UnsavedChanges::Cancel; }
    // An information message: the body code with one argument.
    virtual void ShowMessage(const QString& bodyCode, const QString& text) {}
    // A plain confirmation ("Overwrite X ;"): true only for yes.
    virtual bool Confirm(const QString& text) { return false; }
    // A single value, e.g. a query parameter; empty when cancelled.
    virtual QString InputText(const QString& caption, const QString& prompt, const QString& defaultText) { return {}; }
    // A file to open or save; its path, or none when cancelled.
    virtual std::optional<QString> ChooseFile(const FileQuestion& question) { return std::nullopt; }
    // The login dialog for the session context: true when confirmed, with the typed name
    // and password in the context.
    virtual bool Login(TZThread& context) { return false; }
    // The password dialog: the typed values, or none when cancelled.
    virtual std::optional<TPasswordChange> AskPasswordChange(const TZThread& context) { return std::nullopt; }
    // The busy (hourglass) cursor: each Begin is matched by one End, which puts back the
    // cursor that was shown before it; they nest.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
};

// The user of this process: the implementation the application object holds, else the
// answers of a process without anyone to ask; while a UserMessagesToLog of the calling
// thread lives, the one that writes to its log.
UserInteraction& UserAtScreen();

// While it lives, what the user would be shown goes to `log` instead of a box, and every
// question is answered as nobody would (no, keep the form open): a run that must not stop
// at a box, the Documentor's, logs it and goes on. The shell's own boxes ask Current().
// It holds for its own thread only.
class UserMessagesToLog {
public:
    explicit UserMessagesToLog(std::function<void(const QString&)> log);
    ~UserMessagesToLog();
    UserMessagesToLog(const UserMessagesToLog&) = delete;
    UserMessagesToLog& operator=(const UserMessagesToLog&) = delete;

    // The log of the innermost scope alive; null when none is.
    static const std::function<void(const QString&)>* Current();

private:
    std::function<void(const QString&)> m_log;
    UserMessagesToLog* m_before;
};

// The busy cursor for the lifetime of a scope.
class BusyCursorScope {
public:
    BusyCursorScope() : m_user(UserAtScreen()) { m_user.BeginBusy(); }
    ~BusyCursorScope() { m_user.EndBusy(); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;

private:
    UserInteraction& m_user;
};

}  // namespace zentra
