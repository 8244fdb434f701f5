#include "platform/db/sqlite_driver.h"

#include "platform/db/access_translator.h"
#include "platform/db/db_error.h"
#include "platform/db/iso_date.h"
#include "platform/db/row_store.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/utf8_text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cctype>
#include <mutex>

namespace zentra::db {

namespace {

// How long a session waits for another one's write before giving up.
constexpr int kBusyTimeoutMs = 15000;
// A write that still finds the database busy once the wait is over tries again this many
// times: a posting of another session may hold the write side longer than one wait.
constexpr int kBusyRetries = 2;
// Virtual machine steps between two looks at the statement's clock: a few microseconds of
// work, so a stop comes at once and the look costs nothing that shows.
constexpr int kClockStepInterval = 4096;

QString errorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The connections of this process that write, each with its file, the statement that began
// its write and since when: a write that still finds the database busy says who holds it.
struct Writer {
    QString file;
    QString firstWrite;  // empty until the transaction writes
    qint64 since = 0;    // ms since the epoch
};

struct Writers {
    std::mutex lock;
    QHash<const sqlite3*, Writer> held;
};

Writers& writers()
{
    // Never destroyed: a connection kept in a static of its own (a pool, a benchmark's
    // world) is closed at exit after this table would be, and notes its end here.
    static Writers* const w = new Writers;
    return *w;
}

// A transaction begun (`sql` null) or a write in it.
void noteWriting(sqlite3* db, const QString& file, const char* sql)
{
    if (sqlite3_get_autocommit(db))
        return;  // a write outside a transaction ends with its statement
    Writers& w = writers();
    std::lock_guard guard(w.lock);
    auto it = w.held.find(db);
    if (it == w.held.end())
        it = w.held.insert(db, {file, QString(), QDateTime::currentMSecsSinceEpoch()});
    if (it->firstWrite.isEmpty() && sql)
        it->firstWrite = QString::fromUtf8(sql);
}

void noteWriteEnded(sqlite3* db)
{
    Writers& w = writers();
    std::lock_guard guard(w.lock);
    w.held.remove(db);
}

// What keeps `db` from writing, after SQLite answered SQLITE_BUSY: a read of its own left
// unfinished on an older state of the file (a write on it could not be applied, and no
// wait helps), another connection of this process that holds the write side, or another
// process.
QString busyText(sqlite3* db, const QString& file)
{
    QStringList open;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s) && sqlite3_stmt_readonly(s))
            open << QStringLiteral("\"%1\"").arg(QString::fromUtf8(sqlite3_sql(s)).simplified().left(200));
    QString holder;
    if (sqlite3_extended_errcode(db) == SQLITE_BUSY_SNAPSHOT || !open.isEmpty()) {
        holder = QStringLiteral("this session's unfinished read %1 began before another session wrote")
                     .arg(open.isEmpty() ? QStringLiteral("(a statement not known)") : open.join(u", "));
    } else {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Writers& w = writers();
        std::lock_guard guard(w.lock);
        for (auto it = w.held.cbegin(); it != w.held.cend(); ++it)
            if (it.key() != db && it->file == file)
                holder = QStringLiteral("another session of this process has held the write side for %1 s (its first "
                                        "write: \"%2\")")
                             .arg((now - it->since) / 1000)
                             .arg(it->firstWrite.simplified().left(200));
        if (holder.isEmpty())
            holder = QStringLiteral("another process has held the write side for more than %1 s")
                         .arg(kBusyTimeoutMs * (kBusyRetries + 1) / 1000);
    }
    return QStringLiteral("The database is busy: %1").arg(holder);
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, StatementClock& clock, const std::function<void()>& beforeWrite,
                    const QString& file)
        : m_db(db), m_stmt(stmt), m_clock(clock), m_beforeWrite(beforeWrite), m_file(file)
    {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }

    void bind(int index, const QVariant& value) override
    {
        if (m_executed) {  // a statement run before takes new values only after a reset
            sqlite3_reset(m_stmt);
            m_executed = false;
        }
        const int i = index + 1;
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr: rc = sqlite3_bind_null(m_stmt, i); break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar: rc = sqlite3_bind_int64(m_stmt, i, value.toLongLong()); break;
        case QMetaType::ULongLong:
        case QMetaType::ULong: rc = sqlite3_bind_int64(m_stmt, i, sqlite3_int64(value.toULongLong())); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, i, value.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: rc = bindText(i, isoDateText(DateParts{value.toDate(), QTime(0, 0)})); break;
        case QMetaType::QDateTime: rc = bindText(i, isoDateText(value.toDateTime())); break;
        case QMetaType::QTime: rc = bindText(i, isoDateText(DateParts{QDate(1899, 12, 30), value.toTime()})); break;
        default:
            if (value.isNull())
                rc = sqlite3_bind_null(m_stmt, i);
            else
                rc = bindText(i, value.toString());
        }
        if (rc != SQLITE_OK)
            throw EDatabaseError(errorText(m_db));
    }

    void execute() override
    {
        if (m_beforeWrite && !sqlite3_stmt_readonly(m_stmt))
            m_beforeWrite();
        sqlite3_reset(m_stmt);
        m_clock.start();
        m_executed = true;
        step();
        m_changes = m_hasRow ? 0 : sqlite3_changes64(m_db);
    }

    bool fetch(RowStore& store) override
    {
        if (!m_hasRow)
            return false;
        Cell* cells = store.rowCells(store.appendRowToFill());
        const int n = store.columnCount();
        for (int c = 0; c < n; ++c) {
            // One value handle per cell: lighter than a column call per aspect.
            sqlite3_value* v = sqlite3_column_value(m_stmt, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: RowStore::putInteger(cells[c], sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: RowStore::putFloat(cells[c], sqlite3_value_double(v)); break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                store.putBytes(cells[c], Cell::Text, std::string_view(p, size_t(sqlite3_value_bytes(v))));
                break;
            }
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
                store.putBytes(cells[c], Cell::Blob, std::string_view(p, size_t(sqlite3_value_bytes(v))));
                break;
            }
            default: RowStore::putNull(cells[c]); break;
            }
        }
        step();
        return true;
    }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }

    ColumnInfo column(int index) const override
    {
        ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(m_stmt, index));
        const char* table = sqlite3_column_table_name(m_stmt, index);
        const char* origin = sqlite3_column_origin_name(m_stmt, index);
        if (table && origin) {
            info.baseTable = QString::fromUtf8(table);
            info.baseColumn = QString::fromUtf8(origin);
        }
        const char* declared = sqlite3_column_decltype(m_stmt, index);
        if (declared)
            info.type = fieldTypeFromDeclared(QString::fromUtf8(declared), &info.size);
        if (info.type == FieldType::Integer && table && origin) {
            int notNull = 0, primary = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(m_stmt, index), table, origin, nullptr,
                                              nullptr, &notNull, &primary, &autoinc)
                    == SQLITE_OK
                && autoinc)
                info.type = FieldType::AutoInc;
        }
        return info;
    }

    qint64 rowsAffected() const override { return m_changes; }

    void finish() override
    {
        sqlite3_reset(m_stmt);
        m_hasRow = false;
        m_executed = false;
    }

