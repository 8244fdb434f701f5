#pragma once
// Waits for a program a test started to listen on a loopback port.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

namespace zentra::test {

// Whether `port` of 127.0.0.1 accepts a connection before `process` ends or `waitMs` pass.
// Between tries it waits on the process, not in a sleep: without an event loop only the
// process's own waits see it end and take in what it printed.
inline bool WaitForListening(QProcess& process, int port, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs && process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200))
            return true;
        process.waitForFinished(100);
    }
    return false;
}

}  // namespace zentra::test
