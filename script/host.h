#pragma once
// What the script engine needs of the application that hosts it. The application object
// implements ScriptHost and registers it with the engine; until then (and in tests and
// headless tools) a plain ScriptHost stands in: it shows nothing, traces nothing, has no
// forms and no database.

#include "script/format_bridge.h"
#include "script/lexer.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zentra {

class TProcedure;

// Variables of an agent (job steps, collected code blocks). The agents layer gives each
// agent its own store; InMemoryAgent stands in until it exists.
class ScriptAgent {
public:
    virtual ~ScriptAgent() = default;
    virtual bool GetVar(const QString& name, QString& value, int element) = 0;
    virtual void SetVar(const QString& name, const QString& value, int element) = 0;
    // The agent's code reached its "end_action" line.
    virtual void SuccessfullEnd() {}
    // Naming of the agent's run-state files.
    virtual QString AgentName() const { return {}; }
    virtual QString InstanceId() const { return {}; }
    virtual int AgentKind() const { return 0; }
    // A run-state file at `path` is about to be written (replaced when it exists) or removed.
    virtual void RunStateReplacing(const QString& path) { Q_UNUSED(path); }
};

class InMemoryAgent : public ScriptAgent {
public:
    bool GetVar(const QString& name, QString& value, int element) override;
    void SetVar(const QString& name, const QString& value, int element) override;
    void SuccessfullEnd() override { m_ended = true; }
    bool ended() const { return m_ended; }

private:
    std::mutex m_lock;
    QHash<QString, QStringList> m_vars;  // key: name in lower case
    bool m_ended = false;
};

// The query a "start_sql" block fills with its lines; built-ins open it later.
class ScriptQuery {
public:
    virtual ~ScriptQuery() = default;
    QString name;
    QStringList sql;
    bool updating = false;
    virtual void BeginUpdate() { updating = true; }
    virtual void AddLine(const QString& line) { sql.append(line); }
    virtual void EndUpdate() { updating = false; }
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The application's format settings for numbers and dates.
    virtual const FormatSettings& Format() const { return m_format ? *m_format : AppFormatSettings(); }
    void setFormatSettings(const FormatSettings& fs) { m_format = fs; }

    // Application settings read as numbers: "Show error History", "Show code History",
    // "Compile Script". 0 when unset.
    virtual int Setting(const QString& name) const;
    void setSetting(const QString& name, int value);
    // The two trace settings every procedure run reads; a host that keeps them as fields
    // answers without a lookup by name.
    virtual bool ShowCodeHistory() const { return Setting(QStringLiteral("Show code History")) == 1; }
    virtual bool ShowErrorHistory() const { return Setting(QStringLiteral("Show error History")) == 1; }

    // A line of the application log's trace.
    virtual void WriteTrace(const QString& line) { Q_UNUSED(line); }
    // The message box of the message built-in (no output list or memo on the procedure).
    virtual void ShowMessage(const QString& text) { Q_UNUSED(text); }
    // A user message by its key (with an argument text).
    virtual void ShowUserMessage(const QString& key, const QString& arg)
    {
        Q_UNUSED(key);
        Q_UNUSED(arg);
    }
    // The script call stack overflowed: the application ends at its next idle moment.
    virtual void RequestTerminate() {}
    virtual bool IsGuiMode() const { return false; }
    // The application is debugging an agent: run states keep the procedure's own text.
    // Beside an agent run under the engine's debugger (ScriptEngine::AgentDebugging).
    virtual bool AgentDebugging() const { return false; }

    // Script files ("NAME.cd" in the application's resources folder), one string a line;
    // empty when there is no such file. HasSchema false means no application is open.
    virtual bool HasSchema(TZThread* session) const
    {
        Q_UNUSED(session);
        return true;
    }
    virtual QStringList LoadScriptFile(const QString& name, TZThread* session);

