/*
 * Collects status lines from an FTP folder and keeps them as SRV_REC rows. The action
 * get_servers_statuses reads the transport settings from the registry, builds a StatusFileSource
 * over libcurl and hands it to ReadServerStatuses, which lists the names, keeps those
 * StatusFileServer accepts, and passes each file's last block to StoreServerStatus. Because the
 * reading goes through the two functions of the source, the storing part does not depend on FTP.
 * Failures of the transfer are traced and end the run, while a database exception passes through
 * to the caller.
 */
#include "workflow/server_statuses.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/registry.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace zentra {

namespace {

constexpr qsizetype kBlock = 4096;
// Bounds a listing as well as a file's text, since both arrive through collectBytes.
constexpr qsizetype kMaxFileBytes = 64 * 1024;

// In the order of the status line's fields 3 to 8: StoreServerStatus pairs entry i with field 3 +
// i and placeholder :Ci, so the order must not change by itself.
const char* const kCountColumns[] = {"STEP_COUNT",           "STEP_FIN_COUNT", "STEP_SCHED_COUNT",
                                     "STEP_SCHED_FIN_COUNT", "USER_COUNT",     "ROLE_COUNT"};

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl hands over the body in pieces, and a return value other than the length of the piece
// makes it abort, so 0 ends curl_easy_perform with an error that transfer raises.
size_t collectBytes(char* data, size_t size, size_t count, void* target)
{
    auto* bytes = static_cast<QByteArray*>(target);
    const size_t length = size * count;
    // A status file is one short line: anything much longer stops the transfer here.
    if (bytes->size() + qsizetype(length) > kMaxFileBytes)
        return 0;
    bytes->append(data, qsizetype(length));
    return length;
}

// One FTP transfer below the account's folder: the listing of names, or a file's text.
QByteArray transfer(const FtpAccount& account, const FtpTransport& transport, const QString& path, bool listing)
{
    bool isPort = false;
    const int port = account.Port.trimmed().toInt(&isPort);
    if (!isPort || port <= 0 || port > 65535)
        throw Exception(QStringLiteral("the FTP port \"%1\" is not a number").arg(account.Port));
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw Exception(QStringLiteral("no internet session"));
    // For a listing the path is empty, so the URL ends in a slash, which libcurl takes as a
    // directory.
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3").arg(account.Host.trimmed()).arg(port).arg(path).toUtf8();
    const QByteArray user = account.User.toUtf8();
    const QByteArray password = account.Password.toUtf8();
    const QByteArray ca = transport.caFile.toUtf8();
    QByteArray body;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    // The password crosses only inside TLS, unless the host's configuration says otherwise.
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL,
                     static_cast<long>(transport.clearText ? CURLUSESSL_TRY : CURLUSESSL_CONTROL));
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for its timeouts, which is needed where several threads
    // run.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), listing ? CURLOPT_DIRLISTONLY : CURLOPT_TRANSFERTEXT, 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw Exception(QStringLiteral("%1 (%2)")
                            .arg(QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)))
                            .arg(int(code)));
    return body;
}

// A file name of the listing as a path of the URL: a plain name, escaped.
QString urlPathOf(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        throw Exception(QStringLiteral("\"%1\" is not a plain file name").arg(name));
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool isCount(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch();
}

CommandReply ServerGetServersStatuses(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    if (!session.Application)
        throw Exception(QStringLiteral("the action has no application"));
    // The action answers "ok" even if the folder could not be read, since ReadServerStatuses
    // traces that and returns a count, which is not passed on.
    ReadServerStatuses(session,
                       FtpStatusFiles(session.Application->State<ServerAccounts>().Ftp, ReadFtpTransport(session)));
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    AddReplyString(*reply, QStringLiteral("ok"));
    return reply;
}

const ServerAgentHandlerRow kStatusActions[] = {
    {"get_servers_statuses", ServerGetServersStatuses},
};

}  // namespace

FtpTransport ReadFtpTransport(const TZThread& session)
{
    // Without a process context, an application, a name or the registry key, the defaults hold: no
    // CA file of its own and TLS required.
    FtpTransport transport;
    ProcessContext* process = ProcessContext::Instance();
    if (!process || !session.Application)
        return transport;
    const TZServer& application = *session.Application;
    const QString name = application.RegistryKeyName.isEmpty() ? application.Name : application.RegistryKeyName;
    const QString path = QStringLiteral("Software\\zentravel\\") + name + QLatin1Char('\\');
    if (name.isEmpty() || !process->Registry.KeyExists(path))
        return transport;
    const RegistryKey key(process->Registry, path, false);
    transport.caFile = key.ReadString(QStringLiteral("SERVER_FTP_CA_FILE"));
    transport.clearText = key.ReadString(QStringLiteral("SERVER_FTP_CLEAR_TEXT")) == u"1";
    return transport;
}

