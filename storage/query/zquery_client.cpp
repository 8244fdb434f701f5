#include "storage/query/zquery_client.h"

#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/kept_text.h"
#include "platform/format/marked_number.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_pages.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table_utils.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>

namespace zentra {

namespace {

// The session's way to its server agent; empty without one.
TClientModeTransport transport(const TZThread& session)
{
    return session.Application ? session.Application->State<ServerAgentLink>().Send : TClientModeTransport();
}

// The hourglass over the application while the request waits, restored on every path.
QStringList request(const TZQuery& query, const QString& action, const QStringList& lines, int trailing)
{
    const qsizetype highest = 6 + lines.size() + query.ParamValues.size() + trailing;
    if (highest > kClientRequestLastIndex)
        throw Exception(QStringLiteral("Range check error: \"%1\" with %2 SQL lines and %3 parameter values "
                                       "needs parameter %4, above %5")
                            .arg(action)
                            .arg(lines.size())
                            .arg(query.ParamValues.size())
                            .arg(highest)
                            .arg(kClientRequestLastIndex));
    const TZThread* session = query.Session;
    QStringList parameters;
    parameters.reserve(kClientRequestLastIndex + 1);
    parameters << (session ? session->SessionKey : QString()) << action << QStringLiteral("synch")
               << (session ? session->UserName : QString()) << StationIP() << QString::number(lines.size()) << lines
               << QString::number(query.ParamValues.size()) << query.ParamValues;
    return parameters;
}

void padRequest(QStringList& parameters)
{
    while (parameters.size() <= kClientRequestLastIndex)
        parameters.append(QString());
}

QStringList send(TZQuery& query, const QString& action, const QStringList& parameters)
{
    if (!query.Session)
        throw Exception(QStringLiteral("A client-mode query needs a session"));
    const TClientModeTransport sender = transport(*query.Session);
    if (!sender)
        throw Exception(QStringLiteral("Client mode needs the remote service, which is not running in this process"));
    return sender(*query.Session, action, parameters);
}

// The request through the link's byte transport, or through its text transport when it
// has none.
TReplyBytes sendForBytes(TZQuery& query, const QString& action, const QStringList& parameters)
{
    if (query.Session && query.Session->Application)
        if (const TClientModeByteTransport& bytes = query.Session->Application->State<ServerAgentLink>().SendForBytes)
            return bytes(*query.Session, action, parameters);
    return TReplyBytes::FromTexts(send(query, action, parameters));
}

// The server refused: kept as the query's last error and shown unless the query is silent.
void keepServerError(TZQuery& query, const QString& text)
{
    query.LastError = text + u':' + query.SqlText().left(80);
    if (query.Silent)
        return;
    ShowStorageUserMessage(QStringLiteral("A_USERS_MESSAGE"), {text});
}

// Reads the reply of "ExecuteQuery"; a reply that does not hold what it announces raises.
class PageReader {
public:
    explicit PageReader(const TReplyBytes& reply) : m_reply(reply) {}

