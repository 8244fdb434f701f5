#pragma once
// Stands in for the window messages between processes: the registered instance listens
// on an owner-only local socket. A refused start asks it through the socket to bring its
// main window to the front; another program sends it copy-data commands for the main
// window.
//
// Protocol: one request per connection. "activate\n", or "copydata <n>\n" followed by n
// bytes of UTF-8 text (at most kMaxCopyDataBytes; the text ends at its first zero byte).
// Anything else, a longer text or a request that stays incomplete, is dropped.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace zentra {

// The largest copy-data text the socket takes, in bytes.
constexpr int kMaxCopyDataBytes = 4096;

// The socket's path, derived from the instance block's name.
QString ActivationSocketName(const QString& blockName);

// The registered instance's side: listens until destroyed and, when asked, brings the
// application's main window to the front.
class InstanceActivationServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceActivationServer(QObject* parent = nullptr);
    // Takes over a socket left by a crashed instance (the caller holds the registration).
    bool Listen(const QString& socketName);
    // Who acts on a copy-data text; by default the application object's main window
    // (HandleCopyData), nothing while there is no main window.
    void SetCopyDataHandler(std::function<void(const QString& text)> handler);

private:
    struct Request;
    void onConnection();
    void onRequest(QLocalSocket* socket, Request& request);
    QLocalServer* m_server;
    std::function<void(const QString&)> m_copyData;
};

// The refused start's side: asks the registered instance to come to the front; retries
// for a short while in case it has registered but is not listening yet.
bool RequestActivation(const QString& socketName);
// Another program's side: sends one copy-data text; false when the instance cannot be
// reached or the text is longer than kMaxCopyDataBytes.
bool SendCopyData(const QString& socketName, const QString& text);

// Restores the window when it is minimised (keeping maximised), raises and activates it.
void BringToFront(QWidget* window);
// The window a second start brings to the front: the first top-level main window, else
// the first visible top-level window; none while there is no window.
QWidget* ApplicationMainWindow();

}  // namespace zentra
