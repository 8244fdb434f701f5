#pragma once
// A server or program a test starts ends with the test however the test ends: when the
// test's process dies, even by SIGKILL at its time-out (which runs no destructor and no
// TearDown), the kernel sends the child a signal. The test's own fixtures still stop the
// child on every ordinary path.

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace zentra::test {

// Ties `process` to this process before it is started. SIGTERM suits servers that end
// their own children or clean up their sockets (dovecot, Xvfb); SIGKILL the rest. The
// signal comes when the starting thread ends, so start long-lived children from the
// test's own thread.
inline void TieToTest(QProcess& process, int signal = SIGKILL)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test, signal] {
        ::prctl(PR_SET_PDEATHSIG, signal);
        if (::getppid() != test)  // the test died before the tie held
            ::raise(signal);
    });
}

}  // namespace zentra::test
