/*
 * Runs a command text or a whole-table SELECT and presents the rows as a navigable dataset whose
 * changes are written back one row at a time. Opening borrows a statement from the connection,
 * fetches rows into m_store and lists their physical numbers in m_nav.order. Where the driver
 * allows it only the first rows are read, and readUpTo fetches more as navigation asks for them.
 * Edits gather in m_buffer and m_changed. A post or a delete first reads the remaining rows, then
 * finds the table and key, runs the write, and only after that applies the change to the store and
 * the order.
 */
#include "platform/db/sql_dataset.h"

#include "platform/base/day_number.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/field_lookup.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/utf8_text.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace zentra::db {

namespace {

// A list shows some forty rows: opening reads a few more than that.
constexpr int kFirstRows = 64;
constexpr int kReadAhead = 256;

// Shared by every dataset, so a serial names one opening of one dataset.
std::atomic<quint64> s_fieldsSerial{0};

const QString kNotLocated =
    QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read.");

// "SALES.DBO.ORDERS" names a table in another database: each part is quoted alone.
QString quotedTable(const Driver& driver, const QString& name)
{
    QStringList parts = name.split(u'.');
    for (QString& part : parts)
        part = driver.quoteName(part);
    return parts.join(u'.');
}

// The statement without its closing ORDER BY, for counting its rows: an ordered query in
// a FROM clause is read whole by SQLite, where the same one unordered counts by the
// table's pages. Left whole when a LIMIT, an OFFSET or a value bound follows the order.
QString withoutClosingOrder(const QString& sql)
{
    const std::vector<SqlToken> tokens = lexSql(sql);
    // Only an ORDER outside parentheses is taken, so one in a subquery or a window's OVER (...) is
    // passed by. Where several stand at the outer level the last one counts.
    int depth = 0;
    qsizetype orderAt = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.is(sql, QLatin1StringView("(")))
            ++depth;
        else if (t.is(sql, QLatin1StringView(")")))
            --depth;
        else if (depth == 0 && t.is(sql, QLatin1StringView("ORDER")))
            orderAt = qsizetype(i);
    }
    if (orderAt < 0)
        return sql;
    // What follows the ORDER is checked before it is cut. A parameter there would lose its mark
    // while its value is still bound, and a LIMIT or OFFSET decides how many rows there are. A
    // parenthesis closing more than was opened leaves the text whole too.
    depth = 0;
    for (size_t i = size_t(orderAt) + 1; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.is(sql, QLatin1StringView("(")))
            ++depth;
        else if (t.is(sql, QLatin1StringView(")")) && --depth < 0)
            return sql;
        if (t.kind == SqlToken::NamedParam || t.is(sql, QLatin1StringView("?")) || t.is(sql, QLatin1StringView("LIMIT"))
            || t.is(sql, QLatin1StringView("OFFSET")))
            return sql;
    }
    // "SELECT * FROM T ORDER BY NAME" is cut at the start of the ORDER token and leaves "SELECT *
    // FROM T ".
    return sql.left(tokens[size_t(orderAt)].pos);
}

}  // namespace

// The connection is borrowed, not owned, and may be null: setConnection can supply one later, and
// open raises while there is none.
SqlDataset::SqlDataset(Connection* connection) : m_connection(connection)
{
    if (m_connection)
        m_connection->attach(this);
}

SqlDataset::~SqlDataset()
{
    // Both steps hand statements back through m_connection, so they come before the detach.
    close();
    dropWriteStatements();
    if (m_connection)
        m_connection->detach(this);
}

void SqlDataset::dropInsert()
{
    // This pointer only borrows a statement that m_writeStatements owns. Clearing it frees
    // nothing; it makes the next insert work out its text and columns again.
    m_insertStatement = nullptr;
    m_insertColumns.clear();
    m_insertFieldNames.clear();
}

void SqlDataset::dropWriteStatements()
{
    // The borrowed insert pointer goes first, because the statement it points to is moved away
    // below. Without a connection to take them, the statements are destroyed by the clear.
    dropInsert();
    // The connection keeps them for the next dataset of the table.
    for (auto& [text, statement] : m_writeStatements)
        if (m_connection)
            m_connection->giveBackWrite(text, std::move(statement));
    m_writeStatements.clear();
}

void SqlDataset::setConnection(Connection* connection)
{
    close();
    dropWriteStatements();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
    m_indexStructure = 0;
    // Structure numbers of two connections could coincide. Zero is never accepted as a match in
    // resolveUpdateTarget, so the table and key are looked up anew on the new connection.
    m_target.structure = 0;
}

void SqlDataset::setCommandText(const QString& sql)
{
    dropInsert();
    m_commandText = sql;
    // open looks at the table name first, so it must be empty for the command text to be used.
    m_tableName.clear();
    // Values already set survive for each parameter whose name also occurs in the new text.
    m_parameters.refresh(parseParameters(sql).names);
}

void SqlDataset::setTableName(const QString& table)
{
    // The filter names columns of the former table, so setRowFilter has to be called after
    // setTableName, not before it.
    clearRowFilter();
    dropInsert();
    m_tableName = table;
    m_commandText.clear();
    m_parameters.clear();
    m_indexName.clear();
    m_indexFields.clear();
    m_indexDescending.clear();
}

void SqlDataset::setRowFilter(const QStringList& columns, const QVariantList& values)
{
    // Takes effect at the next open and applies to table reads only; a command text ignores it.
    // Columns and values pair up by index. The flag is separate from the lists because a filter
    // with no columns means no rows, not all rows.
    m_rowFiltered = true;
    m_filterColumns = columns;
    m_filterValues = values;
}

