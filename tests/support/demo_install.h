#pragma once
// The demo installed for a test by `zentra-dev demo-install`, logging in without the
// dialog. Header only: the test target defines ZENTRA_DEV_EXECUTABLE and
// ZENTRA_DEMO_DESCRIPTION.

#include "platform/base/registry.h"
#include "tests/support/reserved_port.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zentra::test {

// How long an install may take before it counts as hung. It takes a second on an idle
// machine, but a minute and more beside a full build and a loaded disk: the wait ends when
// the installer does, and this ceiling only stops a real hang (the test's own time-out is
// five minutes).
inline constexpr int kDemoInstallCeilingMs = 180000 * kWaitScale;

// Installs the demo into `folder`; `environment` names its registry root
// (ZENTRA_REGISTRY_ROOT) and its administrator's password (ZENTRA_DEMO_PASSWORD).
// Call with ASSERT_NO_FATAL_FAILURE.
inline void InstallDemo(const QProcessEnvironment& environment, const QString& folder)
{
    QProcess install;
    install.setProcessEnvironment(environment);
    install.start(ZENTRA_DEV_EXECUTABLE,
                  {"demo-install", "--root", folder, "--dialog-free-login", "--description", ZENTRA_DEMO_DESCRIPTION});
    ASSERT_TRUE(install.waitForFinished(kDemoInstallCeilingMs))
        << "demo-install still runs after " << kDemoInstallCeilingMs / 1000 << " s";
    ASSERT_EQ(install.exitStatus(), QProcess::NormalExit) << install.readAllStandardError().toStdString();
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
}

// Ports of its own for the demo whose registry is under `registry`, for its remote service
// and its web pages: never the defaults, which a user's own demo or another test holds.
// The remote service's port; 0 when none was free.
inline int UseFreeDemoPorts(const QString& registry)
{
    QTcpServer remote, web;  // both held at once, so that the two differ
    const quint16 remotePort = ReservedPort(remote), webPort = ReservedPort(web);
    if (remotePort == 0 || webPort == 0)
        return 0;
    RegistryStore store(registry);
    RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
    key.WriteString(QStringLiteral("DovaRuzirServerPort"), QString::number(remotePort));
    key.WriteString(QStringLiteral("WEB_PORT"), QString::number(webPort));
    key.Close();
    return remotePort;
}

// This process reads its registry under `registry` until the returned guard ends.
[[nodiscard]] inline std::shared_ptr<void> UseRegistryRoot(const QString& registry)
{
    const QByteArray saved = qgetenv("ZENTRA_REGISTRY_ROOT");
    qputenv("ZENTRA_REGISTRY_ROOT", registry.toUtf8());
    return {nullptr, [saved](void*) { qputenv("ZENTRA_REGISTRY_ROOT", saved); }};
}

// This process keeps its lock files and sockets in `folder` (made private to the user)
// until the returned guard ends, never in the user's runtime folder or the shared
// fallback that other tests and a running demo use at the same time.
[[nodiscard]] inline std::shared_ptr<void> UseRuntimeFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    return {nullptr, [had, saved](void*) {
                had ? void(qputenv("XDG_RUNTIME_DIR", saved)) : void(qunsetenv("XDG_RUNTIME_DIR"));
            }};
}

// The demo installed into a temporary folder ("demo" under `root`) with a registry, ports
// and a runtime folder of its own, which this process uses while the folder lives and the
// programs it starts use through `env`. Call Install with ASSERT_NO_FATAL_FAILURE.
struct DemoFolder {
    QTemporaryDir root;
    QString registry = root.filePath(QStringLiteral("registry"));
    QString runtime = root.filePath(QStringLiteral("runtime"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::shared_ptr<void> restoreRoot = UseRegistryRoot(registry);
    std::shared_ptr<void> restoreRuntime = UseRuntimeFolder(runtime);

    void Install(const QString& password)
    {
        ASSERT_TRUE(root.isValid());
        env.insert(QStringLiteral("ZENTRA_REGISTRY_ROOT"), registry);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("ZENTRA_DEMO_PASSWORD"), password);
        ASSERT_NO_FATAL_FAILURE(InstallDemo(env, root.filePath(QStringLiteral("demo"))));
        ASSERT_GT(UseFreeDemoPorts(registry), 0);
    }
};

}  // namespace zentra::test
