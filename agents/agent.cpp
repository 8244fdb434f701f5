/*
 * Keeps an agent's variables in memory, carries them in commands, saves them as status rows, and
 * can put variables and run state files back. The values live in a TProcedure used as a variable
 * store; an element's status holds the id of its stored row, with a leading "*" while the value is
 * unsaved. SetVar marks or queues a change, FlushChangedVars writes the queue through SetVar and
 * SaveStatusVar, and LoadStatusVars reads the rows back. The store lock guards the variables,
 * while lock 94 spans a whole write; where both are taken, lock 94 comes first.
 */
#include "agents/agent.h"

#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/format/number_text.h"
#include "script/procedure.h"

#include "agents/agent_end.h"
#include "agents/agent_messages.h"
#include "agents/agent_ports.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace zentra {

namespace {

const QString kSeparator = QStringLiteral("#@!");

// The element index of a variable block or an AVO text: a whole decimal number, else the
// reading of that element fails.
int elementIndex(const QString& text)
{
    qint64 value = 0;
    // 1000000 still passes; 1000001 and -1 throw.
    if (!TryStrToInt64(text, value) || value < 0 || value > 1'000'000)
        throw Exception(QStringLiteral("'%1' is not a valid element index").arg(text));
    return int(value);
}

}  // namespace

std::shared_ptr<AgentStatusStore> AgentStatusStoreOf(const TZThread* session)
{
    // The shared pointer is returned by value, so a caller keeps the store alive while working
    // with it.
    return session && session->Application ? session->Application->State<AgentStatusRows>().Store : nullptr;
}

QString AgentStatusAvo(const QString& agentName, const QString& agentId, const QString& variable, int element)
{
    // Agent "A" with id "7", variable "Total" and element 2 give "A;7#@!Total#@!2#@!";
    // LoadStatusVars splits the text at the same separator.
    return agentName + u';' + agentId + kSeparator + variable + kSeparator + QString::number(element) + kSeparator;
}

TAgent::TAgent(ScriptEngine& engine) : m_store(std::make_unique<TProcedure>(engine))
{
    m_store->MakeVarStore();
}

TAgent::~TAgent() = default;

std::recursive_mutex& TAgent::Lock(int n)
{
    // Locks are numbered from 1, so Lock(94) is m_locks[93]. They are recursive, which lets
    // FlushChangedVars hold lock 94 and still call SetVar.
    if (n < 1 || n > kLockCount)
        throw Exception(QStringLiteral("Agent lock %1 does not exist").arg(n));
    return m_locks[std::size_t(n - 1)];
}

// The names SetVar has queued and FlushChangedVars has not yet taken, sorted so that their order
// does not depend on the set.
QStringList TAgent::ChangedNames() const
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    QStringList names(m_changed.begin(), m_changed.end());
    names.sort();
    return names;
}

// False without a session or an application; SetVar then only marks the element as changed.
bool TAgent::hostedHere(TZThread* session) const
{
    return session && session->Application && session->Application->HostedHere;
}

void TAgent::trace(const QString& line) const
{
    LogTrace(line);
}

