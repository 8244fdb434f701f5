/*
 * Turns an ADO-style connection string into a SQLite or ODBC driver and runs statements through
 * it. Platform text goes through parseParameters and the driver's translate, is prepared, and has
 * its values bound by name; native text skips the first two steps. Prepared statements and table
 * structure are kept between uses, and forgetStructure drops the reads, dataset writes and
 * structure once the schema may have moved. Counters advanced by noteWrite tell datasets whether
 * rows they read may be stale. open() must come before whatever reaches driver(), which raises on
 * a closed connection.
 */
#include "platform/db/connection.h"

#include "platform/base/path_resolver.h"
#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"
#include "platform/db/odbc_driver.h"
#include "platform/db/sql_dataset.h"
#include "platform/db/sqlite_driver.h"

#include <algorithm>
#include <atomic>

namespace zentra::db {

namespace {

const QString kClosed = QStringLiteral("Operation is not allowed when the object is closed.");

// Compares beginnings only, so a version suffix does not matter: "SQLOLEDB.1" matches the prefix
// "SQLOLEDB", in upper or lower case.
bool providerIs(const QString& provider, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (provider.startsWith(QLatin1StringView(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// The order of the keys is their precedence. A key present with an empty value counts as absent,
// so the next synonym still gets its turn.
QString firstOf(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const QString v = cs.value(QLatin1StringView(k));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

QString odbcItem(const QString& key, const QString& value)
{
    // An empty value drops the whole item, so the ODBC driver is not handed a blank setting such
    // as "PORT=;".
    if (value.isEmpty())
        return {};
    QString v = value;
    // Characters that would end or blur an item put the value in braces, with closing braces
    // doubled: the value p;w} under PWD becomes PWD={p;w}}};
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.startsWith(u' ') || v.endsWith(u' '))
        v = u'{' + v.replace(u'}', QStringLiteral("}}")) + u'}';
    return key + u'=' + v + u';';
}

QString driverItem(const ConnectionString& cs, const char* fallback)
{
    QString d = cs.value(QStringLiteral("Driver"));
    if (d.isEmpty())
        d = QString::fromLatin1(fallback);
    return odbcItem(QStringLiteral("DRIVER"), d);
}

// The ODBC connection string for an ADO connection string of SQL Server or Oracle.
QString sqlServerOdbcString(const ConnectionString& cs)
{
    QString server = firstOf(cs, {"Data Source", "Server", "Address", "Addr"});
    QString port;
    // ADO writes the port after a comma, while the ODBC string takes it as its own item:
    // "db1,1433" gives SERVER=db1;PORT=1433; and without a comma no PORT item appears.
    if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    return driverItem(cs, "FreeTDS") + odbcItem(QStringLiteral("SERVER"), server)
           + odbcItem(QStringLiteral("PORT"), port)
           + odbcItem(QStringLiteral("DATABASE"), firstOf(cs, {"Initial Catalog", "Database"}))
           + odbcItem(QStringLiteral("UID"), firstOf(cs, {"User ID", "UID", "User"}))
           + odbcItem(QStringLiteral("PWD"), firstOf(cs, {"Password", "PWD"})) + QStringLiteral("ClientCharset=UTF-8;");
}

QString oracleOdbcString(const ConnectionString& cs)
{
    return driverItem(cs, "Oracle") + odbcItem(QStringLiteral("DBQ"), firstOf(cs, {"Data Source", "DBQ"}))
           + odbcItem(QStringLiteral("UID"), firstOf(cs, {"User ID", "UID", "User"}))
           + odbcItem(QStringLiteral("PWD"), firstOf(cs, {"Password", "PWD"}));
}

bool IsSchemaChange(const QString& sql)
{
    // Six characters hold the longest word looked for, CREATE; the shorter ALTER and DROP are
    // found as beginnings of the same cut.
    const QString head = sql.trimmed().left(6).toUpper();
    return head.startsWith(u"CREATE") || head.startsWith(u"ALTER") || head.startsWith(u"DROP");
}

// The table a statement of the platform's flavour writes: `writes` false for a plain
// query; an empty name when the statement writes but its table is not told.
void WrittenTableOf(const QString& sql, bool& writes, QString& table)
{
    // Runs of blanks and line breaks become single spaces, so the table name can be picked by its
    // word position.
    const QStringList words = sql.simplified().split(u' ', Qt::SkipEmptyParts);
    const QString head = words.value(0).toUpper();
    table.clear();
    // Errs towards a write: whatever does not begin with SELECT counts as one, and so does a
    // SELECT with the word INTO anywhere. A wrong guess here costs only a needless re-read,
    // whereas a missed write would leave stale rows in use.
    writes = !(head == u"SELECT" && !words.contains(QStringLiteral("INTO"), Qt::CaseInsensitive));
    if (!writes)
        return;
    qsizetype at = -1;
    if (head == u"UPDATE")
        at = 1;
    else if (head == u"INSERT" && words.value(1).compare(u"INTO", Qt::CaseInsensitive) == 0)
        at = 2;
    else if (head == u"DELETE")
        at = words.value(1).compare(u"FROM", Qt::CaseInsensitive) == 0 ? 2 : 1;
    QString name = at < 0 ? QString() : words.value(at);
    // A column list may stand against the name without a space: "INSERT INTO [Items](Code) ..."
    // gives the word "[Items](Code)", cut here to "[Items]" and stored as "items".
    if (const qsizetype open = name.indexOf(u'('); open >= 0)
        name.truncate(open);
    name.remove(u'[').remove(u']').remove(u'"').remove(u'`');
    // A name with a schema or database before it, or none at all: not told.
    if (!name.contains(u'.'))
        table = name.toLower();
}

// How many prepared reads and writes a connection keeps: a posting of every kind reads
// about a hundred different lookups.
constexpr size_t kKeptStatements = 256;

}  // namespace

QString sqlFlavourOf(const QString& providerName)
{
    // The newer providers of the same databases (ACE for Access files, MSOLEDBSQL for
    // SQL Server) speak the same flavour as the old ones; only Oracle's remain.
    if (providerName.contains(u"Microsoft.Jet.OLEDB", Qt::CaseInsensitive)
        || providerName.contains(u"Microsoft.ACE.OLEDB", Qt::CaseInsensitive))
        return QStringLiteral("MSACCESS");
    if (providerName.contains(u"SQLOLEDB", Qt::CaseInsensitive)
        || providerName.contains(u"SQLNCLI", Qt::CaseInsensitive)
        || providerName.contains(u"MSOLEDBSQL", Qt::CaseInsensitive))
        return QStringLiteral("MSSQLSERVER");
    return QStringLiteral("ORACLE");
}

Connection::Connection() = default;
Connection::~Connection()
{
    // Closing comes first, while the datasets can still reach this connection; only then are their
    // pointers cleared.
    close();
    for (SqlDataset* dataset : m_datasets)
        dataset->m_connection = nullptr;  // the datasets outlive their connection unconnected
}

// The driver is built in a local variable and moved into m_driver only when complete, so an
// exception on the way leaves the connection closed.
void Connection::open()
{
    if (m_driver)
        return;  // already connected, as the framework's connections take it
    const ConnectionString cs = ConnectionString::parse(m_connectionString);
    const QString provider = cs.value(QStringLiteral("Provider"));
    std::unique_ptr<Driver> driver;
    if (providerIs(provider, {"Microsoft.Jet.OLEDB", "Microsoft.ACE.OLEDB"})) {
        const QString source = cs.value(QStringLiteral("Data Source"));
        if (source.isEmpty())
            throw EDatabaseError(QStringLiteral("The connection string names no database file (Data Source)."));
        driver = std::make_unique<SqliteDriver>(ResolvePath(source), provider, m_format);
    } else if (providerIs(provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"})) {
        driver = std::make_unique<OdbcDriver>(sqlServerOdbcString(cs), provider);
    } else if (providerIs(provider, {"OraOLEDB", "MSDAORA"})) {
        driver = std::make_unique<OdbcDriver>(oracleOdbcString(cs), provider);
    } else if (providerIs(provider, {"MSDASQL"})
               || (provider.isEmpty()
                   && (cs.contains(QStringLiteral("DSN")) || cs.contains(QStringLiteral("Driver"))))) {
        // Extended Properties, when filled, are the entire ODBC string and the other items are
        // ignored. Otherwise the connection string itself is passed on without its Provider item.
        const QString extended = cs.value(QStringLiteral("Extended Properties"));
        const QString odbc = extended.isEmpty() ? cs.toString({QStringLiteral("Provider")}) : extended;
        driver = std::make_unique<OdbcDriver>(odbc, provider.isEmpty() ? QStringLiteral("MSDASQL") : provider);
    } else {
        throw EDatabaseError(QStringLiteral("Provider cannot be found. It may not be properly installed."));
    }
    m_driver = std::move(driver);
    // Runs before a write so that datasets still fetching rows get the rest of them as they were
    // before it. Capturing this holds because the connection owns the driver and cannot be copied.
    m_driver->setBeforeWrite([this] {
        // Most writes find every dataset read whole: they pass without a copy of the list.
        for (size_t i = 0; i < m_datasets.size(); ++i)
            if (m_datasets[i]->m_unread)
                m_datasets[i]->readRest();
    });
    m_provider = m_driver->providerName();
    // Limits set while the connection was closed take effect here; setStatementBounds could only
    // store them.
    if (m_bounds.timeLimitMs > 0)
        m_driver->setTimeLimit(m_bounds.timeLimitMs);
}

void Connection::setStatementBounds(const StatementBounds& bounds)
{
    m_bounds = bounds;
    if (m_driver && m_driver->timeLimit() != bounds.timeLimitMs)
        m_driver->setTimeLimit(bounds.timeLimitMs);
}

void Connection::interrupt()
{
    // The pointer is read without a lock, so the calling thread must make sure that close() is not
    // running at the same moment.
    if (m_driver)
        m_driver->interrupt();
}

void Connection::resume()
{
    if (m_driver)
        m_driver->resume();
}

void Connection::attach(SqlDataset* dataset)
{
    // The pointer is not owned. A dataset has to be detached before it is destroyed, since close()
    // and the write hook follow every pointer in the list.
    m_datasets.push_back(dataset);
}

void Connection::detach(SqlDataset* dataset)
{
    std::erase(m_datasets, dataset);
}

void Connection::close()
{
    // Works on a copy of the list, so a dataset detaching itself while it closes cannot upset the
    // loop. Datasets go before the kept statements are cleared, because closing one may still hand
    // a statement back.
    for (SqlDataset* dataset : std::vector<SqlDataset*>(m_datasets)) {
        dataset->close();
        dataset->dropWriteStatements();
    }
    m_statements.clear();
    forgetStructure();
    // A transaction still open is undone, not committed. A rollback error is swallowed so that the
    // driver is released all the same and the destructor, which calls this, does not throw it.
    if (m_driver && m_inTransaction) {
        try {
            m_driver->rollback();
        } catch (const EDatabaseError&) {
        }
    }
    m_inTransaction = false;
    // Released last: the statements held above were prepared by this driver and must be gone
    // before it.
    m_driver.reset();
}

Driver& Connection::driver()
{
    if (!m_driver)
        throw EDatabaseError(kClosed);
    return *m_driver;
}

bool Connection::keptReadsHold()
{
    if (m_inTransaction)
        return true;
    // Outside a transaction another connection may change the schema at any moment: what
    // was kept holds only while the provider's schema stamp stays the one it was kept under.
    const std::optional<qint64> stamp = driver().schemaStamp();
    // Without a stamp nothing proves the schema unchanged, so outside a transaction such a
    // provider prepares its reads anew each time.
    if (!stamp)
        return false;
    // If reads were kept under stamp 7 and the provider now reports 8, they are dropped and 8
    // becomes the new basis. The result is still true, but the look-up then finds nothing.
    if (m_structureStamp && stamp != m_structureStamp)
        forgetStructure();
    // Set after forgetStructure, which resets the stamp.
    m_structureStamp = stamp;
    return true;
}

Connection::ReadStatement Connection::takeRead(const QString& sql, bool native)
{
    Driver& d = driver();
    // The prefix keeps a native text apart from the same words in the platform's flavour, which
    // may translate to something else.
    const QString key = (native ? QStringLiteral("n:") : QStringLiteral("p:")) + sql;
    if (auto kept = keptReadsHold() ? m_reads.find(key) : m_reads.end(); kept != m_reads.end()) {
        // The statement leaves the store while in use, so two datasets reading the same text at
        // once never share a cursor; the second one prepares its own.
        ReadStatement read = std::move(kept->second);
        m_reads.erase(kept);
        return read;
    }
    if (native)
        return {d.prepare(sql), {}, {}};
    ParsedSql parsed = parseParameters(sql);
    return {d.prepare(d.translate(parsed.sql)), std::move(parsed.names), {}};
}

void Connection::giveBackRead(const QString& sql, bool native, ReadStatement read)
{
    // Outside a transaction only under a schema stamp (keptReadsHold); none is known once
    // a schema change here has forgotten it.
    if (!(m_inTransaction || m_structureStamp) || !read.statement)
        return;
    // At the limit the whole store is emptied rather than one entry chosen. The cost is only
    // preparing again, and statements in use are unaffected as they are not in it.
    if (m_reads.size() >= kKeptStatements)
        m_reads.clear();
    // Ends the run before storing, so a kept statement does not hold on to its rows.
    read.statement->finish();
    m_reads.insert_or_assign((native ? QStringLiteral("n:") : QStringLiteral("p:")) + sql, std::move(read));
}

std::unique_ptr<Statement> Connection::takeWrite(const QString& nativeSql)
{
    Driver& d = driver();
    // Writes share the store of the reads under the prefix "w:", so they count towards the same
    // limit and go with forgetStructure. Neither this method nor giveBackWrite moves a write
    // stamp; that happens only through noteWrite.
    if (auto kept = m_inTransaction ? m_reads.find(QStringLiteral("w:") + nativeSql) : m_reads.end();
        kept != m_reads.end()) {
        std::unique_ptr<Statement> statement = std::move(kept->second.statement);
        m_reads.erase(kept);
        return statement;
    }
    return d.prepare(nativeSql);
}

void Connection::giveBackWrite(const QString& nativeSql, std::unique_ptr<Statement> statement)
{
    if (!m_inTransaction || !statement)
        return;
    ReadStatement kept{std::move(statement), {}, {}};
    kept.statement->finish();
    if (m_reads.size() >= kKeptStatements)
        m_reads.clear();
    m_reads.insert_or_assign(QStringLiteral("w:") + nativeSql, std::move(kept));
}

void Connection::forgetStructure()
{
    m_primaryKeys.clear();
    m_tableNames.reset();
    m_indexes.clear();
    m_reads.clear();
    m_structureStamp.reset();
    // Changes what keptStructure() returns, so datasets inside a transaction notice that the
    // indexes and keys they learnt are out of date.
    ++m_structureGeneration;
    // An empty name moves the stamp of every table, since rows read under the old structure cannot
    // be relied on.
    noteWrite({});
}

// Keyed by the upper-case name: the application writes its table names in capitals, and
// such a name is its own key, with no copy made on every look-up.
quint64 Connection::writeStamp(const QString& table) const
{
    // The later of two counts. After write 5 to ITEMS and write 6 to an untold table, ITEMS stands
    // at 6; a write 7 to ORDERS then moves ORDERS to 7 and leaves ITEMS at 6.
    return std::max(m_allWritten, m_tableWrites.value(table.toUpper()));
}

void Connection::noteWrite(const QString& table)
{
    ++m_writeCount;
    if (table.isEmpty())
        m_allWritten = m_writeCount;
    else
        m_tableWrites.insert(table.toUpper(), m_writeCount);
}

void Connection::checkStructure()
{
    const std::optional<qint64> stamp = driver().schemaStamp();
    // Stricter than keptReadsHold: a missing stamp also forgets, so a provider without one starts
    // each transaction with nothing kept.
    if (!stamp || stamp != m_structureStamp)
        forgetStructure();
    m_structureStamp = stamp;
}

std::unique_ptr<Statement> Connection::prepare(const QString& sql, const Parameters* parameters)
{
    Driver& d = driver();
    bool writes = true;
    QString written;
    WrittenTableOf(sql, writes, written);
    // Noted when prepared, not when run, because the caller runs the statement later. One that is
    // never run merely causes an extra re-read.
    if (writes)
        noteWrite(written);
    if (IsSchemaChange(sql))
        forgetStructure();
    const ParsedSql parsed = parseParameters(sql);
    auto st = d.prepare(d.translate(parsed.sql));
    // Names are bound by position from 0, in the order parseParameters lists them. A null
    // parameter set is fine only for a statement that names none.
    for (int i = 0; i < parsed.names.size(); ++i) {
        const Parameter* p = parameters ? parameters->find(parsed.names[i]) : nullptr;
        if (!p)
            throw EDatabaseError(QStringLiteral("No value given for the parameter '%1'.").arg(parsed.names[i]));
        st->bind(i, p->value);
    }
    return st;
}

qint64 Connection::execute(const QString& sql, const Parameters* parameters)
{
    Driver& d = driver();
    if (IsSchemaChange(sql)) {
        // Schema changes run once, each translated against the schema as it is then.
        forgetStructure();
        auto st = prepare(sql, parameters);
        st->execute();
        return st->rowsAffected();
    }
    // Found by exact text, so differing case or spacing makes a separate entry.
    auto cached =
        std::find_if(m_statements.begin(), m_statements.end(), [&](const CachedStatement& c) { return c.sql == sql; });
    if (cached == m_statements.end()) {
        ParsedSql parsed = parseParameters(sql);
        CachedStatement entry{sql, parsed.names, d.prepare(d.translate(parsed.sql))};
        WrittenTableOf(sql, entry.writes, entry.writtenTable);
        // At 64 entries the one added first goes, however recently it was run.
        if (m_statements.size() >= 64)
            m_statements.erase(m_statements.begin());
        m_statements.push_back(std::move(entry));
        // Taken again because adding to the vector may have moved its elements.
        cached = m_statements.end() - 1;
    }
    Statement& st = *cached->statement;
    for (int i = 0; i < cached->names.size(); ++i) {
        const Parameter* p = parameters ? parameters->find(cached->names[i]) : nullptr;
        if (!p)
            throw EDatabaseError(QStringLiteral("No value given for the parameter '%1'.").arg(cached->names[i]));
        st.bind(i, p->value);
    }
    // A failed run leaves nothing behind; a query run for its effect gives its rows up.
    struct Finish {
        // The return value is computed before this destructor runs, so finishing the statement
        // does not disturb the row count.
        Statement& st;
        ~Finish() { st.finish(); }
    } finish{st};
    // Before the run, so that a statement failing midway still marks its table as possibly
    // changed.
    if (cached->writes)
        noteWrite(cached->writtenTable);
    st.execute();
    return st.rowsAffected();
}

void Connection::beginTrans()
{
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("Cannot start more transactions on this session."));
    // First of the steps that change anything: if it raises, the connection stays outside a
    // transaction. The schema stamp is then read inside the transaction, leaving no gap between
    // the check and its start.
    driver().begin();
    checkStructure();
    noteWrite({});
    // Shared by all connections of the process. The first number given is 1, which leaves 0 free
    // to mean no transaction.
    static std::atomic<quint64> transactions{0};
    m_transactionSerial = ++transactions;
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    m_inTransaction = false;
    // From here on other connections may write, so rows read during the transaction are no longer
    // known to be current. Structure and kept reads stay, unlike after a rollback.
    noteWrite({});
    driver().commit();
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    m_inTransaction = false;
    // The rollback may undo tables, columns or indexes created in the transaction, so whatever was
    // learnt of them has to go.
    forgetStructure();
    driver().rollback();
}

qint64 Connection::lastIdentity()
{
    return driver().lastIdentity();
}

QStringList Connection::tableNames()
{
    if (!m_inTransaction)
        return driver().tableNames();
    // The optional tells "not read yet" from "read and empty", so a database without tables is
    // also asked only once.
    if (!m_tableNames)
        m_tableNames = driver().tableNames();
    return *m_tableNames;
}

// Inside a transaction a table's structure is read once: no other connection changes the
// schema while this one writes, and its own changes forget what was read.
QList<IndexInfo> Connection::indexes(const QString& table)
{
    if (!m_inTransaction)
        return driver().indexes(table);
    // Lower case lets "Items" and "ITEMS" share one entry. A table without indexes is remembered
    // too, as an empty list.
    const QString key = table.toLower();
    if (auto known = m_indexes.constFind(key); known != m_indexes.constEnd())
        return *known;
    QList<IndexInfo> read = driver().indexes(table);
    m_indexes.insert(key, read);
    return read;
}

QStringList Connection::primaryKey(const QString& table)
{
    if (!m_inTransaction)
        return driver().primaryKey(table);
    // Works as indexes() does; an empty list is a valid kept answer, meaning that the provider
    // reported no key.
    const QString key = table.toLower();
    if (auto known = m_primaryKeys.constFind(key); known != m_primaryKeys.constEnd())
        return *known;
    QStringList read = driver().primaryKey(table);
    m_primaryKeys.insert(key, read);
    return read;
}

}  // namespace zentra::db
