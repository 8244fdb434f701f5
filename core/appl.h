#pragma once
// TDAppl: the application object, one per process. It owns the installed applications,
// the session contexts, the logs and the settings every layer reads.

#include "core/sms_sender_id.h"
#include "platform/base/registry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class TZServer;
class TZThread;

class TDAppl {
public:
    TDAppl();
    ~TDAppl();
    TDAppl(const TDAppl&) = delete;
    TDAppl& operator=(const TDAppl&) = delete;

    // The application object of this process, or none (tools and tests may run without).
    static TDAppl* Instance();

    // --- Diagnostics (logs, traces) ---
    // 0 = off; any other value = on; 5 also traces every value the resource readers read.
    std::atomic<int> DebugLog{0};
    // One line of the daily log: "<time>, threads=<n>, msg=<text>".
    void WriteTrace(const QString& text);
    // One exception entry of the daily log with the exception's call stack; also sets the
    // last-error flag and text. The std::exception form serves the boundary, where
    // anything may arrive; LogCurrentException is for a catch (...) block.
    void LogException(const std::exception& exception);
    void LogCurrentException();
    // Appends one statement block to the transaction file (debug log on, help mode off).
    void WriteTransaction(const QString& statement);
    // The working-set size in bytes, remembered as the last memory value.
    QString MemoryCounter();
    // "<working set> / <difference to the last memory value>".
    QString MemoryCounterText();

    int ApplVersion = 9;  // first line of every daily log: "Version 9"
    // Every trace line's text and every logged message also goes here while it is set
    // (the progress memo of a form that asked for it).
    void SetTraceMemo(std::function<void(const QString&)> memo);
    int LastErrorFlag() const;
    QString LastErrorText() const;
    void SetLastError(int flag, const QString& text);
    // The script command text run last; written after "comm=" in exception entries.
    void SetRunCommandText(const QString& text);
    QString RunCommandText() const;
    // Number of session contexts in the pool ("threads=" of trace lines).
    std::atomic<int> PoolCount{0};

    // The daily log's file name for a day: zentra<d>.<m>.<yyyy>.log.
    static QString DailyLogFileName(const QDate& day);
    // Real path of <resources>/BACKUP (the resource folder of the main session's application).
    QString BackupFolder() const;
    // The clock of the logs (tests set it to cross midnight).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // --- Resource files ---
    // Set at start-up, cleared at login for a user who is not an administrator: resource
    // streams are written back to their files only while it is set (or under AGENTS).
    std::atomic<bool> ResourceSavePermission{false};
    // Handle of the resource stream opened last; -1 when none is open.
    std::atomic<int> OpenResourceHandle{-1};
    // Forms are built without their user interface; resources come from the resources folder.
    std::atomic<bool> HelpMode{false};

    // Guards the session pool, the lookup of installed applications and every write of
    // the daily log and the transaction file.
    std::recursive_mutex PoolLock;

    // --- Roles ---
    // The object's defaults, once per process after the role is known: help mode off,
    // the format settings of the user's locale, resource save permission on, version 9,
    // fetch timeout 30, debug log off.
    void Initialize();
    bool ServerRole = false;
    bool ClientRole = false;
    int QueryPageSize = 100;
    int FetchTimeout = 30;
    bool DemoApplication = false;

    // --- Installed applications ---
    // Every subkey of "Software\zentravel" (name empty) or only the one named exactly.
    void LoadApplications(const QString& name);
    TZServer* AddServer(const QString& name);
    // Case-insensitive, under the pool lock; the first match wins.
    TZServer* FindServer(const QString& name);
    TZThread* FindServerContext(const QString& name);
    int ServerCount() const { return int(m_servers.size()); }
    TZServer* Server(int index) const { return m_servers.at(std::size_t(index)).get(); }
    // The main session context: the main context of the first installed application.
    TZThread* MainContext = nullptr;
    // This computer's IP address text, stored by the session start-up's configuration.
    QString LocalIP;

    // With a value name: that one value of the application's key ("" when missing).
    // Without: the full read into `context`, its application and this object.
    QString ReadRegistryConfig(const QString& keyName, const QString& valueName,
                               bool withServerValues, TZThread* context);
    void WriteRegistryConfig(bool allValues, TZThread* context);
    RegistryStore Registry;

    // Server accounts read with the server values.
    QString SmsSenderUser, SmsSenderPassword, SmsSenderApiId;
    QList<TSmsSenderID> SmsSenderIds;
    QString ServerFtpHost, ServerFtpPort, ServerFtpUser, ServerFtpPass, ServerFtpDir;
    QString ServerSmtpHost, ServerSmtpPort, ServerSmtpUser, ServerSmtpPass, ServerSmtpEmail,
        ServerSmtpLogin;

private:
    void appendToDailyLog(const QDate& day, const QByteArray& bytes, bool createFolder);

    static std::atomic<TDAppl*> s_instance;
    std::vector<std::unique_ptr<TZServer>> m_servers;

    mutable std::mutex m_stateMutex;  // the fields below, read from any thread
    std::function<void(const QString&)> m_traceMemo;
    int m_lastErrorFlag = 0;
    QString m_lastErrorText;
    QString m_runCommandText;
    qint64 m_lastMemoryValue = 0;
};

}  // namespace zentra
