#include "tests/comm/loopback_peers.h"

#include "comm/compression_scope.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace zentra::test {

SilentPeer::SilentPeer(bool closeOnAccept)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so tests
    // running side by side don't collide.
    address.sin_port = 0;
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_socket, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // With no thread, the kernel still completes handshakes into the backlog: a client connects
    // and then hears nothing.
    if (!closeOnAccept)
        return;
    m_acceptor = std::thread([this] {
        while (!m_stop.load()) {
            pollfd ready{m_socket, POLLIN, 0};
            // The 50 ms limit lets the loop see m_stop soon; a bare accept would block, and the
            // destructor's join with it.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection >= 0)
                ::close(connection);
        }
    });
}

SilentPeer::~SilentPeer()
{
    // Stop, join, then close: closing first could leave the thread polling a descriptor number
    // that has since been given to another socket.
    m_stop.store(true);
    if (m_acceptor.joinable())
        m_acceptor.join();
    ::close(m_socket);
}

QByteArray rawExchange(int port, const QByteArray& request, bool hangUp)
{
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    QByteArray answer;
    // The whole request must be taken by one send. If the peer hangs up midway, the count falls
    // short and the answer stays empty.
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(connection, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size() && !hangUp) {
        char buffer[4096];
        // Counts empty polls over the whole exchange, without a reset when data arrives: 100 polls
        // of 50 ms make 5 s of silence in total.
        for (int waited = 0; waited < 100;) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                ++waited;
                continue;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    ::close(connection);
    return answer;
}

int connectFrom(const char* source, int port)
{
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(quint16(port));
    // Binding before connecting fixes the source address the peer will see; the local port stays
    // 0, so the kernel picks it.
    if (::bind(connection, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(connection, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(connection);
        return -1;
    }
    return connection;
}

bool closedByPeer(int socket, int waitMs)
{
    // Looks at least once, so that a wait of 0 asks "closed by now?"; an answer written just
    // before the close is read on the way to the end that follows it.
    char buffer[4096];
    for (int waited = 0;; waited += 20) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, waitMs > 0 ? 20 : 0) > 0) {
            ssize_t n = 0;
            // The socket is blocking, so without MSG_DONTWAIT this loop would hang once the
            // waiting bytes are read and the peer stays open.
            while ((n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            }
            // Zero is an orderly close, and an error such as ECONNRESET counts as closed too.
            // EAGAIN means drained but still open.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
        }
        // With waitMs 100 it looks at waited 0, 20, 40, 60 and 80, then gives up as 80 + 20
        // reaches 100.
        if (waited + 20 >= waitMs)
            return false;
    }
}

bool writeLoopbackCertificate(const QString& certificateFile, const QString& keyFile,
                              const QString& issuerCertificateFile, const QString& issuerKeyFile)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        return false;
    // The version field counts from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour back keeps the certificate valid for a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // An issued certificate is named apart from its issuer (the address is in its
    // alternative name), so it never reads as one that signed itself.
    const char* const commonName = issuerCertificateFile.isEmpty() ? "127.0.0.1" : "loopback site";
    // This pointer belongs to the certificate: entries added through it change the subject in
    // place, and it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Self-signed, or signed by the issuer given.
    std::unique_ptr<X509, decltype(&X509_free)> issuer(nullptr, X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> issuerKey(nullptr, EVP_PKEY_free);
    if (!issuerCertificateFile.isEmpty()) {
        FILE* in = std::fopen(issuerCertificateFile.toLocal8Bit().constData(), "r");
        if (!in)
            return false;
        issuer.reset(PEM_read_X509(in, nullptr, nullptr, nullptr));
        std::fclose(in);
        in = std::fopen(issuerKeyFile.toLocal8Bit().constData(), "r");
        if (!in)
            return false;
        issuerKey.reset(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr));
        std::fclose(in);
        if (!issuer || !issuerKey)
            return false;
        // Issuer name and serial together identify a certificate. An issuer made by this function
        // has serial 1 under its own name, so the one it signs takes 2.
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 2);
    }
    // The name is copied here, so the subject must already be filled in for the self-signed case.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer.get()) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer.get() : cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE lets a certificate made here act as the issuer in a later call.
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            return false;
        // The certificate stores its own copy, so the extension is freed right after.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()))
        return false;

    FILE* out = std::fopen(certificateFile.toLocal8Bit().constData(), "w");
    if (!out)
        return false;
    const bool certWritten = PEM_write_X509(out, cert.get()) == 1;
    std::fclose(out);
    out = std::fopen(keyFile.toLocal8Bit().constData(), "w");
    if (!out)
        return false;
    // No cipher is passed, so the key is written unencrypted and loads without a passphrase.
    const bool keyWritten = PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    return certWritten && keyWritten;
}

QString FarAddress()
{
    // Networks kept for documentation, which a test machine may still use as its own.
    for (const char* address : {"203.0.113.44", "198.51.100.44", "192.0.2.44"})
        if (PeerReachOf(QString::fromLatin1(address), MachineInterfaceAddresses()) == TPeerReach::Beyond)
            return QString::fromLatin1(address);
    // Reached when none of the three IPv4 addresses counts as beyond this machine; 2001:db8::/32
    // is the IPv6 range for documentation.
    return QStringLiteral("2001:db8:ffff::44");
}

}  // namespace zentra::test
