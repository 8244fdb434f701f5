#pragma once
// The session of an installed application for script-run: the application started as the
// program starts it on the offscreen platform (configuration, remote service, database,
// server agents, login, main window, start script), so that forms open, the server agent
// answers and the saves of forms run their table events and posting. The script runs where
// the message loop would, and the session ends as the program's end ends it. Only the
// scheduler's timer and the web pages stay off: they are the serving instance's.
//
// The login is the installation's: without the dialog as its own user where it is set so
// (the way the demo runs without a display); through the dialog otherwise, which nobody
// answers here, so --user gives the name and the environment variable ZENTRA_PASSWORD the
// password (never the command line, which other users of the machine can read).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zentra {

class ModalWindowRefusal;
class ScriptEngine;
class ScriptRunUser;
class TDAppl;
class TZThread;

// Where script-run's login through the dialog takes its password from.
inline constexpr const char* kScriptRunPasswordVariable = "ZENTRA_PASSWORD";

// How a run nobody watches answers the questions it meets: each question and message box
// is printed on standard error with the script line it came from and the answer taken; an
// input box, a file, font or colour dialog and a form shown modally are cancelled and said
// so; any other window that would wait for its user is refused as the run's mistake.
struct HeadlessAnswers {
    bool Yes = false;  // every question answered yes (--answer yes), else no
    // "FILE:LINE" of the script's line running now; empty when none runs.
    std::function<QString()> ScriptLine;
};

class HeadlessSession {
public:
    // `appl` has its services registered (RegisterAllServices). From here on the run's
    // questions are answered as `answers` says, with a session or without.
    HeadlessSession(TDAppl& appl, HeadlessAnswers answers);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Starts the application installed under that name, logged in (as `user` where the
    // installation logs in through the dialog); the reason when it cannot.
    QString Open(const QString& applicationName, const QString& user);
    TZThread* Context() const { return m_context; }
    // The windows refused so far: each is a mistake of the run.
    int RefusedWindows() const;

private:
    TDAppl& m_appl;
    std::shared_ptr<ScriptRunUser> m_user;
    std::unique_ptr<ModalWindowRefusal> m_refusal;
    TZThread* m_context = nullptr;
    bool m_started = false;
};

// Reads "yes" or "no" of --answer; none for any other text.
std::optional<bool> ParseHeadlessAnswer(const QString& text);

// Whether script-run's arguments ask for an application's session, whose forms need the
// widgets' application (the program makes it before the verb runs).
bool ScriptRunOpensWindows(const QStringList& args);

// Without the widgets' application nothing can build a window: Qt would abort the process
// at its first font. The commands that open forms then fail as a mistake of their line,
// naming --session, and any other window a script opens ends the run with that error.
// Does nothing when the widgets' application is there.
void RefuseWindowsWithoutSession(ScriptEngine& engine);

}  // namespace zentra
