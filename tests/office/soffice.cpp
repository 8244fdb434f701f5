#include "tests/office/soffice.h"

#include "tests/support/tied_child.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zentra::test {

QString SofficePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString SofficeConvert(const QString& file, const QString& format, const QString& outFolder)
{
    QProcess process;
    // A profile of its own, so a user's running LibreOffice is not disturbed.
    const QString profile = QUrl::fromLocalFile(outFolder + QStringLiteral("/profile")).toString();
    TieToTest(process, SIGTERM);  // it ends the office process it started
    process.start(SofficePath(), {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                  QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, file});
    if (!process.waitForFinished(180000) || process.exitCode() != 0)
        return {};
    const QString converted = outFolder + u'/' + QFileInfo(file).completeBaseName() + u'.' + format.section(u':', 0, 0);
    return QFileInfo::exists(converted) ? converted : QString();
}

}  // namespace zentra::test
