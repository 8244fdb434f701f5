/*
 * Brings a stored mail's files from the server into the user's edits folder and reads the mail's
 * description there. The document key is first resolved to the stored file name, and that name
 * serves both for the request and for the local copy. The reading functions work only on the local
 * description, so the fetch has to come first.
 */
#include "mail/windows/stored_mail_files.h"

#include "core/context/zthread.h"
#include "mail/mail_names.h"
#include "mail/mail_reading_requests.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"
#include "storage/resources/project_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra {

namespace {

const QString kSection = QStringLiteral("OPTIONS");

}  // namespace

StoredMailFiles FetchStoredMail(TZThread& session, const QString& document)
{
    QString stored;
    try {
        stored = AskDocumentNames(session, document).stored;
    } catch (const std::exception& e) {
        LogError(e);  // refused or gone: nothing is fetched
        return {};
    }
    // The stored name may be a Windows path; with its backslashes turned, D:\Mail\a.mht is cut
    // down to a.mht before it is made a plain name.
    const QString name = SafeAttachmentName(QFileInfo(stored.replace(u'\\', u'/')).fileName());
    const QString folder = ResolvePath(MyEditsFolderOf(session));
    QDir().mkpath(folder);
    StoredMailFiles files{QDir(folder).filePath(name), QDir(folder).filePath(name) + QStringLiteral(".INI")};
    // A description left by an earlier fetch goes first, so that a failed fetch cannot show the
    // old mail's values.
    QFile::remove(files.Description);
    GetFileFromServer(session, QStringLiteral("Mail_MHT"), name, files.Local, document.trimmed());
    GetFileFromServer(session, QStringLiteral("Mail_INI"), name, files.Description, document.trimmed());
    return files;
}

QString MailDescriptionValue(const QString& description, const QString& key)
{
    return QFile::exists(description) ? ReadIniValue(description, kSection, key) : QString();
}

QString MailDescriptionLines(const QString& description, const QString& prefix)
{
    // A missing or non-numeric count reads as 0 and gives an empty text. With prefix CC and
    // CCLINES=2, the keys read are CC0 and CC1.
    const int count = MailDescriptionValue(description, prefix + QStringLiteral("LINES")).toInt();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << ReadIniValue(description, kSection, prefix + QString::number(i));
    return lines.join(u'\n');
}

QString FetchMailAttachment(TZThread& session, const QString& name, const QString& document)
{
    const QString folder = ResolvePath(MyEditsFolderOf(session));
    QDir().mkpath(folder);
    const QString local = QDir(folder).filePath(SafeAttachmentName(name));
    return GetFileFromServer(session, QStringLiteral("Documents"), QFileInfo(local).fileName(), local,
                             document.trimmed())
               ? local
               : QString();
}

}  // namespace zentra
