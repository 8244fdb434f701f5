// The start of a test's demo host: a host whose port was taken between its reservation and
// its bind ends at once with its reason, is seen to end, and the host is started again on
// other free ports.

#include "tests/support/demo_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentra {
namespace {

class DemoHostStart : public test::DemoHostFixture {
protected:
    DemoHostStart() : DemoHostFixture(QStringLiteral("Demo-Host-Start-Pw"), Ending::Terminate) {}
};

TEST_F(DemoHostStart, AHostWhosePortIsTakenEndsWithItsReasonAndAnotherListensOnFreePorts)
{
    // The port the host was given is bound meanwhile and answers nobody, as the local end
    // of another program's connection would be.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    const std::shared_ptr<void> closeHolder(nullptr, [holder](void*) { ::close(holder); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const int taken = port;

    ASSERT_NO_FATAL_FAILURE(startHost());
    EXPECT_NE(port, taken);
    ASSERT_EQ(processes.size(), 2u);
    // The first host ended by itself, with the exit code of a failed start, and was seen to
    // end: it was not waited for until the time-out and taken for a silent one.
    EXPECT_EQ(silentHosts, 0);
    const QProcess& first = *processes.front();
    EXPECT_EQ(first.state(), QProcess::NotRunning);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 1);
    EXPECT_EQ(processes.back()->state(), QProcess::Running);
}

}  // namespace
}  // namespace zentra