private:
    int bindText(int i, const QString& s)
    {
        const Utf8Text u(s);
        return sqlite3_bind_text64(m_stmt, i, u.bytes().data(), sqlite3_uint64(u.bytes().size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }

    void step()
    {
        int rc = sqlite3_step(m_stmt);
        // A write waited the busy timeout and still found the write side taken: it waits
        // again, a few times, before it fails. A read never waits: WAL lets it go on.
        for (int retry = 0; rc == SQLITE_BUSY && retry < kBusyRetries && !sqlite3_stmt_readonly(m_stmt)
                            && sqlite3_extended_errcode(m_db) != SQLITE_BUSY_SNAPSHOT;
             ++retry) {
            sqlite3_reset(m_stmt);
            rc = sqlite3_step(m_stmt);
        }
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            if (!sqlite3_stmt_readonly(m_stmt))
                noteWriting(m_db, m_file, sqlite3_sql(m_stmt));
        if (rc == SQLITE_ROW) {
            m_hasRow = true;
        } else if (rc == SQLITE_DONE) {
            m_hasRow = false;
        } else {
            m_hasRow = false;
            const QString message = rc == SQLITE_INTERRUPT ? m_clock.stopReason()
                                    : rc == SQLITE_BUSY    ? busyText(m_db, m_file)
                                                           : errorText(m_db);
            sqlite3_reset(m_stmt);
            throw EDatabaseError(message);
        }
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    StatementClock& m_clock;
    const std::function<void()>& m_beforeWrite;  // the driver's, which outlives its statements
    const QString& m_file;                       // the driver's too
    bool m_hasRow = false;
    bool m_executed = false;
    qint64 m_changes = 0;
};

bool isDdl(const QString& sql)
{
    const QString head = sql.trimmed().left(6).toUpper();
    return head.startsWith(u"CREATE") || head.startsWith(u"ALTER") || head.startsWith(u"DROP");
}

}  // namespace

SqliteDriver::SqliteDriver(const QString& path, QString providerName, const FormatSettings& format)
    : m_provider(std::move(providerName)), m_format(format)
{
    const QByteArray file = path.toUtf8();
    const bool created = !QFileInfo::exists(path);
    // A connection serves one session, which one thread uses at a time: SQLite's own
    // per-call locking would only cost time.
    const int rc = sqlite3_open_v2(file.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? errorText(m_db) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseError(QStringLiteral("Could not open the database \"%1\": %2").arg(path, message));
    }
    // A new database is its owner's alone; SQLite gives its journal files the same mode.
    if (created)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        // Reading the journal mode also proves the file is a database.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        // Reads map the file instead of copying each page in by a system call: counting a
        // list's rows walks every page of its table, as fast from the mapping as a page
        // from memory.
        exec("PRAGMA mmap_size=268435456");
        // Pages written since the last checkpoint live in the write-ahead log, which is
        // never mapped: each is read by a system call unless the page cache holds it. A
        // cache larger than the log grows before a checkpoint (a thousand pages) keeps
        // them all, so counting a list of recent rows walks memory instead of the log
        // file; the default of 2 MiB, smaller than the log, let a walk over a table of a
        // few megabytes push out every page before it came round again.
        exec("PRAGMA cache_size=-16384");
    } catch (const EDatabaseError& e) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseError(QStringLiteral("Could not open the database \"%1\": %2").arg(path, e.message()));
    }
    registerAccessFunctions(m_db, &m_format);
    m_file = QString::fromUtf8(sqlite3_db_filename(m_db, "main"));
}

