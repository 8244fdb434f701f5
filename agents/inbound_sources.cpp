/*
 * Takes inbound material from the file system: a dropped text file of SMSes and a folder of ".zen"
 * response files. The SMS side works in two steps: Receive renames the dropped file to a fixed
 * "taken" name and reads it, and Acknowledge renames that to a stamped archive name. Its progress
 * is kept on disk, so lines that were not acknowledged are delivered again by the next Receive. On
 * the response side, listing, reading, removing and setting aside resolve the name through pathOf
 * first, so they agree on what counts as a file of the folder.
 */
#include "agents/inbound_sources.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/project_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra {

namespace {

const QString kSmsFileName = QStringLiteral("_inbound_smses.txt");
const QString kInboundFolder = QStringLiteral("INBOUND");
const QString kRejectedFolder = QStringLiteral("rejected");

// Local time down to the millisecond; two files stamped in the same millisecond are told apart by
// freePath.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// A free name in `folder` for `base`, with a number added while the name is taken.
QString freePath(const QDir& folder, const QString& base, const QString& suffix)
{
    QString path = folder.filePath(base + suffix);
    // With "a.zen" and "a-1.zen" present, base "a" gives "a-2.zen".
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    return path;
}

}  // namespace

bool IsResponseFileName(const QString& name)
{
    // The dot check keeps out hidden names, and the length check demands something before the
    // suffix: "a.zen" passes with 5 characters.
    if (!IsPlainFileName(name) || name.size() > 200 || name.startsWith(u'.')
        || !name.endsWith(QLatin1String(".zen"), Qt::CaseInsensitive) || name.size() <= 4)
        return false;
    for (QChar c : name)
        if (!c.isPrint())
            return false;
    return true;
}

QString SmsDropFile::takenPath() const
{
    return QDir(ResolvePath(JoinPath(m_folder, kInboundFolder))).filePath(QStringLiteral("_inbound_smses.taken"));
}

QStringList SmsDropFile::Receive()
{
    const QString taken = takenPath();
    // A file still under the taken name is a batch that was never acknowledged. It is read again
    // before a new drop is touched, because both would need the same name.
    if (!QFileInfo::exists(taken)) {
        const QString dropped = ResolvePath(JoinPath(m_folder, kSmsFileName));
        if (!QFileInfo(dropped).isFile())
            return {};
        // The folder has to exist before the rename. Once moved, the file can no longer be mixed
        // with a new drop under the original name.
        if (!QDir().mkpath(QFileInfo(taken).path()) || !QFile::rename(dropped, taken))
            throw EInOutError(QStringLiteral("The received SMS file %1 could not be taken over").arg(dropped));
    }
    QFile file(taken);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The received SMS file %1 could not be read: %2").arg(taken, file.errorString()));
    QByteArray bytes = file.read(kMaxInboundFileBytes);
    if (!file.atEnd())
        LogTrace(QStringLiteral("get_inbound_smses: %1 is longer than %2 bytes; the rest is not read")
                     .arg(taken)
                     .arg(kMaxInboundFileBytes));
    QString text = cp1253::decode(bytes);
    // Blank lines are dropped after the line ends are unified: "a\r\n\r\nb" gives "a" and "b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    lines.removeAll(QString());
    return lines;
}

// Call this once the lines from Receive have been dealt with. With nothing taken it returns
// quietly, so a second call does no harm; when the rename fails it raises and the batch stays due.
void SmsDropFile::Acknowledge()
{
    const QString taken = takenPath();
    if (!QFileInfo::exists(taken))
        return;
    const QString archived = freePath(QFileInfo(taken).dir(), QStringLiteral("sms-") + stamp(), QStringLiteral(".txt"));
    if (!QFile::rename(taken, archived))
        throw EInOutError(QStringLiteral("The read SMS file %1 could not be archived").arg(taken));
}

QString LocalResponseFolder::pathOf(const QString& name) const
{
    if (!IsResponseFileName(name))
        return {};
    // The canonical form is empty for a folder that does not exist. It is also what the parent
    // comparison below needs, since that compares against a canonical file path.
    const QString realFolder = QFileInfo(ResolvePath(m_folder)).canonicalFilePath();
    if (realFolder.isEmpty())
        return {};
    const QFileInfo info(QDir(realFolder).filePath(name));
    // A link is never followed: it could lead out of the folder.
    if (info.isSymLink() || !info.isFile())
        return {};
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || QFileInfo(real).path() != realFolder)
        return {};
    return real;
}

QStringList LocalResponseFolder::List(int limit)
{
    const QString folder = ResolvePath(m_folder);
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList names;
    // Hidden and system entries are asked for as well, so that odd ones are seen here and moved
    // away.
    const QStringList entries =
        dir.entryList(QStringList{QStringLiteral("*.zen")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        // The limit counts accepted names, so entries set aside do not use it up.
        if (names.size() >= limit)
            break;
        if (!pathOf(name).isEmpty()) {
            names << name;
        } else if (IsPlainFileName(name)) {
            // Listed by the pattern but not a plain file of the folder (a link, an odd
            // name): out of the way, so it cannot fill the listing poll after poll.
            LogTrace(QStringLiteral("get_inbound_mails: %1 is not a plain response file; set aside").arg(name));
            const QDir rejected(dir.filePath(kRejectedFolder));
            if (QDir().mkpath(rejected.path()))
                QFile::rename(dir.filePath(name), freePath(rejected, stamp() + u'-' + QString::number(names.size()),
                                                           QStringLiteral(".zen")));
        }
    }
    return names;
}

// Both refusals return nullopt; tooLarge tells an oversized file from one that is missing, refused
// or unreadable.
std::optional<QByteArray> LocalResponseFolder::Read(const QString& name, qint64 maxBytes, bool& tooLarge)
{
    tooLarge = false;
    const QString path = pathOf(name);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    // One byte more than allowed is requested: with a limit of 100, getting 101 bytes proves the
    // file is too long.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {  // grew while being read
        tooLarge = true;
        return std::nullopt;
    }
    return bytes;
}

bool LocalResponseFolder::Remove(const QString& name)
{
    const QString path = pathOf(name);
    return !path.isEmpty() && QFile::remove(path);
}

bool LocalResponseFolder::SetAside(const QString& name)
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return false;
    const QDir rejected(QFileInfo(path).dir().filePath(kRejectedFolder));
    if (!QDir().mkpath(rejected.path()))
        return false;
    // Just the last suffix is cut, so "a.b.zen" keeps the base "a.b" and becomes "a.b-1.zen" if
    // that name is taken.
    const QString base = QFileInfo(name).completeBaseName();
    return QFile::rename(path, freePath(rejected, base, QStringLiteral(".zen")));
}

}  // namespace zentra