    QString text()
    {
        if (m_next >= m_reply.size())
            broken();
        return m_reply.text(m_next++);
    }
    int number()
    {
        bool ok = false;
        const int value = text().trimmed().toInt(&ok);
        if (!ok)
            broken();
        return value;
    }
    qsizetype remaining() const { return m_reply.size() - m_next; }
    qsizetype position() const { return m_next; }
    [[noreturn]] static void broken()
    {
        throw Exception(QStringLiteral("The server's reply to \"ExecuteQuery\" is incomplete"));
    }

private:
    const TReplyBytes& m_reply;
    qsizetype m_next = 2;  // parameter 3
};

db::FieldType cacheType(int code)
{
    switch (code) {
    case 8:   // exact decimal
    case 14:  // identity counter
        return db::FieldType::Float;
    default: return db::FieldType(code);
    }
}

bool keepsSize(db::FieldType type)
{
    return type == db::FieldType::String || type == db::FieldType::WideString;
}

struct ColumnDescription {
    int code = 0;
    QString name;
    int size = 0;
};

// What an "ok" reply holds, read and checked whole before anything of the query changes.
struct Page {
    std::vector<ColumnDescription> columns;
    int total = 0, first = 0, last = 0;
    qint64 rows = 0;
};

Page readPage(PageReader& reader)
{
    Page page;
    const int columns = reader.number();
    if (columns < 0)
        PageReader::broken();
    for (int c = 0; c < columns; ++c) {
        ColumnDescription column;
        column.code = reader.number();
        column.name = reader.text();
        column.size = reader.number();
        page.columns.push_back(column);
    }
    page.total = reader.number();
    page.first = reader.number();
    page.last = reader.number();
    page.rows = page.last >= page.first ? qint64(page.last) - page.first + 1 : 0;
    if (page.rows * columns > reader.remaining())
        PageReader::broken();
    return page;
}

// Defines the cache's columns from the descriptions; a column the cache cannot hold is
// left out. Returns the cache column of each reply column (-1: left out).
std::vector<int> defineColumns(TZFlatTable& cache, const std::vector<ColumnDescription>& columns)
{
    std::vector<int> target(columns.size(), -1);
    cache.close();
    for (size_t c = 0; c < columns.size(); ++c) {
        const db::FieldType type = cacheType(columns[c].code);
        try {
            cache.addFieldDef(columns[c].name, type, keepsSize(type) ? columns[c].size : 0);
            target[c] = cache.fieldCount() - 1;
        } catch (const std::exception&) {  // a column the cache cannot hold is left out
        }
    }
    PrepareFlatTable(cache);
    return target;
}

// Later pages: the columns defined by the first page, found by name (each once).
std::vector<int> knownColumns(TZFlatTable& cache, const std::vector<ColumnDescription>& columns)
{
    std::vector<int> target(columns.size(), -1);
    QSet<int> used;
    for (size_t c = 0; c < columns.size(); ++c) {
        TZFlatField* field = cache.findField(columns[c].name);
        if (field && !used.contains(field->index())) {
            used.insert(field->index());
            target[c] = field->index();
        }
    }
    return target;
}

// Digits with an optional sign, and at most one "_ds_" with digits after it: the marked
// number texts the server writes, read here without a text of their own. None for any
// other text, which the general reading settles.
std::optional<double> plainMarkedNumber(std::string_view bytes)
{
    constexpr std::string_view kMark = "_ds_";
    char text[64];
    size_t n = 0;
    size_t i = 0;
    if (i < bytes.size() && bytes[i] == '-')
        text[n++] = bytes[i++];
    const auto digits = [&] {
        const size_t from = i;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && n < sizeof text)
            text[n++] = bytes[i++];
        return i > from;
    };
    if (!digits())
        return std::nullopt;
    if (bytes.substr(i, kMark.size()) == kMark) {
        if (n + 1 >= sizeof text)
            return std::nullopt;
        i += kMark.size();
        text[n++] = '.';
        if (!digits())
            return std::nullopt;
    }
    if (i != bytes.size() || n >= sizeof text)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text, text + n, value);
    if (error != std::errc() || end != text + n)
        return std::nullopt;
    return value;
}

// A whole number of digits with an optional sign that fits 64 bits.
std::optional<qint64> plainInteger(std::string_view bytes)
{
    qint64 value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (bytes.empty() || bytes[0] == '+' || error != std::errc() || end != bytes.data() + bytes.size())
        return std::nullopt;
    return value;
}

// A value of the reply into its cache field as AssignMarkedValue would set it from its
// text: texts, whole numbers and plain marked numbers straight from the bytes.
void assignBytes(TZFlatTable& cache, db::Field& field, std::string_view bytes)
{
    const db::FieldType type = field.dataType();
    if (db::isTextType(type)) {
        // A text holding an escape (of what the code page cannot hold) is undone below.
        if (bytes.find("&#x") == std::string_view::npos && cache.setFieldCp1253(field, bytes))
            return;
    } else if (db::isDateType(type) || type == db::FieldType::Float) {
        if (db::isDateType(type) && bytes == "0") {
            field.clear();
            return;
        }
        if (const std::optional<double> number = plainMarkedNumber(bytes)) {
            if (!cache.setFieldFloat(field, *number))
                field.setAsFloat(*number);
            return;
        }
    } else if (db::isIntegerType(type)) {
        if (const std::optional<qint64> number = plainInteger(bytes)) {
            if (!cache.setFieldInteger(field, *number))
                field.setAsInteger(*number);
            return;
        }
    }
    AssignMarkedValue(field, cp1253::decodeKept(bytes.data(), qsizetype(bytes.size())));
}

