#pragma once
// TZThread: the session context that nearly every routine takes as its last argument.
// It carries one user's work on one installed application: the database connection,
// the SQL flavour, the user and the user's rights, the translations, the transaction
// level and free named values. It is not an operating-system thread; one thread uses a
// context at a time.

#include "core/context/state_slots.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

namespace db {
class Connection;
}

class TZServer;
class TUMessagesHolder;

class TZThread {
public:
    explicit TZThread(QString callerType = QStringLiteral("exe"));
    ~TZThread();
    TZThread(const TZThread&) = delete;
    TZThread& operator=(const TZThread&) = delete;

    bool Free = false;                           // lies idle in the pool
    std::unique_ptr<db::Connection> Connection;  // none for an application served remotely
    TZServer* Application = nullptr;             // the installed application; not owned
    qint32 TransLevel = 0;                       // nesting depth of open transactions
    QString LastError;                           // the session's last error message
    QString CommandCaller;                       // caller of the command being executed
    QDateTime StartTime;                         // when last taken from the pool
    QString CallerType;                          // "exe" for the program's own users, "web" for the HTTP daemon
    QString Language;                            // registry value "LANGUAGE"
    QString SqlFlavour;                          // "MSACCESS", "MSSQLSERVER" or "ORACLE"

    QString DialogFreeLogin;  // "YES": log in without the dialog (registry "ACTIVE_DIRECTORY")
    // The user-interface texts of the context's language; pooled contexts share the main
    // context's holder.
    std::shared_ptr<TUMessagesHolder> Translations;
    QString UserName;       // the user's name as the server knows it
    QString SavedUserName;  // the station's own user while another holds the station
    QString UserKey;        // the user's key in OV_USER
    QString SavedUserKey;
    QString LoginName;            // the name typed or chosen at login
    QString DialogFreeLoginName;  // registry value "NUSERNAME"
    QString Password;             // given at login; never written to a log
    QString SessionKey;           // login name, ";" and this computer's IP address

    // Named values (SetThrVal / GetThrVal); names compare without regard to letter case,
    // as the sorted name list does.
    // The state a subsystem keeps for this session (core/context/state_slots.h). It belongs to
    // the subsystem, not to the session's own fields: a reader that holds the session as
    // const still reaches (and makes) it.
    template <class T>
    T& State() const
    {
        return m_state.State<T>();
    }
    StateSlots& Slots() const { return m_state; }

    bool HasNamedValues() const { return !m_values.isEmpty(); }
    void ClearNamedValues() { m_values.clear(); }

private:
    friend void SetThrVal(TZThread* context, const QString& name, const QString& value);
    friend QString GetThrVal(const TZThread* context, const QString& name);
    QMap<QString, QString> m_values;  // upper-cased name -> value
    mutable StateSlots m_state;
};

// Stores a named value; a later value of the same name replaces the earlier one.
void SetThrVal(TZThread* context, const QString& name, const QString& value);
// The value stored under that name; empty when there is none.
QString GetThrVal(const TZThread* context, const QString& name);

// The user-interface text translated through the context's translations: empty stays
// empty; without translations, or when the translation is empty, the text itself.
QString TranslateText(const TZThread* context, const QString& text);

// The value of an application parameter; empty before the login loaded the list.
QString GetAppParam(const TZServer* application, const QString& code);
// The same as an integer, 0 without a list, with the built-in defaults of a few codes.
int GetAppParamInt(const TZServer* application, const QString& code);

}  // namespace zentra
