#include "app/instance_activation.h"

#include "platform/base/instance_block.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QThread>
#include <QWidget>

#include <unistd.h>

namespace zentra {

namespace {
const QByteArray kActivate = "activate\n";
constexpr int kTimeoutMs = 2000;
}

QString ActivationSocketName(const QString& blockName)
{
    // Socket paths are short (108 bytes), so the name is a hash of the block name and
    // the user's id (the temporary folder, the fallback, is shared by all users).
    const QByteArray key = blockName.toUtf8() + '.' + QByteArray::number(::getuid());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24);
    return InstanceBlock::LockFolder() + QStringLiteral("/zentra-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

InstanceActivationServer::InstanceActivationServer(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceActivationServer::onConnection);
}

bool InstanceActivationServer::Listen(const QString& socketName)
{
    QLocalServer::removeServer(socketName);
    return m_server->listen(socketName);
}

void InstanceActivationServer::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            socket->disconnectFromServer();
            if (request != kActivate)
                return;
            QWidget* window = ApplicationMainWindow();
            const bool minimised = window && window->isMinimized();
            BringToFront(window);
            qInfo("zentra: a second start brought the main window to the front (%s)",
                  !window ? "no window" : minimised ? "restored" : "not minimised");
        });
    }
}

bool RequestActivation(const QString& socketName)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        if (socket.waitForConnected(kTimeoutMs)) {
            socket.write(kActivate);
            const bool sent = socket.waitForBytesWritten(kTimeoutMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

void BringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* ApplicationMainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (qobject_cast<QMainWindow*>(w))
            return w;
    for (QWidget* w : windows)
        if (w->isVisible())
            return w;
    return nullptr;
}

}  // namespace zentra
