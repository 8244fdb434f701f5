#include "admin/connection_text.h"

#include <QStringList>

namespace zentra {

QString MaskedConnectionString(const QString& connection)
{
    QStringList parts = connection.split(u';');
    for (QString& part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = part.left(equals).trimmed().toUpper();
        if (key == u"PWD" || key.endsWith(u"PASSWORD"))
            part = part.left(equals + 1) + QStringLiteral("****");
    }
    return parts.join(u';');
}

}  // namespace zentra