// Fills the emptied cache with rows [first, last] of the result, whose values start at
// `at` in the reply, one per reply column.
void fillCache(TPageWindow& window, const TReplyBytes& reply, qsizetype at, const std::vector<int>& target, int first,
               int last)
{
    // The reply was checked to hold every value of the rows it announces (readPage).
    Q_ASSERT(at + qsizetype(std::max(0, last - first + 1)) * qsizetype(target.size()) <= reply.size());
    TZFlatTable& cache = window.cache;
    window.prevFirst = window.first;
    window.first = first;
    window.last = last;
    for (int row = first; row <= last; ++row) {
        cache.append();
        for (int c : target) {
            const std::string_view value = reply.bytes(at++);
            if (c < 0)
                continue;
            try {
                assignBytes(cache, cache.field(c), value);
            } catch (const std::exception&) {  // a value the column cannot take stays empty
            }
        }
        cache.post();
    }
    // The window is what the cache holds: rows [first, last] of the result.
    Q_ASSERT(cache.recordCount() == std::max(0, last - first + 1));
    cache.first();
    window.cacheReady = true;
}

// What every "ok" reply does before its rows: the cache's columns defined by the first
// one (found again by name in later ones), the cache emptied, the total taken once. A
// page the server read anew (a result it did not keep) may count other rows than the
// first did: rows past the total are left out, and a result that now ends before it ends
// the read there, so a read always reaches its end.
struct OpenedReply {
    Page page;
    std::vector<int> target;
    qsizetype valuesAt = 0;
};

OpenedReply openReply(TPageWindow& window, const TReplyBytes& reply)
{
    PageReader reader(reply);
    OpenedReply opened{readPage(reader), {}, 0};
    opened.valuesAt = reader.position();
    TZFlatTable& cache = window.cache;
    if (window.columnsPending) {
        opened.target = defineColumns(cache, opened.page.columns);
        window.columnsPending = false;
        SetDataSetActive(cache, true);
    } else {
        SetDataSetActive(cache, true);
        EmptyFlatTable(cache);
        opened.target = knownColumns(cache, opened.page.columns);
    }
    if (window.total == 0)
        window.total = opened.page.total;
    opened.page.last = std::min(opened.page.last, window.total);
    if (opened.page.last < opened.page.first && opened.page.first > 1)
        window.total = std::min(window.total, opened.page.first - 1);
    return opened;
}

void loadPage(TPageWindow& window, const TReplyBytes& reply)
{
    const OpenedReply opened = openReply(window, reply);
    fillCache(window, reply, opened.valuesAt, opened.target, opened.page.first, opened.page.last);
}

// Pages hold at least one row, so that moving on always makes progress.
int pageSize(const TZQuery& query)
{
    return std::max(1, query.FetchRowCount);
}

}  // namespace

std::string_view TReplyBytes::bytes(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    const qsizetype start = qsizetype(starts[size_t(i + 1)]) - 1;
    const qint32 length = lengths[size_t(i + 1)];
    if (start < 0 || length <= 0 || start >= payload.size())
        return {};
    return std::string_view(payload.constData() + start, size_t(std::min<qsizetype>(length, payload.size() - start)));
}

QString TReplyBytes::text(qsizetype i) const
{
    const std::string_view b = bytes(i);
    return cp1253::decodeKept(b.data(), qsizetype(b.size()));
}

TReplyBytes TReplyBytes::FromTexts(const QStringList& texts)
{
    TReplyBytes reply;
    reply.starts.reserve(size_t(texts.size()) + 1);
    reply.lengths.reserve(size_t(texts.size()) + 1);
    reply.starts.push_back(0);
    reply.lengths.push_back(0);
    for (const QString& text : texts) {
        const qsizetype at = reply.payload.size();
        cp1253::encodeKeptAppend(reply.payload, text);
        reply.starts.push_back(qint32(at + 1));
        reply.lengths.push_back(qint32(reply.payload.size() - at));
    }
    reply.count = texts.size();
    return reply;
}

void AssignMarkedValue(db::Field& field, const QString& text)
{
    const db::FieldType type = field.dataType();
    if (db::isDateType(type)) {
        // A marked day number; its fraction, if any, is the time of day.
        if (text.isEmpty() || text == u"0")
            field.clear();
        else
            field.setAsFloat(MarkedTextToFloat(text));  // a date field takes a day number as it is
    } else if (type == db::FieldType::Float) {
        text.isEmpty() ? field.clear() : field.setAsString(UnmarkNumberText(text));
    } else if (!db::isTextType(type) && text.isEmpty()) {
        field.clear();
    } else {
        field.setAsString(text);
    }
}

bool ReachesServerAgent(const TZThread& session)
{
    return bool(transport(session));
}

QStringList SendServerAgentAction(TZThread& session, const QString& action, const QStringList& parameters)
{
    const TClientModeTransport sender = transport(session);
    if (!sender)
        throw Exception(
            QStringLiteral("\"%1\" needs the remote service, which is not running in this process").arg(action));
    return sender(session, action, parameters);
}

