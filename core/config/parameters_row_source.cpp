/*
 * Looks up a row's text by field name with a linear scan, the first match winning, and escapes
 * text for SQL literals.
 */
#include "core/config/parameters_row_source.h"

#include "platform/base/exception.h"

namespace zentra {

TextRow::TextRow(QStringList names, QStringList values) : m_names(std::move(names)), m_values(std::move(values)) {}

QString TextRow::Value(const QString& field) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(field, Qt::CaseInsensitive) == 0)
            return m_values.value(i);
    throw Exception(QStringLiteral("Field '%1' not found").arg(field));
}

QString SqlQuotedBody(const QString& value)
{
    QString quoted = value;
    // O'Neil becomes O''Neil; the surrounding quotes are the caller's to add.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

}  // namespace zentra
