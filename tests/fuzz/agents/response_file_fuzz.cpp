// A response file as outside parties leave it in the drop folder, read as the server reads
// its local copy. The first byte chooses the file name (odd: a mail-link name); the rest is
// the file. Nothing may crash, and a file that is accepted always names what its kind needs.

#include "messaging/inbound_messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (size == 0 || !dir.isValid())
        return 0;
    const QString name = (data[0] & 1) ? QStringLiteral("mail.x.zen") : QStringLiteral("x.zen");
    const QString path = QDir(dir.path()).filePath(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    QString why;
    const std::optional<InboundResponse> response = ReadResponseFile(path, name, why);
    if (response) {
        const bool named =
            response->kind == InboundResponse::Kind::MailLink ? !response->mail.isEmpty() : !response->recid.isEmpty();
        if (!named || !why.isEmpty())
            std::abort();
        if (response->kind == InboundResponse::Kind::ConfirmInvitation && response->recid.toLongLong() <= 0)
            std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }
    return 0;
}
