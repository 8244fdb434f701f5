#include "builtins/data/table_event_scripts.h"

#include "builtins/data/table_object_handles.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <mutex>

#include <sys/stat.h>
#include <time.h>

#include <utility>

namespace zentra {

namespace {

QString EventWord(int code)
{
    switch (code) {
    case table_event::BeforeInsert: return QStringLiteral("BEFOREINSERT");
    case table_event::BeforeEdit: return QStringLiteral("BEFOREEDIT");
    case table_event::BeforeDelete: return QStringLiteral("BEFOREDELETE");
    case table_event::BeforePost: return QStringLiteral("BEFOREPOST");
    case table_event::AfterPost: return QStringLiteral("AFTERPOST");
    case table_event::AfterEdit: return QStringLiteral("AFTEREDIT");
    case table_event::LastInGroup: return QStringLiteral("LASTINGROUP");
    case table_event::StartUpdates: return QStringLiteral("START_UPDATES");
    case table_event::EndUpdates: return QStringLiteral("END_UPDATES");
    default: return {};
    }
}

bool IsBeforeEvent(int code)
{
    return code >= table_event::BeforeInsert && code <= table_event::BeforePost;
}

// The folder whose listing a session checked in its open transaction, and the row events
// of each table found without a script there meanwhile (a bit per event): a save asks
// again for every row it writes, and the answer stands for the rest of the transaction.
struct ScriptFolderChecked {
    quint64 transaction = 0;
    QString folder;
    QHash<QString, quint32> withoutScript;  // by table name
};

// The bit of a row event (BeforeInsert to AfterPost); 0 for the others, which come once
// per set and are looked for every time.
quint32 RowEventBit(int code)
{
    return code >= table_event::BeforeInsert && code <= table_event::AfterPost
               ? quint32(1) << (code - table_event::BeforeInsert)
               : 0;
}

// Whether the session found, earlier in its open transaction, no script of the row event
// for the table in the folder.
ScriptFolderChecked* CheckedInTransaction(const QString& folder, TZThread* session)
{
    const quint64 transaction = session && session->Connection ? session->Connection->transactionSerial() : 0;
    if (!transaction)
        return nullptr;
    ScriptFolderChecked& checked = session->State<ScriptFolderChecked>();
    return checked.transaction == transaction && checked.folder == folder ? &checked : nullptr;
}

// Whether the folder surely holds no file of the name, any letter case: every row a save
// writes asks for its table's scripts, and most tables have none. The folder's listing is
// kept while its modification time stays, and trusted only when it was read a while after
// that time: a file system stamps times by its clock's ticks (whole seconds on some), so a
// file made just after a listing could leave the time as it was. Once checked in a
// transaction it stands for the rest of it (a save posts hundreds of rows, three events
// each): a script made meanwhile runs from the next transaction on.
bool SurelyNoScriptFile(const QString& folder, const QString& fileName, TZThread* session)
{
    struct Listing {
        qint64 modified = -1;  // nanoseconds
        qint64 read = -1;
        QSet<QString> names;  // case folded
    };
    static std::mutex guard;
    static QHash<QString, Listing> listings;
    const quint64 transaction = session && session->Connection ? session->Connection->transactionSerial() : 0;
    ScriptFolderChecked* checked = transaction ? &session->State<ScriptFolderChecked>() : nullptr;
    if (checked && checked->transaction == transaction && checked->folder == folder) {
        const std::lock_guard lock(guard);
        return !listings[folder].names.contains(fileName.toCaseFolded());
    }
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;  // a folder written in another case: resolved the long way
    constexpr qint64 kSecond = 1'000'000'000;
    const qint64 modified = qint64(info.st_mtim.tv_sec) * kSecond + info.st_mtim.tv_nsec;
    const qint64 settled = modified + (info.st_mtim.tv_nsec == 0 ? 2 * kSecond : kSecond / 20);
    const std::lock_guard lock(guard);
    Listing& listing = listings[folder];
    if (listing.modified != modified || listing.read < settled) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        listing.modified = modified;
        listing.read = qint64(now.tv_sec) * kSecond + now.tv_nsec;
        listing.names.clear();
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            listing.names.insert(name.toCaseFolded());
    }
    if (checked)
        *checked = {transaction, folder, {}};
    return !listing.names.contains(fileName.toCaseFolded());
}

// The table's handle for the length of one script run.
class LentHandle {
public:
    explicit LentHandle(TSTable& table) : m_handle(LendSchemaTable(table)) {}
    ~LentHandle() { storage_handles::Release(m_handle); }
    const QString& handle() const { return m_handle; }

private:
    QString m_handle;
};

}  // namespace

bool RunTableEventScript(ScriptEngine& engine, int code, TSTable* table, TZThread* session)
{
    if (!table || !table->hooksOn)
        return true;
    const QString folder = engine.host().ResourcesFolder(session);
    if (folder.isEmpty())
        return true;
    const quint32 bit = RowEventBit(code);
    if (bit)
        if (const ScriptFolderChecked* checked = CheckedInTransaction(folder, session))
            if (checked->withoutScript.value(table->name) & bit)
                return true;
    const QString word = EventWord(code);
    if (word.isEmpty())
        return true;
    const QString name = table->name + u'_' + word;
    if (SurelyNoScriptFile(folder, name + QStringLiteral(".CD"), session)) {
        if (bit)
            if (ScriptFolderChecked* checked = CheckedInTransaction(folder, session))
                checked->withoutScript[table->name] |= bit;
        return true;
    }
    const QString path = ResolvePath(JoinPath(folder, name + QStringLiteral(".CD")));
    if (!QFileInfo::exists(path))
        return true;

    TProcedure procedure(engine);
    procedure.SetName(name);
    procedure.SetSource(ReadScriptFile(path));
    procedure.Compile(session);
    const LentHandle lent(*table);
    Arguments args;
    args[0] = lent.handle();
    procedure.SetParams(1, args);
    procedure.ExecLine(session);
    const TVar* result = procedure.FindVar(QStringLiteral("result"));
    return !(result && result->Values.value(0) == u"0");
}

bool RunTableEventScriptOrRefuse(ScriptEngine& engine, int code, TSTable* table, TZThread* session)
{
    // What the script raises (raise_exception) is its message; the caller's stays.
    const QString callerText = std::exchange(RunState().ErrorText, QString());
    const bool accepted = RunTableEventScript(engine, code, table, session);
    QString message = std::exchange(RunState().ErrorText, callerText);
    if (accepted || !IsBeforeEvent(code))
        return true;
    if (message.isEmpty())
        message = QStringLiteral("The %1 script of %2 refused the change").arg(EventWord(code), table->name);
    engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
    throw Exception(message);
}

void RegisterTableEventScripts(TZServer& application, ScriptEngine& engine)
{
    application.State<TableEvents>().Bind([&engine](int code, TSTable* table, TZThread* session) {
        return RunTableEventScriptOrRefuse(engine, code, table, session);
    });
}

void UnregisterTableEventScripts(TZServer& application)
{
    application.State<TableEvents>().Bind(nullptr);
}

}  // namespace zentra