// An unknown name, an element out of range and a failed lookup give an empty text, so a caller
// cannot tell them from an empty value. The name is compared exactly, case included.
QString TAgent::GetVar(const QString& name, int element) const
{
    try {
        std::lock_guard<std::recursive_mutex> guard(m_storeLock);
        for (const auto& var : m_store->vars()) {
            if (var->Name != name)
                continue;
            return element >= 0 && element < var->Values.size() ? var->Values[element] : QString();
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
    return {};
}

QString TAgent::GetVarStatus(const QString& name, int element) const
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    for (const auto& var : m_store->vars()) {
        if (var->Name != name)
            continue;
        return element >= 0 && element < var->Statuses.size() ? var->Statuses[element] : QString();
    }
    return {};
}

// A write ends in one of three ways: the element is only marked when the agent is not persistent
// or not hosted here; otherwise its name is queued for FlushChangedVars; in update mode the value
// goes to its row at once. Lock 94 is held throughout, so another thread's SetVar cannot come
// between the change in memory and the save.
void TAgent::SetVar(const QString& name, int element, TZThread* session, const QString& value)
{
    std::lock_guard<std::recursive_mutex> lock94(Lock(94));
    QString mark;
    int typeCode = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_storeLock);
        m_store->SetVar(name, value, 0, element);  // var-store mode marks the element "*"
        QString current;
        m_store->GetVarEx(name, current, typeCode, element, mark);
        if (!m_persistent || !hostedHere(session)) {
            // The row id stays behind the star: "57" becomes "*57", and a mark that already has
            // its star is left alone.
            if (!mark.startsWith(u'*'))
                mark.prepend(u'*');
            m_store->SetVarEx(name, value, typeCode, element, mark);
            return;
        }
        if (!m_updateMode) {
            // The store finds names without regard to case: queue the name it keeps.
            const TVar* var = m_store->FindVar(name);
            m_changed.insert(var ? var->Name : name);
            return;
        }
    }
    // "*57" gives the id "57" and so an update of that row; a bare "*" gives an empty id and so an
    // insert.
    QString id = mark.startsWith(u'*') ? mark.mid(1) : mark;
    id.truncate(100);
    // The store lock is released by now, so readers of the variables do not wait for the database.
    const bool saved = SaveStatusVar(name, element, session, id, value);
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    // A failed save leaves the element marked changed, with the row it had.
    m_store->SetVarEx(name, value, typeCode, element, saved ? id : u'*' + id);
}

// The mark carries the row id in and out. It changes only after the commit, so after a failure the
// caller still holds the id it passed. Without a session or a store the result is false and
// nothing is written.
bool TAgent::SaveStatusVar(const QString& name, int element, TZThread* session, QString& mark, const QString& value)
{
    const std::shared_ptr<AgentStatusStore> store = AgentStatusStoreOf(session);
    if (!session || !store)
        return false;
    try {
        store->Begin(*session);
        try {
            QString id = mark;
            if (!id.isEmpty())
                store->Update(*session, id, value);
            else
                id = store->Insert(*session, Name + u'.' + Id, AgentStatusAvo(Name, Id, name, element), value);
            store->Commit(*session);
            mark = id;
            return true;
        } catch (...) {
            // Rolls back whatever was thrown; the outer handler then turns a standard exception
            // into a trace line and a false result.
            store->Rollback(*session);
            throw;
        }
    } catch (const std::exception& e) {
        trace(ExceptionMessage(e));
    }
    return false;
}

void TAgent::FlushChangedVars(TZThread* session)
{
    std::lock_guard<std::recursive_mutex> lock94(Lock(94));
    // Sends SetVar down its saving branch. The mode is set under lock 94, which SetVar takes too,
    // so another thread's write cannot run in it.
    m_updateMode = true;
    QList<std::pair<QString, QStringList>> pending;
    {
        // The values are copied because SetVar changes the store while they are being saved. A
        // queued variable is written whole: one changed element out of three makes three saves.
        std::lock_guard<std::recursive_mutex> guard(m_storeLock);
        for (const auto& var : m_store->vars())
            if (m_changed.contains(var->Name))
                pending.append({var->Name, var->Values});
        m_changed.clear();
    }
    for (const auto& [name, values] : pending)
        for (int e = 0; e < values.size(); ++e)
            SetVar(name, e, session, values[e]);
    m_updateMode = false;
}

