/*
 * Turns a sound name into a file path and plays it through the media module. soundFile decides the
 * path without touching the disk; PlaySystemSound then checks the device and the file, raising an
 * exception before playback is asked for.
 */
#include "builtins/system/system_sound.h"

#include "platform/base/exception.h"
#include "platform/ui/media_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

namespace zentra {

namespace {

// The system sounds by their alias, as files of the freedesktop sound theme.
QString soundFile(const QString& alias)
{
    // A name with one of these endings is already a file and is used as given, not looked up in
    // the theme folder.
    if (alias.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
        || alias.endsWith(QLatin1String(".oga"), Qt::CaseInsensitive))
        return alias;
    static const QHash<QString, QString> kThemeNames{
        {QStringLiteral("systemasterisk"), QStringLiteral("dialog-information")},
        {QStringLiteral("systemexclamation"), QStringLiteral("dialog-warning")},
        {QStringLiteral("systemhand"), QStringLiteral("dialog-error")},
        {QStringLiteral("systemquestion"), QStringLiteral("dialog-question")},
        {QStringLiteral("systemdefault"), QStringLiteral("bell")},
        {QStringLiteral(".default"), QStringLiteral("bell")},
        {QStringLiteral("systemstart"), QStringLiteral("service-login")},
        {QStringLiteral("systemexit"), QStringLiteral("service-logout")},
        {QStringLiteral("mailbeep"), QStringLiteral("message-new-instant")},
    };
    // An alias outside the table is tried as a theme name in lower case, so Bell leads to
    // bell.oga.
    const QString name = kThemeNames.value(alias.toLower(), alias.toLower());
    return QStringLiteral("/usr/share/sounds/freedesktop/stereo/%1.oga").arg(name);
}

}  // namespace

void PlaySystemSound(const QString& aliasOrFile)
{
    const QString file = soundFile(aliasOrFile);
    // The device is tested first, so a computer without audio reports that even when the file is
    // missing too.
    if (!Media().HasAudioOutput())
        throw Exception(QStringLiteral("this computer has no audio output device to play %1").arg(aliasOrFile));
    if (!QFileInfo::exists(file))
        throw Exception(QStringLiteral("there is no sound %1 (%2)").arg(aliasOrFile, file));
    Media().PlayDetached(file, QCoreApplication::instance());
}

}  // namespace zentra
