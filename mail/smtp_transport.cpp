/*
 * Sends one finished message over SMTP with a libcurl handle of its own for each call. The call
 * blocks until the transfer ends or times out, and failures come back in the SmtpOutcome instead
 * of being thrown. During the transfer libcurl pulls the message piece by piece through
 * readMessage, which keeps its place in an Upload on the caller's stack.
 */
#include "mail/smtp_transport.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace zentra {

namespace {

// Borrows the message without copying it, so the bytes must live until curl_easy_perform returns;
// "at" counts the bytes already handed over.
struct Upload {
    const QByteArray* bytes;
    qsizetype at = 0;
};

// Called again and again until it answers 0, which tells libcurl that the message is complete.
// With 40000 bytes and room for 16384 the answers are 16384, 16384, 7232 and 0.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = upload->bytes->size() - upload->at;
    const qsizetype n = std::min(room, left);
    if (n > 0)
        std::memcpy(buffer, upload->bytes->constData() + upload->at, static_cast<size_t>(n));
    upload->at += n;
    return static_cast<size_t>(n);
}

QByteArray angle(const QString& address)
{
    return "<" + address.trimmed().toUtf8() + ">";
}

}  // namespace

SmtpOutcome SmtpSendMessage(const SmtpServer& server, const QString& sender, const QStringList& recipients,
                            const QByteArray& message)
{
    static std::once_flag once;
    // The global set-up must happen once per process; call_once makes other threads wait until the
    // first has finished it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    SmtpOutcome outcome;
    if (recipients.isEmpty()) {
        outcome.error = QStringLiteral("the mail has no recipient");
        return outcome;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.error = QStringLiteral("the SMTP transport could not start");
        return outcome;
    }
    const int port = server.port > 0 ? server.port : (server.implicitTls ? 465 : 25);
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(server.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), server.host)
                               .arg(port)
                               .toUtf8();
    const QByteArray from = angle(sender);
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray ca = server.caFile.toUtf8();
    curl_slist* rcpt = nullptr;
    QList<QByteArray> kept;
    for (const QString& r : recipients) {
        kept << angle(r);
        rcpt = curl_slist_append(rcpt, kept.last().constData());
    }
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL fails the send when TLS cannot be had, while CURLUSESSL_TRY carries on
    // without it.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(server.implicitTls || server.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps only the pointer to this list, so it may be freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(server.timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    outcome.accepted = result == CURLE_OK;
    // The buffer starts zeroed, so an empty first character means libcurl left no detailed text
    // and the general text for the code is used.
    if (!outcome.accepted)
        outcome.error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return outcome;
}

}  // namespace zentra