void TAgent::LoadStatusVars(TZThread* session)
{
    if (m_loaded)
        return;
    std::lock_guard<std::recursive_mutex> lock95(Lock(95));
    // Tested again under the lock, as another thread may have finished the load while this one
    // waited.
    if (m_loaded)
        return;
    const std::shared_ptr<AgentStatusStore> store = AgentStatusStoreOf(session);
    if (session && store) {
        QList<AgentStatusStore::Row> rows;
        try {
            rows = store->Load(*session, Name + u'.' + Id, BuFlag == u"1");
        } catch (const std::exception& e) {
            LogError(e);
        }
        std::lock_guard<std::recursive_mutex> guard(m_storeLock);
        for (const AgentStatusStore::Row& row : rows) {
            try {
                // "A;7#@!Total#@!2#@!" splits into "A;7", "Total", "2" and an empty last part: the
                // variable is part 1 and its element part 2.
                const QStringList parts = row.avo.split(kSeparator);
                if (parts.size() < 3 || parts[1].isEmpty())
                    continue;
                // The row id goes in as a status without a star, so the element counts as saved
                // and a later save updates this row. SetVar would instead queue the loaded values
                // as changes.
                m_store->SetVarEx(parts[1], row.value, 0, elementIndex(parts[2]), row.id);
            } catch (const std::exception&) {  // a row that cannot be read is skipped
            }
        }
    }
    // Set also when there was no store or the load failed, so later calls return without trying
    // again.
    m_loaded = true;
}

// The number of variables stands just before first; then each variable gives its element count
// followed by a name, index and value per element. With first 8, the count is string 7, and a
// variable of two elements takes 8 for its own count and 9 to 14 for its elements, so the next one
// starts at 15.
void TAgent::LoadVarsFromCommand(const TCommand& command, int first, TZThread* session)
{
    try {
        const qint64 count = StrToInt64Safe(GetCommandString(command, first - 1), 0);
        int p = first;
        for (qint64 v = 0; v < count; ++v) {
            const qint64 n = StrToInt64Safe(GetCommandString(command, p), -1);
            // -1 is also the result for a text that is not a number, so a block shorter than its
            // count ends the loop here.
            if (n == -1)
                break;
            ++p;
            for (qint64 e = 0; e < n; ++e, p += 3)
                SetVar(GetCommandString(command, p), elementIndex(GetCommandString(command, p + 1)), session,
                       GetCommandString(command, p + 2));
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
    // Kind follows the variable Type just received, and is 0 when that is missing or not a number.
    Kind = int(StrToInt64Safe(GetVar(QStringLiteral("Type"), 0), 0));
}

void TAgent::AddVarBlock(TCommand& command, bool changedOnly) const
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    AddCommandString(command, QString::number(m_store->vars().size()));
    for (const auto& var : m_store->vars()) {
        AddCommandString(command, QString::number(var->Values.size()));
        for (int e = 0; e < var->Values.size(); ++e) {
            const bool changed = e < var->Statuses.size() && var->Statuses[e].startsWith(u'*');
            // An unchanged element still takes its three strings, because the reader advances by
            // three per element and relies on the counts. UpdateInfo skips the name "*";
            // LoadVarsFromCommand does not, so it needs a block written with changedOnly false.
            if (changedOnly && !changed) {
                AddCommandString(command, QStringLiteral("*"));
                AddCommandString(command, QStringLiteral("0"));
                AddCommandString(command, QString());
            } else {
                AddCommandString(command, var->Name);
                AddCommandString(command, QString::number(e));
                AddCommandString(command, var->Values[e]);
            }
        }
    }
}

// Takes a variable block in AddVarBlock's layout, with its count in string 7 and its first
// variable at string 8. A standard exception, such as one for a bad element index, is traced and
// gives a null reply instead of "ok".
CommandReply TAgent::UpdateInfo(const QString& caller, TCommand& received, TZThread* session)
{
    Q_UNUSED(caller);
    const std::shared_ptr<AgentStatusStore> store = AgentStatusStoreOf(session);
    try {
        if (store && session)
            store->Begin(*session);
        try {
            const qint64 count = StrToInt64Safe(GetCommandString(received, 7), 0);
            int p = 8;
            for (qint64 v = 0; v < count; ++v) {
                const qint64 n = StrToInt64Safe(GetCommandString(received, p), -1);
                if (n == -1)
                    break;
                ++p;
                for (qint64 e = 0; e < n; ++e, p += 3) {
                    const QString name = GetCommandString(received, p);
                    if (name == u"*")
                        continue;
                    SetVar(name, elementIndex(GetCommandString(received, p + 1)), session,
                           GetCommandString(received, p + 2));
                }
            }
            // The workflow republishes the agent's activities (AgentPorts).
            if (const AgentPorts* ports = ProcessPort<AgentPorts>(); ports && ports->PublishActivities)
                ports->PublishActivities(*this, session);
            if (store && session)
                store->Commit(*session);
        } catch (...) {
            if (store && session)
                store->Rollback(*session);
            throw;
        }
    } catch (const std::exception& e) {
        trace(QStringLiteral("UpdateInfo ERROR ") + ExceptionMessage(e));
        return nullptr;
    }
    auto reply = std::make_shared<TCommand>(NewCommand(-1));
    AddCommandString(*reply, QStringLiteral("ok"));
    return reply;
}

void TAgent::SaveCodeToFile(const QString& fileName) const
{
    const QByteArray bytes = cp1253::encode(GetVar(QStringLiteral("__code"), 0));
    // QSaveFile replaces the named file only on commit, so a failed write leaves an earlier file
    // as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(fileName, file.errorString());
}

void TAgent::LoadCodeFromFile(const QString& fileName, TZThread* session)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open \"%1\"").arg(fileName));
    SetVar(QStringLiteral("__code"), 0, session, cp1253::decode(file.readAll()));
    // Parsed before the update is sent, so the variables taken from the new code are already set
    // by then.
    ParseAgentInfo(session);
    if (session)
        SendUpdateInfo(*this, *session);
}

