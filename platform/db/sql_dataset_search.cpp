// Finding rows of a dataset: by values (locate) and by a table index (order and seek).

#include "platform/db/sql_dataset.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/iso_date.h"
#include "platform/db/unicode_fold.h"

#include <algorithm>

namespace zentra::db {

// Finds rows by walking m_nav.order, which lists row numbers of m_store in their present order.
// locate tests rows against a key made from field names and values, while seek compares the fields
// of the current index, so setIndexName must have set one first. setIndexName also sorts an open
// dataset through sortByIndex. Both searches call readRest before walking and stop at the first
// match; on a miss locate leaves m_nav as it is, but seek sets eof.
bool SqlDataset::locate(const QString& fieldNames, const QVariantList& values, int options)
{
    checkBrowseMode();
    readRest();
    const LocateKey key = locateKey(fieldNames, values, options);
    if (!key.possible)
        return false;
    for (int i = 0; i < int(m_nav.order.size()); ++i) {
        const int row = m_nav.order[size_t(i)];
        bool match = true;
        for (size_t k = 0; k < key.fields.size() && match; ++k)
            match = key.matches(k, cellValue(row, key.fields[k]->index()));
        if (match) {
            m_nav.position = i;
            m_nav.bof = m_nav.eof = false;
            return true;
        }
    }
    return false;
}

// An empty name drops the index fields but leaves the rows in their present order, since
// sortByIndex does nothing without fields.
void SqlDataset::setIndexName(const QString& name)
{
    // A table opened again on its current index finds the index as it was while the
    // structure stays.
    const quint64 structure = m_connection ? m_connection->keptStructure() : 0;
    const bool known = structure != 0 && m_indexStructure == structure && !name.isEmpty() && name == m_indexName
                       && !m_tableName.isEmpty();
    m_indexName = name;
    // Stays 0 until the index has been found: if the lookup throws, the new name is kept without
    // fields, and a second call with it must search again rather than count as known.
    m_indexStructure = 0;
    if (!known) {
        m_indexFields.clear();
        m_indexDescending.clear();
    }
    if (!name.isEmpty() && !known) {
        if (!m_connection || m_tableName.isEmpty())
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
        bool found = false;
        for (const IndexInfo& index : m_connection->indexes(m_tableName))
            if (index.name.compare(name, Qt::CaseInsensitive) == 0) {
                m_indexFields = index.fields;
                // The providers report one direction per index.
                m_indexDescending.assign(size_t(index.fields.size()), index.descending);
                found = true;
                break;
            }
        if (!found)
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    }
    if (!name.isEmpty())
        m_indexStructure = structure;
    if (isActive()) {
        checkBrowseMode();
        sortByIndex();
    }
}

namespace {

// SQLite's order of storage classes: NULL, numbers, texts, blobs.
int kindRank(Cell::Kind k)
{
    switch (k) {
    case Cell::Null: return 0;
    case Cell::Integer:
    case Cell::Float: return 1;
    case Cell::Text: return 2;
    default: return 3;
    }
}

double numberOf(const Cell& c)
{
    return c.kind == Cell::Integer ? double(c.integer) : c.real;
}

}  // namespace

// Kinds are ranked before contents are looked at: the text "10" comes after the integer 11,
// because rank 2 against rank 1 gives 1.
int SqlDataset::compareCells(int rowA, int rowB, int column) const
{
    const Cell& a = m_store.cell(rowA, column);
    const Cell& b = m_store.cell(rowB, column);
    const int ra = kindRank(a.kind), rb = kindRank(b.kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0: return 0;
    case 1: {
        // Two integers are compared as such, since as doubles 9007199254740993 and
        // 9007199254740992 would come out equal.
        if (a.kind == Cell::Integer && b.kind == Cell::Integer)
            return a.integer < b.integer ? -1 : a.integer > b.integer;
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : x > y;
    }
    case 2: return fold::compareUtf8(m_store.bytes(a), m_store.bytes(b));
    default: {
        const int c = m_store.bytes(a).compare(m_store.bytes(b));
        return c < 0 ? -1 : c > 0;
    }
    }
}

// Negative, zero or positive as the cell sorts before, with or after the value, null first.
// Numbers must arrive as LongLong or Double: an Int variant would reach the default branch and be
// treated as text. seek passes its values through valueForField beforehand.
int SqlDataset::compareWithValue(int row, int column, const QVariant& value) const
{
    const Cell& a = m_store.cell(row, column);
    if (value.isNull())
        return a.kind == Cell::Null ? 0 : 1;
    if (a.kind == Cell::Null)
        return -1;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double: {
        if (a.kind != Cell::Integer && a.kind != Cell::Float)
            return kindRank(a.kind) < 1 ? -1 : 1;
        const double x = numberOf(a), y = value.toDouble();
        return x < y ? -1 : x > y;
    }
    case QMetaType::QDateTime: {
        if (a.kind != Cell::Text)
            return kindRank(a.kind) < 2 ? -1 : 1;
        // The cell matches only if its bytes are exactly what isoDateText writes for the value;
        // the same moment written in another form is no match.
        const QByteArray iso = isoDateText(value.toDateTime()).toUtf8();
        const int c = m_store.bytes(a).compare(std::string_view(iso.constData(), size_t(iso.size())));
        return c < 0 ? -1 : c > 0;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        const int c = m_store.bytes(a).compare(std::string_view(b.constData(), size_t(b.size())));
        return c < 0 ? -1 : c > 0;
    }
    default: {
        if (a.kind != Cell::Text)
            return kindRank(a.kind) < 2 ? -1 : 1;
        const QByteArray u = value.toString().toUtf8();
        return fold::compareUtf8(m_store.bytes(a), std::string_view(u.constData(), size_t(u.size())));
    }
    }
}

