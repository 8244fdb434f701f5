/*
 * Runs a script file from the resources folder when a table reports an event. The registered
 * dispatcher receives the event code, the code gives a word, and the table's name with that word
 * names the file, which is read and compiled again for each event. The script gets a handle of the
 * table as its parameter and refuses by setting its variable "result" to "0". Only a refusal
 * before a change becomes an exception.
 */
#include "builtins/table_event_scripts.h"

#include "builtins/table_object_handles.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "storage/schema_model.h"
#include "storage/table_builtins.h"

#include <QFileInfo>

#include <utility>

namespace zentra {

namespace {

QString EventWord(int code)
{
    switch (code) {
    case 2001: return QStringLiteral("BEFOREINSERT");
    case 2002: return QStringLiteral("BEFOREEDIT");
    case 2003: return QStringLiteral("BEFOREDELETE");
    case 2004: return QStringLiteral("BEFOREPOST");
    case 2005: return QStringLiteral("AFTERPOST");
    case 3010: return QStringLiteral("AFTEREDIT");
    case 3011: return QStringLiteral("LASTINGROUP");
    case 3012: return QStringLiteral("START_UPDATES");
    case 3013: return QStringLiteral("END_UPDATES");
    default: return {};
    }
}

// A range test: it relies on the codes from BeforeInsert to BeforePost lying together, and a new
// code between them would gain the right to refuse.
bool IsBeforeEvent(int code)
{
    return code >= table_event::BeforeInsert && code <= table_event::BeforePost;
}

// The table's handle for the length of one script run.
class LentHandle {
public:
    explicit LentHandle(TSTable& table) : m_handle(LendSchemaTable(table)) {}
    // Runs on an exception too, so a script that fails leaves no handle to a table that may soon
    // be gone.
    ~LentHandle() { storage_handles::Release(m_handle); }
    const QString& handle() const { return m_handle; }

private:
    QString m_handle;
};

}  // namespace

bool RunTableEventScript(ScriptEngine& engine, int code, TSTable* table, TZThread* session)
{
    const QString word = EventWord(code);
    // Whatever is absent on the way to a script (word, table, hooks, folder or file) counts as
    // acceptance.
    if (word.isEmpty() || !table || !table->hooksOn)
        return true;
    const QString folder = engine.host().ResourcesFolder(session);
    if (folder.isEmpty())
        return true;
    // Table ORDERS with code 2004 gives ORDERS_BEFOREPOST and the file ORDERS_BEFOREPOST.CD.
    const QString name = table->name + u'_' + word;
    const QString path = ResolvePath(JoinPath(folder, name + QStringLiteral(".CD")));
    if (!QFileInfo::exists(path))
        return true;

    TProcedure procedure(engine);
    procedure.SetName(name);
    procedure.SetSource(ReadScriptFile(path));
    procedure.Compile(session);
    // Lent only after the compilation, so a script that does not compile never had a handle; it is
    // released before the procedure is destroyed.
    const LentHandle lent(*table);
    Arguments args;
    args[0] = lent.handle();
    procedure.SetParams(1, args);
    procedure.ExecLine(session);
    const TVar* result = procedure.FindVar(QStringLiteral("result"));
    // Only the exact text "0" refuses; a script that never sets the variable, or sets it to "00",
    // accepts.
    return !(result && result->Values.value(0) == u"0");
}

bool RunTableEventScriptOrRefuse(ScriptEngine& engine, int code, TSTable* table, TZThread* session)
{
    // What the script raises (raise_exception) is its message; the caller's stays.
    const QString callerText = std::exchange(RunState().ErrorText, QString());
    const bool accepted = RunTableEventScript(engine, code, table, session);
    // Takes the script's message and puts the caller's text back in one step, ahead of both ways
    // out below.
    QString message = std::exchange(RunState().ErrorText, callerText);
    // A "0" from an event such as AFTERPOST (2005) is dropped here together with its message.
    if (accepted || !IsBeforeEvent(code))
        return true;
    if (message.isEmpty())
        message = QStringLiteral("The %1 script of %2 refused the change").arg(EventWord(code), table->name);
    engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
    throw Exception(message);
}

void RegisterTableEventScripts(ScriptEngine& engine)
{
    // The dispatcher holds the engine by reference, so UnregisterTableEventScripts has to run
    // before the engine is destroyed.
    SetTableEventDispatcher([&engine](int code, TSTable* table, TZThread* session) {
        return RunTableEventScriptOrRefuse(engine, code, table, session);
    });
}

void UnregisterTableEventScripts()
{
    SetTableEventDispatcher(nullptr);
}

}  // namespace zentra
