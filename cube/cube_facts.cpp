/*
 * Stores fact rows column by column and finds columns by name. Each text is kept once per column
 * and rows hold only its index, so appending looks the text up first. The table's row count
 * follows from its columns.
 */
#include "cube/cube_facts.h"

#include <algorithm>
#include <cmath>

namespace zentra::cube {

// Appending "A", "B", "A" and a NULL stores 0, 1, 0 and -1, with "A" and "B" as the distinct
// texts.
void FactColumn::appendText(const std::optional<QString>& text)
{
    if (!text) {
        m_texts.push_back(-1);
        return;
    }
    auto found = m_index.constFind(*text);
    if (found == m_index.constEnd()) {
        // The index is the list's size before the text is added, so this must come before the
        // append.
        found = m_index.insert(*text, qint32(m_distinct.size()));
        m_distinct << *text;
    }
    m_texts.push_back(found.value());
}

void FactColumn::reserve(qsizetype rows)
{
    if (m_kind == FactKind::Text)
        m_texts.reserve(std::size_t(rows));
    else
        m_numbers.reserve(std::size_t(rows));
}

bool FactColumn::isNull(qsizetype row) const
{
    return m_kind == FactKind::Text ? m_texts[std::size_t(row)] < 0 : std::isnan(m_numbers[std::size_t(row)]);
}

qsizetype FactColumn::bytes() const
{
    qsizetype total = qsizetype(m_numbers.capacity() * sizeof(double) + m_texts.capacity() * sizeof(qint32));
    for (const QString& text : m_distinct)
        total += text.size() * qsizetype(sizeof(QChar)) + qsizetype(sizeof(QString)) * 2;
    return total;
}

FactColumn& FactTable::addColumn(const QString& name, FactKind kind)
{
    m_columns.emplace_back(name, kind);
    return m_columns.back();
}

const FactColumn* FactTable::column(const QString& name) const
{
    for (const FactColumn& c : m_columns)
        if (c.name().compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

qsizetype FactTable::rowCount() const
{
    if (m_columns.empty())
        return 0;
    qsizetype rows = m_columns.front().size();
    // The shortest column decides, so every row below the count can be read in all columns.
    for (const FactColumn& c : m_columns)
        rows = std::min(rows, c.size());
    return rows;
}

qsizetype FactTable::bytes() const
{
    qsizetype total = 0;
    for (const FactColumn& c : m_columns)
        total += c.bytes();
    return total;
}

}  // namespace zentra::cube