void SqlDataset::clearRowFilter()
{
    m_rowFiltered = false;
    m_filterColumns.clear();
    m_filterValues.clear();
}

void SqlDataset::open()
{
    // Besides dropping the old rows, this hands back a statement still being read and sets the old
    // fields aside, which makeFields may take over again.
    close();
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    Driver& driver = m_connection->driver();
    m_format = m_connection->formatSettings();
    QString text;
    bool native = false;
    Connection::ReadStatement read;
    QVariantList bound;
    if (!m_tableName.isEmpty()) {
        text = tableReadText(driver);
        // A native text is already in the driver's own syntax and is not translated; a command
        // text is.
        native = true;
        read = m_connection->takeRead(text, native);
        if (m_rowFiltered)
            for (int i = 0; i < m_filterColumns.size(); ++i) {
                // A value missing from a shorter list is bound as an empty QVariant. The values
                // are also gathered in bound, since a later count of the rows has to bind them
                // again.
                bound << m_filterValues.value(i);
                read.statement->bind(i, bound.back());
            }
    } else if (m_commandText.trimmed().isEmpty()) {
        throw EDatabaseError(QStringLiteral("CommandText does not return a result set."));
    } else {
        text = m_commandText;
        read = m_connection->takeRead(text, native);
        // There is one name per mark, so a repeated name is bound repeatedly: "A = :X OR B = :X"
        // binds the value of X at 0 and at 1.
        for (int i = 0; i < read.names.size(); ++i) {
            const Parameter* p = m_parameters.find(read.names[i]);
            if (!p)
                throw EDatabaseError(QStringLiteral("No value given for the parameter '%1'.").arg(read.names[i]));
            bound << p->value;
            read.statement->bind(i, p->value);
        }
    }
    std::unique_ptr<Statement>& st = read.statement;
    st->execute();
    const int columns = st->columnCount();
    if (columns == 0)
        throw EDatabaseError(QStringLiteral("CommandText does not return a result set."));
    m_store.reset(columns);
    const StatementBounds& bounds = m_connection->statementBounds();
    // A limit of 0 means no limit. Any bound, the time limit included, makes the result be read to
    // its end here, even on a driver that could leave it open.
    const bool bounded = bounds.maxRows > 0 || bounds.maxBytes > 0 || bounds.timeLimitMs > 0;
    if (bounded) {
        // Checked as the rows come, so a result beyond its bounds is never held whole.
        while (st->fetch(m_store)) {
            // The check follows the fetch: with a limit of 1000 rows, exactly 1000 pass and the
            // 1001st raises. The state is still Inactive at that point, and the store is emptied
            // before the error leaves, so no partial result stays behind.
            if (bounds.maxRows > 0 && m_store.rowCount() > bounds.maxRows) {
                st->finish();
                m_store.reset(columns);
                throw EDatabaseError(QStringLiteral("The result has more than %1 rows, the most a statement may read.")
                                         .arg(bounds.maxRows));
            }
            if (bounds.maxBytes > 0 && m_store.heldBytes() > bounds.maxBytes) {
                st->finish();
                m_store.reset(columns);
                throw EDatabaseError(
                    QStringLiteral("The result holds more than %1 bytes, the most a statement may read.")
                        .arg(bounds.maxBytes));
            }
        }
    } else if (driver.keepsPartReadResults()) {
        bool more = true;
        // The row count is tested before the fetch, so a result of exactly 64 rows leaves more
        // true and counts as part read. The next fetch then finds the end.
        while (m_store.rowCount() < kFirstRows && (more = st->fetch(m_store))) {
        }
        if (more) {
            // The move leaves st null, and the code below relies on that to tell a part-read
            // result from a finished one.
            m_unread = std::move(st);
            m_unreadNames = read.names;
            // The text and its native flag serve twice: countUnread builds its query from them,
            // and giveBackUnread returns the statement under them.
            m_countFrom = text;
            m_countFromNative = native;
            m_countValues = std::move(bound);
        }
    } else {
        while (st->fetch(m_store)) {
        }
    }
    // Must be filled before makeFields: typing an expression column may call readUpTo, which
    // measures by this list and appends to it.
    m_nav.order.resize(size_t(m_store.rowCount()));
    for (int i = 0; i < int(m_nav.order.size()); ++i)
        m_nav.order[size_t(i)] = i;

    // The columns are described before makeFields runs, because typing an expression may read the
    // result to its end and give the statement back, after which this reference must not be used.
    const Statement& result = m_unread ? *m_unread : *st;
    // A kept statement's columns are read once: describing them cost as much as the read.
    if (read.columns.size() != size_t(columns)) {
        read.columns.clear();
        for (int c = 0; c < columns; ++c)
            read.columns.push_back(result.column(c));
    }
    makeFields(read.columns);
    // A fresh number for each opening makes the entries of m_namesSeen from earlier openings stop
    // matching without clearing them. Zero stands for a closed dataset.
    m_fieldsSerial = ++s_fieldsSerial;
    if (m_insertStatement && !sameFieldNames(m_insertFieldNames))
        dropInsert();
    if (st)
        m_connection->giveBackRead(text, native, std::move(read));
    else
        m_unreadColumns = std::move(read.columns);
    m_positionsValid = false;
    sortByIndex();
    m_targetResolved = false;
    m_readFrom = text;
    m_state = State::Browse;
    m_nav.position = m_nav.order.empty() ? -1 : 0;
    m_nav.bof = true;
    m_nav.eof = m_nav.order.empty();
}

