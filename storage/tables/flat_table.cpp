#include "storage/tables/flat_table.h"

#include "platform/base/codepage.h"
#include "platform/base/day_number.h"
#include "platform/db/db_error.h"
#include "platform/db/field_lookup.h"
#include "platform/db/field_values.h"
#include "platform/db/unicode_fold.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zentra {

using db::Cell;
using db::EDatabaseError;
using db::FieldType;

bool IsFlatFieldType(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::WideString: return true;
    default: return false;
    }
}

namespace {

QStringList splitFieldNames(const QString& names)
{
    QStringList list;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            list << n.trimmed();
    return list;
}

// A copy of a cell of one store into another (or the same) store.
void putCell(db::RowStore& to, int row, int column, const Cell& c, const db::RowStore& from)
{
    switch (c.kind) {
    case Cell::Null: to.setNull(row, column); break;
    case Cell::Integer: to.setInteger(row, column, c.integer); break;
    case Cell::Float: to.setFloat(row, column, c.real); break;
    case Cell::Text: to.setText(row, column, from.bytes(c)); break;
    case Cell::Blob: to.setBlob(row, column, from.bytes(c)); break;
    }
}

// Cut a text to the field's size, never between the two halves of a surrogate pair.
QString fitted(QString text, int size)
{
    if (size > 0 && text.size() > size) {
        qsizetype n = size;
        if (text.at(n - 1).isHighSurrogate())
            --n;
        text.truncate(n);
    }
    return text;
}

}  // namespace

bool isValidFlatFieldName(const QString& name)
{
    return !name.isEmpty() && name.trimmed().size() == name.size() && !name.contains(u';');
}

TZFlatTable::TZFlatTable() : m_format(AppFormatSettings()), m_store(std::make_unique<db::RowStore>())
{
    m_store->reset(0);
}

TZFlatTable::~TZFlatTable() = default;

