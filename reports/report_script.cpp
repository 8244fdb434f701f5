/*
 * Walks rows held in memory for a report and evaluates the small expressions that read them. The
 * current index and the end flag are kept apart, so the last row stays readable after the walk has
 * ended. An expression is tried as the page number, then as quoted text and last as a field.
 */
#include "reports/report_script.h"

#include "reports/report_definition.h"

#include <stdexcept>

namespace zentra::reports {

RowsReportData::RowsReportData(QStringList fields, std::vector<QStringList> rows, int keyField)
    : m_fields(std::move(fields)), m_rows(std::move(rows)), m_keyField(keyField)
{
    First();
}

// Like a data set, the end leaves the data on its last row.
void RowsReportData::Next()
{
    if (m_row + 1 < int(m_rows.size()))
        ++m_row;
    else
        m_eof = true;
}

// With 5 rows and the index at 3, a distance of 4 stops at row 4, sets the end flag because 7 is
// past the data, and returns 1, the rows really moved.
int RowsReportData::MoveBy(int distance)
{
    const int from = m_row;
    // The inner max keeps the upper bound at 0 without rows, as clamp needs its bounds in order.
    const int to = std::clamp(m_row + distance, 0, std::max(int(m_rows.size()) - 1, 0));
    m_eof = m_rows.empty() || m_row + distance >= int(m_rows.size());
    m_row = to;
    return to - from;
}

QString RowsReportData::FieldText(const QString& name) const
{
    qsizetype at = 0;
    while (at < m_fields.size() && m_fields[at].compare(name, Qt::CaseInsensitive) != 0)
        ++at;
    if (at == m_fields.size())
        throw std::runtime_error(QStringLiteral("the data has no field %1").arg(name).toStdString());
    if (m_rows.empty())
        return {};
    return m_rows[m_row].value(at);
}

QString RowsReportData::RecordKey() const
{
    return m_keyField < 0 || m_rows.empty() ? QString() : m_rows[m_row].value(m_keyField);
}

QString PlainReportScript::Evaluate(const QString& expression, int& dataType)
{
    dataType = value_type::Text;
    const QString body = expression.mid(1).trimmed();
    if (body.compare(u"PageNumber()", Qt::CaseInsensitive) == 0) {
        dataType = value_type::Number;
        return QString::number(m_page + 1);
    }
    // The size check keeps a lone quote from counting as both ends.
    if (body.size() >= 2 && body.startsWith(u'"') && body.endsWith(u'"'))
        return body.mid(1, body.size() - 2);
    if (!m_data)
        throw std::runtime_error(QStringLiteral("the report has no data for %1").arg(body).toStdString());
    dataType = m_data->FieldType(body);
    return m_data->FieldText(body);
}

}  // namespace zentra::reports
