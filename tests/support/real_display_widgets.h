// Widgets of the test process itself on a virtual X display managed by openbox: the display,
// its runtime folder and the QApplication on it, for tests that place, stack and type into
// windows the way a window manager and real key presses do. Skipped without the X tools
// (scripts/setup installs them).
#pragma once

#include "tests/support/real_display.h"

#include <QApplication>

namespace zentra::test {

class WidgetsOnRealDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        ASSERT_TRUE(m_runtime.isValid());
        QString why;
        ASSERT_TRUE(m_display.Start(why)) << why.toStdString();
        qputenv("DISPLAY", m_display.Display().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static char name[] = "real_display_widgets_test";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        m_app = std::make_unique<QApplication>(argc, argv);
    }

    QTemporaryDir m_runtime;
    VirtualDisplay m_display;
    std::unique_ptr<QApplication> m_app;
};

}  // namespace zentra::test
