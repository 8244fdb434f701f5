/*
 * Lets another process reach the running instance through a local socket. On the server each
 * connection has its own request buffer; arriving bytes are appended and parsed again until the
 * request is complete, which then raises the main window or calls the copy-data handler. The
 * sending functions connect, write one request and block until it is written. No reply is sent, so
 * their true result means delivered to the socket, not acted on.
 */
#include "app/instance_activation.h"

#include "application/appl.h"
#include "platform/base/instance_block.h"
#include "shell/copy_data.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <unistd.h>

namespace zentra {

namespace {
const QByteArray kActivate = "activate\n";
// The trailing space belongs to the prefix: the digits are taken from right behind it.
const QByteArray kCopyData = "copydata ";
constexpr int kTimeoutMs = 2000;
constexpr int kMaxRequestLine = 32;  // "copydata 4096\n" with room to spare

// Copy-data texts are for the main window; before it exists (during the login) and after
// it is gone they have no receiver.
void defaultCopyData(const QString& text)
{
    TDAppl* appl = TDAppl::Instance();
    if (appl && appl->MainForm)
        HandleCopyData(*appl, text);
}

void activate()
{
    QWidget* window = ApplicationMainWindow();
    // Read before BringToFront, which clears the minimised state that the log line reports. A null
    // window is allowed here and there.
    const bool minimised = window && window->isMinimized();
    BringToFront(window);
    qInfo("zentra: a second start brought the main window to the front (%s)", !window     ? "no window"
                                                                              : minimised ? "restored"
                                                                                          : "not minimised");
}
}  // namespace

QString ActivationSocketName(const QString& blockName)
{
    // Socket paths are short (108 bytes), so the name is a hash of the block name and
    // the user's id (the temporary folder, the fallback, is shared by all users).
    const QByteArray key = blockName.toUtf8() + '.' + QByteArray::number(::getuid());
    // Keeping 24 hex digits fixes the file name at 36 characters after the slash (7 for "zentra-",
    // 24, 5 for ".sock"), however long the block name is.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24);
    return InstanceBlock::LockFolder() + QStringLiteral("/zentra-") + QString::fromLatin1(hash)
           + QStringLiteral(".sock");
}

// The request read so far on one connection.
struct InstanceActivationServer::Request {
    QByteArray bytes;
    qsizetype header = -1;  // length of the request line, once read
    qsizetype size = -1;    // bytes of copy-data text announced
    bool done = false;      // one request per connection
};

// The announced size of a copy-data request line ("copydata <digits>\n"); -1 otherwise.
static qsizetype copyDataSize(const QByteArray& line)
{
    if (!line.startsWith(kCopyData))
        return -1;
    // Drops the prefix and the final newline: "copydata 12\n" has 12 bytes, the prefix 9, so 12 -
    // 9 - 1 = 2 digits remain, "12".
    const QByteArray digits = line.mid(kCopyData.size(), line.size() - kCopyData.size() - 1);
    // Five digits reach at most 99999, so the conversion cannot overflow; the caller applies the
    // real size limit.
    if (digits.isEmpty() || digits.size() > 5)
        return -1;
    // toLongLong alone would also take a sign or surrounding blanks, so "+5" is refused here.
    for (char c : digits)
        if (c < '0' || c > '9')
            return -1;
    return digits.toLongLong();
}

InstanceActivationServer::InstanceActivationServer(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_copyData(defaultCopyData)
{
    // The access option only counts when it is set before listen creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceActivationServer::onConnection);
}

bool InstanceActivationServer::Listen(const QString& socketName)
{
    // A socket file left behind would make listen fail. The removal would hit a live instance's
    // socket just as well, so the caller must already hold the registration.
    QLocalServer::removeServer(socketName);
    return m_server->listen(socketName);
}

void InstanceActivationServer::SetCopyDataHandler(std::function<void(const QString&)> handler)
{
    m_copyData = std::move(handler);
}

void InstanceActivationServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The readyRead lambda shares ownership, so the buffer lives as long as that connection to
        // the socket.
        auto request = std::make_shared<Request>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
            request->bytes += socket->readAll();
            onRequest(socket, *request);
        });
        // A sender that never completes its request is cut off.
        QTimer::singleShot(kTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void InstanceActivationServer::onRequest(QLocalSocket* socket, Request& request)
{
    // Bytes that arrive after a finished request are ignored.
    if (request.done)
        return;
    // This part runs until a copy-data line has been accepted; later calls go straight to counting
    // the text.
    if (request.header < 0) {
        const qsizetype end = request.bytes.indexOf('\n');
        if (end < 0) {
            if (request.bytes.size() > kMaxRequestLine)
                socket->abort();
            return;
        }
        if (end >= kMaxRequestLine) {
            socket->abort();
            return;
        }
        const QByteArray line = request.bytes.left(end + 1);
        if (line == kActivate) {
            request.done = true;
            socket->disconnectFromServer();
            activate();
            return;
        }
        const qsizetype size = copyDataSize(line);
        if (size < 0 || size > kMaxCopyDataBytes) {
            socket->abort();
            return;
        }
        // Counts the newline, so it is also the offset of the text: 11 for "copydata 5\n".
        request.header = end + 1;
        request.size = size;
    }
    // With "copydata 5\nhel" 14 - 11 = 3 bytes of 5 are there, so the call returns and waits for
    // more. An announced size of 0 is complete at once and delivers an empty text.
    const qsizetype received = request.bytes.size() - request.header;
    if (received < request.size)
        return;
    if (received > request.size) {
        socket->abort();  // more than announced
        return;
    }
    QByteArray text = request.bytes.mid(request.header);
    // Cut while still bytes, before decoding: the five bytes "ab", zero, "cd" deliver "ab".
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    request.bytes.clear();
    // Set before the handler runs, so that if the handler enters an event loop, further bytes
    // cannot deliver the request twice.
    request.done = true;
    socket->disconnectFromServer();
    if (m_copyData)
        m_copyData(QString::fromUtf8(text));
}

bool RequestActivation(const QString& socketName)
{
    // When each connect is refused at once, twenty tries with 100 ms pauses last about two
    // seconds. The first successful connect ends the loop, even if the write then fails.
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

bool SendCopyData(const QString& socketName, const QString& text)
{
    const QByteArray payload = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 2049 two-byte letters make 4098 bytes and are
    // refused before connecting.
    if (payload.size() > kMaxCopyDataBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kCopyData + QByteArray::number(payload.size()) + '\n' + payload);
    const bool sent = socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return sent;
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
    // The first pass takes a QMainWindow even when it is hidden, ahead of any visible dialog; the
    // second pass looks at visibility only when there is none.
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
