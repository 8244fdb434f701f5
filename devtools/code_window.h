#pragma once
// The window around the code editor: the script file editor (File and Edit menus, the
// caret position and the modified mark in the status bar, a question before changes are
// lost, printing) and the debugger's window, in which the same frame is in debug mode.
//
// Files are the application's: a name is read inside its project folder and never outside
// it; a file that is not text, or larger than the editor takes, opens with a message and
// leaves the window as it was; a file that cannot be written opens read-only.

#include "devtools/code_frame.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QMenuBar;
class QPrinter;

namespace zentra {

class UserInteraction;

// What the editor takes: larger files are refused with a message.
inline constexpr qint64 kMaxScriptFileBytes = 4 * 1024 * 1024;

class CodeWindow : public QDialog {
public:
    CodeWindow(ScriptEngine& engine, UserInteraction& user, QWidget* parent = nullptr);

    CodeFrame* frame() const { return m_frame; }
    CodeEditor* editor() const;
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* menuAction(const QString& text) const;
    QLabel* statusPanel(int index) const { return m_status[index]; }
    // "Read only" in the status bar: ticked, the text cannot be changed or saved. A file
    // whose permissions forbid writing opens with it ticked.
    QCheckBox* readOnlyBox() const { return m_readOnly; }

    // The folder whose files the window opens by name (the application's resources).
    void setProjectFolder(const QString& folder) { m_projectFolder = folder; }
    // Opens a file of the project by its bare name; false, with a message, when the name
    // leaves the folder or the file cannot be taken.
    bool openProjectFile(const QString& name);
    // Opens a file by its path; false, with a message, when it cannot be taken.
    bool loadFile(const QString& path);
    QString filePath() const { return m_path; }

    // The menu commands.
    void newText();
    // Asks for a file (after the question about unsaved changes) and opens it.
    void openChosenFile();
    bool save();
    bool saveAs();
    void print();
    // Asks what becomes of unsaved changes; false when the developer keeps the window.
    bool askSaveChanges();

    // Prints the text on a printer set up by the caller (the print dialog, or a PDF file).
    void printTo(QPrinter& printer);
    // The print dialog; tests set a PDF printer instead.
    std::function<bool(QPrinter&)> choosePrinter;

    // Esc: closes as Exit does (asks about changes first).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void setFileCaption(const QString& path);
    void showCaretPosition();
    bool writeTo(const QString& path);

    UserInteraction& m_user;
    CodeFrame* m_frame;
    QMenuBar* m_menuBar;
    QLabel* m_status[3];
    QCheckBox* m_readOnly;
    QString m_path;
    QString m_projectFolder;
};

}  // namespace zentra
