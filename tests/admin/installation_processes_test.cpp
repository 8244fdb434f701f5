// The command-line installation roles in a process of their own, on a registry of the
// test's: INSTALL_DEMO_CLIENT writes the demo client's values without a window; a role
// that needs the wizard says, without a screen, that it cannot show it and writes
// nothing; a role without an application name is refused.

#include "platform/base/registry.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

constexpr int kWaitMs = 120000;

class InstallationRoles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        RegistryStore store(root.filePath("registry"));
        RegistryKey key(store, "Software\\zentravel\\SHOP\\", true);
        key.WriteString("INSTALLED", root.filePath("SHOP"));
        key.WriteString("DovaRuzirServerPort", "8091");
        key.Close();
    }

    // `zentra` with the arguments, offscreen, on the test's registry; its stderr.
    QString run(const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZENTRA_REGISTRY_ROOT", root.filePath("registry"));
        env.insert("XDG_RUNTIME_DIR", root.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.path());
        process.start(ZENTRA_EXECUTABLE, arguments);
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardError());
    }

    QString stored(const QString& value, const QString& application = QStringLiteral("SHOP"))
    {
        RegistryStore store(root.filePath("registry"));
        RegistryKey key(store, QStringLiteral("Software\\zentravel\\%1\\").arg(application), false);
        return key.ReadString(value);
    }

    QTemporaryDir root;
};

TEST_F(InstallationRoles, TheDemoClientIsWrittenWithoutAWindow)
{
    int code = -1;
    const QString said = run({"INSTALL_DEMO_CLIENT", "SHOP"}, &code);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_EQ(stored("DovaRuzirServerPort"), "8093");
    EXPECT_EQ(stored("DovaRuzirServer"), "127.0.0.1");
    EXPECT_EQ(stored("LANGUAGE"), "ENGLISH");
    EXPECT_EQ(stored("ACTIVE_DIRECTORY"), "NO");
}

// A new machine knows no application yet: installing its client is what installs it there,
// under the name given, which must be one plain name.
TEST_F(InstallationRoles, AClientOnANewMachineIsInstalledByItsInstallation)
{
    int code = -1;
    QString said = run({"INSTALL_DEMO_CLIENT", "NEWSHOP"}, &code);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_FALSE(said.contains("is not an installed application")) << said.toStdString();
    EXPECT_EQ(stored("DovaRuzirServerPort", "NEWSHOP"), "8093");
    EXPECT_EQ(stored("LANGUAGE", "NEWSHOP"), "ENGLISH");

    said = run({"INSTALL_CLIENT", "OTHERSHOP"}, &code);
    EXPECT_TRUE(said.contains("needs a screen to show its wizard")) << said.toStdString();
    EXPECT_FALSE(said.contains("is not an installed application")) << said.toStdString();

    for (const char* name : {"A\\B", "../X"}) {
        said = run({"INSTALL_CLIENT", name}, &code);
        EXPECT_EQ(code, 2) << name;
        EXPECT_TRUE(said.contains(QStringLiteral("\"%1\" is no application name").arg(QString::fromLatin1(name))))
            << said.toStdString();
    }
}

TEST_F(InstallationRoles, AWizardWithoutAScreenIsSaidAndNothingIsWritten)
{
    for (const char* role : {"INSTALL_CLIENT", "INSTALL_SERVER"}) {
        const QString said = run({role, "SHOP"});
        EXPECT_TRUE(said.contains("needs a screen")) << role << ": " << said.toStdString();
        EXPECT_EQ(stored("DovaRuzirServerPort"), "8091") << role;
    }
    int code = 0;
    EXPECT_TRUE(run({"INSTALL_CLIENT"}, &code).contains("needs the name of the application"));
    EXPECT_NE(code, 0);
}

}  // namespace
}  // namespace zentra
