/*
 * Checks that a minimised main window comes back, first by a direct call and then by a request
 * over a local socket, and that socket names are repeatable, distinct and short.
 */
#include "app/instance_activation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QApplication& app()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

TEST(BringToFront, RestoresAMinimisedWindowAndKeepsItMaximised)
{
    app();
    QMainWindow window;
    window.showMaximized();
    // Minimising adds to the window state, so the maximised flag survives for the restore to
    // honour.
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    BringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.isVisible());
}

TEST(InstanceActivation, ARequestThroughTheOwnerOnlySocketRaisesTheMainWindow)
{
    app();
    QTemporaryDir folder;
    const QString socketName = folder.filePath("a.sock");
    InstanceActivationServer server;
    ASSERT_TRUE(server.Listen(socketName));
    EXPECT_EQ(QFileInfo(socketName).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    QMainWindow window;
    window.showMinimized();
    ASSERT_TRUE(ApplicationMainWindow() == &window);
    ASSERT_TRUE(RequestActivation(socketName));
    QElapsedTimer timer;
    timer.start();
    // Server and window live in this thread, so the request takes effect only while events are
    // processed, for about five seconds at most.
    while (window.isMinimized() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(window.isMinimized());
}

TEST(InstanceActivation, ASocketNameDependsOnTheBlockNameOnly)
{
    EXPECT_EQ(ActivationSocketName("optdemozentra"), ActivationSocketName("optdemozentra"));
    EXPECT_NE(ActivationSocketName("optdemozentra"), ActivationSocketName("optdemo2zentra"));
    // Linux socket paths have 108 bytes, terminator included.
    EXPECT_LT(ActivationSocketName(QString("y").repeated(400)).toUtf8().size(), 108);
}

}  // namespace
}  // namespace zentra
