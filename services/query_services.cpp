#include "services/query_services.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/record_locks.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/db/field_type.h"
#include "platform/format/marked_number.h"
#include "remote/query_services_rules.h"
#include "remote/session_tokens.h"
#include "services/query_page_values.h"
#include "services/query_services_cursors.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/sql/sql_rewrite.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zentra {

namespace {

const QString kServerAgent = QStringLiteral("SERVER_AG");
constexpr int kLastIndex = kClientRequestLastIndex;

// A count of the request: a whole number whose items still fit in the request.
int countAt(const QStringList& parameters, int index, const char* what)
{
    bool ok = false;
    const int count = parameters.value(index).trimmed().toInt(&ok);
    if (!ok || count < 0 || count > kLastIndex - index)
        throw Exception(QStringLiteral("\"%1\" at parameter %2 is not a valid count of %3")
                            .arg(parameters.value(index))
                            .arg(index)
                            .arg(QLatin1String(what)));
    return count;
}

int numberAt(const QStringList& parameters, int index, const char* what)
{
    bool ok = false;
    const int value = parameters.value(index).trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" at parameter %2 is not a valid %3")
                            .arg(parameters.value(index))
                            .arg(index)
                            .arg(QLatin1String(what)));
    return value;
}

// One statement of a request: its lines, its parameter values, and where the request
// goes on after them.
struct ClientStatement {
    QStringList lines;
    QStringList values;
    int next = 0;
};

ClientStatement readStatement(const QStringList& parameters, int index)
{
    ClientStatement statement;
    const int lines = countAt(parameters, index, "SQL lines");
    statement.lines = parameters.mid(index + 1, lines);
    const int valuesAt = index + 1 + lines;
    const int values = countAt(parameters, valuesAt, "parameter values");
    statement.values = parameters.mid(valuesAt + 1, values);
    statement.next = valuesAt + 1 + values;
    return statement;
}

// The client's lines joined into one, each preceded by a blank.
QString joined(const ClientStatement& statement)
{
    QString text;
    for (const QString& line : statement.lines)
        text += u' ' + line;
    return text;
}

// The values bound to the statement's parameters by position.
void prepare(TZQuery& query, const ClientStatement& statement)
{
    query.SQL = QStringList{joined(statement)};
    query.ParamValues = statement.values;
}

// The network rules for the statements of a request from another instance: each text
// checked before it runs, the SQLite authorizer set while the request runs, and the
// password column sent empty.
class StatementGuard {
public:
    StatementGuard(TZThread& session, const TSessionIdentity* identity) : m_session(session)
    {
        if (!identity)
            return;
        m_identity = identity;
        m_scope.emplace(session, *identity, StatementOrigin::Sent);
    }
    // Why the statement may not run; when it may, the tables of own rows it names show the
    // user his own, and the rows other sessions hold locked refuse its changes.
    QString refusal(const ClientStatement& statement)
    {
        if (!m_scope)
            return {};
        const QString text = joined(statement);
        QString refused = NetworkStatementRefusal(text, *m_identity, m_scope->OnSqlite());
        if (!refused.isEmpty())
            return refused;
        m_scope->ShowOwnRows(text);
        if (m_scope->OnSqlite() && StatementChangesRows(text))
            m_scope->GuardLockedRows(RecordsLockedByOthers(m_session, m_identity->token));
        return {};
    }
    bool hides(const db::Field& field) const { return m_scope && IsHiddenColumn(field.fieldName()); }
    // Why the authorizer denied the last statement; empty when it did not.
    QString denial() { return m_scope ? m_scope->TakeDenial() : QString(); }

private:
    TZThread& m_session;
    const TSessionIdentity* m_identity = nullptr;
    std::optional<NetworkStatementScope> m_scope;
};

// The statement and its values stay in the server's log: a reply names neither, as they
// may hold what the sender should not see again in a message or pass on. The log line is
// bounded, whatever the request carried.
constexpr int kLoggedStatementChars = 2000;
void logFailure(const QString& reason, const ClientStatement& statement)
{
    QString text = QStringLiteral("A statement from the network failed: ") + reason + QStringLiteral(" | ")
                   + statement.lines.join(u' ') + QStringLiteral(" | values:");
    for (const QString& value : statement.values)
        text += QStringLiteral(" <") + value + u'>';
    LogTrace(text.left(kLoggedStatementChars));
}

