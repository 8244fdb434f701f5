#pragma once
// The telephony engine scripts reach through "hbtapi_proc" (commands), "hbtapi_func"
// (queries) and "TapiProgFileAdd" (a line in a line's log). It runs in one of two modes,
// chosen by the script that creates it: "TelUsers", one line per user who has a telephone
// line, or "AutoAttendant", up to eight lines of LINES_TREE_SETUP.INI, each with a prompt
// player, a recorder and three one-shot timers, on which the call attendant runs. Lines,
// calls and recorders reach scripts as handles of the script engine's object registry, so
// a number a script invents names no object.

#include "devices/telephony_provider.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zentra {
class ObjectRegistry;
class TStrings;
class TZThread;
}  // namespace zentra

namespace zentra::devices {

// A user row of the "TelUsers" mode.
struct TelephoneUser {
    QString lineId;  // TEL_LINE_ID as stored
    QString number;  // TEL_ESOT_NUM
    QString name;    // UNAME
};

// What the engine needs of the program around it.
struct TelephonyHost {
    QString resourcesFolder;
    // Where the line logs go; made when missing.
    QString logFolder;
    QString userName;  // of the main session
    std::function<std::vector<TelephoneUser>()> users;
    // Runs a script line ("call OnInitialize()") in the main session.
    std::function<void(const QString& line)> runScriptLine;
    std::function<void(const QString& key, const QString& argument)> showUserMessage;
    std::function<void(const QString& text, bool warning)> showBox;
    std::function<void(const std::exception& fault)> logError;
    // The lines of the memo named "memo" on the current form; null when there is none.
    std::function<TStrings*()> currentFormMemo;
    // The date and time a log line starts with.
    std::function<QString()> now;
    // The session the call attendant's tables are read and written on (the main one).
    TZThread* session = nullptr;
    // Now as a day number, for the attendant's call rows; the clock when unset.
    std::function<double()> clock;
};

class TZHBTAPI {
public:
    TZHBTAPI(TelephonyProvider& provider, ObjectRegistry& objects, TelephonyHost host);
    ~TZHBTAPI();
    TZHBTAPI(const TZHBTAPI&) = delete;
    TZHBTAPI& operator=(const TZHBTAPI&) = delete;

    QString Mode;
    int LineCount() const { return static_cast<int>(Lines.size()); }
    std::vector<std::unique_ptr<TelephonyLine>> Lines;
    QStringList LineNumbers;
    std::vector<int> DeviceIds;
    int UserLine = 0;

    // The call attendant's state, per line, in the "AutoAttendant" mode only.
    QStringList RootNodes, CurrentNodes, NextNodes;
    std::vector<int> RepeatCounts;
    QStringList CallRecords, StepRecords;
    std::vector<std::unique_ptr<WavePlayer>> WaveOuts;
    std::vector<std::unique_ptr<WaveRecorder>> WaveIns;
    std::vector<std::unique_ptr<QTimer>> ResponseTimers, ScriptTimers, MakeCallTimers;

    void LoadLines(const QString& mode);
    void StartLines();
    void OpenLine(int index);
    void ReopenLine(TelephonyLine& line);
    // One line of the line's log: date and time, a blank, the texts joined.
    void WriteLog(int index, const QStringList& texts);
    // The log file of a line.
    QString LogFile(int index) const;

    // --- The line event bridge (line_event_bridge.cpp) ---
    // Binds the line's events to their handlers; StartLines does so before it opens a line.
    void BindLineEvents(int line);
    // Runs an event's handler in the main thread once the handler running there has
    // ended, so that a script that drops a call hears of it after its own event. A
    // handler's error ends it and goes to the program's log.
    void Deliver(std::function<void()> handler);
    void ScriptTimerTick(int line);
    void MakeCallTimeout(int line);

    // --- The call attendant (call_attendant.cpp); each does nothing outside its mode ---
    void AttendantConnected(int line, TelephonyCall& call);
    void AttendantDigit(int line, TelephonyCall& call, QChar key);
    void AttendantCallState(int line, TelephonyCall& call, quint32 state);
    // Enters CurrentNodes[line]: its prompts, then `before`, a script procedure or empty.
    void EnterNode(int line, TelephonyCall* call, const QString& before);
    void PromptDone(int line);
    void PromptError(int line, quint32 code, const QString& text);
    void ResponseTimeout(int line);
    // A recorder ended; `tag` is the step row it records for (0: a script's recorder).
    void RecordingDone(qint64 tag);

    // --- The script's commands and queries; `args` start after the name ---
    void Command(const QString& name, const QStringList& args);
    QString Function(const QString& name, const QStringList& args);

    // Handles as scripts see them.
    QString LineHandle(int index);
    QString CallHandle(TelephonyCall& call);
    QString PlayerHandle(int index);
    // The line of a line handle text; raises on one that names no line of this engine.
    int LineOfHandle(const QString& handle) const;
    TelephonyCall& CallOfHandle(const QString& handle) const;
    int LineOfCall(const TelephonyCall& call) const;

private:
    bool attendant() const { return Mode == QLatin1String("AutoAttendant"); }
    int index(const QString& text, int notWhole, bool attendantState) const;
    void makeLineCall(int line, const QString& number, const QString& seconds);
    void makeUserCall(const QString& number);
    void reportCaught(const QString& what, const std::exception& fault);
    void getDeviceInfo();
    QString startWaveIn(const QStringList& args);
    QString getInfo(const QStringList& args);
    void stopLine(int line);
    std::unique_ptr<QTimer> oneShot(int line, void (TZHBTAPI::*handler)(int));
    // "call <procedure>(<arguments joined by ;>)" in the main session; errors come back.
    void runProcedure(const QString& procedure, const QStringList& arguments);
    void standardEvent(const QString& event, int line, TelephonyCall* call);
    void callStateEvent(int line, TelephonyCall& call, quint32 state);
    QString callArgument(TelephonyCall* call);
    TelephonyCall* firstCall(int line) const;
    // L; C; [node]; i; rec — the arguments most of the attendant's procedures take.
    QStringList nodeArguments(int line, TelephonyCall* call);
    qint64 appendStep(int line, const QString& key);
    TZThread& session() const;

    TelephonyProvider& m_provider;
    ObjectRegistry& m_objects;
    TelephonyHost m_host;
    std::deque<std::function<void()>> m_pending;
    bool m_delivering = false;
};

}  // namespace zentra::devices
