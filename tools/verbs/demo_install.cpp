// zentra-dev demo-install [--root DIR] [--force] [--dialog-free-login] [--description DIR]: lays out the demo
// application for the current user from the description in the repository's demo/
// folder. The demo user's password is taken from $ZENTRA_DEMO_PASSWORD or made at
// random, printed once and stored only as a salted hash.

#include "platform/base/exception.h"
#include "tools/dev_verb.h"
#include "tools/verbs/demo_installer.h"

namespace {

int demoInstall(QStringList args)
{
    using namespace zentra::dev;
    zentra::demo::DemoInstallOptions options;
    options.force = args.removeAll(QStringLiteral("--force")) > 0;
    options.dialogFreeLogin = args.removeAll(QStringLiteral("--dialog-free-login")) > 0;
    options.descriptionFolder = zentra::demo::FindDescriptionFolder();
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if ((option == QLatin1String("--root") || option == QLatin1String("--description")) && !args.isEmpty()) {
            (option == QLatin1String("--root") ? options.installFolder : options.descriptionFolder) = args.takeFirst();
            continue;
        }
        err(QStringLiteral("usage: zentra-dev demo-install [--root DIR] [--force] [--dialog-free-login] "
                           "[--description DIR]"));
        return 2;
    }
    options.password = qEnvironmentVariable("ZENTRA_DEMO_PASSWORD");
    try {
        const zentra::demo::DemoInstallResult result = zentra::demo::InstallDemo(options);
        for (const QString& line : result.lines)
            out(QStringLiteral("demo-install: ") + line);
        if (!result.password.isEmpty() && options.password.isEmpty())
            out(QStringLiteral("demo-install: the demo user is \"%1\" with the password \"%2\" "
                               "(shown only now; stored as a salted hash)").arg(result.user, result.password));
        out(QStringLiteral("demo-install: start it with: zentra DEMO"));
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
    QStringLiteral("[--root DIR] [--force] [--dialog-free-login] [--description DIR]"),
    QStringLiteral("lay out the demo application DEMO for this user (registry key, folders, SQLite database, "
                   "schema files) from the description in demo/; --root: the installation folder; a second run "
                   "keeps an existing demo installation, --force builds it again; --dialog-free-login: the client logs in "
                   "as the demo user without the login dialog (for a start without a display)"),
    demoInstall,
});

}  // namespace