// Works in two passes: compiling the agent's code fills its section variables, then the info
// section is compiled and run as a procedure of its own, and its results are copied into the
// agent's variables and Name.
void TAgent::ParseAgentInfo(TZThread* session)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QString code = GetVar(QStringLiteral("__code"), 0);
    SetVar(QStringLiteral("__step_count"), 0, session, QStringLiteral("0"));
    // The compiler's writes reach the agent through the SetVar overload that has no session
    // parameter and uses the store's session. The earlier session is put back on both the normal
    // and the failing path.
    TZThread* previous = m_store->session();
    m_store->SetSession(session);  // the section variables the compiler writes go to this session
    try {
        {
            TProcedure parser(m_store->engine());
            parser.SetAgent(this);
            parser.SetSource(code.split(lineBreak));
            parser.Compile(session);
        }
        TProcedure info(m_store->engine());
        // Read only now, since the compile above writes the section variables.
        info.SetSource(GetVar(QStringLiteral("__agent_info_code"), 0).split(lineBreak));
        info.Compile(session);
        info.ExecLine(session);
        for (const char* name : {"AgentName", "AgentDescr", "PR_FNAME", "PR_TNAME", "AgentLanguage", "__timer_interval",
                                 "__delete_on_termination", "AgentType"}) {
            QString value;
            int typeCode = 0;
            info.GetVar(QString::fromLatin1(name), value, typeCode, 0);
            SetVar(QString::fromLatin1(name), 0, session, value);
            if (qstrcmp(name, "AgentName") == 0)
                Name = value;
        }
    } catch (...) {
        m_store->SetSession(previous);
        throw;
    }
    m_store->SetSession(previous);
}

// Sets the variable Type along with Kind, because LoadVarsFromCommand derives Kind from that
// variable.
void TAgent::SetAgentType(int kind, TZThread* session)
{
    SetVar(QStringLiteral("Type"), 0, session, QString::number(kind));
    Kind = kind;
}

int TAgent::KindOfTypeName(const QString& typeName)
{
    if (typeName == u"ZidoraruRoza")
        return kKindTerminal;
    if (typeName == u"Assistant")
        return kKindAssistant;
    if (typeName == u"Planner")
        return kKindPlanner;
    if (typeName == u"Expert")
        return kKindExpert;
    return kKindNone;
}

void TAgent::SetTypeName(const QString& typeName)
{
    Kind = KindOfTypeName(typeName);
}