// The database's reason alone: a query's last error ends with the start of the statement
// it ran, which the reply does not carry.
QString databaseReason(const QString& lastError, const QStringList& ranLines)
{
    const QString tail = u':' + ranLines.join(u'\n').left(80);
    return lastError.endsWith(tail) ? lastError.chopped(tail.size()).trimmed() : QString();
}

// What a reply says of a statement that was refused.
QString refusedText(const QString& refusal, const ClientStatement& statement)
{
    logFailure(refusal, statement);
    return QStringLiteral("The statement was refused: ") + refusal;
}

// What a reply says of a statement that failed: why the rules denied it, or the database's
// reason without the statement it quoted.
QString failedText(StatementGuard& guard, const QString& error, const QStringList& ranLines,
                   const ClientStatement& statement)
{
    if (const QString denial = guard.denial(); !denial.isEmpty())
        return refusedText(denial, statement);
    logFailure(error, statement);
    const QString reason = databaseReason(error, ranLines);
    return reason.isEmpty() ? QStringLiteral("The statement could not be run on the server")
                            : QStringLiteral("The statement could not be run: ") + reason;
}

CommandReply newReply(const QString& status)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, status);
    return reply;
}

CommandReply errorReply(const QString& text)
{
    CommandReply reply = newReply(QStringLiteral("error"));
    AddCommandString(*reply, text);
    return reply;
}

// A date-time as its marked day number, the time of day as the fraction: a date alone
// reads as it would through its date text, and a time of day is not lost on the way.
// "0" for none, or for a value that is no date.
QString dateTimeText(const db::Field& field)
{
    if (field.isNull())
        return QStringLiteral("0");
    try {
        // A date without a time of day is a whole day number, written as the integer it
        // is: the same digits the general number format gives, at a fraction of its cost.
        const double day = field.asFloat();
        if (day == std::trunc(day) && std::fabs(day) < 1e15)
            return QString::number(qint64(day));
        return MarkedNumberText(day);
    } catch (const std::exception&) {
        return QStringLiteral("0");
    }
}

// How a value travels: dates and times as marked day numbers, floats with marked
// separators, everything else as the column's text.
QString valueText(const db::Field& field)
{
    switch (field.typeCode()) {
    case 9:  // date
        return DateTextToMarked(field.asString());
    case 11:  // date and time
        return dateTimeText(field);
    case 10:  // time
        return TimeTextToMarked(field.asString());
    case 6:  // float
        return MarkNumberText(field.asString());
    default: return field.asString();
    }
}

std::vector<db::Field*> fieldsOf(TZQuery& query)
{
    std::vector<db::Field*> fields;
    for (int i = 0; i < query.FieldCount(); ++i)
        fields.push_back(&query.Field(i));
    return fields;
}

// The last row of the page: the smaller of the page's end and the row count.
int lastOfPage(int first, int pageSize, int total)
{
    const qint64 end = qint64(first) + pageSize - 1;
    return int(std::min<qint64>(end, total));
}

void moveTo(TZQuery& query, int row)
{
    query.SetRecNo(row);
    if (query.RecNo() != row)
        throw Exception(QStringLiteral("Row %1 of the result cannot be reached").arg(row));
}

TZThread& sessionOf(TActionCall& call)
{
    if (!call.session)
        throw Exception(QStringLiteral("\"%1\" needs a session context").arg(call.action));
    return *call.session;
}

}  // namespace

