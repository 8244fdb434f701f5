#pragma once
// The TLS context of a server from its PEM files: one for the remote service's server and
// the web pages' daemon alike, so neither reaches into the other's connections.

#include <openssl/ssl.h>

#include <QString>

namespace zentra {

// The server's TLS context (TLS 1.2 at least, no renegotiation, no compression); null with
// `error` set when either file does not load or the key does not match the certificate.
SSL_CTX* NewServerTlsContext(const QString& certificateFile, const QString& privateKeyFile, QString& error);

}  // namespace zentra
