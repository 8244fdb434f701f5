/*
 * Connects to a database through ODBC, runs prepared statements and copies their rows into a
 * RowStore. A statement binds its values into buffers of its own, executes, describes the result
 * columns and then hands over one row per fetch. The connection's clock bounds prepared
 * statements, and the shared OdbcRunning record lets another thread cancel the one executed last.
 * Catalogue calls for tables, indexes and keys go through the same fetch path, without clock or
 * cancelling. Failures become EDatabaseError, with the diagnostics read before the handle is
 * freed.
 */
#include "platform/db/odbc_driver.h"

#include "platform/db/db_error.h"
#include "platform/db/iso_date.h"
#include "platform/db/row_store.h"

#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <mutex>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide character must be UTF-16");

namespace zentra::db {

namespace {

// The pointer belongs to the string, which must stay alive and unchanged during the ODBC call.
const SQLWCHAR* wide(const QString& s)
{
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

QString fromWide(const SQLWCHAR* s, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), chars);
}

// Every diagnostic record of a handle, as the driver manager and the driver wrote them.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    // Records are numbered from 1, and the loop ends at the first number without one, or after 19.
    for (SQLSMALLINT i = 1; i < 20; ++i) {
        SQLWCHAR state[6];
        SQLWCHAR text[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length is that of the full message, which may exceed the buffer, so it is
        // clipped to the 1023 characters that fit before the terminator.
        lines << fromWide(text, qMin<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    return lines.isEmpty() ? QStringLiteral("ODBC call failed") : lines.join(u'\n');
}

// SQL_NO_DATA passes as success: an ODBC 3 driver returns it for an UPDATE or DELETE that touches
// no row. Callers that care about it test rc themselves.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw EDatabaseError(diagnostics(type, handle));
}

// The type chosen here also decides how readCell fetches the column. Text of size 0 or above the
// limit counts as Memo, as unbounded columns are reported that way: a SQL_WVARCHAR of 40 is
// WideString, one of 5000 is Memo. Date and time codes appear twice because ODBC 2 and ODBC 3
// number them differently. An unlisted type is read as text.
FieldType fieldTypeOf(SQLSMALLINT sqlType, SQLULEN size)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR: return size == 0 || size > 8000 ? FieldType::Memo : FieldType::String;
    case SQL_WCHAR:
    case SQL_WVARCHAR: return size == 0 || size > 4000 ? FieldType::Memo : FieldType::WideString;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return FieldType::Memo;
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT: return FieldType::SmallInt;
    case SQL_INTEGER:
    case SQL_BIGINT: return FieldType::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL: return FieldType::Float;
    case SQL_TYPE_DATE:
    case SQL_DATE: return FieldType::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_TIME: return FieldType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return FieldType::Blob;
    default: return FieldType::WideString;
    }
}

}  // namespace

// The statement of a connection that runs now, for a stop asked from another thread.
struct OdbcRunning {
    std::mutex lock;
    SQLHSTMT statement = nullptr;

    // One statement is remembered per connection, the last to execute; it stays registered while
    // its rows are fetched, so that a slow fetch can be cancelled too.
    void set(SQLHSTMT stmt)
    {
        std::lock_guard<std::mutex> guard(lock);
        statement = stmt;
    }
    void clear(SQLHSTMT stmt)
    {
        std::lock_guard<std::mutex> guard(lock);
        // Another statement may have registered since, and finishing an older one must not remove
        // it.
        if (statement == stmt)
            statement = nullptr;
    }
    void cancel()
    {
        // The lock is held across SQLCancel, so the destructor, which calls clear before freeing
        // the handle, waits until the cancel has returned.
        std::lock_guard<std::mutex> guard(lock);
        if (statement)
            SQLCancel(statement);  // made for calls from another thread
    }
};