    // The application's resources folder and this installation's server address (the
    // project folder inside it); empty when no application is open.
    virtual QString ResourcesFolder(TZThread* session) const
    {
        Q_UNUSED(session);
        return {};
    }
    virtual QString ServerAddress() const { return {}; }
    // Application parameters ("OV_DBG_WRITEHTMLLINE"); empty when unset.
    virtual QString AppParam(const QString& name) const
    {
        Q_UNUSED(name);
        return {};
    }
    // An exception that a built-in logs and swallows.
    virtual void LogException(const QString& message) { WriteTrace(message); }
    // A call that named no command, procedure or library routine (the caller may be none
    // for a command text). The language lets it do nothing; a developers' tool reports it.
    virtual void UnresolvedCall(const QString& name, bool function, const TProcedure* caller)
    {
        Q_UNUSED(name);
        Q_UNUSED(function);
        Q_UNUSED(caller);
    }

    virtual QString UserName(TZThread* session) const
    {
        Q_UNUSED(session);
        return {};
    }
    // "exe" for the desktop client, "web" for the HTTP daemon's sessions.
    virtual QString CallerType(TZThread* session) const
    {
        Q_UNUSED(session);
        return QStringLiteral("exe");
    }
    // Named values of a session (SetThrVal, GetThrVal); empty when absent.
    virtual QString GetThrVal(TZThread* session, const QString& name) const;
    virtual void SetThrVal(TZThread* session, const QString& name, const QString& value);
    virtual QString ComputerName() const { return {}; }
    virtual QDate WorkingDate() const { return QDate::currentDate(); }
    // "ORACLE", "MSSQLSERVER", "MSACCESS" or empty.
    virtual QString DbModel(TZThread* session) const
    {
        Q_UNUSED(session);
        return {};
    }
    // The handle of the application object for "_app", and its members by path.
    virtual QString AppHandle() const { return QStringLiteral("0"); }

    // The form scripts act on by default and its procedure library.
    virtual ControlRef CurrentForm() const { return nullptr; }
    virtual void SetCurrentForm(ControlRef form) { Q_UNUSED(form); }
    virtual TProcedure* FormProcedures(ControlRef form) const
    {
        Q_UNUSED(form);
        return nullptr;
    }
    virtual ControlRef ParentForm(ControlRef form) const
    {
        Q_UNUSED(form);
        return nullptr;
    }

    // The menu a script's menu block declares, built from the block's menu-text lines at its
    // end line: a pop-up menu ("start_popupmenu") of the procedure's control, or a main
    // menu ("start_mainmenu") of the current form; `name` is the block's name.
    virtual void BuildMenuBlock(bool mainMenu, const QString& name, ControlRef control, const QStringList& lines)
    {
        Q_UNUSED(mainMenu);
        Q_UNUSED(name);
        Q_UNUSED(control);
        Q_UNUSED(lines);
    }

    // A query for a "start_sql" block. The procedure that ran the block shares it and the
    // host keeps no list of its own: a server runs blocks all day, so a block's query must
    // go once the procedure drops it (a host may keep the real query under its name).
    virtual std::shared_ptr<ScriptQuery> CreateQuery(const QString& name, ControlRef form, TZThread* session);

    // Table references "TABLE!FIELD" of the top form's first data group, and data-set
    // fields "COMPONENT.FIELD". False when there is no such field.
    virtual bool ReadFieldRef(const QString& name, QString& value, int& typeCode)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        Q_UNUSED(typeCode);
        return false;
    }

    // The row of the lookup-table table TBL with that code: its column list, its reading
    // rule and the lines of its values. False when there is no such row.
    virtual bool ReadLookupTable(const QString& code, QString& fields, qint32& interpol, QStringList& lines,
                                 TZThread* session)
    {
        Q_UNUSED(code);
        Q_UNUSED(fields);
        Q_UNUSED(interpol);
        Q_UNUSED(lines);
        Q_UNUSED(session);
        return false;
    }

private:
    std::optional<FormatSettings> m_format;
    std::vector<std::pair<QString, int>> m_settings;
    mutable std::mutex m_sessionLock;
    QHash<TZThread*, QHash<QString, QString>> m_sessionValues;
};

}  // namespace zentra