void SqlDataset::sortByIndex()
{
    if (m_indexFields.isEmpty())
        return;
    readRest();
    std::vector<std::pair<int, bool>> keys;  // field index, descending
    for (qsizetype i = 0; i < m_indexFields.size(); ++i)
        keys.emplace_back(fieldByName(m_indexFields[i]).index(), m_indexDescending[size_t(i)]);
    // Kept as a row number of m_store, because m_nav.position is only a place in the order and
    // could point to a different row after the sort.
    const int current = currentRow();
    std::stable_sort(m_nav.order.begin(), m_nav.order.end(), [&](int a, int b) {
        for (const auto& [column, descending] : keys) {
            const int c = compareCells(a, b, column);
            // For cells 5 and 3, c is 1: descending answers true and puts 5 first, ascending
            // answers false. A tie goes to the next column, and rows equal in every column keep
            // their earlier order.
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    m_positionsValid = false;
    if (current >= 0) {
        rebuildPositions();
        m_nav.position = m_position[size_t(current)];
    }
}

bool SqlDataset::seek(const QVariantList& values)
{
    checkBrowseMode();
    if (m_indexFields.isEmpty())
        throw EDatabaseError(QStringLiteral("Seek needs an index (set the index name first)"));
    readRest();
    // Fewer values than index fields search by the leading fields: with an index on two fields,
    // one value finds the first row whose first field equals it. Surplus values are ignored, and
    // an empty list matches the first row.
    const qsizetype n = std::min(values.size(), m_indexFields.size());
    std::vector<std::pair<int, QVariant>> keys;
    for (qsizetype i = 0; i < n; ++i) {
        Field& f = fieldByName(m_indexFields[i]);
        QVariant v;
        try {
            v = valueForField(values[i], f.dataType(), m_format);
        } catch (const EDatabaseError&) {
            // A value that cannot be converted to the field's type ends as a miss, not as an error
            // for the caller.
            m_nav.eof = true;
            return false;
        }
        keys.emplace_back(f.index(), v);
    }
    for (int i = 0; i < int(m_nav.order.size()); ++i) {
        const int row = m_nav.order[size_t(i)];
        bool match = true;
        for (const auto& [column, value] : keys)
            if (compareWithValue(row, column, value) != 0) {
                match = false;
                break;
            }
        if (match) {
            m_nav.position = i;
            m_nav.bof = m_nav.eof = false;
            return true;
        }
    }
    m_nav.eof = true;
    return false;
}

}  // namespace zentra::db