// Lets go of the connection but keeps the dataset open on the rows in memory. A pending edit is
// discarded and the unread rows are fetched while the connection is still there. Afterwards the
// rows can be read and navigated, but doPost and doDelete raise until a connection is set.
void SqlDataset::releaseConnection()
{
    if (editing())
        cancel();
    readRest();
    dropWriteStatements();
    m_countFrom.clear();
    m_countValues.clear();
    if (m_connection)
        m_connection->detach(this);
    m_connection = nullptr;
    m_indexStructure = 0;
    m_target.structure = 0;
}

std::optional<std::string_view> SqlDataset::storedText(int column) const
{
    // During an edit or insert the current values are in m_buffer, not in the store, so no text is
    // given. The returned view points into the store's own blocks: it must not be used after a
    // close or a new opening, which release them.
    const int row = editing() ? -1 : currentRow();
    if (row < 0 || column < 0 || column >= m_store.columnCount())
        return std::nullopt;
    const Cell& c = m_store.cell(row, column);
    if (c.kind != Cell::Text)
        return std::nullopt;
    return m_store.bytes(c);
}

// A keyed table is opened again after each row it appends: its SELECT's text is built
// once for as long as the table, the filtered columns and the driver stay.
const QString& SqlDataset::tableReadText(const Driver& driver)
{
    ReadText& kept = m_readText;
    // The filter's values are not part of the comparison, as they are bound and never appear in
    // the text. Other values for the same columns therefore reuse it.
    if (kept.driver == &driver && kept.table == m_tableName && kept.filtered == m_rowFiltered
        && kept.columns == m_filterColumns)
        return kept.text;
    QString sql = QStringLiteral("SELECT * FROM ") + quotedTable(driver, m_tableName);
    if (m_rowFiltered) {
        QStringList conditions;
        for (const QString& column : m_filterColumns)
            conditions << driver.quoteName(column) + QStringLiteral(" = ?");
        // Columns A and B give "WHERE A = ? AND B = ?" with each name quoted. A filter without
        // columns becomes a condition that is never true, so the fields are still described but no
        // row comes back.
        sql += QStringLiteral(" WHERE ")
               + (conditions.isEmpty() ? QStringLiteral("1 = 0") : conditions.join(QStringLiteral(" AND ")));
    }
    kept = {&driver, m_tableName, m_rowFiltered, m_filterColumns, std::move(sql)};
    return kept.text;
}

FieldType SqlDataset::typeOfExpression(int column)
{
    // An expression is typed by the first value it has, wherever in the result that is.
    for (int r = 0;; ++r) {
        if (r == m_store.rowCount()) {
            if (!m_unread)
                return FieldType::WideString;
            // Reads on only when all rows held so far are null in this column. If the first value
            // is in row 100, the 64 rows of the opening are followed by one batch up to row 320. A
            // column that is null throughout has the whole result read and is typed as WideString.
            readUpTo(r + kFirstRows);
            if (r == m_store.rowCount())
                return FieldType::WideString;
        }
        const Cell::Kind k = m_store.cell(r, column).kind;
        if (k == Cell::Null)
            continue;
        return k == Cell::Integer ? FieldType::Integer
               : k == Cell::Float ? FieldType::Float
               : k == Cell::Blob  ? FieldType::Blob
                                  : FieldType::WideString;
    }
}

void SqlDataset::readUpTo(int count)
{
    if (!m_unread || int(m_nav.order.size()) >= count)
        return;
    // A read that moves on row by row takes the rows a batch at a time: one call and one
    // growth of the order per batch rather than per row.
    if (count < std::numeric_limits<int>::max() - kReadAhead)
        count = std::max(count, int(m_nav.order.size()) + kReadAhead);
    // While rows remain unread nothing has been written, so the cursor order is still the
    // order of reading.
    try {
        while (int(m_nav.order.size()) < count) {
            if (!m_unread->fetch(m_store)) {
                // At the end of the result the statement goes back to the connection for reuse.
                // m_unread is null from then on, which is how the other methods know that all rows
                // are held.
                giveBackUnread();
                m_unreadTotal = -1;
                break;
            }
            m_nav.order.push_back(m_store.rowCount() - 1);
        }
    } catch (...) {
        // A statement that failed is destroyed, not given back, so the connection does not reuse
        // it. The rows fetched before the error stay in the order, and later calls do not try to
        // read on.
        m_unread.reset();
        m_unreadTotal = -1;
        m_positionsValid = false;
        throw;
    }
    // The order has grown, so the map from physical row to place is out of date; rebuildPositions
    // renews it when a bookmark needs it.
    m_positionsValid = false;
}

void SqlDataset::readRest()
{
    readUpTo(std::numeric_limits<int>::max());
}

int SqlDataset::recordCount() const
{
    // A part-read result is counted by the database without reading its rows: the count
    // runs on this connection while the result is still open, so it sees the snapshot the
    // result reads, and nothing has written since (every write reads the rest first).
    if (m_unread) {
        auto* self = const_cast<SqlDataset*>(this);
        // -1 means not counted yet, or counted without a usable answer. A good count is kept until
        // the result is read to its end or closed, so repeated calls run the query once.
        if (m_unreadTotal < 0)
            self->m_unreadTotal = self->countUnread();
        if (m_unreadTotal >= 0)
            return m_unreadTotal;
        // Counting failed, so the rows themselves are read and counted.
        self->readRest();
    }
    return int(m_nav.order.size());
}

