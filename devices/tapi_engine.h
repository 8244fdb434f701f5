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

#include <functional>
#include <memory>
#include <vector>

namespace zentra {
class ObjectRegistry;
class TStrings;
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
    // What the timers and the recorders' completion run; the line event bridge and the call
    // attendant set them.
    std::function<void(int line)> OnResponseTimeout, OnScriptTimer, OnMakeCallTimeout, OnRecordingDone;

    void LoadLines(const QString& mode);
    void StartLines();
    void OpenLine(int index);
    void ReopenLine(TelephonyLine& line);
    // One line of the line's log: date and time, a blank, the texts joined.
    void WriteLog(int index, const QStringList& texts);
    // The log file of a line.
    QString LogFile(int index) const;

    // --- The script's commands and queries; `args` start after the name ---
    void Command(const QString& name, const QStringList& args);
    QString Function(const QString& name, const QStringList& args);

    // Handles as scripts see them.
    QString LineHandle(int index);
    QString CallHandle(TelephonyCall& call);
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
    std::unique_ptr<QTimer> oneShot(int line, std::function<void(int)>* handler);

    TelephonyProvider& m_provider;
    ObjectRegistry& m_objects;
    TelephonyHost m_host;
};

}  // namespace zentra::devices