StatusFileSource FtpStatusFiles(const FtpAccount& account, const FtpTransport& transport)
{
    if (transport.clearText)
        LogTrace(QStringLiteral("get_servers_statuses: the FTP account may log in to %1 without TLS, as "
                                "SERVER_FTP_CLEAR_TEXT allows")
                     .arg(account.Host.trimmed()));
    // The account and transport are copied into both functions, so the source may outlive the
    // arguments. Each call makes a transfer with a new curl handle.
    return {
        [account, transport] {
            return QString::fromUtf8(transfer(account, transport, QString(), true)).split(u'\n', Qt::SkipEmptyParts);
        },
        [account, transport](const QString& name) { return transfer(account, transport, urlPathOf(name), false); }};
}

QString StatusFileServer(const QString& fileName)
{
    const QString name = fileName.trimmed();
    // Four characters before the server and four of ".srv" make 8, so a name needs at least 9:
    // "abc_north.srv" has 13, and mid(4, 5) gives "north". What the first four characters are is
    // not checked.
    if (!name.endsWith(QLatin1String(".srv"), Qt::CaseInsensitive) || name.size() <= 8)
        return {};
    return name.mid(4, name.size() - 8);
}

bool StoreServerStatus(TZThread& session, const QString& server, const QString& line, const QDateTime& now)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return false;
    const QStringList fields = text.split(u',');
    const QDate day = QDate::fromString(fields.value(0).trimmed(), Qt::ISODate);
    // The names in fields 1 and 2 may be empty; the counts must be 1 to 9 digits, so signs and
    // decimals fail.
    bool counts = fields.size() == 9;
    for (int i = 3; counts && i < 9; ++i)
        counts = isCount(fields[i].trimmed());
    if (!day.isValid() || !counts) {
        LogTrace(QStringLiteral("get_servers_statuses: the status of %1 is not nine fields of a day, two names and "
                                "six counts")
                     .arg(server));
        return false;
    }
    // The date stands in the SQL as a literal in the flavour of the session's database, not as a
    // placeholder, so values has no entry for it.
    const QString date = u'\'' + sql::SqlDateLiteral(session.SqlFlavour, daynum::fromDate(day)) + u'\'';
    // values follows the order of the placeholders in marks: :M, :T, :S, :P, then :C0 to :C5. The
    // update appends the row's key last, for :K. A column added to one list needs the same place
    // in the others.
    QStringList values{server, now.toString(QStringLiteral("hh:mm:ss")), fields[1].trimmed(), fields[2].trimmed()};
    QStringList columns{QStringLiteral("RMAIL"), QStringLiteral("RDATE"), QStringLiteral("RTIME"),
                        QStringLiteral("SRV_NAME"), QStringLiteral("PRO_NAME")};
    QStringList marks{QStringLiteral(":M"), date, QStringLiteral(":T"), QStringLiteral(":S"), QStringLiteral(":P")};
    for (int i = 0; i < 6; ++i) {
        columns << QLatin1String(kCountColumns[i]);
        marks << QStringLiteral(":C%1").arg(i);
        values << fields[3 + i].trimmed();
    }
    // Server and day identify a row, so a second report for the same day overwrites the first.
    const QString existing =
        QueryValue(&session,
                   QStringLiteral("SELECT SRV_REC FROM SRV_REC WHERE (RMAIL = :M) AND (RDATE = %1)").arg(date),
                   {server})
            .trimmed();
    if (existing.isEmpty()) {
        ExecuteStatement(
            &session, QStringLiteral("INSERT INTO SRV_REC (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')),
            values);
        return true;
    }
    QStringList assignments;
    for (int i = 0; i < columns.size(); ++i)
        assignments << columns[i] + QStringLiteral(" = ") + marks[i];
    ExecuteStatement(
        &session,
        QStringLiteral("UPDATE SRV_REC SET %1 WHERE (SRV_REC = :K)").arg(assignments.join(QLatin1String(", "))),
        values << existing);
    return true;
}

int ReadServerStatuses(TZThread& session, const StatusFileSource& files)
{
    QStringList names;
    try {
        for (const QString& name : files.list()) {
            if (names.size() == kMaxStatusFiles)
                break;
            if (!StatusFileServer(name).isEmpty())
                names << name.trimmed();
        }
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("get_servers_statuses: the FTP server: %1").arg(ExceptionMessage(e)));
        return 0;
    }
    int stored = 0;
    for (const QString& name : names) {
        QByteArray content;
        try {
            content = files.read(name);
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("FtpOpenFile error no : %1 (%2)").arg(ExceptionMessage(e), name));
            // The remaining files are not tried, and the count covers those stored so far.
            return stored;
        }
        // The file is read in blocks; the last block read is the status line.
        const QByteArray last = content.isEmpty() ? content : content.mid(((content.size() - 1) / kBlock) * kBlock);
        // With 5000 bytes, 4999 / 4096 = 1, so last starts at byte 4096; exactly 4096 bytes give 0
        // and the whole file. A line that StoreServerStatus refuses is not counted, and the loop
        // goes on.
        if (StoreServerStatus(session, StatusFileServer(name), QString::fromUtf8(last), QDateTime::currentDateTime()))
            ++stored;
    }
    return stored;
}

void RegisterServerStatuses()
{
    RegisterServerAgentHandlers(kStatusActions);
}

void UnregisterServerStatuses()
{
    UnregisterServerAgentHandlers(kStatusActions);
}

}  // namespace zentra
