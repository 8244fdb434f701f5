/*
 * Builds a server context from a PEM certificate chain and its key. On failure the text of
 * OpenSSL's error queue goes into `error`; on success the caller owns the context and must release
 * it with SSL_CTX_free.
 */
#include "comm/server_tls.h"

#include <openssl/err.h>

#include <QStringList>

namespace zentra {

namespace {

QString tlsErrors()
{
    QStringList texts;
    // Each call removes the oldest entry and gives 0 once the queue is empty.
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        texts << QString::fromLatin1(text);
    }
    return texts.join(QStringLiteral("; "));
}

}  // namespace

SSL_CTX* NewServerTlsContext(const QString& certificateFile, const QString& privateKeyFile, QString& error)
{
    // The queue belongs to the thread, so leftovers of earlier calls would otherwise appear in our
    // message.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        error = tlsErrors();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // A write may then take part of the data, and a retry may pass the same bytes from another
    // address.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const QByteArray cert = certificateFile.toLocal8Bit();
    const QByteArray key = privateKeyFile.toLocal8Bit();
    if (SSL_CTX_use_certificate_chain_file(context, cert.constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(context) != 1) {
        error = tlsErrors();
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace zentra