namespace {

class OdbcStatement final : public Statement {
public:
    OdbcStatement(SQLHDBC dbc, const QString& sql, StatementClock& clock, OdbcRunning& running)
        : m_clock(&clock), m_running(&running)
    {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt), SQL_HANDLE_DBC, dbc);
        const SQLRETURN rc = SQLPrepareW(m_stmt, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size()));
        if (!SQL_SUCCEEDED(rc)) {
            // The message must be read before the handle goes, and the handle is freed by hand
            // because a destructor does not run when its constructor throws.
            const QString message = diagnostics(SQL_HANDLE_STMT, m_stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
            m_stmt = nullptr;
            throw EDatabaseError(message);
        }
        SQLSMALLINT n = 0;
        // A driver that cannot count parameters leaves the list empty; bind then enlarges it as
        // values arrive.
        if (SQL_SUCCEEDED(SQLNumParams(m_stmt, &n)))
            m_params.resize(size_t(n));
    }

    // Catalogue functions (SQLTables, SQLStatistics) fill a statement of their own.
    explicit OdbcStatement(SQLHSTMT stmt) : m_stmt(stmt) { describe(); }

    ~OdbcStatement() override
    {
        if (m_running)
            m_running->clear(m_stmt);
        if (m_stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }

    int parameterCount() const override { return int(m_params.size()); }

    // The index counts from 0. Values stay in place after execute, so a repeated run needs to bind
    // just those that change.
    void bind(int index, const QVariant& value) override
    {
        if (index >= int(m_params.size()))
            m_params.resize(size_t(index) + 1);
        m_params[size_t(index)] = value;
    }

    void execute() override
    {
        // The cursor of an earlier run must be closed before the statement can execute again, and
        // the old bindings are dropped before the buffers they point into are replaced.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        // All buffers are created before the first is bound, since the driver keeps their
        // addresses until SQLExecute and a growing vector would move them.
        m_buffers.assign(m_params.size(), {});
        for (size_t i = 0; i < m_params.size(); ++i)
            bindOne(SQLUSMALLINT(i + 1), m_params[i], m_buffers[i]);
        if (m_clock) {
            m_clock->start();
            // The server ends the statement itself at its limit, in whole seconds.
            const int seconds = (m_clock->limitMs() + 999) / 1000;
            // Rounding up keeps a short limit from becoming 0, which ODBC takes as no limit: 1 ms
            // gives 1 second, 1500 ms gives 2. The result is not checked, so a driver without this
            // attribute still runs the statement.
            SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
            m_running->set(m_stmt);
        }
        const SQLRETURN rc = SQLExecute(m_stmt);
        // Once the time is up, the failure is most likely the stop itself, so the clock's reason
        // replaces the driver's text about a cancelled statement.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && m_clock && m_clock->due())
            throw EDatabaseError(m_clock->stopReason());
        check(rc, SQL_HANDLE_STMT, m_stmt);
        SQLLEN count = 0;
        m_affected = (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(m_stmt, &count))) ? qint64(count) : 0;
        // The columns are read anew after each run. A statement without a result set ends up with
        // none, which makes fetch return false at once.
        describe();
    }

    bool fetch(RowStore& store) override
    {
        if (m_columns.empty())
            return false;
        // The limit covers the fetching as well, so it is tested before each row and not just
        // during execution.
        if (m_clock && m_clock->due()) {
            SQLCancel(m_stmt);
            throw EDatabaseError(m_clock->stopReason());
        }
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return false;
        if (!SQL_SUCCEEDED(rc) && m_clock && m_clock->due())
            throw EDatabaseError(m_clock->stopReason());
        check(rc, SQL_HANDLE_STMT, m_stmt);
        // The row is added after a successful SQLFetch, so the end of the data leaves no empty row
        // behind.
        const int row = store.appendRow();
        // Columns are read from left to right, as many drivers allow SQLGetData only in rising
        // order. The store may have fewer columns than the result; the surplus is skipped.
        for (int c = 0; c < int(m_columns.size()) && c < store.columnCount(); ++c)
            readCell(store, row, c);
        return true;
    }

    int columnCount() const override { return int(m_columns.size()); }
    ColumnInfo column(int index) const override { return m_columns[size_t(index)].info; }
    qint64 rowsAffected() const override { return m_affected; }
    // Closes the cursor but keeps the statement prepared, so it can be executed again with the
    // same or new values.
    void finish() override
    {
        if (m_running)
            m_running->clear(m_stmt);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }

private:
    struct Column {
        ColumnInfo info;
        SQLSMALLINT sqlType = 0;
    };
    struct Buffer {
        std::vector<char> data;
        SQLLEN indicator = 0;
    };

    void describe()
    {
        m_columns.clear();
        SQLSMALLINT n = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &n)))
            return;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(m_stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable), SQL_HANDLE_STMT,
                  m_stmt);
            Column col;
            col.sqlType = type;
            col.info.name = fromWide(name, qMin<qsizetype>(nameLength, 255));
            col.info.type = fieldTypeOf(type, size);
            // Only bounded text carries a size; a Memo keeps the default of its ColumnInfo.
            if (col.info.type == FieldType::String || col.info.type == FieldType::WideString)
                col.info.size = int(size);
            SQLLEN autoUnique = SQL_FALSE;
            // Just Integer turns into AutoInc: a self-numbering SMALLINT column remains SmallInt.
            if (SQL_SUCCEEDED(SQLColAttributeW(m_stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique))
                && autoUnique == SQL_TRUE && col.info.type == FieldType::Integer)
                col.info.type = FieldType::AutoInc;
            col.info.baseTable = textAttribute(c, SQL_DESC_BASE_TABLE_NAME);
            col.info.baseColumn = textAttribute(c, SQL_DESC_BASE_COLUMN_NAME);
            // Some drivers name the table but not the column; the result's own name then stands
            // in. A column without a base table, such as an expression, keeps both empty.
            if (col.info.baseColumn.isEmpty() && !col.info.baseTable.isEmpty())
                col.info.baseColumn = col.info.name;
            m_columns.push_back(col);
        }
    }

    QString textAttribute(SQLUSMALLINT c, SQLUSMALLINT field)
    {
        SQLWCHAR buffer[256];
        SQLSMALLINT bytes = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(m_stmt, c, field, buffer, sizeof(buffer), &bytes, nullptr)))
            return {};
        // ODBC reports this length in bytes, not characters: 10 bytes are 5 characters. 255 is
        // what the buffer holds beside the terminator.
        return fromWide(buffer, qMin<qsizetype>(bytes / 2, 255));
    }

    // Copies one value into its buffer and binds that buffer, choosing the C and SQL types from
    // the type the QVariant holds, not from the column it is meant for.
    void bindOne(SQLUSMALLINT i, const QVariant& v, Buffer& b)
    {
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLULEN columnSize = 1;
        SQLSMALLINT digits = 0;
        auto put = [&](const void* p, size_t n) {
            // At least two bytes are reserved so that an empty value or NULL still has a valid
            // buffer address.
            b.data.resize(qMax<size_t>(n, 2));
            if (n)
                std::memcpy(b.data.data(), p, n);
            b.indicator = SQLLEN(n);
        };
        if (!v.isValid() || v.isNull()) {
            put(nullptr, 0);
            // Must follow put, which sets the indicator to the length 0, and that would mean an
            // empty text instead of NULL.
            b.indicator = SQL_NULL_DATA;
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort: {
                // Bool travels as 0 or 1. An unsigned 64-bit value is not among these cases, since
                // it may not fit, and goes as text through the default branch.
                const qint64 x = v.toLongLong();
                put(&x, sizeof x);
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                columnSize = 19;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double x = v.toDouble();
                put(&x, sizeof x);
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                columnSize = 15;
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray x = v.toByteArray();
                put(x.constData(), size_t(x.size()));
                cType = SQL_C_BINARY;
                sqlType = x.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                // The size is kept at 1 or more for an empty value, because drivers may refuse a
                // column size of 0.
                columnSize = SQLULEN(qMax<qsizetype>(x.size(), 1));
                break;
            }
            case QMetaType::QDate:
            case QMetaType::QDateTime:
            case QMetaType::QTime: {
                // A timestamp needs both halves: a bare date gets midnight, a bare time is placed
                // on 30 December 1899.
                const QDateTime d = v.typeId() == QMetaType::QDate   ? QDateTime(v.toDate(), QTime(0, 0))
                                    : v.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), v.toTime())
                                                                     : v.toDateTime();
                // The fraction stays zero, so milliseconds of the value are not sent.
                SQL_TIMESTAMP_STRUCT ts{};
                ts.year = SQLSMALLINT(d.date().year());
                ts.month = SQLUSMALLINT(d.date().month());
                ts.day = SQLUSMALLINT(d.date().day());
                ts.hour = SQLUSMALLINT(d.time().hour());
                ts.minute = SQLUSMALLINT(d.time().minute());
                ts.second = SQLUSMALLINT(d.time().second());
                put(&ts, sizeof ts);
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                columnSize = 19;
                break;
            }
            default: {
                const QString s = v.toString();
                // The buffer length counts bytes and columnSize counts characters: "abc" gives 6
                // and 3.
                put(s.utf16(), size_t(s.size()) * 2);
                cType = SQL_C_WCHAR;
                sqlType = s.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                columnSize = SQLULEN(qMax<qsizetype>(s.size(), 1));
            }
            }
        }
        check(SQLBindParameter(m_stmt, i, SQL_PARAM_INPUT, cType, sqlType, columnSize, digits, b.data.data(),
                               SQLLEN(b.data.size()), &b.indicator),
              SQL_HANDLE_STMT, m_stmt);
    }

    // Reads a long value in pieces; false for NULL.
    bool readAll(SQLUSMALLINT c, SQLSMALLINT cType, std::vector<char>& out, size_t terminator)
    {
        out.clear();
        char chunk[8192];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, c, cType, chunk, sizeof chunk, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, m_stmt);
            if (indicator == SQL_NULL_DATA)
                return false;
            // The indicator tells what remained before this call, so a larger value means the
            // chunk was filled, less the terminator that ODBC adds to text. A text of 20000 bytes
            // arrives as 8190, 8190 and 3620.
            size_t got = (indicator == SQL_NO_TOTAL || size_t(indicator) > sizeof chunk - terminator)
                             ? sizeof chunk - terminator
                             : size_t(indicator);
            out.insert(out.end(), chunk, chunk + got);
            // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means the value was cut and
            // more follows. An empty value returns true with no bytes, which keeps it apart from
            // NULL.
            if (rc == SQL_SUCCESS)
                break;
        }
        return true;
    }

    // Moves one column of the current row into the store. For NULL no setter is called, so the
    // cell stays as appendRow made it.
    void readCell(RowStore& store, int row, int c)
    {
        const SQLUSMALLINT col = SQLUSMALLINT(c + 1);
        const FieldType type = m_columns[size_t(c)].info.type;
        SQLLEN indicator = 0;
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            SQLBIGINT v = 0;
            check(SQLGetData(m_stmt, col, SQL_C_SBIGINT, &v, 0, &indicator), SQL_HANDLE_STMT, m_stmt);
            if (indicator != SQL_NULL_DATA)
                store.setInteger(row, c, v);
            return;
        }
        case FieldType::Float: {
            double v = 0;
            check(SQLGetData(m_stmt, col, SQL_C_DOUBLE, &v, 0, &indicator), SQL_HANDLE_STMT, m_stmt);
            if (indicator != SQL_NULL_DATA)
                store.setFloat(row, c, v);
            return;
        }
        case FieldType::Date:
        case FieldType::DateTime: {
            SQL_TIMESTAMP_STRUCT ts{};
            check(SQLGetData(m_stmt, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator), SQL_HANDLE_STMT, m_stmt);
            if (indicator != SQL_NULL_DATA) {
                // Dates are stored as ISO text, the same form the embedded provider uses;
                // fractions of a second are dropped.
                const DateParts d{QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second)};
                store.setText(row, c, isoDateText(d).toStdString());
            }
            return;
        }
        case FieldType::Blob:
            if (readAll(col, SQL_C_BINARY, m_scratch, 0))
                store.setBlob(row, c, std::string_view(m_scratch.data(), m_scratch.size()));
            return;
        default:
            if (readAll(col, SQL_C_WCHAR, m_scratch, 2)) {
                // Converted after all pieces are joined, because a surrogate pair may be split
                // between two chunks.
                const QByteArray u = QString::fromUtf16(reinterpret_cast<const char16_t*>(m_scratch.data()),
                                                        qsizetype(m_scratch.size() / 2))
                                         .toUtf8();
                store.setText(row, c, std::string_view(u.constData(), size_t(u.size())));
            }
        }
    }

    SQLHSTMT m_stmt = nullptr;
    // Those of the connection; none for a catalogue statement, which is not bounded.
    StatementClock* m_clock = nullptr;
    OdbcRunning* m_running = nullptr;
    std::vector<QVariant> m_params;
    // Bound addresses point in here, so the vector must not change between bindOne and SQLExecute.
    std::vector<Buffer> m_buffers;
    std::vector<Column> m_columns;
    // Shared by all long cells of the statement; the next readAll overwrites it.
    std::vector<char> m_scratch;
    qint64 m_affected = 0;
};