// The reverse of KindOfTypeName; a kind outside the four named ones gives an empty text.
QString TAgent::GetTypeName() const
{
    switch (Kind.load()) {
    case kKindTerminal: return QStringLiteral("ZidoraruRoza");
    case kKindAssistant: return QStringLiteral("Assistant");
    case kKindPlanner: return QStringLiteral("Planner");
    case kKindExpert: return QStringLiteral("Expert");
    default: return {};
    }
}

// Leaves the lookup to the store and returns its verdict, where the const overload compares names
// itself and answers with an empty text.
bool TAgent::GetVar(const QString& name, QString& value, int element)
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    int typeCode = 0;
    return m_store->GetVar(name, value, typeCode, element);
}

void TAgent::SetVar(const QString& name, const QString& value, int element)
{
    // Script writes run on the session of the run in progress, which the procedure keeps.
    SetVar(name, element, m_store->session(), value);
}

void TAgent::SuccessfullEnd()
{
    PublishAgentEnd(*this, m_store->session());
}

// The statuses are copied along with the values, so that RestoreVars brings back the row ids and
// the unsaved marks too.
TAgent::VarSnapshot TAgent::SnapshotVars() const
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    VarSnapshot snapshot;
    for (const auto& var : m_store->vars()) {
        VarSnapshot::Var copy{var->Name, {}, var->Statuses};
        for (int e = 0; e < var->Values.size(); ++e)
            copy.values << var->Values[e];
        snapshot.vars.push_back(std::move(copy));
    }
    return snapshot;
}

void TAgent::RestoreVars(const VarSnapshot& snapshot)
{
    std::lock_guard<std::recursive_mutex> guard(m_storeLock);
    m_store->ClearVars();
    // Written straight to the store: SetVar would mark the restored values as changed or save
    // them. A status list shorter than the values gives an empty status for the rest.
    for (const VarSnapshot::Var& var : snapshot.vars)
        for (int e = 0; e < var.values.size(); ++e)
            m_store->SetVarEx(var.name, var.values[e], 0, e, var.statuses.value(e));
    // The queued names belonged to the values just discarded.
    m_changed.clear();
}

// Starts a journal of run state files with nothing kept. From here until it is closed or undone,
// RunStateReplacing records what a file held.
void TAgent::OpenRunStateJournal()
{
    std::lock_guard<std::mutex> guard(m_journalLock);
    m_journalOpen = true;
    m_kept.clear();
}

// Ends the journal and forgets the kept contents, so the files stay as they now are.
void TAgent::CloseRunStateJournal()
{
    std::lock_guard<std::mutex> guard(m_journalLock);
    m_journalOpen = false;
    m_kept.clear();
}

// Must be called before the file at path is replaced, as it reads the contents to keep from the
// file itself. Does nothing while no journal is open.
void TAgent::RunStateReplacing(const QString& path)
{
    std::lock_guard<std::mutex> guard(m_journalLock);
    if (!m_journalOpen)
        return;
    for (const KeptRunState& kept : m_kept)
        if (kept.path == path)
            return;  // the first state replaced is the one to put back
    KeptRunState kept{path, false, {}};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        kept.existed = true;
        kept.bytes = file.readAll();
    }
    m_kept.push_back(std::move(kept));
}

// Puts the files back to their first recorded state and closes the journal. A file that was not
// there before is removed; one that cannot be rewritten is traced, and the loop goes on with the
// next.
void TAgent::UndoRunStateFiles()
{
    std::lock_guard<std::mutex> guard(m_journalLock);
    for (const KeptRunState& kept : m_kept) {
        if (!kept.existed) {
            QFile::remove(kept.path);
            continue;
        }
        QSaveFile file(kept.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(kept.bytes) != kept.bytes.size() || !file.commit())
            LogTrace(QStringLiteral("The run state %1 of agent %2 could not be put back").arg(kept.path, FullName()));
    }
    m_kept.clear();
    m_journalOpen = false;
}

}  // namespace zentra