QStringList BuildExecuteQueryRequest(const TZQuery& query, const QStringList& lines, int firstRow, int rows)
{
    QStringList parameters = request(query, QStringLiteral("ExecuteQuery"), lines, 2);
    parameters << QString::number(rows > 0 ? rows : pageSize(query)) << QString::number(firstRow);
    padRequest(parameters);
    return parameters;
}

QStringList BuildExecuteExecSQLRequest(const TZQuery& query, const QStringList& lines)
{
    QStringList parameters = request(query, QStringLiteral("ExecuteExecSQL"), lines, 0);
    padRequest(parameters);
    return parameters;
}

namespace {

// Sends "ExecuteQuery" for `rows` rows from `firstRow` of the statement `lines`; an
// "error" reply is kept and shown. Returns the reply.
TReplyBytes requestRows(TZQuery& query, TPageWindow& window, const QStringList& lines, int firstRow, int rows)
{
    BusyCursorScope busy;
    TReplyBytes reply =
        sendForBytes(query, QStringLiteral("ExecuteQuery"), BuildExecuteQueryRequest(query, lines, firstRow, rows));
    if (reply.bytes(1) == "error") {
        window.cacheReady = window.cache.fieldCount() > 0;
        keepServerError(query, reply.text(2));
    }
    return reply;
}

// Reading on asks for more pages at once the longer it goes on, up to this many pages and
// values in one reply, and up to a reply of about this many bytes: below the size from
// which the allocator maps a block of its own (a quarter of a megabyte on a server), so
// that the buffers of each reply, on both sides, are taken from the heap and used again
// rather than mapped and touched in anew page by page. Past a few pages, more per reply
// saves little: a request costs a fraction of a millisecond on a local network.
constexpr int kMaxPagesAhead = 64;
constexpr qint64 kMaxValuesAhead = 64 * 1024;
constexpr qint64 kReplyBytesAhead = 192 * 1024;
// What a value costs a reply besides its bytes: its start and length in the table.
constexpr qint64 kTableBytesPerValue = 20;

int rowsToAskFor(const TZQuery& query, const TPageWindow& window, int sequentialFetches, qint64 bytesPerValue)
{
    const qint64 size = pageSize(query);
    const qint64 pages = std::min<qint64>(qint64(1) << std::clamp(sequentialFetches - 1, 0, 30), kMaxPagesAhead);
    const qint64 values = std::min(kMaxValuesAhead, kReplyBytesAhead / (kTableBytesPerValue + bytesPerValue));
    const qint64 pagesByValues = values / std::max(1, window.cache.fieldCount()) / size;
    return int(std::max<qint64>(1, std::min(pages, pagesByValues)) * size);
}

// Whether the cache's window was loaded by reading on, for the same statement.
bool readingOn(const TZQuery& query, const TPageWindow& window, const TPagesAhead& ahead, const QStringList& lines)
{
    return ahead.windowFirst == window.first && ahead.windowLast == window.last && ahead.lines == lines
           && ahead.values == query.ParamValues;
}

// The page from `firstRow` out of the rows held ahead, when they hold all of it.
bool loadAhead(const TZQuery& query, TPageWindow& window, TPagesAhead& ahead, int firstRow)
{
    if (ahead.reply.size() == 0 || firstRow < ahead.first || firstRow > ahead.last)
        return false;
    const int last = int(std::min<qint64>(qint64(firstRow) + pageSize(query) - 1, ahead.total));
    if (last > ahead.last)
        return false;
    TZFlatTable& cache = window.cache;
    SetDataSetActive(cache, true);
    EmptyFlatTable(cache);
    const qsizetype at = ahead.valuesAt + qsizetype(firstRow - ahead.first) * qsizetype(ahead.target.size());
    fillCache(window, ahead.reply, at, ahead.target, firstRow, last);
    ahead.windowFirst = window.first;
    ahead.windowLast = window.last;
    return true;
}

// Next past the window: from the rows held ahead, else a request for the next page and,
// while the read goes on, for the pages after it.
bool nextPage(TZQuery& query, TPageWindow& window, TPagesAhead& ahead)
{
    const int firstRow = window.last + 1;
    const QStringList lines = query.OpenLines();
    if (!readingOn(query, window, ahead, lines)) {
        ahead.Drop();
    } else if (loadAhead(query, window, ahead, firstRow)) {
        return true;
    }
    const int sequentialFetches = ahead.sequentialFetches + 1;
    const qint64 bytesPerValue = ahead.bytesPerValue;
    ahead.Drop();
    const int rows =
        window.columnsPending ? pageSize(query) : rowsToAskFor(query, window, sequentialFetches, bytesPerValue);
    TReplyBytes reply = requestRows(query, window, lines, firstRow, rows);
    if (reply.bytes(1) != "ok")
        return false;
    ahead.bytesPerValue = reply.payload.size() / std::max<qsizetype>(1, reply.size());
    const OpenedReply opened = openReply(window, reply);
    const int last = int(std::min<qint64>(qint64(opened.page.first) + pageSize(query) - 1, opened.page.last));
    fillCache(window, reply, opened.valuesAt, opened.target, opened.page.first, last);
    ahead.sequentialFetches = sequentialFetches;
    ahead.windowFirst = window.first;
    ahead.windowLast = window.last;
    ahead.lines = lines;
    ahead.values = query.ParamValues;
    if (opened.page.last > last) {
        ahead.first = opened.page.first;
        ahead.last = opened.page.last;
        ahead.total = window.total;
        ahead.valuesAt = opened.valuesAt;
        ahead.target = opened.target;
        ahead.reply = std::move(reply);
    }
    return true;
}

}  // namespace

