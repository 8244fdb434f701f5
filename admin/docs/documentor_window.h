#pragma once
// The Documentor: "Compile!" generates the application's help project into
// "<resources>/Documentor", compiles it with the help compiler (chmcmd, run with an
// argument list beside the event loop; its output goes to the log as it comes) and shows
// it: the compiled file in the desktop's viewer (xchm or kchmviewer) when one is installed,
// else the start page in the program's own help browser. The generation (the scan) goes a
// page at a time on the event loop, each form given its pause to paint by a timer, and the
// compile, which takes minutes for a large application, runs in its own process: neither
// holds anything, so other users and the scheduler are served meanwhile. A busy bar shows
// while either runs and "Cancel Compile" stops either; a cancelled scan leaves whole files.
// "OpenDocumentor" opens a new window each time; "ShowHelpKeyword" shows the help file's
// page for a keyword in the same browser.

#include "admin/docs/help_project.h"

#include <QWidget>

#include <memory>

class QAction;
class QCloseEvent;
class QPlainTextEdit;
class QProcess;
class QProgressBar;
class QTimer;

namespace zentra {

class ScriptEngine;
class TZThread;

class DocumentorWindow : public QWidget {
public:
    DocumentorWindow(TZThread& session, ScriptEngine& engine, QWidget* parent = nullptr);
    ~DocumentorWindow() override;

    void Compile();
    // Stops a running scan or compile; the log says it was cancelled.
    void CancelCompile();
    void ViewHelpFile();
    QString OutputFolder() const { return m_outputFolder; }
    QString ProjectName() const { return m_projectName; }

protected:
    // A window closed during a scan cancels it, so that what it wrote is whole.
    void closeEvent(QCloseEvent* event) override;

private:
    void appendToLog(const QString& text, bool lineBreak);
    // One step of the scan, then the next one timed: at once, or after a form's pause.
    void scanStep();
    // Starts the help compiler; false when none runs (then nothing is waited for).
    bool startHelpCompiler();
    void helpCompilerEnded();
    // The bar with what runs, "Compile!" disabled and the cancel enabled; hidden for none.
    void showBusy(const QString& what);

    TZThread& m_session;
    ScriptEngine& m_engine;
    QString m_outputFolder, m_projectName, m_resourcesFolder;
    QPlainTextEdit* m_log;
    QProgressBar* m_busy;
    QAction* m_compile = nullptr;
    QAction* m_cancel = nullptr;
    std::unique_ptr<HelpProjectRun> m_scan;  // while the application is scanned
    QTimer* m_nextStep;
    // A cancel pressed while a step runs (in a loop a form's start runs) waits for its end.
    bool m_stepping = false, m_cancelWanted = false;
    QProcess* m_compiler = nullptr;  // while a compile runs
    bool m_cancelled = false;
};

// The help-generator's view of a session: the catalogue, the schema, and forms opened
// through the form runtime, pictured offscreen.
HelpSources SessionHelpSources(TZThread& session, ScriptEngine& engine, const std::function<void(const QString&)>& log);

// The help browser on a page of the generated help ("<name>.htm" or the start page).
void ShowHelpPage(const QString& page);
// The page of the session's generated help for a keyword (a form's page, "<keyword>.htm"),
// else its start page; without generated help the user is told so.
void ShowHelpKeyword(TZThread& session, const QString& keyword);

void RegisterDocumentorCommands(ScriptEngine& engine);

}  // namespace zentra
