// zentra-dev demo-install [--root DIR] [--force] [--new-password] [--dialog-free-login]
// [--description DIR]: lays out the demo application for the current user from the
// description in the repository's demo/ folder. The demo user's password is taken from
// $ZENTRA_DEMO_PASSWORD or made at random, printed once and stored only as a salted hash.

#include "platform/base/exception.h"
#include "tools/dev_verb.h"
#include "tools/verbs/demo_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kUsage =
    QStringLiteral("usage: zentra-dev demo-install [--root DIR] [--force] [--new-password] [--dialog-free-login] "
                   "[--description DIR]");

// How to start the client: "zentra" when the PATH finds this build's program, else the
// program's full path (beside this tool when installed, in the build tree's app/ folder).
QString clientCommand()
{
    const QDir here(QCoreApplication::applicationDirPath());
    QString client;
    for (const QString& candidate :
         {here.filePath(QStringLiteral("zentra")), here.filePath(QStringLiteral("../app/zentra"))}) {
        if (QFileInfo(candidate).isExecutable()) {
            client = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("zentra"));
    if (!onPath.isEmpty() && (client.isEmpty() || QFileInfo(onPath).canonicalFilePath() == client))
        return QStringLiteral("zentra");
    return client.isEmpty() ? QStringLiteral("zentra") : client;
}

int demoInstall(QStringList args)
{
    using namespace zentra::dev;
    zentra::demo::DemoInstallOptions options;
    options.descriptionFolder = zentra::demo::FindDescriptionFolder();
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--force")) {
            options.force = true;
        } else if (option == QLatin1String("--new-password")) {
            options.newPassword = true;
        } else if (option == QLatin1String("--dialog-free-login")) {
            options.dialogFreeLogin = true;
        } else if (option == QLatin1String("--root") || option == QLatin1String("--description")) {
            if (args.isEmpty()) {
                err(QStringLiteral("demo-install: %1 needs a folder").arg(option));
                err(kUsage);
                return 2;
            }
            (option == QLatin1String("--root") ? options.installFolder : options.descriptionFolder) = args.takeFirst();
        } else {
            err(QStringLiteral("demo-install: unknown option \"%1\"").arg(option));
            err(kUsage);
            return 2;
        }
    }
    options.password = qEnvironmentVariable("ZENTRA_DEMO_PASSWORD");
    try {
        const zentra::demo::DemoInstallResult result = zentra::demo::InstallDemo(options);
        for (const QString& line : result.lines)
            out(QStringLiteral("demo-install: ") + line);
        // The login comes last, after a blank line, where a reader finds it.
        out(QString());
        if (result.password.isEmpty())
            out(QStringLiteral("demo-install: the demo user is \"%1\"; its password was shown when it was set "
                               "(a new one: zentra-dev demo-install --new-password)")
                    .arg(result.user));
        else if (options.password.isEmpty())
            out(QStringLiteral("demo-install: the demo user is \"%1\" with the password \"%2\" "
                               "(shown only now; stored as a salted hash)")
                    .arg(result.user, result.password));
        else
            out(QStringLiteral("demo-install: the demo user is \"%1\" with the password from ZENTRA_DEMO_PASSWORD")
                    .arg(result.user));
        out(QStringLiteral("demo-install: start it with: %1 DEMO").arg(clientCommand()));
        return 0;
    } catch (const zentra::Exception& e) {
        err(e.message());
    } catch (const std::exception& e) {
        err(QStringLiteral("demo-install: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 1;
}

zentra::dev::VerbRegistration reg({
    QStringLiteral("demo-install"),
    QStringLiteral("[--root DIR] [--force] [--new-password] [--dialog-free-login] [--description DIR]"),
    QStringLiteral("lay out the demo application DEMO for this user (registry key, folders, SQLite database, "
                   "schema files) from the description in demo/; --root: the installation folder; a second run "
                   "keeps an existing demo installation, --force builds it again; --new-password: a new password "
                   "for the demo user of a kept installation; --dialog-free-login: the client logs in "
                   "as the demo user without the login dialog (for a start without a display)"),
    demoInstall,
});

}  // namespace