// The caller owns the handle until an OdbcStatement takes it over, and must free it on failure
// before that.
SQLHSTMT newStatement(SQLHDBC dbc)
{
    SQLHSTMT stmt = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    return stmt;
}

// Reads the remaining rows to the end and returns one column of them, counted from 0.
QStringList readColumn(Statement& st, int column)
{
    RowStore rows;
    rows.reset(st.columnCount());
    while (st.fetch(rows)) {
    }
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.text(rows.cell(r, column));
    return out;
}

}  // namespace

OdbcDriver::OdbcDriver(const QString& odbcConnectionString, QString providerName)
    : m_provider(std::move(providerName)), m_running(std::make_unique<OdbcRunning>())
{
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("The ODBC driver manager could not be initialised"));
    m_env = env;
    // The version must be set before a connection handle is allocated, otherwise the driver
    // manager refuses the allocation.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env);
    m_dbc = dbc;
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR*>(wide(odbcConnectionString)),
                          SQLSMALLINT(odbcConnectionString.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The destructor will not run after this throw, so both handles are freed here, once the
        // message has been read.
        const QString message = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        m_dbc = m_env = nullptr;
        throw EDatabaseError(message);
    }
    SQLWCHAR info[128];
    SQLSMALLINT bytes = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, info, sizeof info, &bytes)))
        m_dbms = fromWide(info, qMin<qsizetype>(bytes / 2, 127));
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, info, sizeof info, &bytes)) && bytes > 0) {
        const QString q = fromWide(info, qMin<qsizetype>(bytes / 2, 127)).trimmed();
        // ODBC returns a blank when the source has no quoting; the trimmed text is then empty and
        // the default double quote stays.
        if (!q.isEmpty())
            m_quote = q;
    }
}

