#pragma once
// An outgoing-mail file a script writes key by key ("TEMP\MailOut_<account>.INI" of the
// application's resources, section "OPTIONS") and hands to the server. The files open in
// a process are known by handle; two scripts writing for one account share the file on
// disk, each with its own handle.

#include <QHash>
#include <QMutex>
#include <QString>

namespace zentra {

class TZThread;

// "<RESOURCES>\TEMP", made when missing; raises without a resource folder.
QString MailOutFolder(const TZThread& session);
// "<RESOURCES>\TEMP\MailOut_<account>.INI"; raises when the account is no plain name.
QString MailOutPath(const TZThread& session, const QString& account);

// Writes one key; "BODY" becomes BODYLINES and BODY<i>, one per line of the value.
void WriteMailOutValue(const QString& path, const QString& key, const QString& value);

// Uploads the file for the server to send ("Mailoutbox"), or to store as a draft
// ("Maildraft") when `draft`; `document` names the stored mail the send replaces. Answers
// the mail's document key; raises with the server's reason.
QString HandMailOutToServer(TZThread& session, const QString& path, bool draft, const QString& document = {});

class MailOutFiles {
public:
    // The file recreated empty with its MAILBOXID; answers its handle.
    QString Create(const TZThread& session, const QString& account);
    // The path of an open handle; raises for one not open.
    QString Path(const QString& handle) const;
    // Forgets the handle; answers its path (raises for one not open).
    QString Close(const QString& handle);

private:
    mutable QMutex m_lock;
    QHash<QString, QString> m_open;
    qint64 m_next = 1;
};

}  // namespace zentra
