/*
 * Opens and runs SQL on the session's own connection or through the server, or hands opening and
 * closing to a wrapped flat table. Activate rewrites the lines for the dialect, binds values by
 * position and keeps a failed open in LastError; ExecuteStatement first settles which text to run,
 * then runs it without rows. Clause edits go to m_parts, from which BuildSQL makes the SQL again
 * and reopens a query that was open. m_rows points at the current holder of the rows and has to
 * follow changes of m_flat and m_pages.
 */
#include "storage/query/zquery.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "platform/format/format_settings.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_rewrite.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>

namespace zentra {

namespace {

// A statement the server refused in client mode; the message is already the query's
// LastError and the failure is already shown, so it passes the local error handling.
class TServerStatementError : public Exception {
public:
    using Exception::Exception;
};

// Atomic, so queries made on different threads still get different numbers and do not share a
// debug file name.
std::atomic<quint64> s_querySerial{0};

void traceElapsed(const QElapsedTimer& timer, const QStringList& lines)
{
    // Every statement passes here: the line is made only for a log that writes traces.
    if (LogLevel() == 0)
        return;
    // 1234567 ns gives "1.23", or "1,23" where the decimal separator is a comma.
    QString ms = QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 2);
    ms.replace(u'.', AppFormatSettings().decimalSeparator);
    LogTrace(QStringLiteral("q msec : ") + ms + u' ' + lines.value(0));
}

// The session's schema tables whose names stand without brackets on SQL Server.
QStringList bareTables(const TZThread* session)
{
    // Without an application or schema the list stays empty, and the rewrite gets no bare names.
    QStringList names;
    if (!session || !session->Application || !session->Application->Schema)
        return names;
    for (const auto& table : session->Application->Schema->tables)
        if (table && table->roschema)
            names << table->name;
    return names;
}

}  // namespace

TZQuery::TZQuery(TZThread* session) : Session(session)
{
    if (!Session)
        throw Exception(QStringLiteral("A query needs a session"));
    // Without a process context the page size stays at the class's default of 100.
    if (const ProcessContext* context = ProcessContext::Instance())
        FetchRowCount = context->Settings.QueryPageSize;
    // A copy: a later change of the session's flavour does not reach this query, which is why
    // LentQuery compares the two before it reuses a kept one.
    Dialect = Session->SqlFlavour;
    m_data.setConnection(Session->Connection.get());
    m_serial = ++s_querySerial;
}

TZQuery::~TZQuery() = default;

void TZQuery::UseClientMode()
{
    // A session without an application does not count as local and goes on to client mode.
    if (Session && Session->Application && Session->Application->Local)
        return;
    ForceClientMode();
}

void TZQuery::ForceClientMode()
{
    m_pages = MakeClientRows(*this);
    // A wrapped flat table keeps precedence; the client rows made here take over once
    // WrapFlatTable is given null.
    if (!m_flat)
        m_rows = m_pages.get();
}

void TZQuery::WrapFlatTable(std::unique_ptr<TZFlatTable> table)
{
    // The assignment frees any table wrapped before, so m_rows must be set again at once: the flat
    // table first, then client rows, then the query's own result.
    m_flat = std::move(table);
    m_rows = m_flat    ? static_cast<db::Dataset*>(m_flat.get())
             : m_pages ? static_cast<db::Dataset*>(m_pages.get())
                       : &m_data;
}

void TZQuery::bindParameters(db::Parameters& parameters) const
{
    // Stops at the shorter side: with three parameters and two values the third gets no value
    // here, and surplus values are ignored.
    for (int i = 0; i < parameters.count() && i < ParamValues.size(); ++i)
        parameters[i].value = ParamValues[i];
}

void TZQuery::fail(const std::exception& error, const QStringList& lines)
{
    LogError(error);
    for (const QString& line : lines)
        LogTrace(line);
    // Only the first 80 characters of the SQL join the message; the trace has all of it.
    LastError = ExceptionMessage(error) + u':' + lines.join(u'\n').left(80);
}

