// The real program on a real (virtual) X display with a window manager: what the
// offscreen tests cannot see. The demo is laid out in a temporary home by the developers'
// tool, `zentra DEMO` starts on an Xvfb display managed by openbox, the login dialog is
// answered by synthesized key presses (xdotool), the main window must fill the screen
// with its title bar on it, closing it through the window manager (Alt+F4) must end the
// process, the next start must show the login dialog again, and SIGTERM while it is open
// must end the program at once. Screenshots of the dialog and of the window go to the
// test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"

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
#include <optional>

#include <unistd.h>

namespace zentra {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kWindowWaitMs = 60000;
const QString kPassword = QStringLiteral("Display-Test-Pw");
const QString kLoginTitle = QStringLiteral("^Zentra/VEL Login$");
const QString kMainTitle = QStringLiteral("/ admin$");

// Polls `ready` until it holds or `ms` have passed.
bool waitFor(const std::function<bool()>& ready, int ms)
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
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = QStringLiteral(":%1").arg(number);
            m_server.setProcessChannelMode(QProcess::MergedChannels);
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
        m_manager.start(QStringLiteral("openbox"), {});
        m_manager.waitForStarted(5000);
        // The manager is in charge once it names itself on the root window.
        if (!waitFor(
                [&] {
                    return X(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
                },
                10000)) {
            why = QStringLiteral("openbox did not take the display");
            return false;
        }
        return true;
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

class RealDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                if (QLatin1String(tool) == QLatin1String("Xvfb"))
                    GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
                FAIL() << tool << " is not installed, though Xvfb is (scripts/setup installs both)";
            }
        }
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
        ASSERT_TRUE(install.waitForFinished(60000));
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
        p->start(m_program, {"DEMO"});
        return p;
    }

    static QString shot(const char* name) { return test::outputFolder() + "/real_display_" + name + ".png"; }

    QTemporaryDir m_root;
    VirtualDisplay m_display;
    QProcessEnvironment m_env;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_clients;
};

TEST_F(RealDisplayTest, LoginMaximizedWindowAndCloseThroughTheWindowManager)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));

    // The login dialog, answered by key presses: the name field holds "admin", selected.
    QProcess* client = startClient();
    const QString dialog = m_display.WaitForWindow(kLoginTitle);
    ASSERT_FALSE(dialog.isEmpty()) << "no login dialog appeared";
    m_display.Activate(dialog);
    QThread::msleep(300);  // the dialog paints
    EXPECT_TRUE(camera.Save(shot("login")));
    // A fixed dialog: its size hints pin the size, so the manager offers no resizing.
    const QString hints = m_display.Property(dialog, "WM_NORMAL_HINTS");
    const QString minSize = QRegularExpression(QStringLiteral("minimum size: (\\d+ by \\d+)")).match(hints).captured(1);
    const QString maxSize = QRegularExpression(QStringLiteral("maximum size: (\\d+ by \\d+)")).match(hints).captured(1);
    EXPECT_FALSE(maxSize.isEmpty()) << hints.toStdString();
    EXPECT_EQ(minSize, maxSize) << hints.toStdString();
    // ... and the manager offers neither maximizing nor resizing it.
    const QString actions = m_display.Property(dialog, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(actions.contains(QLatin1String(action))) << actions.toStdString();
    m_display.Keys({"ctrl+a"});
    m_display.Type("admin");
    m_display.Keys({"Tab"});
    m_display.Type(kPassword);
    m_display.Keys({"Return"});

    // The main window: maximized by the window manager, the whole frame on the screen.
    const QString window = m_display.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << "no main window appeared after the login";
    const QString state = m_display.Property(window, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ"))
        << state.toStdString();
    QRect frame;
    // The manager may still be placing it: the frame settles on the screen.
    waitFor(
        [&] {
            frame = m_display.FrameGeometry(window);
            return frame.height() >= kScreenHeight - 2;
        },
        5000);
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    EXPECT_GE(frame.width(), kScreenWidth - 2);
    EXPECT_GE(frame.height(), kScreenHeight - 2);
    QThread::msleep(500);  // the window paints
    EXPECT_TRUE(camera.Save(shot("main_window")));

    // Closed through the window manager: the process ends, normally.
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    ASSERT_TRUE(client->waitForFinished(15000)) << "the program went on running after its window closed";
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);

    // The next start asks for the login again; cancelled, it ends with a failure code.
    QProcess* again = startClient();
    const QString second = m_display.WaitForWindow(kLoginTitle);
    ASSERT_FALSE(second.isEmpty()) << "the second start showed no login dialog";
    m_display.Activate(second);
    m_display.Keys({"Escape"});
    // The refusal's message box, dismissed in turn.
    const QString box = m_display.WaitForWindow(QStringLiteral("^Error$"), 5000);
    if (!box.isEmpty()) {
        m_display.Activate(box);
        m_display.Keys({"Return"});
    }
    ASSERT_TRUE(again->waitForFinished(15000));
    EXPECT_NE(again->exitCode(), 0);

    // A termination signal (the session's logout) while the login dialog is open ends the
    // program at once: the dialog closes as cancelled and no message box waits after it.
    QProcess* signalled = startClient();
    ASSERT_FALSE(m_display.WaitForWindow(kLoginTitle).isEmpty()) << "the third start showed no login dialog";
    signalled->terminate();
    ASSERT_TRUE(signalled->waitForFinished(5000)) << "the program went on running after SIGTERM";
    EXPECT_EQ(signalled->exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace zentra