int SqlDataset::countUnread()
{
    // Counting is only a shortcut: any failure in here becomes -1, and recordCount falls back to
    // reading the rows.
    try {
        Driver& driver = m_connection->driver();
        // A command text needs its names turned into marks and its syntax translated. The marks
        // keep their order, so m_countValues, gathered when the result was opened, fits them by
        // position.
        QString from = m_countFromNative ? m_countFrom : driver.translate(parseParameters(m_countFrom).sql);
        // A trailing separator or line comment must not swallow the closing parenthesis.
        from = from.trimmed();
        // Separators may be repeated with blanks between them: "SELECT * FROM T; ;" ends as
        // "SELECT * FROM T".
        while (from.endsWith(u';'))
            from = from.chopped(1).trimmed();
        // Kept between counts as the reads are: a list opened again over the same query
        // counts its rows again, and preparing the count cost a sixth of counting them.
        const QString text =
            QStringLiteral("SELECT COUNT(*) FROM (") + withoutClosingOrder(from) + QStringLiteral("\n)");
        Connection::ReadStatement count = m_connection->takeRead(text, true);
        for (int i = 0; i < m_countValues.size(); ++i)
            count.statement->bind(i, m_countValues[i]);
        count.statement->execute();
        RowStore result;
        result.reset(1);
        if (!count.statement->fetch(result) || result.cell(0, 0).kind != Cell::Integer)
            return -1;
        const qint64 total = result.cell(0, 0).integer;
        m_connection->giveBackRead(text, true, std::move(count));
        // A total smaller than the rows already held cannot describe this result, so 50 is refused
        // when 64 rows are in memory. One beyond the range of int is refused as well.
        return total >= qint64(m_nav.order.size()) && total <= std::numeric_limits<int>::max() ? int(total) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

void SqlDataset::giveBackUnread()
{
    // Returned under the same text and flag it was taken with. Without a connection the resets
    // below destroy it instead.
    if (m_unread && m_connection)
        m_connection->giveBackRead(m_countFrom, m_countFromNative,
                                   {std::move(m_unread), std::move(m_unreadNames), std::move(m_unreadColumns)});
    m_unread.reset();
    m_unreadNames.clear();
    m_unreadColumns.clear();
}

// Both the place and the exact spelling must agree, because the kept insert refers to its columns
// by position.
bool SqlDataset::sameFieldNames(const QStringList& names) const
{
    if (names.size() != qsizetype(m_fields.size()))
        return false;
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_fields[c]->fieldName() != names[qsizetype(c)])
            return false;
    return true;
}

Statement& SqlDataset::writeStatement(const QString& sql)
{
    for (auto& [text, statement] : m_writeStatements)
        if (text == sql)
            return *statement;
    // At most four write statements are held. A fifth text sends the one added first back to the
    // connection, however recently it was used.
    if (m_writeStatements.size() >= 4) {
        // The insert pointer would otherwise still refer to a statement that has been handed away.
        if (m_writeStatements.front().second.get() == m_insertStatement)
            m_insertStatement = nullptr;
        m_connection->giveBackWrite(m_writeStatements.front().first, std::move(m_writeStatements.front().second));
        m_writeStatements.erase(m_writeStatements.begin());
    }
    m_writeStatements.emplace_back(sql, m_connection->takeWrite(sql));
    // Each statement is held through a pointer, so the reference, and m_insertStatement made from
    // it, stays good when the list grows or shifts. It ends when the statement itself is given
    // back.
    return *m_writeStatements.back().second;
}

namespace {

// Texts of one kept statement's columns share their data: most compare by address.
bool sameText(const QString& a, const QString& b)
{
    return a.constData() == b.constData() || a == b;
}

}  // namespace

void SqlDataset::makeFields(const std::vector<ColumnInfo>& columns)
{
    // If the columns turn out the same, these very Field objects return to service, so a Field
    // pointer obtained before a requery still points to a live field. Otherwise they are destroyed
    // when this method ends.
    std::vector<std::unique_ptr<Field>> closed = std::move(m_closedFields);
    m_closedFields.clear();
    std::vector<FieldType> types(columns.size());
    bool same = closed.size() == columns.size();
    for (size_t c = 0; c < columns.size(); ++c) {
        const ColumnInfo& info = columns[c];
        // Worked out for every column even after a difference was found, because the rebuild below
        // takes its types from here.
        types[c] = info.type == FieldType::Unknown ? typeOfExpression(int(c)) : info.type;
        if (!same)
            continue;
        const ColumnInfo& kept = closed[c]->info();
        same = kept.type == types[c] && kept.size == info.size && sameText(kept.name, info.name)
               && sameText(kept.baseColumn, info.baseColumn) && sameText(kept.baseTable, info.baseTable);
    }
    if (same) {
        m_fields = std::move(closed);
        // The name map still describes these fields, so whether it was made is restored along with
        // them.
        m_fieldsByNameMade = m_closedFieldsByNameMade;
        return;
    }
    m_fields.clear();
    m_fieldsByNameMade = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        ColumnInfo info = columns[c];
        info.type = types[c];
        m_fields.push_back(std::make_unique<Field>(this, int(c), std::move(info)));
    }
}

void SqlDataset::close()
{
    // The insert's columns are positions in this opening's fields: kept only when the next
    // opening gives the same fields (open).
    m_state = State::Inactive;
    // Has to come before m_countFrom is cleared, since the statement is given back under that
    // text.
    giveBackUnread();
    m_unreadTotal = -1;
    m_countFrom.clear();
    m_countValues.clear();
    // requery closes, and open then closes again. The second time there are no fields, and the
    // ones set aside by the first must not be overwritten with an empty list.
    if (!m_fields.empty()) {
        m_closedFields = std::move(m_fields);
        m_closedFieldsByNameMade = m_fieldsByNameMade;
    }
    m_fields.clear();
    // Zero makes findField skip its remembered names while the dataset is closed.
    m_fieldsSerial = 0;
    m_fieldsByNameMade = false;
    m_store.reset(0);
    m_nav.order.clear();
    m_buffer.clear();
    m_changed.clear();
    m_nav.position = -1;
    m_nav.bof = m_nav.eof = true;
    m_positionsValid = false;
    m_targetResolved = false;
}

