#pragma once
// The layout a shop-floor screen runs: the ".BSCH" file it came from, its script compiled
// into the screen's code, the script's events and variables, and the developer's commands
// on it (load, save with a backup, save under another name, publish, edit the code). A
// layout name given by the opening built-in lies in the application's own resource
// folder; a path picked by the user is taken whole.

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class ScriptEngine;
class TProcedure;
class TZThread;

namespace sched {

class SchedulerLayout {
public:
    SchedulerLayout(ScriptEngine& engine, TZThread& session);
    ~SchedulerLayout();

    // The layout name of the opening built-in (in <resources>\<server>), or a full path.
    void SetPath(const QString& path, bool fullPath);
    const QString& Path() const { return m_path; }
    bool FullPath() const { return m_fullPath; }
    bool Loaded() const { return m_loaded; }
    const QString& ScriptText() const { return m_script; }

    // Reads the file (a missing one is created empty), compiles its script and fires
    // "Form_Start" with `identity`. A damaged file gives the script read before the fault.
    void Load(const QString& identity);
    // Writes the file; nothing without a path.
    void Save();
    // Copies the file of the layout's name in the resources folder into its BACKUP folder
    // (replacing an older copy; nothing when there is none), then saves.
    void BackupAndSave();
    // Sends the file to the application's server; nothing without a path.
    void Publish();
    // The editor's text accepted: the script takes it and is compiled again; the file is
    // written only by Save.
    void SetScriptText(const QString& text);

    // Runs the script's procedure `name` with the arguments; false when it has none.
    bool Fire(const QString& name, const QStringList& arguments);
    bool HasEvent(const QString& name) const;
    // A variable of the script, or else of its "Form_Start" (empty when neither has it).
    QString Var(const QString& name) const;
    // The script's value of an expression ("=Proc(...)"); empty without a script.
    QString Evaluate(const QString& expression);

private:
    void compile();

    ScriptEngine& m_engine;
    TZThread& m_session;
    QString m_path;
    bool m_fullPath = false;
    bool m_loaded = false;
    QString m_script;
    std::unique_ptr<TProcedure> m_code;
};

// The file name a stored path ends with.
QString LayoutFileName(const QString& path);

}  // namespace sched
}  // namespace zentra