OdbcDriver::~OdbcDriver()
{
    if (m_dbc) {
        // An open transaction would make SQLDisconnect fail, so it is rolled back first. The
        // environment goes last, after the connection made from it.
        if (m_inTransaction)
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

void OdbcDriver::stopRunning()
{
    m_running->cancel();
}

std::unique_ptr<Statement> OdbcDriver::prepare(const QString& nativeSql)
{
    // The statement keeps pointers to the clock and the running record of this driver, so it must
    // be destroyed before the driver.
    return std::make_unique<OdbcStatement>(m_dbc, nativeSql, m_clock, *m_running);
}

void OdbcDriver::begin()
{
    // ODBC has no call to begin a transaction: with autocommit off, the next statement opens one.
    check(SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, m_dbc);
    m_inTransaction = true;
}

void OdbcDriver::endTransaction(bool commit)
{
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    // Read before the next call on this connection, which would discard the diagnostics.
    const QString message = SQL_SUCCEEDED(rc) ? QString() : diagnostics(SQL_HANDLE_DBC, m_dbc);
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // Autocommit and the flag are reset even when the commit or rollback failed; the error is
    // raised afterwards.
    m_inTransaction = false;
    if (!message.isEmpty())
        throw EDatabaseError(message);
}

void OdbcDriver::commit()
{
    endTransaction(true);
}

void OdbcDriver::rollback()
{
    endTransaction(false);
}

qint64 OdbcDriver::lastIdentity()
{
    QString sql;
    if (m_dbms.contains(u"SQLite", Qt::CaseInsensitive))
        sql = QStringLiteral("SELECT last_insert_rowid()");
    else if (m_dbms.contains(u"SQL Server", Qt::CaseInsensitive))
        sql = QStringLiteral("SELECT @@IDENTITY");
    else
        return 0;  // Oracle numbers rows by sequences, which the caller names itself
    // Both queries answer for the current connection, so this must run on the one that made the
    // insert.
    auto st = prepare(sql);
    st->execute();
    RowStore row;
    row.reset(1);
    if (!st->fetch(row))
        return 0;
    const Cell& c = row.cell(0, 0);
    // SQL Server types @@IDENTITY as a decimal, which fieldTypeOf maps to Float, so the value
    // arrives as a real and is cast back.
    return c.kind == Cell::Integer ? c.integer : c.kind == Cell::Float ? qint64(c.real) : row.text(c).toLongLong();
}

QStringList OdbcDriver::tableNames()
{
    SQLHSTMT stmt = newStatement(m_dbc);
    const QString kind = QStringLiteral("TABLE");
    const SQLRETURN rc = SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(kind)),
                                    SQLSMALLINT(kind.size()));
    if (!SQL_SUCCEEDED(rc)) {
        const QString message = diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw EDatabaseError(message);
    }
    // From here st owns the handle and frees it.
    OdbcStatement st(stmt);
    // Column 2, counted from 0, is TABLE_NAME in the SQLTables result.
    return readColumn(st, 2);
}