bool FetchPage(TZQuery& query, TPageWindow& window, int firstRow, TPagesAhead* ahead)
{
    if (ahead)
        ahead->Drop();
    const TReplyBytes reply = requestRows(query, window, query.OpenLines(), firstRow, pageSize(query));
    if (reply.bytes(1) != "ok")
        return false;
    loadPage(window, reply);
    return true;
}

void ExecOnServer(TZQuery& query, const QStringList& lines)
{
    BusyCursorScope busy;
    const QStringList reply = send(query, QStringLiteral("ExecuteExecSQL"), BuildExecuteExecSQLRequest(query, lines));
    const QString status = reply.value(1);
    if (status == u"ok")
        query.LastError.clear();
    else if (status == u"error")
        keepServerError(query, reply.value(2));
    else
        throw Exception(QStringLiteral("The server's reply to \"ExecuteExecSQL\" is neither \"ok\" nor \"error\""));
}

namespace client_mode {

int RecNo(const TPageWindow& window)
{
    return window.cache.recNo() + window.first - 1;
}

void SetRecNo(TZQuery& query, TPageWindow& window, int recNo, TPagesAhead* ahead)
{
    if (window.total <= 0)
        return;
    const int row = std::max(1, std::min(recNo, window.total));
    if (row < window.first || row > window.last) {
        if (FetchPage(query, window, row, ahead))
            window.cache.first();
    } else {
        window.cache.setRecNo(row - window.first + 1);
    }
}

void First(TZQuery& query, TPageWindow& window, TPagesAhead* ahead)
{
    if (window.total <= 0)
        return;
    if (window.first == 1 || FetchPage(query, window, 1, ahead))
        window.cache.first();
}

void Next(TZQuery& query, TPageWindow& window, TPagesAhead* ahead)
{
    if (window.total <= 0)
        return;
    const int row = RecNo(window);
    if (row >= window.total) {
        window.cache.last();  // the end of the data
    } else if (row + 1 > window.last) {
        if (ahead ? nextPage(query, window, *ahead) : FetchPage(query, window, window.last + 1))
            window.cache.first();
    } else {
        window.cache.next();
    }
}

void Prior(TZQuery& query, TPageWindow& window, TPagesAhead* ahead)
{
    if (window.total <= 0)
        return;
    const int row = RecNo(window);
    if (row <= 1) {
        window.cache.first();
    } else if (row - 1 < window.first) {
        const int start = window.first - pageSize(query);
        if (start <= 0) {
            if (FetchPage(query, window, 1, ahead))
                window.cache.setRecNo(row - 1);
        } else if (FetchPage(query, window, start, ahead)) {
            window.cache.setRecNo(pageSize(query));
        }
    } else {
        window.cache.prior();
    }
}

void Last(TZQuery& query, TPageWindow& window, TPagesAhead* ahead)
{
    if (window.total <= 0)
        return;
    if (window.last == window.total || FetchPage(query, window, std::max(1, window.total - pageSize(query) + 1), ahead))
        window.cache.last();
}

bool Eof(const TPageWindow& window)
{
    return window.last == window.total && window.cache.eof();
}

bool Bof(const TPageWindow& window)
{
    return window.first == 1 && window.cache.bof();
}

}  // namespace client_mode

}  // namespace zentra