void SqlDataset::requery()
{
    close();
    open();
}

void SqlDataset::checkActive() const
{
    if (m_state == State::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void SqlDataset::checkConnected() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
}

void SqlDataset::checkBrowseMode()
{
    checkActive();
    // Runs before each move, so a change is never left behind on another row. An insert in which
    // nothing was changed is dropped rather than written as an empty row. If the post raises, the
    // move does not happen and the edit stays open.
    if (editing()) {
        if (modified())
            doPost();
        else
            cancel();
    }
}

int SqlDataset::currentRow() const
{
    return m_nav.currentRow();
}

void SqlDataset::first()
{
    checkBrowseMode();
    m_nav.first();
}

void SqlDataset::last()
{
    checkBrowseMode();
    // The last row is known only once the whole result has been read.
    readRest();
    m_nav.last();
}

int SqlDataset::moveBy(int distance)
{
    checkBrowseMode();
    // From index 10 a move of 5 asks for 16 rows, indexes 0 to 15. The sum is made in 64 bits and
    // capped, so a huge distance cannot overflow. Moving back needs no reading, as earlier rows
    // are already held.
    if (distance > 0)  // one row beyond the target tells whether the move ends at Eof
        readUpTo(int(std::min<qint64>(std::numeric_limits<int>::max(), qint64(m_nav.position) + distance + 1)));
    return m_nav.moveBy(distance);
}

int SqlDataset::recNo() const
{
    // Numbers start at 1, and 0 means no current row. During an insert this is the place the new
    // row will take: m_insertAt of 3 gives 4.
    if (m_state == State::Insert)
        return m_insertAt + 1;
    return m_nav.position < 0 ? 0 : m_nav.position + 1;
}

void SqlDataset::setRecNo(int recNo)
{
    checkBrowseMode();
    // Reading comes before the clamp in the cursor: with 64 of 300 rows held, a request for 250
    // must reach row 250 and not stop at 64, while 500 ends at 300.
    readUpTo(recNo);
    m_nav.setRecNo(recNo);
}

Field& SqlDataset::field(int index)
{
    return db::FieldAt(m_fields, index);
}

// Folds as the case-blind comparison does, one UTF-16 unit at a time; a name with a
// surrogate is left to the plain search, where the two could part.
size_t SqlDataset::FoldedNameHash::operator()(const QString& name) const
{
    // Names that FoldedNameEqual calls equal must hash alike, hence the folding. "Id" and "ID"
    // both start at 2, their length, then give 2 * 31 + 105 = 167 and 167 * 31 + 100 = 5277.
    size_t hash = size_t(name.size());
    for (const QChar c : name) {
        // Names are nearly always ASCII, where folding is lowering A to Z.
        const char16_t u = c.unicode();
        const char16_t folded = u < 0x80 ? char16_t(u >= u'A' && u <= u'Z' ? u + 32 : u) : c.toCaseFolded().unicode();
        hash = hash * 31 + folded;
    }
    return hash;
}

// Names are nearly always ASCII, compared here a unit at a time; the first pair with a unit
// beyond ASCII leaves the rest to the case-blind comparison.
bool SqlDataset::FoldedNameEqual::operator()(const QString& a, const QString& b) const
{
    if (a.size() != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t p = x[i].unicode(), q = y[i].unicode();
        if (p == q)
            continue;
        if (p >= 0x80 || q >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 folds A to Z onto a to z, but it also joins other pairs: "[" (0x5B) and
        // "{" (0x7B) both become 0x7B. The range test keeps such pairs different.
        if ((p | 0x20) != (q | 0x20) || (p | 0x20) < u'a' || (p | 0x20) > u'z')
            return false;
    }
    return true;
}

Field* SqlDataset::findField(const QString& name)
{
    const QString::DataPointer& text = name.data_ptr();
    if (m_fieldsSerial != 0) {
        // Recognises a name by the address of its text, without hashing it. This holds because
        // each entry keeps its own QString: the shared data cannot be freed and reused for another
        // name, and a caller changing its string gets a new copy. The serial ties the index to the
        // present fields.
        for (const NameSeen& seen : m_namesSeen)
            if (seen.serial == m_fieldsSerial && seen.name.data_ptr().isSharedWith(text)
                && seen.name.constData() == name.constData() && seen.name.size() == name.size())
                return seen.index < 0 ? nullptr : m_fields[size_t(seen.index)].get();
    }
    Field* found = lookUpField(name);
    // A text with storage of its own (not a literal of the program's, nor raw data its
    // owner may write over) is kept.
    if (m_fieldsSerial != 0 && text.isMutable()) {
        // Slots are overwritten in turn, the oldest first. A name that was not found is remembered
        // as -1, so asking for it again is as quick.
        NameSeen& seen = m_namesSeen[m_nextNameSeen++ % m_namesSeen.size()];
        seen = NameSeen{name, m_fieldsSerial, found ? found->index() : -1};
    }
    return found;
}

Field* SqlDataset::lookUpField(const QString& name)
{
    // Built at the first look-up by name, so an opening whose fields are reached only by index
    // never pays for it.
    if (!m_fieldsByNameMade) {
        m_fieldsByNameMade = true;
        m_closedFieldsByNameMade = false;  // the map is made for these fields now
        m_fieldsByName.clear();
        m_fieldsByNameUsable = true;
        for (int i = 0; i < int(m_fields.size()) && m_fieldsByNameUsable; ++i) {
            const QString& own = m_fields[size_t(i)]->fieldName();
            // One field name with a surrogate makes the map unusable for this set of fields. The
            // loop then stops, and the partly filled map is not consulted.
            m_fieldsByNameUsable = std::none_of(own.begin(), own.end(), [](QChar c) { return c.isSurrogate(); });
            m_fieldsByName.try_emplace(own, i);  // the first of a name wins
        }
    }
    if (!m_fieldsByNameUsable || std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); }))
        return Dataset::findField(name);
    const auto found = m_fieldsByName.find(name);
    return found == m_fieldsByName.end() ? nullptr : m_fields[size_t(found->second)].get();
}

