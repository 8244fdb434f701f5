#pragma once
// TAgent: a named script object with persistent variables. Every installed application has
// three fixed agents ("SERVER_AG", "TERMINAL_AG", "OV_SCHEDULER"); user-defined agents are
// rows of OV_AGENT, loaded on demand. The variables live in a procedure in var-store mode,
// so every write marks its element's status with a leading "*" until it is stored (on the
// hosting instance) or sent with "update_info" (on a client). An element's status is
// empty (never stored), the ID of its OV_STATUS row (stored, unchanged), or "*" / "*<ID>"
// (changed).

#include "comm/command_reply.h"
#include "script/host.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class ScriptEngine;
class TCommand;
class TProcedure;
class TAgent;
class TZThread;

// Where the variables of persistent agents are stored: rows of OV_STATUS (OV_STATUS2 for
// agents whose process has BU_FLAG "1"). The data layer provides it; without one,
// nothing is stored or loaded.
class AgentStatusStore {
public:
    struct Row {
        QString id;
        QString avo;
        QString value;
    };
    virtual ~AgentStatusStore() = default;
    virtual void Begin(TZThread& session) = 0;
    virtual void Commit(TZThread& session) = 0;
    virtual void Rollback(TZThread& session) = 0;
    // A new row; returns its ID.
    virtual QString Insert(TZThread& session, const QString& aname, const QString& avo, const QString& value) = 0;
    virtual void Update(TZThread& session, const QString& id, const QString& value) = 0;
    // Every row of the agent ("<name>.<id>"), from OV_STATUS2 when `backup` is set.
    virtual QList<Row> Load(TZThread& session, const QString& aname, bool backup) = 0;
};
// Where the persistent agents of an installed application keep their variables: the
// application's own state (TZServer::State), given to it as it is added (app/ wires the
// OV_STATUS rows). Without one nothing is loaded or stored.
struct AgentStatusRows {
    std::shared_ptr<AgentStatusStore> Store;
};
// The store of the session's installed application; none without a session or store.
std::shared_ptr<AgentStatusStore> AgentStatusStoreOf(const TZThread* session);

// The AVO text of one stored element: name;id#@!variable#@!index#@!.
QString AgentStatusAvo(const QString& agentName, const QString& agentId, const QString& variable, int element);

class TAgent : public ScriptAgent {
public:
    static constexpr int kLockCount = 200;
    // Agent kinds.
    static constexpr int kKindNone = 0;
    static constexpr int kKindTerminal = 1;  // "ZidoraruRoza"
    static constexpr int kKindServer = 2;
    static constexpr int kKindAssistant = 4;
    static constexpr int kKindPlanner = 5;
    static constexpr int kKindExpert = 6;

    // An empty agent in update mode, not persistent, not loaded, kind 0.
    explicit TAgent(ScriptEngine& engine);
    ~TAgent() override;
    TAgent(const TAgent&) = delete;
    TAgent& operator=(const TAgent&) = delete;

    QString Name;
    QString Id;
    QString BuFlag = QStringLiteral("0");
    QString CheckListKey;
    std::atomic<int> Kind{0};

    // The lock every activation of the agent holds, whoever starts it (a script line, an
    // action, the scheduler): one agent never runs two activations at once.
    static constexpr int kActivationLock = 98;
    // The activation slot: the procedure of the run in progress, none between runs.
    std::unique_ptr<TProcedure> Activation;
    // What one activation may spend before it is stopped and undone: statements run, and
    // seconds of wall time.
    qint64 MaxActivationStatements = 20'000'000;
    int MaxActivationSeconds = 120;

    // The leases held of the agent (agent_lookup.h) and whether it has left the running
    // agents: an unloaded agent is freed by its last lease, never under a request using it.
    std::atomic<int> Leases{0};
    std::atomic<bool> Unloaded{false};

    QString FullName() const { return Id.isEmpty() ? Name : Name + u'.' + Id; }
    void SetPersistent(bool persistent = true) { m_persistent = persistent; }
    bool Persistent() const { return m_persistent; }
    bool Loaded() const { return m_loaded.load(); }
    bool UpdateMode() const { return m_updateMode.load(); }
    QStringList ChangedNames() const;

    // Action lock n (1 to 200), re-entrant for the owning thread. Raises for another n.
    std::recursive_mutex& Lock(int n);