void TZQuery::Activate(bool open)
{
    LastError.clear();
    if (m_flat) {
        SetDataSetActive(*m_flat, open);
        return;
    }
    const QStringList lines = open ? OpenLines() : SQL;
    writeSqlFile();

    if (m_pages) {
        m_pages->DropPagesAhead();
        if (!open) {
            m_pages->ClosePage();
            return;
        }
        if (!m_pages->ReachesServer()) {
            LastError = QStringLiteral("Client mode needs the remote service, which is not running in this process:")
                        + lines.join(u'\n').left(80);
            LogTrace(LastError);
            return;
        }
        try {
            m_pages->OpenPage();
        } catch (const std::exception& error) {
            // A page that cannot be fetched leaves the query closed, with the reason.
            LastError = ExceptionMessage(error) + u':' + SqlText().left(80);
            LogTrace(LastError);
        }
        return;
    }

    if (!open) {
        m_data.close();
        return;
    }
    // Opening an open query changes nothing, so new ParamValues count only after a close;
    // FirstRowOf closes first for this reason.
    if (m_data.isActive())
        return;
    QElapsedTimer timer;
    timer.start();
    try {
        if (!Session || !Session->Connection)
            throw Exception(QStringLiteral("The session has no database connection"));
        // Handed over on each open, since the session may have another connection than when the
        // query was made.
        m_data.setConnection(Session->Connection.get());
        m_data.setCommandText(lines.join(u'\n'));
        bindParameters(m_data.parameters());
        m_data.open();
        traceElapsed(timer, lines);
    } catch (const std::exception& error) {
        fail(error, lines);
    }
}

// The text comes from one of three sources: the builder's request for a table, the SQL lines with
// typed values, or the SQL lines alone. With raiseErrors off, a failure to run it is left in
// LastError.
void TZQuery::ExecuteStatement(bool raiseErrors)
{
    LastError.clear();
    QStringList lines;
    try {
        const FormatSettings& settings = AppFormatSettings();
        if (m_builder.ForTable()) {
            // Closed before the text is cleared, because closing still writes these lines to the
            // debug file when that switch is on.
            if (!SQL.isEmpty())
                Close();
            SQL.clear();
            // Typed values left over would send a later run from SQL lines into the typed branch
            // below.
            m_builder.ClearTypedValues();
            const TRdb* schema = Session && Session->Application ? Session->Application->Schema.get() : nullptr;
            if (!schema)
                throw Exception(QStringLiteral("Table '%1' is not in the schema").arg(m_builder.Table()));
            const sql::TBuilderRequest request = m_builder.TakeRequest();
            const QString statement = sql::BuilderStatement(Dialect, *schema, request, settings);
            // Nothing to run counts as success: LastError stays empty and nothing is raised.
            if (statement.isEmpty())
                return;
            lines = QStringList{statement};
        } else if (!m_builder.TypedValues().isEmpty()) {
            const QString statement = sql::TypedStatement(Dialect, SQL, m_builder.TypedValues(), settings);
            if (statement.isEmpty())
                return;
            lines = QStringList{statement};
        } else {
            lines = sql::RewriteForExecute(Dialect, SQL);
        }

        if (m_pages) {
            if (!m_pages->ReachesServer())
                throw Exception(
                    QStringLiteral("Client mode needs the remote service, which is not running in this process"));
            m_pages->DropPagesAhead();
            m_pages->ExecuteOnServer(lines);
            if (LastError.isEmpty() || !raiseErrors)
                return;
            // The server refused the statement: raised as a failure here would be.
            const QString text = LastError;
            // Close() clears LastError by way of Activate, so the text is held aside and put back.
            Close();
            LastError = text;
            if (Session)
                Session->LastError = text;
            throw TServerStatementError(text);
        }
        if (!Session || !Session->Connection)
            throw Exception(QStringLiteral("The session has no database connection"));
        QElapsedTimer timer;
        timer.start();
        const QString text = lines.join(u'\n');
        db::Parameters parameters;
        // The names are read from the rewritten text, which is the one executed, not from SQL.
        parameters.refresh(db::parseParameters(text).names);
        bindParameters(parameters);
        Session->Connection->execute(text, parameters.count() ? &parameters : nullptr);
        traceElapsed(timer, lines);
    } catch (const TServerStatementError&) {
        // Must stand before the general handler, which would log this failure and append the SQL
        // to a finished message.
        throw;
    } catch (const std::exception& error) {
        // No lines yet means that making the statement failed, so the SQL is reported as it
        // stands; for a table request it is already cleared and the message ends at the colon.
        fail(error, lines.isEmpty() ? SQL : lines);
        if (raiseErrors) {
            const QString text = LastError;
            Close();
            LastError = text;
            CloseSchemaTablesOf(Session);
            if (Session)
                Session->LastError = LastError;
            throw Exception(LastError);
        }
    }
}