SqliteDriver::~SqliteDriver()
{
    noteWriteEnded(m_db);
    sqlite3_finalize(m_schemaVersion);
    if (m_db)
        sqlite3_close_v2(m_db);
}

void SqliteDriver::setAuthorizer(SqliteAuthorizer authorizer)
{
    m_authorizer = std::move(authorizer);
    // Setting an authorizer expires the connection's prepared statements, so they are
    // prepared again under the rule that holds at their next run: a cached one cannot slip
    // past a new authorizer, nor keep one's answers (a column read as null) once it is gone.
    if (!m_authorizer) {
        sqlite3_set_authorizer(
            m_db, [](void*, int, const char*, const char*, const char*, const char*) { return SQLITE_OK; }, nullptr);
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        return;
    }
    sqlite3_set_authorizer(
        m_db,
        [](void* self, int action, const char* arg1, const char* arg2, const char* database, const char* trigger) {
            auto* driver = static_cast<SqliteDriver*>(self);
            return driver->m_readingStamp ? SQLITE_OK : driver->m_authorizer(action, arg1, arg2, database, trigger);
        },
        this);
}

void SqliteDriver::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorText(m_db);
        sqlite3_free(error);
        throw EDatabaseError(message);
    }
}

std::unique_ptr<Statement> SqliteDriver::prepare(const QString& nativeSql)
{
    const QByteArray sql = nativeSql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw EDatabaseError(errorText(m_db));
    // One statement per call, as Access takes it; only blanks and ";" may follow.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) {
            sqlite3_finalize(stmt);
            throw EDatabaseError(QStringLiteral("Characters found after end of SQL statement."));
        }
    }
    if (!stmt)  // only blanks or a comment
        throw EDatabaseError(QStringLiteral("Invalid SQL statement; the statement text is empty."));
    return std::make_unique<SqliteStatement>(m_db, stmt, m_clock, m_beforeWrite, m_file);
}

void SqliteDriver::timeLimitChanged()
{
    // Only a bounded connection pays for the looks at the clock.
    if (m_clock.limitMs() > 0)
        sqlite3_progress_handler(
            m_db, kClockStepInterval,
            [](void* clock) { return static_cast<const StatementClock*>(clock)->due() ? 1 : 0; }, &m_clock);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void SqliteDriver::stopRunning()
{
    // Safe from any thread while the connection is open; a no-op when nothing runs.
    sqlite3_interrupt(m_db);
}

void SqliteDriver::begin()
{
    // A part-read result keeps the state of the file it began on; once another session has
    // written, this connection could not write on that state, and SQLite refuses at once
    // with "database is locked", whatever the busy timeout. So the connection's reads are
    // read to their end first, as before every write, and the transaction starts on the
    // file as it is now.
    beforeWrite();
    // Taking the write lock at once: two sessions that read and then write inside their
    // transactions would otherwise deadlock, and the busy timeout could not help.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt <= kBusyRetries && rc == SQLITE_BUSY; ++attempt)
        rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY)
        throw EDatabaseError(busyText(m_db, m_file));
    if (rc != SQLITE_OK)
        throw EDatabaseError(errorText(m_db));
    noteWriting(m_db, m_file, nullptr);
}