    // The variable store (its own lock: readers of whole variables hold it).
    TProcedure& Store() { return *m_store; }
    std::recursive_mutex& StoreLock() { return m_storeLock; }

    // --- Variables ---
    // The element of the first variable named exactly `name`; empty when there is none.
    QString GetVar(const QString& name, int element) const;
    // The element's status mark; empty when there is none.
    QString GetVarStatus(const QString& name, int element) const;
    // Writes one element (lock 94): a client-side or non-persistent write keeps its "*"
    // mark for "update_info"; a persistent agent on the hosting instance stores it at once
    // in update mode, else queues its name for FlushChangedVars.
    void SetVar(const QString& name, int element, TZThread* session, const QString& value);
    // Writes every element of the queued variables to the store and leaves update mode.
    void FlushChangedVars(TZThread* session);
    // Stores one element: updates row `mark` or inserts a row and sets `mark` to its ID.
    // Nothing without a session or a store; a failure is rolled back and traced, and the
    // mark keeps its old value. True when the row was written.
    bool SaveStatusVar(const QString& name, int element, TZThread* session, QString& mark, const QString& value);
    // Reads the stored variables once (lock 95); rows that cannot be read are skipped.
    void LoadStatusVars(TZThread* session);
    // Reads a variable block whose count stands at `first` - 1; exceptions end the reading
    // and are logged. Afterwards the kind is taken from "Type".
    void LoadVarsFromCommand(const TCommand& command, int first, TZThread* session);
    // Appends the count and the variables; with `changedOnly` an element not marked
    // changed travels as "*", "0", "".
    void AddVarBlock(TCommand& command, bool changedOnly) const;
    // The "update_info" action on the hosting instance: the block from parameter 7 on,
    // triples named "*" skipped, all in one transaction; "ok", or none after a failure.
    CommandReply UpdateInfo(const QString& caller, TCommand& received, TZThread* session);

    // --- Agent code ---
    // "__code" element 0 written to a text file, or read from one (then parsed and sent
    // to the server with "update_info"). Raise when the file cannot be written or read.
    void SaveCodeToFile(const QString& fileName) const;
    void LoadCodeFromFile(const QString& fileName, TZThread* session);
    // Compiles "__code" bound to this agent (which fills the variables of its sections),
    // then runs "__agent_info_code" and copies its declarations into the agent.
    void ParseAgentInfo(TZThread* session);

    // --- Kind ---
    void SetAgentType(int kind, TZThread* session);
    void SetTypeName(const QString& typeName);
    QString GetTypeName() const;
    static int KindOfTypeName(const QString& typeName);

    // --- Undoing an activation ---
    // The variables as they are, to be put back as they were (values and stored-row
    // marks) when an activation is rolled back; nothing is written to the store.
    struct VarSnapshot {
        struct Var {
            QString name;
            QStringList values;
            QStringList statuses;
        };
        std::vector<Var> vars;
    };
    VarSnapshot SnapshotVars() const;
    void RestoreVars(const VarSnapshot& snapshot);
    // While a journal is open, every run-state file the agent's procedures replace is
    // kept as it was, so that UndoRunStateFiles can put it back (or remove a file that
    // did not exist). CloseRunStateJournal forgets what it kept.
    void OpenRunStateJournal();
    void CloseRunStateJournal();
    void UndoRunStateFiles();

    // --- ScriptAgent ---
    bool GetVar(const QString& name, QString& value, int element) override;
    void SetVar(const QString& name, const QString& value, int element) override;
    QString AgentName() const override { return Name; }
    QString InstanceId() const override { return Id; }
    int AgentKind() const override { return Kind.load(); }
    // The statement "end_action": the agent's process ends (its open WAIT steps closed).
    void SuccessfullEnd() override;
    void RunStateReplacing(const QString& path) override;

private:
    bool hostedHere(TZThread* session) const;
    void trace(const QString& line) const;

    std::unique_ptr<TProcedure> m_store;
    mutable std::recursive_mutex m_storeLock;
    std::array<std::recursive_mutex, kLockCount> m_locks;
    QSet<QString> m_changed;
    bool m_persistent = false;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_updateMode{true};
    struct KeptRunState {
        QString path;
        bool existed = false;
        QByteArray bytes;
    };
    std::mutex m_journalLock;
    bool m_journalOpen = false;
    std::vector<KeptRunState> m_kept;
};

}  // namespace zentra