QVariant SqlDataset::cellValue(int row, int column) const
{
    // The kind of the stored cell decides first and the type of the column second, since the two
    // can differ. In a date column a number is taken as a day number and a text as an ISO date. A
    // text that cannot be read as the column's type is returned as text instead of raising.
    const Cell& c = m_store.cell(row, column);
    const FieldType type = m_fields[size_t(column)]->dataType();
    switch (c.kind) {
    case Cell::Null: return {};
    case Cell::Integer:
        return isDateType(type) ? QVariant(daynum::toDateTime(double(c.integer))) : QVariant(qlonglong(c.integer));
    case Cell::Float: return isDateType(type) ? QVariant(daynum::toDateTime(c.real)) : QVariant(c.real);
    case Cell::Blob: {
        const std::string_view b = m_store.bytes(c);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    case Cell::Text: {
        const QString text = m_store.text(c);
        if (isDateType(type)) {
            if (auto d = readIsoDateText(text))
                return *d;
        } else if (!isTextType(type) && type != FieldType::Blob) {
            // A number column may hold a text (SQLite keeps what it is given).
            try {
                return valueForField(text, type, m_format);
            } catch (const EDatabaseError&) {
            }
        }
        return text;
    }
    }
    return {};
}

bool SqlDataset::modified() const
{
    return editing() && std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end();
}

void SqlDataset::doEdit()
{
    checkActive();
    if (editing())
        return;
    // There is no row to edit, so editing an empty dataset starts a new one.
    if (m_nav.order.empty()) {
        doInsert();
        return;
    }
    const int row = currentRow();
    m_buffer.assign(m_fields.size(), QVariant());
    // The whole row is copied, though doPost writes only the columns marked in m_changed. The
    // store keeps the old values until then, and keyCondition needs them to find the row.
    for (int c = 0; c < fieldCount(); ++c)
        m_buffer[size_t(c)] = cellValue(row, c);
    m_changed.assign(m_fields.size(), false);
    m_state = State::Edit;
}

void SqlDataset::startInsert(int position)
{
    m_buffer.assign(m_fields.size(), QVariant());
    m_changed.assign(m_fields.size(), false);
    // No row is added to the store yet. Only the intended place in the order is noted, and
    // m_nav.position stays where it was, so cancel merely has to drop the buffer.
    m_insertAt = position;
    m_state = State::Insert;
    m_nav.bof = m_nav.eof = false;
}

void SqlDataset::doInsert()
{
    checkBrowseMode();
    // The new row goes in front of the current one, or to the start when there is none.
    startInsert(m_nav.position < 0 ? 0 : m_nav.position);
}

void SqlDataset::doAppend()
{
    checkBrowseMode();
    // The place after the last row is known only when no rows remain unread.
    readRest();
    startInsert(int(m_nav.order.size()));
}

void SqlDataset::cancel()
{
    if (!editing())
        return;
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
    m_nav.bof = m_nav.order.empty();
    m_nav.eof = m_nav.order.empty();
}

void SqlDataset::resolveUpdateTarget()
{
    if (m_targetResolved)
        return;
    // Done once per opening; open and close clear the flag.
    m_targetResolved = true;
    // A keyed table is opened again after each row it appends: the same statement under
    // the same structure writes to the same table by the same key.
    const quint64 structure = m_connection->keptStructure();
    // A structure of 0 means nothing may be reused. Otherwise m_updateTable and m_keyColumns from
    // the earlier opening still hold: the key columns are field positions, and the same text under
    // the same structure has the same fields.
    if (structure != 0 && m_target.structure == structure && m_target.readFrom == m_readFrom)
        return;
    // Forgotten before the search, so that after an error in it the next opening searches again
    // instead of trusting half-made results.
    m_target = {};
    findUpdateTarget();
    m_target = {structure, m_readFrom};
}

void SqlDataset::findUpdateTarget()
{
    // A table read writes to its own table. For a command text, the base tables of its columns
    // must agree without regard to case. Columns without one, such as expressions, are passed
    // over.
    m_updateTable = m_tableName;
    m_keyColumns.clear();
    if (m_updateTable.isEmpty()) {
        for (const auto& f : m_fields) {
            const QString& t = f->info().baseTable;
            if (t.isEmpty())
                continue;
            if (m_updateTable.isEmpty())
                m_updateTable = t;
            else if (m_updateTable.compare(t, Qt::CaseInsensitive) != 0) {
                m_updateTable.clear();  // a join: no single table to write to
                return;
            }
        }
    }
    if (m_updateTable.isEmpty())
        return;
    // The key is matched by base column, so in "SELECT ID AS N FROM T" the field N serves for the
    // key ID. A table without a primary key leaves m_keyColumns empty, which keyCondition treats
    // like a key that was not read.
    for (const QString& key : m_connection->primaryKey(m_updateTable)) {
        int found = -1;
        for (int c = 0; c < fieldCount(); ++c) {
            const ColumnInfo& info = m_fields[size_t(c)]->info();
            const QString& column = info.baseColumn.isEmpty() ? info.name : info.baseColumn;
            if (column.compare(key, Qt::CaseInsensitive) == 0)
                found = c;
        }
        if (found < 0) {  // the key is not read: match the row by all its values
            m_keyColumns.clear();
            return;
        }
        m_keyColumns.push_back(found);
    }
}

int SqlDataset::identityColumn() const
{
    // A declared AutoInc field comes first. The second rule uses m_keyColumns, so
    // resolveUpdateTarget must have run before. -1 means no column is filled in from the database
    // after an insert.
    for (int c = 0; c < fieldCount(); ++c)
        if (m_fields[size_t(c)]->dataType() == FieldType::AutoInc)
            return c;
    if (m_keyColumns.size() == 1 && m_connection->driver().datesAreText()
        && isIntegerType(m_fields[size_t(m_keyColumns.front())]->dataType()))
        return m_keyColumns.front();  // SQLite numbers an INTEGER PRIMARY KEY by itself
    return -1;
}

QString SqlDataset::keyCondition(int row, QVariantList& values) const
{
    Driver& driver = m_connection->driver();
    const bool rawDates = driver.datesAreText();
    // The values are appended in the order of the marks. In an UPDATE the SET values are already
    // in the list, so changing A by key ID gives the new A, then the ID. They come from the store
    // rather than m_buffer, so a row whose key is being changed is still found by its old key.
    std::vector<int> columns = m_keyColumns;
    if (columns.empty()) {
        for (int c = 0; c < fieldCount(); ++c) {
            const FieldType t = m_fields[size_t(c)]->dataType();
            // Without a usable key each column that comes from the table takes part, except Blob
            // and Memo ones. Expressions of a command text are left out, as the table has no such
            // column.
            if (!m_fields[size_t(c)]->info().baseColumn.isEmpty() || !m_tableName.isEmpty())
                if (t != FieldType::Blob && t != FieldType::Memo)
                    columns.push_back(c);
        }
    }
    QStringList parts;
    for (int c : columns) {
        const ColumnInfo& info = m_fields[size_t(c)]->info();
        const QString name = driver.quoteName(info.baseColumn.isEmpty() ? info.name : info.baseColumn);
        const Cell& cell = m_store.cell(row, c);
        // In SQL a comparison with NULL by "=" is never true, so a null needs its own test and
        // binds no value.
        if (cell.kind == Cell::Null) {
            parts << name + QStringLiteral(" IS NULL");
            continue;
        }
        parts << name + QStringLiteral(" = ?");
        if (cell.kind == Cell::Text && (rawDates || !isDateType(info.type)))
            values << m_store.text(cell);  // the stored text itself, so the match is exact
        else
            values << cellValue(row, c);
    }
    return parts.join(QStringLiteral(" AND "));
}

void SqlDataset::storeValue(int row, int column, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        m_store.setNull(row, column);
        return;
    }
    // The type of the value picks the kind of cell, whatever the column is declared as. A Bool
    // becomes 0 or 1, and a date and time becomes an ISO text that cellValue reads back. A new
    // text or blob is added to the store's blocks, and the bytes it replaces stay there until the
    // store is reset.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool: m_store.setInteger(row, column, value.toLongLong()); break;
    case QMetaType::Double: m_store.setFloat(row, column, value.toDouble()); break;
    case QMetaType::QDateTime: {
        const QByteArray iso = isoDateText(value.toDateTime()).toUtf8();
        m_store.setText(row, column, std::string_view(iso.constData(), size_t(iso.size())));
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        m_store.setBlob(row, column, std::string_view(b.constData(), size_t(b.size())));
        break;
    }
    case QMetaType::QString: m_store.setText(row, column, Utf8Text(value.toString()).bytes()); break;
    default: {
        const QByteArray u = value.toString().toUtf8();
        m_store.setText(row, column, std::string_view(u.constData(), size_t(u.size())));
    }
    }
}