QList<IndexInfo> OdbcDriver::indexes(const QString& table)
{
    SQLHSTMT stmt = newStatement(m_dbc);
    const SQLRETURN rc = SQLStatisticsW(stmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(table)),
                                        SQLSMALLINT(table.size()), SQL_INDEX_ALL, SQL_QUICK);
    if (!SQL_SUCCEEDED(rc)) {
        const QString message = diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw EDatabaseError(message);
    }
    OdbcStatement st(stmt);
    RowStore rows;
    rows.reset(st.columnCount());
    while (st.fetch(rows)) {
    }
    QList<IndexInfo> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(rows.cell(r, 5));
        if (name.isEmpty())
            continue;  // the table's statistics row
        // SQLStatistics returns one row per index field, ordered by index and position, so a
        // change of name starts a new index. An index on A and B gives two rows and one entry with
        // the fields A, B.
        if (out.isEmpty() || out.last().name != name) {
            IndexInfo info;
            info.name = name;
            const Cell& nonUnique = rows.cell(r, 3);
            // The column says non-unique, so 0 means unique; it is compared as text where the
            // driver does not deliver a number.
            info.unique = nonUnique.kind == Cell::Integer ? nonUnique.integer == 0 : rows.text(nonUnique) == u"0";
            out.append(info);
        }
        out.last().fields << rows.text(rows.cell(r, 8));
        // One descending field marks the whole index as descending.
        if (rows.text(rows.cell(r, 9)) == u"D")
            out.last().descending = true;
    }
    // SQLStatistics does not tell which index serves the primary key, so it is recognised by being
    // unique with the same fields in the same order. A key of A, B does not match an index on B,
    // A.
    const QStringList key = primaryKey(table);
    for (IndexInfo& info : out)
        info.primary = !key.isEmpty() && info.unique && info.fields == key;
    return out;
}

QStringList OdbcDriver::primaryKey(const QString& table)
{
    SQLHSTMT stmt = newStatement(m_dbc);
    const SQLRETURN rc =
        SQLPrimaryKeysW(stmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(table)), SQLSMALLINT(table.size()));
    if (!SQL_SUCCEEDED(rc)) {
        // Unlike the other catalogue calls, a failure here yields an empty list, so indexes still
        // works with drivers that cannot report keys and marks none as primary.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return {};
    }
    OdbcStatement st(stmt);
    return readColumn(st, 3);
}

QString OdbcDriver::quoteName(const QString& name) const
{
    QString n = name;
    // A quote inside the name is doubled: with the double quote, a"b becomes "a""b".
    return m_quote + n.replace(m_quote, m_quote + m_quote) + m_quote;
}

}  // namespace zentra::db
