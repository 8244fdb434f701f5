/*
 * Builds an outgoing mail as an INI file in the TEMP folder and uploads it to the server. A script
 * gets a handle from Create, looks up the path with Path for each key it writes, and ends with
 * Close, which gives the path back for the upload. The table of open handles is shared between
 * threads and guarded by one mutex; the files themselves are not under that lock.
 */
#include "mail/mail_out_file.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace zentra {

namespace {

const QString kMailOutSection = QStringLiteral("OPTIONS");

}  // namespace

QString MailOutFolder(const TZThread& session)
{
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no resource folder"));
    const QString temp = ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("TEMP")));
    QDir().mkpath(temp);
    return temp;
}

QString MailOutPath(const TZThread& session, const QString& account)
{
    // The account becomes part of a file name, so the whole name is checked before it is joined to
    // the folder.
    const QString name = QStringLiteral("MailOut_%1.INI").arg(account.trimmed());
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    return QDir(MailOutFolder(session)).filePath(name);
}

void WriteMailOutValue(const QString& path, const QString& key, const QString& value)
{
    if (key.compare(QLatin1String("BODY"), Qt::CaseInsensitive) != 0) {
        WriteIniValue(path, kMailOutSection, key, value);
        return;
    }
    // An INI value is one line, so the text is split: "a\r\nb" gives BODYLINES 2, BODY0 "a" and
    // BODY1 "b". An empty body still counts as one line.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(u'\n');
    WriteIniValue(path, kMailOutSection, QStringLiteral("BODYLINES"), QString::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteIniValue(path, kMailOutSection, QStringLiteral("BODY%1").arg(i), lines[i]);
}

QString HandMailOutToServer(TZThread& session, const QString& path, bool draft, const QString& document)
{
    return SendFileToServer(session, draft ? QStringLiteral("Maildraft") : QStringLiteral("Mailoutbox"), path,
                            QFileInfo(path).fileName(), document);
}

QString MailOutFiles::Create(const TZThread& session, const QString& account)
{
    const QString path = MailOutPath(session, account);
    QFile::remove(path);
    WriteIniValue(path, kMailOutSection, QStringLiteral("MAILBOXID"), account.trimmed());
    // Handles count up from 1 and are not used again after Close.
    QMutexLocker locker(&m_lock);
    const QString handle = QString::number(m_next++);
    m_open.insert(handle, path);
    return handle;
}

QString MailOutFiles::Path(const QString& handle) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_open.constFind(handle.trimmed());
    if (it == m_open.constEnd())
        throw Exception(QStringLiteral("No outgoing mail is open with the handle \"%1\"").arg(handle));
    return *it;
}

QString MailOutFiles::Close(const QString& handle)
{
    // Path takes the mutex itself, and QMutex is not recursive, so this call has to come before
    // the lock.
    const QString path = Path(handle);
    QMutexLocker locker(&m_lock);
    m_open.remove(handle.trimmed());
    return path;
}

}  // namespace zentra