void TZFlatTable::checkActive() const
{
    if (m_state == State::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TZFlatTable::checkInactive() const
{
    if (m_state != State::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TZFlatTable::resetRows()
{
    m_store->reset(fieldCount());
    m_nav.order.clear();
    m_hidden.clear();
    m_filtered = false;
    m_deadRows = 0;
}

void TZFlatTable::addFieldDef(const QString& name, FieldType type, int size)
{
    checkInactive();
    if (!isValidFlatFieldName(name))
        throw EDatabaseError(QStringLiteral("Invalid field name '%1'").arg(name));
    if (findField(name))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    if (!IsFlatFieldType(type))
        throw EDatabaseError(QStringLiteral("Field '%1' is of an unsupported type (%2)").arg(name).arg(int(type)));
    if (size < 0)
        throw EDatabaseError(QStringLiteral("Invalid field size %1 for field '%2'").arg(size).arg(name));
    db::ColumnInfo info;
    info.name = name;
    info.type = type;
    info.size = (type == FieldType::String || type == FieldType::WideString) ? size : 0;
    m_fields.push_back(std::make_unique<db::Field>(this, fieldCount(), std::move(info)));
    resetRows();
}

void TZFlatTable::addIndexDef(const QString& name, const QString& fieldNames, int options)
{
    checkInactive();
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Index name missing"));
    for (const FlatIndexDef& d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate index name '%1'").arg(name));
    const QStringList fields = splitFieldNames(fieldNames);
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("Index '%1' has no fields").arg(name));
    for (const QString& f : fields)
        fieldByName(f);
    if (options & ~int(IndexDescending))
        throw EDatabaseError(QStringLiteral("Invalid options %1 for index '%2'").arg(options).arg(name));
    m_indexes.push_back({name, fields.join(u';'), options});
}

void TZFlatTable::clearDefinitions()
{
    checkInactive();
    m_fields.clear();
    m_indexes.clear();
    m_indexFieldNames.clear();
    m_indexName.clear();
    m_sortKeys.clear();
    resetRows();
}

std::vector<std::pair<int, bool>> TZFlatTable::keysOfFields(const QString& fieldNames)
{
    std::vector<std::pair<int, bool>> keys;
    for (const QString& f : splitFieldNames(fieldNames))
        keys.emplace_back(fieldByName(f).index(), false);
    return keys;
}

std::vector<std::pair<int, bool>> TZFlatTable::keysOfIndex(const QString& name)
{
    for (const FlatIndexDef& d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            auto keys = keysOfFields(d.fields);
            for (auto& key : keys)
                key.second = (d.options & IndexDescending) != 0;
            return keys;
        }
    throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
}

void TZFlatTable::open()
{
    close();
    applyOrder(m_indexName.isEmpty() ? keysOfFields(m_indexFieldNames) : keysOfIndex(m_indexName));
    m_state = State::Browse;
    m_nav.position = m_nav.order.empty() ? -1 : 0;
    m_nav.bof = true;
    m_nav.eof = m_nav.order.empty();
}

void TZFlatTable::close()
{
    cancel();
    m_state = State::Inactive;
    m_nav.position = -1;
    m_nav.bof = m_nav.eof = true;
}

// On an open table the new order applies at once (a pending edit is posted first); on a
// closed one it is checked and applied when the table opens.
void TZFlatTable::setIndexFieldNames(const QString& fieldNames)
{
    if (isActive()) {
        checkBrowseMode();
        applyOrder(keysOfFields(fieldNames));
    }
    m_indexFieldNames = fieldNames;
    m_indexName.clear();
}

void TZFlatTable::setIndexName(const QString& name)
{
    if (isActive()) {
        checkBrowseMode();
        applyOrder(name.isEmpty() ? std::vector<std::pair<int, bool>>() : keysOfIndex(name));
    }
    m_indexName = name;
    m_indexFieldNames.clear();
}

int TZFlatTable::compareCells(int rowA, int rowB, int column) const
{
    const Cell& a = m_store->cell(rowA, column);
    const Cell& b = m_store->cell(rowB, column);
    if (a.kind != b.kind) {
        // A column holds one kind of value, so only NULL (first) differs.
        return a.kind < b.kind ? -1 : 1;
    }
    switch (a.kind) {
    case Cell::Null: return 0;
    case Cell::Integer: return a.integer < b.integer ? -1 : a.integer > b.integer;
    case Cell::Float: {
        // NaN first, so the order stays total.
        const bool na = std::isnan(a.real), nb = std::isnan(b.real);
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        return a.real < b.real ? -1 : a.real > b.real;
    }
    case Cell::Text: return db::fold::compareUtf8(m_store->bytes(a), m_store->bytes(b));
    case Cell::Blob: {
        const int c = m_store->bytes(a).compare(m_store->bytes(b));
        return c < 0 ? -1 : c > 0;
    }
    }
    return 0;
}

// Rows with equal keys keep the order they were appended in (physical order).
bool TZFlatTable::rowLess(int a, int b) const
{
    for (const auto& [column, descending] : m_sortKeys) {
        const int c = compareCells(a, b, column);
        if (c != 0)
            return descending ? c > 0 : c < 0;
    }
    return a < b;
}

void TZFlatTable::applyOrder(std::vector<std::pair<int, bool>> keys)
{
    const int current = currentRow();
    m_sortKeys = std::move(keys);
    if (m_sortKeys.empty())
        std::sort(m_nav.order.begin(), m_nav.order.end());
    else
        std::sort(m_nav.order.begin(), m_nav.order.end(), [this](int a, int b) { return rowLess(a, b); });
    if (current >= 0 && m_state != State::Inactive) {
        m_nav.position = int(std::find(m_nav.order.begin(), m_nav.order.end(), current) - m_nav.order.begin());
        Q_ASSERT(m_nav.position < int(m_nav.order.size()));  // sorting only reorders the rows
    }
}

int TZFlatTable::placeInOrder(int row)
{
    const auto at = m_sortKeys.empty() ? std::lower_bound(m_nav.order.begin(), m_nav.order.end(), row)
                                       : std::lower_bound(m_nav.order.begin(), m_nav.order.end(), row,
                                                          [this](int a, int b) { return rowLess(a, b); });
    const int position = int(at - m_nav.order.begin());
    m_nav.order.insert(at, row);
    return position;
}

void TZFlatTable::checkBrowseMode()
{
    checkActive();
    if (editing()) {
        if (modified())
            doPost();
        else
            cancel();
    }
}

int TZFlatTable::currentRow() const
{
    if (editing())
        return m_editRow;
    return m_nav.currentRow();
}

void TZFlatTable::first()
{
    checkBrowseMode();
    m_nav.first();
}

void TZFlatTable::last()
{
    checkBrowseMode();
    m_nav.last();
}

int TZFlatTable::moveBy(int distance)
{
    checkBrowseMode();
    return m_nav.moveBy(distance);
}

int TZFlatTable::recNo() const
{
    if (m_state == State::Insert)
        return int(m_nav.order.size()) + 1;
    return m_nav.position < 0 ? 0 : m_nav.position + 1;
}

void TZFlatTable::setRecNo(int recNo)
{
    checkBrowseMode();
    m_nav.setRecNo(recNo);
}

db::Field& TZFlatTable::field(int index)
{
    return db::FieldAt(m_fields, index);
}

bool TZFlatTable::modified() const
{
    return editing() && std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end();
}

void TZFlatTable::doEdit()
{
    checkActive();
    if (editing())
        return;
    if (m_nav.order.empty()) {
        doAppend();
        return;
    }
    m_editRow = currentRow();
    m_savedCells.assign(m_fields.size(), Cell{});
    m_changed.assign(m_fields.size(), false);
    m_state = State::Edit;
}

void TZFlatTable::doAppend()
{
    checkBrowseMode();
    if (m_fields.empty())
        throw EDatabaseError(QStringLiteral("Cannot add a row to a table without fields"));
    m_editRow = m_store->appendRow();
    m_changed.assign(m_fields.size(), false);
    m_state = State::Insert;
    m_nav.bof = m_nav.eof = false;
}

void TZFlatTable::startChange(int column)
{
    if (m_state == State::Edit && !m_changed[size_t(column)])
        m_savedCells[size_t(column)] = m_store->cell(m_editRow, column);
    m_changed[size_t(column)] = true;
}

namespace {

// What a date field keeps of a date and time: the day alone for a date, the day number to
// the millisecond for a date and time; none for an invalid one.
std::optional<double> storedDay(const QDateTime& when, FieldType type)
{
    if (!when.isValid())
        return std::nullopt;
    return type == FieldType::Date ? daynum::fromDate(when.date()) : daynum::fromDateTime(when);
}

// The same for a day number, as its date and time would give it; a number outside
// (before, end) comes back as it is, for the caller to refuse.
std::optional<double> storedDay(double dayNumber, FieldType type, double before, double end)
{
    if (!std::isfinite(dayNumber))
        return std::nullopt;
    if (!(dayNumber > before && dayNumber < end))
        return dayNumber;
    const QDate date = daynum::toDate(dayNumber);
    if (!date.isValid())
        return std::nullopt;
    const double days = daynum::fromDate(date);
    if (type == FieldType::Date)
        return days;
    const double fraction = daynum::fromTime(daynum::toTime(dayNumber));
    return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace

void TZFlatTable::setFieldValue(const db::Field& field, const QVariant& value)
{
    if (!editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    const int column = field.index();
    const db::ColumnInfo& info = field.info();
    const bool dayNumber = db::isDateType(info.type) && value.typeId() == QMetaType::Double;
    // A day number goes in without the local QDateTime the conversion would make.
    QVariant v = dayNumber ? value : db::valueForField(value, info.type, m_format);  // may raise: nothing changed yet
    double day = 0;
    if (db::isDateType(info.type) && !v.isNull()) {
        const std::optional<double> stored = dayNumber
                                                 ? storedDay(value.toDouble(), info.type, kDayBeforeFirst, kEndDay)
                                                 : storedDay(v.toDateTime(), info.type);
        if (!stored) {
            v = QVariant();
        } else {
            day = *stored;
            if (!(day > kDayBeforeFirst && day < kEndDay))
                throw EDatabaseError(
                    QStringLiteral("'%1' is not a valid date and time")
                        .arg(dayNumber ? QString::number(value.toDouble()) : v.toDateTime().toString(Qt::ISODate)));
        }
    }
    startChange(column);
    if (v.isNull()) {
        m_store->setNull(m_editRow, column);
        return;
    }
    switch (info.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: m_store->setInteger(m_editRow, column, v.toLongLong()); break;
    case FieldType::Float: m_store->setFloat(m_editRow, column, v.toDouble()); break;
    case FieldType::Date:  // the day alone, as a date field keeps it
    case FieldType::DateTime: m_store->setFloat(m_editRow, column, day); break;
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        m_store->setBlob(m_editRow, column, std::string_view(b.constData(), size_t(b.size())));
        break;
    }
    default: {
        const QByteArray u = fitted(v.toString(), info.size).toUtf8();
        m_store->setText(m_editRow, column, std::string_view(u.constData(), size_t(u.size())));
    }
    }
}

void TZFlatTable::setFieldText(const db::Field& field, const QString& text)
{
    const int column = field.index();
    const db::ColumnInfo& info = field.info();
    if (!editing() || !db::isTextType(info.type)) {
        setFieldValue(field, QVariant(text));
        return;
    }
    // The common fill of exports and page caches: a text into a text field, no variant.
    startChange(column);
    const QByteArray u = fitted(text, info.size).toUtf8();
    m_store->setText(m_editRow, column, std::string_view(u.constData(), size_t(u.size())));
}

bool TZFlatTable::setFieldFloat(const db::Field& field, double value)
{
    const FieldType type = field.info().type;
    if (!editing() || !(type == FieldType::Float || db::isDateType(type)))
        return false;
    if (type != FieldType::Float) {
        const std::optional<double> day = storedDay(value, type, kDayBeforeFirst, kEndDay);
        if (!day || !(*day > kDayBeforeFirst && *day < kEndDay))
            return false;
        value = *day;
    }
    const int column = field.index();
    startChange(column);
    m_store->setFloat(m_editRow, column, value);
    return true;
}

bool TZFlatTable::setFieldInteger(const db::Field& field, qint64 value)
{
    const FieldType type = field.info().type;
    if (!editing() || !(type == FieldType::Integer || type == FieldType::SmallInt))
        return false;
    const int column = field.index();
    startChange(column);
    m_store->setInteger(m_editRow, column, value);
    return true;
}

bool TZFlatTable::setFieldCp1253(const db::Field& field, std::string_view bytes)
{
    const db::ColumnInfo& info = field.info();
    if (!editing() || !db::isTextType(info.type))
        return false;
    // One character a byte, none of them outside 16 bits: the size cuts bytes.
    if (info.size > 0 && bytes.size() > size_t(info.size))
        bytes = bytes.substr(0, size_t(info.size));
    const int column = field.index();
    startChange(column);
    const auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (std::all_of(bytes.begin(), bytes.end(), plain)) {
        m_store->setText(m_editRow, column, bytes);
        return true;
    }
    QVarLengthArray<char, 256> utf8;
    for (const char c : bytes) {
        const char16_t ch = cp1253::decodeByte(static_cast<unsigned char>(c));
        if (ch < 0x80) {
            utf8.append(char(ch));
        } else if (ch < 0x800) {
            utf8.append(char(0xC0 | (ch >> 6)));
            utf8.append(char(0x80 | (ch & 0x3F)));
        } else {
            utf8.append(char(0xE0 | (ch >> 12)));
            utf8.append(char(0x80 | ((ch >> 6) & 0x3F)));
            utf8.append(char(0x80 | (ch & 0x3F)));
        }
    }
    m_store->setText(m_editRow, column, std::string_view(utf8.constData(), size_t(utf8.size())));
    return true;
}

bool TZFlatTable::orderKeyChanged() const
{
    for (const auto& key : m_sortKeys)
        if (m_changed[size_t(key.first)])
            return true;
    return false;
}

void TZFlatTable::doPost()
{
    checkActive();
    if (!editing())
        return;
    if (m_state == State::Edit && !modified()) {
        cancel();
        return;
    }
    if (m_state == State::Insert) {
        m_nav.position = placeInOrder(m_editRow);
    } else if (orderKeyChanged()) {
        // An edit starts on the cursor's row and any move posts it first: the cursor
        // still stands on the edited row.
        Q_ASSERT(m_nav.currentRow() == m_editRow);
        m_nav.order.erase(m_nav.order.begin() + m_nav.position);
        m_nav.position = placeInOrder(m_editRow);
    }
    m_state = State::Browse;
    m_editRow = -1;
    m_changed.clear();
    m_savedCells.clear();
    m_nav.bof = m_nav.eof = false;
}

void TZFlatTable::cancel()
{
    if (!editing())
        return;
    if (m_state == State::Insert) {
        ++m_deadRows;
    } else {
        for (int c = 0; c < fieldCount(); ++c)
            if (m_changed[size_t(c)])
                putCell(*m_store, m_editRow, c, m_savedCells[size_t(c)], *m_store);
    }
    m_state = State::Browse;
    m_editRow = -1;
    m_changed.clear();
    m_savedCells.clear();
    m_nav.bof = m_nav.eof = m_nav.order.empty();
}

void TZFlatTable::doDelete()
{
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_nav.order.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    m_nav.order.erase(m_nav.order.begin() + m_nav.position);
    ++m_deadRows;
    if (m_nav.position >= int(m_nav.order.size()))
        m_nav.position = int(m_nav.order.size()) - 1;
    m_nav.bof = m_nav.eof = m_nav.order.empty();
    compactIfWasteful();
}

// Deleted rows keep their cells until more than half the store is dead; then the live
// rows move to a fresh store, in their physical order, so equal keys keep their order.
void TZFlatTable::compactIfWasteful()
{
    if (m_deadRows < 4096 || m_deadRows <= int(m_nav.order.size() + m_hidden.size()))
        return;
    auto fresh = std::make_unique<db::RowStore>();
    fresh->reset(fieldCount());
    std::vector<int> physical = m_nav.order;
    physical.insert(physical.end(), m_hidden.begin(), m_hidden.end());
    std::sort(physical.begin(), physical.end());
    std::vector<int> moved(size_t(m_store->rowCount()), -1);
    for (int row : physical) {
        const int to = fresh->appendRow();
        for (int c = 0; c < fieldCount(); ++c)
            putCell(*fresh, to, c, m_store->cell(row, c), *m_store);
        moved[size_t(row)] = to;
    }
    for (int& row : m_nav.order)
        row = moved[size_t(row)];
    for (int& row : m_hidden)
        row = moved[size_t(row)];
    m_store = std::move(fresh);
    m_deadRows = 0;
}

void TZFlatTable::setRowFilter(const std::function<bool()>& passes)
{
    checkBrowseMode();
    // Every row back in the order first, so a new filter sees them all.
    if (!m_hidden.empty()) {
        m_nav.order.insert(m_nav.order.end(), m_hidden.begin(), m_hidden.end());
        m_hidden.clear();
        applyOrder(m_sortKeys);
    }
    m_filtered = bool(passes);
    if (passes) {
        std::vector<int> shown;
        shown.reserve(m_nav.order.size());
        for (size_t i = 0; i < m_nav.order.size(); ++i) {
            m_nav.position = int(i);
            (passes() ? shown : m_hidden).push_back(m_nav.order[i]);
        }
        m_nav.order = std::move(shown);
    }
    m_nav.first();
}

void TZFlatTable::emptyTable()
{
    checkBrowseMode();
    resetRows();
    m_nav.position = -1;
    m_nav.bof = m_nav.eof = true;
}

}  // namespace zentra
