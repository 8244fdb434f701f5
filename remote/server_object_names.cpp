/*
 * Builds hard-to-foresee names from the system's random generator: one prefix fixed for the whole
 * process, and fresh parts on demand.
 */
#include "remote/server_object_names.h"

#include <QRandomGenerator>

namespace zentra {

QString RandomNamePart()
{
    QRandomGenerator* random = QRandomGenerator::system();
    return QString::number(random->generate64(), 16) + QString::number(random->generate64(), 16);
}

namespace {

const QString& processPrefix()
{
    static const QString prefix = QStringLiteral("zentra_") + RandomNamePart() + u'_';
    return prefix;
}

}  // namespace

QString ServerCheckName(const QString& purpose)
{
    return processPrefix() + purpose;
}

bool IsServerCheckName(const QString& name)
{
    // Ignores case, as SQLite does for object names.
    return name.startsWith(processPrefix(), Qt::CaseInsensitive);
}

}  // namespace zentra
