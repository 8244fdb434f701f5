/*
 * Fetches a text over HTTP with libcurl and offers that to scripts as a function. The request
 * blocks the caller until it ends, fails or runs out of time, while a callback gathers the answer
 * in memory up to a fixed size.
 */
#include "mail/web_service.h"

#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/engine.h"

#include <curl/curl.h>

#include <memory>

namespace zentra {

namespace {

// A script waits for the answer: a server that does not answer must not hold it for ever.
constexpr long kTimeoutSeconds = 60;
constexpr size_t kMaxBytes = 64 * 1024 * 1024;

// libcurl calls this for each piece received. Returning fewer bytes than were offered aborts the
// transfer, so an answer beyond kMaxBytes ends as a failed request, not as a cut text.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* bytes = static_cast<QByteArray*>(target);
    if (static_cast<size_t>(bytes->size()) + size * count > kMaxBytes)
        return 0;
    bytes->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct CurlHandle {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

QString GetWebService(const QString& host, const QString& baseUrl, const QString& path)
{
    // Blanks are replaced in the path alone; the base URL goes out as given.
    const QByteArray url = (baseUrl + QString(path).replace(u' ', QLatin1String("%20"))).toUtf8();
    std::unique_ptr<CURL, CurlHandle> curl(curl_easy_init());
    if (!curl)
        return {};
    QByteArray body;
    const QByteArray proxy =
        host.trimmed().isEmpty() ? QByteArray() : (host.trimmed() + QStringLiteral(":80")).toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    if (!proxy.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    // curl_easy_setopt takes variadic arguments and reads a long here, hence the type of
    // kTimeoutSeconds. The limit covers the whole transfer, not just the connecting.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        LogTrace(QStringLiteral("GetWebService %1: %2")
                     .arg(QString::fromUtf8(url), QString::fromUtf8(curl_easy_strerror(result))));
        return {};
    }
    // Line by line, joined with line breaks: no carriage returns, no break after the last.
    QString text = QString::fromUtf8(body);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // One break is dropped, not a run of them: "a\n\n" gives "a\n".
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

void RegisterWebServiceCall(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(
        QStringLiteral("GetWebService"), Takes(Text, Text, Text).Returns(Text),
        [](FunctionCall& call) { call.result = GetWebService(call.args.at(0), call.args.at(1), call.args.at(2)); });
}

}  // namespace zentra