void SqliteDriver::commit()
{
    exec("COMMIT");
    noteWriteEnded(m_db);
}

void SqliteDriver::rollback()
{
    beforeWrite();  // a rollback would abort the reads still open
    const auto ended = qScopeGuard([this] { noteWriteEnded(m_db); });
    exec("ROLLBACK");
}

// The file's schema cookie: every change of a table, an index or a view moves it, whichever
// connection made it.
std::optional<qint64> SqliteDriver::schemaStamp()
{
    m_readingStamp = true;
    const auto done = qScopeGuard([this] { m_readingStamp = false; });
    if (!m_schemaVersion
        && sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &m_schemaVersion, nullptr) != SQLITE_OK)
        return std::nullopt;
    const bool read = sqlite3_step(m_schemaVersion) == SQLITE_ROW;
    const qint64 stamp = read ? sqlite3_column_int64(m_schemaVersion, 0) : 0;
    sqlite3_reset(m_schemaVersion);
    return read ? std::optional<qint64>(stamp) : std::nullopt;
}

qint64 SqliteDriver::lastIdentity()
{
    return sqlite3_last_insert_rowid(m_db);
}

QStringList SqliteDriver::tableNames()
{
    QStringList names;
    auto st = prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' AND "
                                     "substr(name,1,7)<>'sqlite_' ORDER BY name COLLATE ZNOCASE"));
    st->execute();
    RowStore store;
    store.reset(1);
    while (st->fetch(store)) {
    }
    for (int r = 0; r < store.rowCount(); ++r)
        names << store.text(store.cell(r, 0));
    return names;
}

QList<IndexInfo> SqliteDriver::indexes(const QString& table)
{
    QList<IndexInfo> out;
    RowStore list;
    {
        auto st =
            prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC"));
        st->bind(0, table);
        st->execute();
        list.reset(st->columnCount());
        while (st->fetch(list)) {
        }
    }
    for (int r = 0; r < list.rowCount(); ++r) {
        const QString stored = list.text(list.cell(r, 0));
        IndexInfo info;
        info.name = indexNameFromStorage(table, stored);
        info.unique = list.cell(r, 1).integer != 0;
        info.primary = list.text(list.cell(r, 2)) == u"pk";
        auto st =
            prepare(QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno"));
        st->bind(0, stored);
        st->execute();
        RowStore cols;
        cols.reset(st->columnCount());
        while (st->fetch(cols)) {
        }
        for (int c = 0; c < cols.rowCount(); ++c) {
            info.fields << cols.text(cols.cell(c, 0));
            info.descending = info.descending || cols.cell(c, 1).integer != 0;
        }
        out.append(info);
    }
    return out;
}

QStringList SqliteDriver::primaryKey(const QString& table)
{
    auto st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk>0 ORDER BY pk"));
    st->bind(0, table);
    st->execute();
    RowStore store;
    store.reset(1);
    while (st->fetch(store)) {
    }
    QStringList names;
    for (int r = 0; r < store.rowCount(); ++r)
        names << store.text(store.cell(r, 0));
    return names;
}

QString SqliteDriver::quoteName(const QString& name) const
{
    QString n = name;
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QList<QPair<QString, bool>> SqliteDriver::columnsOf(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return *it;
    QList<QPair<QString, bool>> cols;
    try {
        auto st = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
        st->bind(0, table);
        st->execute();
        RowStore store;
        store.reset(2);
        while (st->fetch(store)) {
        }
        for (int r = 0; r < store.rowCount(); ++r)
            cols.append({store.text(store.cell(r, 0)),
                         isDateType(fieldTypeFromDeclared(store.text(store.cell(r, 1)), nullptr))});
    } catch (const EDatabaseError&) {
        // An unknown table: its statement will fail with the provider's own text.
    }
    if (!cols.isEmpty())  // a table that does not exist yet may be created later
        m_columns.insert(key, cols);
    return cols;
}

QString SqliteDriver::translate(const QString& sql)
{
    if (isDdl(sql))
        m_columns.clear();
    TranslationContext ctx;
    ctx.format = m_format;
    ctx.columnsOf = [this](const QString& table) { return columnsOf(table); };
    return translateAccessSql(sql, ctx);
}

}  // namespace zentra::db
