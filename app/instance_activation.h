#pragma once
// Stands in for the window messages between two starts of one executable: the registered
// instance listens on an owner-only local socket; a refused start asks it through the
// socket to bring its main window to the front.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace zentra {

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

private:
    void onConnection();
    QLocalServer* m_server;
};

// The refused start's side: asks the registered instance to come to the front; retries
// for a short while in case it has registered but is not listening yet.
bool RequestActivation(const QString& socketName);

// Restores the window when it is minimised (keeping maximised), raises and activates it.
void BringToFront(QWidget* window);
// The window a second start brings to the front: the first top-level main window, else
// the first visible top-level window; none while there is no window.
QWidget* ApplicationMainWindow();

}  // namespace zentra
