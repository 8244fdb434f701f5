#pragma once
// Misbehaving peers and a throw-away certificate for the remote-service tests. Loopback only.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace zentra::test {

// A TCP listener on 127.0.0.1 that never answers: connections wait in its backlog, or, with
// closeOnAccept, are accepted and closed at once.
class SilentPeer {
public:
    explicit SilentPeer(bool closeOnAccept);
    ~SilentPeer();
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
};

// Sends `request` to 127.0.0.1:port and returns everything the peer writes until it closes
// (at most 5 s). With hangUp, closes right after sending and returns nothing.
QByteArray rawExchange(int port, const QByteArray& request, bool hangUp = false);

// A TCP connection to 127.0.0.1:port from the loopback address `source` ("127.0.0.2": the
// whole 127/8 is this machine, so tests can play several peers); -1 when refused.
int connectFrom(const char* source, int port);
// Whether the peer closed the connection (or reset it) within `waitMs`; what it sent
// before is read and dropped.
bool closedByPeer(int socket, int waitMs);

// An address beyond this machine and its networks, for a peer the server must treat as far
// away (no packet is sent to it).
QString FarAddress();

// Writes a certificate for the IP address 127.0.0.1, valid for a day, and its key as two
// PEM files: self-signed, or signed by the issuer whose certificate and key files are given;
// returns false when OpenSSL refused.
bool writeLoopbackCertificate(const QString& certificateFile, const QString& keyFile,
                              const QString& issuerCertificateFile = {}, const QString& issuerKeyFile = {});

}  // namespace zentra::test
