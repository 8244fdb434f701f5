// Ending the session from inside the event loop, as the main window's own close handler
// does: the window is closed at once but freed only with the application object, never
// under its own close.

#include "tests/application/appl_fakes.h"

#include <QEventLoop>
#include <QTimer>

namespace zentra::test {
namespace {

class ShutDownInLoopTest : public ApplStartFixture {};

TEST_F(ShutDownInLoopTest, TheWindowOutlivesItsOwnClose)
{
    appl->LoadApplications("DEMO");
    appl->MainContext = appl->Server(0)->ServerContext.get();
    appl->MainForm = std::make_unique<FakeMainForm>(events);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        appl->ShutDown(*appl->MainContext);
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(events.contains("[close]"));
    EXPECT_FALSE(events.contains("[main window freed]"));
    EXPECT_EQ(appl->MainForm, nullptr);
    appl.reset();
    EXPECT_TRUE(events.contains("[main window freed]"));
}

}  // namespace
}  // namespace zentra::test