void SqlDataset::doPost()
{
    checkActive();
    checkConnected();
    if (!editing())
        return;
    // Nothing may be written while rows remain unread: readUpTo relies on the cursor order still
    // being the order of reading, and recordCount on the count matching the open result.
    readRest();
    // Only an edit without changes ends here. An unchanged insert that is posted outright goes on
    // and writes a row.
    if (m_state == State::Edit && !modified()) {
        cancel();
        return;
    }
    resolveUpdateTarget();
    if (m_updateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Insufficient base table information for updating or refreshing."));
    m_connection->noteWrite(m_updateTable);
    Driver& driver = m_connection->driver();
    auto table = [&] { return quotedTable(driver, m_updateTable); };
    auto columnName = [&](int c) {
        const ColumnInfo& info = m_fields[size_t(c)]->info();
        return driver.quoteName(info.baseColumn.isEmpty() ? info.name : info.baseColumn);
    };
    // In a table read every column belongs to the table. In a command text only a column with a
    // base column can be written.
    auto writable = [&](int c) { return !m_fields[size_t(c)]->info().baseColumn.isEmpty() || !m_tableName.isEmpty(); };
    QVariantList values;
    if (m_state == State::Edit) {
        const int row = currentRow();
        QStringList sets;
        for (int c = 0; c < fieldCount(); ++c)
            if (m_changed[size_t(c)] && writable(c)) {
                sets << columnName(c) + QStringLiteral(" = ?");
                values << m_buffer[size_t(c)];
            }
        if (!sets.isEmpty()) {
            const QString sql = QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET ")
                                + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                                + keyCondition(row, values);
            Statement& st = writeStatement(sql);
            for (int i = 0; i < values.size(); ++i)
                st.bind(i, values[i]);
            st.execute();
            // Raised before the store is touched. The state and the buffer stay too, so after this
            // or a database error the edit can be posted again or cancelled.
            if (st.rowsAffected() == 0)
                throw EDatabaseError(kNotLocated);
        }
        // Covers each changed column, also those left out of the UPDATE because they cannot be
        // written. These show their new value until the dataset is read again.
        for (int c = 0; c < fieldCount(); ++c)
            if (m_changed[size_t(c)])
                storeValue(row, c, m_buffer[size_t(c)]);
    } else {
        const int identity = identityColumn();
        std::vector<int> columns;
        columns.reserve(size_t(fieldCount()));
        // Null columns are left out, so the database applies its defaults. With ID as AutoInc,
        // NAME set and NOTE null, the statement names NAME alone. An integer key that SQLite
        // numbers is sent when it was given a value, but an AutoInc column never is.
        for (int c = 0; c < fieldCount(); ++c)
            if (writable(c) && !m_buffer[size_t(c)].isNull()
                && (c != identity || m_fields[size_t(c)]->dataType() != FieldType::AutoInc))
                columns.push_back(c);
        // Rows appended one after another mostly fill the same columns; then neither the text nor
        // the statement has to be made again.
        if (!m_insertStatement || columns != m_insertColumns) {
            QStringList names;
            for (int c : columns)
                names << columnName(c);
            QString sql = QStringLiteral("INSERT INTO ") + table();
            if (names.isEmpty())
                sql += QStringLiteral(" DEFAULT VALUES");
            else
                sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                       + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
            m_insertStatement = &writeStatement(sql);
            m_insertColumns = std::move(columns);
            m_insertFieldNames.clear();
            for (const auto& field : m_fields)
                m_insertFieldNames << field->fieldName();
        }
        Statement& st = *m_insertStatement;
        // Uses m_insertColumns, since the local list has been moved from when the statement was
        // just built.
        for (size_t i = 0; i < m_insertColumns.size(); ++i)
            st.bind(int(i), m_buffer[size_t(m_insertColumns[i])]);
        st.execute();
        // Asked for directly after the insert, before another statement on this connection can
        // change the answer, and only when no value was given.
        if (identity >= 0 && m_buffer[size_t(identity)].isNull())
            m_buffer[size_t(identity)] = qlonglong(driver.lastIdentity());
        // The row gets the next physical number, and only the order decides where it shows. With
        // order 0, 1, 2 and m_insertAt 1, row 3 makes it 0, 3, 1, 2. Bookmarks on the other rows
        // stay good.
        const int row = m_store.appendRow();
        for (int c = 0; c < fieldCount(); ++c)
            storeValue(row, c, m_buffer[size_t(c)]);
        const int at = std::clamp(m_insertAt, 0, int(m_nav.order.size()));
        m_nav.order.insert(m_nav.order.begin() + at, row);
        m_positionsValid = false;
        m_nav.position = at;
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
    m_nav.bof = m_nav.eof = false;
}

void SqlDataset::doDelete()
{
    checkActive();
    checkConnected();
    readRest();
    // The new row exists only in the buffer, so deleting it means dropping the insert, with no
    // statement run.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Ends an edit without writing it; in Browse it does nothing.
    cancel();
    if (m_nav.order.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    resolveUpdateTarget();
    if (m_updateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Insufficient base table information for updating or refreshing."));
    m_connection->noteWrite(m_updateTable);
    Driver& driver = m_connection->driver();
    QVariantList values;
    const QString sql = QStringLiteral("DELETE FROM ") + quotedTable(driver, m_updateTable) + QStringLiteral(" WHERE ")
                        + keyCondition(currentRow(), values);
    Statement& st = writeStatement(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i, values[i]);
    st.execute();
    if (st.rowsAffected() == 0)
        throw EDatabaseError(kNotLocated);
    // Only the order loses the row. The store keeps it, so the physical numbers of the others do
    // not shift, and a bookmark on this one becomes invalid.
    m_nav.order.erase(m_nav.order.begin() + m_nav.position);
    m_positionsValid = false;
    // The following row slides into the same position. After deleting the last of three rows the
    // position goes from 2 to 1, and after deleting the only row it becomes -1.
    if (m_nav.position >= int(m_nav.order.size()))
        m_nav.position = int(m_nav.order.size()) - 1;
    m_nav.bof = m_nav.eof = m_nav.order.empty();
}

void SqlDataset::rebuildPositions() const
{
    if (m_positionsValid)
        return;
    // Turns the order round, from physical row to place, with -1 for a row no longer shown. Four
    // stored rows in the order 0, 3, 1 give 0, 2, -1, 1.
    m_position.assign(size_t(m_store.rowCount()), -1);
    for (int i = 0; i < int(m_nav.order.size()); ++i)
        m_position[size_t(m_nav.order[size_t(i)])] = i;
    m_positionsValid = true;
}

SqlDataset::Bookmark SqlDataset::bookmark() const
{
    // A physical row number, or -1 without a current row. It survives inserts, deletes and
    // sorting, but not a close: after the next opening the same number may stand for another row.
    return currentRow();
}

bool SqlDataset::bookmarkValid(Bookmark bookmark) const
{
    if (m_state == State::Inactive || bookmark < 0 || bookmark >= m_store.rowCount())
        return false;
    rebuildPositions();
    return m_position[size_t(bookmark)] >= 0;
}

void SqlDataset::gotoBookmark(Bookmark bookmark)
{
    // Comes first because a post in here can change the order. bookmarkValid then renews
    // m_position, which the assignment below reads.
    checkBrowseMode();
    if (!bookmarkValid(bookmark))
        throw EDatabaseError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                            "Requested operation requires a current record."));
    m_nav.position = m_position[size_t(bookmark)];
    m_nav.bof = m_nav.eof = false;
}

}  // namespace zentra::db
