// The installation wizard of `zentra INSTALL_SERVER <name>` on a real (virtual) display:
// closed with Escape before "Continue", it leaves nothing installed, so no empty key of that
// name is listed afterwards as a server.

#include "platform/base/registry.h"
#include "tests/support/real_display.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(InstallationWizardDisplay, CancelledBeforeContinueItWritesNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::VirtualDisplay display;
    QString why;
    ASSERT_TRUE(display.Start(why)) << why.toStdString();
    for (const char* folder : {"home", "runtime", "bin", "work"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(QLatin1String(folder))));
    QFile::setPermissions(root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = display.Environment();
    env.insert("HOME", root.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("ZENTRA_REGISTRY_ROOT", root.filePath("registry"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // A copy of its own: one instance runs per executable path.
    const QString program = root.filePath("bin/zentra");
    ASSERT_TRUE(QFile::copy(ZENTRA_EXECUTABLE, program));

    QProcess wizard;
    wizard.setProcessEnvironment(env);
    wizard.setWorkingDirectory(root.filePath("work"));
    test::TieToTest(wizard);
    wizard.start(program, {"INSTALL_SERVER", "SHOP"});
    const QString window = display.WaitForWindow(QStringLiteral("^zentra Dovaruzir Installation$"));
    ASSERT_FALSE(window.isEmpty()) << wizard.readAllStandardError().toStdString();
    display.Activate(window);
    display.Keys({"Escape"});
    ASSERT_TRUE(wizard.waitForFinished(test::kWindowWaitMs));

    RegistryStore store(root.filePath("registry"));
    EXPECT_FALSE(store.KeyExists(QStringLiteral("Software\\zentravel\\SHOP\\")));
}

}  // namespace
}  // namespace zentra
