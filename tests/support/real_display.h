// The real program on a real (virtual) X display with a window manager, for tests that
// must see what the offscreen platform cannot: an Xvfb display managed by openbox, the X
// tools that drive it (xdotool, xprop, xwininfo), a camera for screenshots, and a fixture
// that lays the demo out in a private home with free ports and starts `zentra DEMO`.
// A test target using it defines ZENTRA_EXECUTABLE, ZENTRA_DEV_EXECUTABLE and
// ZENTRA_DEMO_DESCRIPTION (see tests/app/CMakeLists.txt). Tests are skipped when Xvfb is
// not installed (scripts/setup installs it with openbox and xdotool).
#pragma once

#include "tests/support/demo_install.h"
#include "tests/support/reserved_port.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace zentra::test {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;
inline constexpr int kWindowWaitMs = 60000;
inline const QString kPassword = QStringLiteral("Display-Test-Pw");
inline const QString kLoginTitle = QStringLiteral("^Zentra/VEL Login$");
inline const QString kMainTitle = QStringLiteral("/ admin$");

// Polls `ready` until it holds or `ms` have passed.
inline bool waitFor(const std::function<bool()>& ready, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (ready())
            return true;
        QThread::msleep(100);
    }
    return ready();
}

// A virtual display with a window manager, and the X tools that drive it.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        for (QProcess* p : {&m_manager, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    // Starts Xvfb on the first free display number from 90 and openbox on it.
    bool Start(QString& why)
    {
        for (int number = 90; number < 140; ++number) {
            // A number another test process (another copy of the suite, too) took may have no
            // lock file yet: both would start a server on it and one would use the other's.
            // Numbers this process claimed stay its own for its next tests.
            static std::set<int> claimed;
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                || (!claimed.count(number) && !ClaimForTest("display", unsigned(number))))
                continue;
            claimed.insert(number);
            m_display = QStringLiteral(":%1").arg(number);
            m_server.setProcessChannelMode(QProcess::MergedChannels);
            test::TieToTest(m_server, SIGTERM);  // it removes its lock and socket
            m_server.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000)) {
                why = QStringLiteral("Xvfb did not start: %1").arg(m_server.errorString());
                return false;
            }
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (waitFor([&] { return m_server.state() != QProcess::Running || QFile::exists(socket); }, 10000)
                && m_server.state() == QProcess::Running)
                break;
            // The number was taken meanwhile: the next one.
            m_server.kill();
            m_server.waitForFinished(3000);
            m_display.clear();
        }
        if (m_display.isEmpty()) {
            why = QStringLiteral("no display number was free for Xvfb");
            return false;
        }
        m_manager.setProcessEnvironment(Environment());
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        test::TieToTest(m_manager);
        // On a fresh machine the first openbox builds its caches and can give up when a second
        // one starts beside it: a manager that ended before taking the display is started again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            m_manager.start(QStringLiteral("openbox"), {});
            m_manager.waitForStarted(5000);
            // The manager is in charge once it names itself on the root window and has
            // published its list of managed windows, the last thing it does before it takes
            // requests: a window mapped earlier in its start may never be managed (it stays
            // unmapped, never exposed).
            if (waitFor(
                    [&] {
                        return m_manager.state() != QProcess::Running
                               || (X(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                                       .contains("window id")
                                   && X(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST"}).contains("window id"));
                    },
                    30000)
                && m_manager.state() == QProcess::Running)
                return true;
            m_manager.kill();
            m_manager.waitForFinished(3000);
        }
        why = QStringLiteral("openbox did not take the display: %1")
                  .arg(QString::fromLocal8Bit(m_manager.readAll()).trimmed());
        return false;
    }

    const QString& Display() const { return m_display; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs an X tool against the display; its standard output.
    QString X(const QString& program, const QStringList& args, int* exitCode = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
        }
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The id of the visible window whose title matches, or empty.
    QString FindWindow(const QString& titlePattern) const
    {
        return X(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern})
            .split(u'\n', Qt::SkipEmptyParts)
            .value(0);
    }
    QString WaitForWindow(const QString& titlePattern, int ms = kWindowWaitMs) const
    {
        QString id;
        waitFor([&] { return !(id = FindWindow(titlePattern)).isEmpty(); }, ms);
        return id;
    }

    // Geometry of a window's frame (its decorations included), in screen coordinates.
    QRect FrameGeometry(const QString& window) const
    {
        const QString info = X(QStringLiteral("xwininfo"), {"-id", window});
        auto value = [&](const char* label) {
            const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
            return re.match(info).captured(1).toInt();
        };
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QStringList extents = Property(window, QStringLiteral("_NET_FRAME_EXTENTS")).section(u'=', 1).split(u',');
        const int left = extents.value(0).trimmed().toInt(), right = extents.value(1).trimmed().toInt();
        const int top = extents.value(2).trimmed().toInt(), bottom = extents.value(3).trimmed().toInt();
        return QRect(value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
                     value("Width") + left + right, value("Height") + top + bottom);
    }

    QString Property(const QString& window, const QString& name) const
    {
        return X(QStringLiteral("xprop"), {"-id", window, name});
    }

    // Key presses to the focused window.
    void Keys(const QStringList& keys) const
    {
        X(QStringLiteral("xdotool"), QStringList{"key", "--delay", "40"} + keys);
    }
    void Type(const QString& text) const { X(QStringLiteral("xdotool"), {"type", "--delay", "40", text}); }
    void Activate(const QString& window) const { X(QStringLiteral("xdotool"), {"windowactivate", "--sync", window}); }

private:
    QString m_display;
    QProcess m_server;
    QProcess m_manager;
};

