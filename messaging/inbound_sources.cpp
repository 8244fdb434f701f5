#include "messaging/inbound_sources.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

const QString kSmsFileName = QStringLiteral("_inbound_smses.txt");
const QString kTakenFileName = QStringLiteral("_inbound_smses.taken");
const QString kInboundFolder = QStringLiteral("INBOUND");
const QString kRejectedFolder = QStringLiteral("rejected");

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

}  // namespace

bool IsResponseFileName(const QString& name)
{
    if (!IsPlainFileName(name) || name.size() > 200 || name.startsWith(u'.')
        || !name.endsWith(QLatin1String(".zen"), Qt::CaseInsensitive) || name.size() <= 4)
        return false;
    for (QChar c : name)
        if (!c.isPrint())
            return false;
    return true;
}

TInboundFolder SmsDropFile::inboundFolder(bool create) const
{
    return TInboundFolder::Open(ResolvePath(m_folder)).Sub(kInboundFolder, create);
}

QStringList SmsDropFile::Receive()
{
    const TInboundFolder resources = TInboundFolder::Open(ResolvePath(m_folder));
    if (!resources.IsOpen())
        return {};
    const TInboundFolder inbound = resources.Sub(kInboundFolder, true);
    if (!inbound.IsOpen())
        throw EInOutError(QStringLiteral("The folder %1 of the received SMS files is not a folder (a link is not "
                                         "followed)")
                              .arg(JoinPath(m_folder, kInboundFolder)));
    // Anything but a file of its own in the place of the taken file was put there from
    // outside: it goes, unread.
    if (inbound.Holds(kTakenFileName) && !inbound.HoldsFile(kTakenFileName)) {
        LogTrace(QStringLiteral("get_inbound_smses: %1 is not a file (a link is not followed); removed")
                     .arg(kTakenFileName));
        inbound.Remove(kTakenFileName);
    }
    if (!inbound.Holds(kTakenFileName)) {
        if (!resources.HoldsFile(kSmsFileName))
            return {};
        if (!resources.MoveTo(kSmsFileName, inbound, kTakenFileName))
            throw EInOutError(QStringLiteral("The received SMS file %1 could not be taken over")
                                  .arg(JoinPath(m_folder, kSmsFileName)));
    }
    std::optional<QByteArray> bytes = inbound.Read(kTakenFileName, kMaxInboundFileBytes);
    if (!bytes)
        throw EInOutError(QStringLiteral("The received SMS file %1 could not be read").arg(kTakenFileName));
    if (bytes->size() > kMaxInboundFileBytes) {
        bytes->truncate(kMaxInboundFileBytes);
        LogTrace(QStringLiteral("get_inbound_smses: %1 is longer than %2 bytes; the rest is not read")
                     .arg(kTakenFileName)
                     .arg(kMaxInboundFileBytes));
    }
    QString text = cp1253::decode(*bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    lines.removeAll(QString());
    return lines;
}

void SmsDropFile::Acknowledge()
{
    const TInboundFolder inbound = inboundFolder(false);
    if (!inbound.HoldsFile(kTakenFileName))
        return;
    if (!inbound.MoveToFreeName(kTakenFileName, inbound, QStringLiteral("sms-") + stamp(), QStringLiteral(".txt")))
        throw EInOutError(QStringLiteral("The read SMS file %1 could not be archived").arg(kTakenFileName));
}

TInboundFolder LocalResponseFolder::folder() const
{
    return TInboundFolder::Open(ResolvePath(m_folder));
}

QStringList LocalResponseFolder::List(int limit)
{
    const QString path = ResolvePath(m_folder);
    const TInboundFolder here = folder();
    if (!here.IsOpen())
        return {};
    QStringList names;
    const QStringList entries = QDir(path).entryList(QStringList{QStringLiteral("*.zen")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        if (names.size() >= limit)
            break;
        if (IsResponseFileName(name) && here.HoldsFile(name)) {
            names << name;
        } else if (IsPlainFileName(name)) {
            // Listed by the pattern but not a plain file of the folder (a link, an odd
            // name): out of the way, so it cannot fill the listing poll after poll.
            LogTrace(QStringLiteral("get_inbound_mails: %1 is not a plain response file; set aside").arg(name));
            here.MoveToFreeName(name, here.Sub(kRejectedFolder, true), stamp() + u'-' + QString::number(names.size()),
                                QStringLiteral(".zen"));
        }
    }
    return names;
}

std::optional<QByteArray> LocalResponseFolder::Read(const QString& name, qint64 maxBytes, bool& tooLarge)
{
    tooLarge = false;
    if (!IsResponseFileName(name))
        return std::nullopt;
    std::optional<QByteArray> bytes = folder().Read(name, maxBytes);
    if (bytes && bytes->size() > maxBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    return bytes;
}

bool LocalResponseFolder::Remove(const QString& name)
{
    return IsResponseFileName(name) && folder().Remove(name);
}

bool LocalResponseFolder::SetAside(const QString& name)
{
    if (!IsResponseFileName(name))
        return false;
    const TInboundFolder here = folder();
    return here.MoveToFreeName(name, here.Sub(kRejectedFolder, true), QFileInfo(name).completeBaseName(),
                               QStringLiteral(".zen"));
}

}  // namespace zentra