QStringList TZQuery::OpenLines() const
{
    // Only SQL Server's text names tables bare: the others pass no walk of the schema.
    return sql::RewriteForOpen(Dialect, SQL, Prepare,
                               Dialect == dialect::MsSqlServer ? bareTables(Session) : QStringList());
}

// Leaves SQL in the layout BuildSQLLines gives. With Prepare off both steps return at once and the
// text stays as written.
void TZQuery::NormalizeSQL()
{
    if (m_flat)
        return;
    SplitSQL();
    BuildSQL();
}

void TZQuery::SplitSQL()
{
    if (!Prepare || m_flat)
        return;
    // Split on a copy, so an exception from the splitter leaves both sets of parts as they were.
    sql::TSqlParts split = m_splitParts;
    m_hitKinds = sql::SplitSQL(SQL, split);
    m_splitParts = split;
    // Part edits not yet built into SQL, as with RebuildOnChange off, are replaced here.
    m_parts = split;
}

void TZQuery::BuildSQL()
{
    if (!Prepare || !RebuildOnChange || m_flat)
        return;
    if (m_pages)
        m_pages->Restart();
    const bool wasOpen = IsOpen();
    if (wasOpen)
        Activate(false);
    SQL = sql::BuildSQLLines(m_parts);
    db::Parameters parameters;
    parameters.refresh(db::parseParameters(SqlText()).names);
    // Two parameters with one value raise with the count 1. By then SQL holds the new text and a
    // query that was open has been closed.
    if (parameters.count() > ParamValues.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(ParamValues.size()));
    if (!wasOpen)
        return;
    try {
        Activate(true);
    } catch (const std::exception& error) {
        ShowStorageUserMessage(QStringLiteral("ERROR_IN_QUERY_EXECUTION"), {});
        LogError(error);
        m_parts = m_splitParts;
    }
}

void TZQuery::setPart(QString sql::TSqlParts::*part, const QString& text)
{
    // With RebuildOnChange off the part is only stored; switching it on again before the last of
    // several edits gives one rebuild and one reopening.
    m_parts.*part = text;
    BuildSQL();
}

void TZQuery::AddCondition(const QString& field, const QString& value, int fieldType)
{
    sql::AddCondition(m_parts, field, value, fieldType);
    BuildSQL();
}

void TZQuery::ParseParams()
{
    if (m_flat)
        return;
    // Names differing only in case share one value: ":A", ":B" and ":a" need two. Missing values
    // are added as null strings and surplus ones cut from the end; the rest keep their positions,
    // whatever the names now are.
    const QStringList names = db::parseParameters(SqlText()).names;
    QStringList distinct;
    for (const QString& name : names)
        if (!distinct.contains(name, Qt::CaseInsensitive))
            distinct << name;
    while (ParamValues.size() < distinct.size())
        ParamValues << QString();
    ParamValues = ParamValues.mid(0, distinct.size());
}

void TZQuery::writeSqlFile() const
{
    if (!Session || !Session->Application
        || GetAppParam(Session->Application, QStringLiteral("OV_DBG_WRITESQLTEXT")) != QLatin1String("TRUE"))
        return;
    const QString path =
        ResolvePath(JoinPath(Session->Application->ResourceFolder, QStringLiteral("TEMP\\SQL%1.SQL").arg(m_serial)));
    QDir().mkpath(QFileInfo(path).path());
    // The file is replaced only on commit, so a reader does not meet a half-written one. A file
    // that cannot be opened is skipped silently and the query goes on.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The lines as the query holds them, before the rewrite for the dialect.
    file.write(cp1253::encode(SQL.join(QStringLiteral("\r\n"))));
    file.commit();
}

}  // namespace zentra
