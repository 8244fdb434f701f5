#pragma once
// The facts a cube is built over: the rows of a query held by column, numbers and dates
// as doubles (dates as day numbers) with NaN for NULL, texts as indexes into the column's
// own list of distinct texts, so that a million rows of a few repeated names cost four
// bytes each.

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace zentra::cube {

enum class FactKind { Number, Date, Text };

class FactColumn {
public:
    FactColumn(QString name, FactKind kind) : m_name(std::move(name)), m_kind(kind) {}

    const QString& name() const { return m_name; }
    FactKind kind() const { return m_kind; }
    qsizetype size() const
    {
        return m_kind == FactKind::Text ? qsizetype(m_texts.size()) : qsizetype(m_numbers.size());
    }

    // A number or day number; none is NULL.
    void appendNumber(std::optional<double> value)
    {
        m_numbers.push_back(value ? *value : std::numeric_limits<double>::quiet_NaN());
    }
    // A text; none is NULL.
    void appendText(const std::optional<QString>& text);
    void reserve(qsizetype rows);

    bool isNull(qsizetype row) const;
    double number(qsizetype row) const { return m_numbers[std::size_t(row)]; }
    // The index of the row's text in distinctTexts(), -1 for NULL.
    qint32 textIndex(qsizetype row) const { return m_texts[std::size_t(row)]; }
    const QStringList& distinctTexts() const { return m_distinct; }
    // Bytes the column holds, for the benchmark's figure per row.
    qsizetype bytes() const;

private:
    QString m_name;
    FactKind m_kind;
    std::vector<double> m_numbers;
    std::vector<qint32> m_texts;
    QStringList m_distinct;
    QHash<QString, qint32> m_index;
};

class FactTable {
public:
    // The new column stays where it is while more are added.
    FactColumn& addColumn(const QString& name, FactKind kind);
    // The column of that name, compared without letter case as the database's names are.
    const FactColumn* column(const QString& name) const;
    const std::deque<FactColumn>& columns() const { return m_columns; }
    // The rows every column has.
    qsizetype rowCount() const;
    qsizetype bytes() const;

private:
    std::deque<FactColumn> m_columns;
};

}  // namespace zentra::cube