namespace {

std::optional<int> optionalNumberAt(const QStringList& parameters, int index)
{
    bool ok = false;
    const int value = parameters.value(index).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Whose cursors a request reaches: the application and the session token (the session key
// for the hosting instance's own calls, which carry none).
QString cursorSession(const QStringList& parameters, const TZThread& session, const TSessionIdentity* identity)
{
    const QString application = session.Application ? session.Application->Name : QString();
    return application + u'\x1f' + (identity ? identity->token : parameters.value(0));
}

QString cursorStatement(const ClientStatement& statement)
{
    return statement.lines.join(u'\n') + u'\x1e' + statement.values.join(u'\x1f');
}

constexpr int kRowsToJudge = 64;

// A result's rows, kept for the pages a client reads on, on a query that has let go of
// the session's connection; with the columns the request's rights hide, which the same
// session's next pages share.
struct KeptRows final : KeptResult {
    std::unique_ptr<TZQuery> query;
    std::vector<db::Field*> fields;
    std::vector<bool> hidden;
    std::vector<QString> columns;  // three texts per column
    mutable std::mutex lock;       // a page moves the rows: one at a time
};

// The columns' descriptions: type code, name and size of each.
std::vector<QString> columnTexts(const std::vector<db::Field*>& fields)
{
    std::vector<QString> columns;
    for (const db::Field* field : fields) {
        columns.push_back(QString::number(field->typeCode()));
        columns.push_back(field->fieldName());
        columns.push_back(QString::number(field->size()));
    }
    return columns;
}

// A value as it travels: a plain text column's stored bytes go as they are, and whole
// numbers and days as their digits, without a text made of them on the way.
void addValue(PageValues& page, TZQuery& query, const db::Field& field)
{
    const int code = field.typeCode();
    const bool ownRows = !query.InClientMode() && !query.WrapsFlat();
    if (code != 9 && code != 10 && code != 11 && code != 6 && !db::isDateType(field.dataType()) && ownRows) {
        if (const auto utf8 = query.Data().storedText(field.index())) {
            page.AddUtf8(*utf8);
            return;
        }
        // What the column's text would be: the digits of a stored integer.
        if (const QVariant value = field.value(); value.typeId() == QMetaType::LongLong) {
            page.AddInteger(value.toLongLong());
            return;
        }
    }
    if (code == 11 && !field.isNull()) {
        // A date without a time of day: its day number's digits, as dateTimeText writes them.
        try {
            const double day = field.asFloat();
            if (day == std::trunc(day) && std::fabs(day) < 1e15) {
                page.AddInteger(qint64(day));
                return;
            }
        } catch (const std::exception&) {  // dateTimeText settles it
        }
    }
    if (code == 6) {
        // A stored floating-point number is written from its digits, its text unmade.
        if (ownRows)
            if (const QVariant value = field.value();
                value.typeId() == QMetaType::Double
                && page.AddFloat(value.toDouble(), query.formatSettings().decimalSeparator))
                return;
        page.AddMarkedNumber(field.asString());
        return;
    }
    page.AddValue(valueText(field));
}

// "ok", the columns (three texts each), the row count, and the rows [first, last] of the
// result, their values written into the reply as they are read.
CommandReply pageReply(TZQuery& query, const std::vector<db::Field*>& fields, const std::vector<bool>& hidden,
                       const std::vector<QString>& columns, int total, int first, int last)
{
    CommandReply reply = newReply(QStringLiteral("ok"));
    AddCommandString(*reply, QString::number(fields.size()));
    for (const QString& text : columns)
        AddCommandString(*reply, text);
    AddCommandString(*reply, QString::number(total));
    AddCommandString(*reply, QString::number(first));
    AddCommandString(*reply, QString::number(last));
    PageValues page(*reply);
    if (last >= first)
        page.Reserve(qsizetype(last - first + 1) * qsizetype(fields.size()), 0);
    const qsizetype before = page.Bytes();
    for (int row = first; row <= last; ++row) {
        moveTo(query, row);
        for (size_t c = 0; c < fields.size(); ++c) {
            if (hidden[c])
                page.AddValue(QString());
            else
                addValue(page, query, *fields[c]);
        }
        // A page of many rows runs to megabytes: room for them all, judged by the first
        // rows, spares copying them over each time the buffer grows.
        if (row == first + kRowsToJudge - 1 && last > row)
            page.Reserve(0, (page.Bytes() - before) / kRowsToJudge * (last - row) * 9 / 8);
    }
    return reply;
}

}  // namespace

CommandReply ExecuteQuery(const QStringList& parameters, TZThread& session, const TSessionIdentity* identity,
                          QueryCursors* cursors)
{
    const ClientStatement statement = readStatement(parameters, 5);
    StatementGuard guard(session, identity);
    if (const QString refusal = guard.refusal(statement); !refusal.isEmpty())
        return errorReply(refusedText(refusal, statement));
    const std::optional<int> requestedSize = optionalNumberAt(parameters, statement.next);
    const std::optional<int> requestedFirst = optionalNumberAt(parameters, statement.next + 1);
    const QString cursorOwner = cursors ? cursorSession(parameters, session, identity) : QString();
    const QString cursorKey = cursors ? cursorStatement(statement) : QString();
    if (cursors && requestedSize && requestedFirst) {
        // The next page of a sequential read: written from the rows kept at the first page.
        if (const auto kept = cursors->Continue(cursorOwner, cursorKey, *requestedFirst, *requestedSize)) {
            const auto& rows = static_cast<const KeptRows&>(*kept);
            const int last = lastOfPage(*requestedFirst, *requestedSize, rows.rowCount);
            try {
                std::lock_guard hold(rows.lock);
                return pageReply(*rows.query, rows.fields, rows.hidden, rows.columns, rows.rowCount, *requestedFirst,
                                 last);
            } catch (const std::exception& e) {
                logFailure(ExceptionMessage(e), statement);
                return errorReply(ExceptionMessage(e));
            }
        }
    }
    auto query = std::make_unique<TZQuery>(&session);
    prepare(*query, statement);
    query->Activate(true);
    if (!query->IsOpen())
        return errorReply(failedText(guard, query->LastError, query->OpenLines(), statement));
    try {
        const int total = query->RecordCount();
        const int pageSize = numberAt(parameters, statement.next, "page size");
        const int first = numberAt(parameters, statement.next + 1, "first row");
        const int last = lastOfPage(first, pageSize, total);
        const std::vector<db::Field*> fields = fieldsOf(*query);
        std::vector<bool> hidden;
        for (const db::Field* field : fields)
            hidden.push_back(guard.hides(*field));
        const bool keep = cursors && first >= 1 && !query->InClientMode() && !query->WrapsFlat()
                          && cursors->WouldKeep(qint64(total) * query->FieldCount());
        CommandReply reply = pageReply(*query, fields, hidden, columnTexts(fields), total, first, last);
        if (!keep) {
            query->Close();
            return reply;
        }
        query->Data().releaseConnection();
        auto rows = std::make_shared<KeptRows>();
        rows->rowCount = total;
        rows->values = qint64(total) * qint64(fields.size());
        rows->columns = columnTexts(fields);
        rows->fields = fields;
        rows->hidden = std::move(hidden);
        rows->query = std::move(query);
        cursors->Keep(cursorOwner, cursorKey, std::move(rows), last, identity ? identity->token : QString());
        return reply;
    } catch (const std::exception& e) {
        // The partial reply is dropped; the reason is the database's when it gave one.
        if (query && !query->LastError.isEmpty())
            return errorReply(failedText(guard, query->LastError, query->OpenLines(), statement));
        logFailure(ExceptionMessage(e), statement);
        return errorReply(ExceptionMessage(e));
    }
}

CommandReply ExecuteExecSQL(const QStringList& parameters, TZThread& session, const TSessionIdentity* identity)
{
    const ClientStatement statement = readStatement(parameters, 5);
    StatementGuard guard(session, identity);
    if (const QString refusal = guard.refusal(statement); !refusal.isEmpty())
        return errorReply(refusedText(refusal, statement));
    TZQuery query(&session);
    prepare(query, statement);
    query.ExecuteStatement(false);
    if (!query.LastError.isEmpty())
        return errorReply(
            failedText(guard, query.LastError, sql::RewriteForExecute(query.Dialect, query.SQL), statement));
    return newReply(QStringLiteral("ok"));
}

CommandReply ExecuteArrayOfQueries(const QStringList& parameters, TZThread& session, const TSessionIdentity* identity)
{
    try {
        const int count = countAt(parameters, 5, "queries");
        StatementGuard guard(session, identity);
        TZQuery query(&session);
        CommandReply reply = newReply(QStringLiteral("ok"));
        int index = 6;
        for (int q = 0; q < count; ++q) {
            query.Close();
            query.SQL.clear();
            const ClientStatement statement = readStatement(parameters, index);
            if (const QString refusal = guard.refusal(statement); !refusal.isEmpty())
                return errorReply(refusedText(refusal, statement));
            prepare(query, statement);
            query.Activate(true);
            if (!query.IsOpen())
                return errorReply(failedText(guard, query.LastError, query.OpenLines(), statement));
            const std::vector<db::Field*> fields = fieldsOf(query);
            AddCommandString(*reply, QString::number(fields.size()));
            for (const db::Field* field : fields)
                AddCommandString(*reply, field->fieldName());
            const int total = query.RecordCount();
            AddCommandString(*reply, QString::number(total));
            const int pageSize = numberAt(parameters, statement.next, "page size");
            const int first = numberAt(parameters, statement.next + 1, "first row");
            index = statement.next + 3;  // the third number is the sender's own
            const int last = lastOfPage(first, pageSize, total);
            AddCommandString(*reply, QString::number(first));
            AddCommandString(*reply, QString::number(last));
            for (int row = first; row <= last; ++row) {
                moveTo(query, row);
                QString values;
                for (const db::Field* field : fields)
                    values += (guard.hides(*field) ? QString() : valueText(*field)) + QStringLiteral("&@$");
                AddCommandString(*reply, values);
            }
        }
        query.Close();
        return reply;
    } catch (const std::exception& e) {
        return errorReply(ExceptionMessage(e));
    }
}

QStringList SendToServerAgent(TZThread& session, const QString& action, const QStringList& parameters)
{
    const CommandReply reply =
        SendAgentMessage(kServerAgent, action, parameters, QString(), session.SessionKey, true, false, session);
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(action));
    QStringList values;
    values.reserve(reply->count);
    for (qint32 i = 1; i <= reply->count; ++i)
        values.append(GetCommandString(*reply, i));
    return values;
}

TReplyBytes SendToServerAgentForBytes(TZThread& session, const QString& action, const QStringList& parameters)
{
    const CommandReply reply =
        SendAgentMessage(kServerAgent, action, parameters, QString(), session.SessionKey, true, false, session);
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(action));
    // Its tables become the reply's: the texts are its parameters 1 on, a page's values
    // among them.
    TReplyBytes bytes;
    bytes.count =
        std::max<qsizetype>(0, std::min<qsizetype>({qsizetype(reply->count), qsizetype(reply->starts.size()) - 1,
                                                    qsizetype(reply->lengths.size()) - 1}));
    bytes.payload = reply->payload;
    if (reply.use_count() == 1) {
        bytes.starts = std::move(reply->starts);
        bytes.lengths = std::move(reply->lengths);
    } else {
        bytes.starts = reply->starts;
        bytes.lengths = reply->lengths;
    }
    return bytes;
}

void RegisterQueryServices(const TSessionTokens* tokens, std::shared_ptr<QueryCursors> cursors)
{
    // The cursors live as long as the handler that serves them.
    if (!cursors)
        cursors = std::make_shared<QueryCursors>();
    RegisterServerAgentHandler(QStringLiteral("ExecuteQuery"), [cursors, tokens](TActionCall& call) {
        if (tokens)
            cursors->DropEnded([tokens](const QString& token) { return !tokens->Holds(token); });
        return ExecuteQuery(call.parameters, sessionOf(call), call.identity, cursors.get());
    });
    RegisterServerAgentHandler(QStringLiteral("ExecuteExecSQL"), [](TActionCall& call) {
        return ExecuteExecSQL(call.parameters, sessionOf(call), call.identity);
    });
    RegisterServerAgentHandler(QStringLiteral("ExecuteArrayOfQueries"), [](TActionCall& call) {
        return ExecuteArrayOfQueries(call.parameters, sessionOf(call), call.identity);
    });
}

void UnregisterQueryServices()
{
    for (const char* action : {"ExecuteQuery", "ExecuteExecSQL", "ExecuteArrayOfQueries"})
        RegisterServerAgentHandler(QString::fromLatin1(action), nullptr);
}

}  // namespace zentra