// The whole screen of the virtual display, taken through Qt's own connection to it.
class ScreenCamera {
public:
    ScreenCamera(const QString& display, const QString& runtimeFolder)
    {
        qputenv("DISPLAY", display.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtimeFolder.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static char name[] = "real_display_test";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    bool Save(const QString& file) const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(file);
    }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// The tools a real-display test drives the screen with: the test is skipped without Xvfb and
// fails when Xvfb is there without the others. Call it first in SetUp, then return when the
// test is skipped or failed.
inline void RequireDisplayTools()
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (QLatin1String(tool) == QLatin1String("Xvfb"))
                GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
            FAIL() << tool << " is not installed, though Xvfb is (scripts/setup installs both)";
        }
    }
}

class RealDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RequireDisplayTools();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(m_root.isValid());
        QString why;
        ASSERT_TRUE(m_display.Start(why)) << why.toStdString();

        // A home of its own: the registry, the installation, the runtime folder.
        for (const char* folder : {"home", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(QLatin1String(folder))));
        QFile::setPermissions(m_root.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = m_display.Environment();
        m_env.insert("HOME", m_root.filePath("home"));
        m_env.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
        m_env.insert("ZENTRA_REGISTRY_ROOT", m_root.filePath("registry"));
        m_env.insert("QT_QPA_PLATFORM", "xcb");

        // The program runs from a copy of its own: one instance per executable path, and
        // other tests start the build's program at the same time.
        m_program = m_root.filePath("bin/zentra");
        ASSERT_TRUE(QDir().mkpath(m_root.filePath("bin")));
        ASSERT_TRUE(QFile::copy(ZENTRA_EXECUTABLE, m_program));

        QProcess install;
        QProcessEnvironment env = m_env;
        env.insert("ZENTRA_DEMO_PASSWORD", kPassword);
        install.setProcessEnvironment(env);
        install.start(ZENTRA_DEV_EXECUTABLE,
                      {"demo-install", "--root", m_root.filePath("demo"), "--description", ZENTRA_DEMO_DESCRIPTION});
        ASSERT_TRUE(install.waitForFinished(test::kDemoInstallCeilingMs))
            << "demo-install still runs after " << test::kDemoInstallCeilingMs / 1000 << " s";
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

        // Ports of its own: the program hosts the demo and logs in to it, never to another
        // host that holds the default ports on this machine.
        ASSERT_GT(test::UseFreeDemoPorts(m_root.filePath("registry")), 0);
    }

    void TearDown() override
    {
        for (auto& p : m_clients) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    QProcess* startClient()
    {
        m_clients.push_back(std::make_unique<QProcess>());
        QProcess* p = m_clients.back().get();
        p->setProcessEnvironment(m_env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test::TieToTest(*p);
        p->start(m_program, {"DEMO"});
        return p;
    }

    static QString shot(const char* name) { return test::outputFolder() + "/real_display_" + name + ".png"; }

    // Starts the client and logs in as the demo's administrator by key presses; the main
    // window's id, or empty when it did not appear.
    QString logInAsAdmin(QProcess*& client)
    {
        client = startClient();
        const QString dialog = m_display.WaitForWindow(kLoginTitle);
        if (dialog.isEmpty())
            return {};
        m_display.Activate(dialog);
        // The dialog starts in the password when the name is filled: back to the name.
        m_display.Keys({"shift+Tab", "ctrl+a"});
        m_display.Type("admin");
        m_display.Keys({"Tab"});
        m_display.Type(kPassword);
        m_display.Keys({"Return"});
        return m_display.WaitForWindow(kMainTitle);
    }

    QTemporaryDir m_root;
    VirtualDisplay m_display;
    QProcessEnvironment m_env;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_clients;
};

}  // namespace zentra::test
