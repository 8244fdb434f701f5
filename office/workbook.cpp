/*
 * Looks up cells and comments of a sparse sheet, finds or adds the sheets and styles of a
 * workbook, and turns cell values into text. Row and column are packed into one map key, so
 * lookups and the row order of the cells rest on the same number. Cells refer to styles by index,
 * and the style table only grows, so an index once given out stays valid.
 */
#include "office/workbook.h"

namespace zentra::office {

const Cell* Sheet::Find(int row, int column) const
{
    const auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : &it->second;
}

int Sheet::LastRow() const
{
    // The row fills the high bits of the key, so the last key has the highest row. A cell made by
    // At and left empty counts too.
    return m_cells.empty() ? 0 : RowOf(m_cells.rbegin()->first);
}

int Sheet::LastColumn() const
{
    int last = 0;
    for (const auto& [key, cell] : m_cells)
        last = std::max(last, ColumnOf(key));
    return last;
}

QString Sheet::Comment(int row, int column) const
{
    const auto it = comments.find(Key(row, column));
    return it == comments.end() ? QString() : it->second;
}

int Workbook::StyleIndex(const CellStyle& style)
{
    for (size_t i = 0; i < m_styles.size(); ++i) {
        if (m_styles[i] == style)
            return int(i);
    }
    m_styles.push_back(style);
    return int(m_styles.size() - 1);
}

Sheet& Workbook::AddSheet(const QString& name)
{
    sheets.emplace_back();
    sheets.back().name = name.isEmpty() ? FreeSheetName() : name;
    // The reference lasts only until `sheets` grows again, since the vector may move its elements.
    return sheets.back();
}

Sheet* Workbook::SheetAt(int number)
{
    return number >= 1 && number <= int(sheets.size()) ? &sheets[size_t(number - 1)] : nullptr;
}

const Sheet* Workbook::SheetAt(int number) const
{
    return number >= 1 && number <= int(sheets.size()) ? &sheets[size_t(number - 1)] : nullptr;
}

Sheet* Workbook::FindSheet(const QString& name)
{
    for (Sheet& sheet : sheets) {
        if (sheet.name.compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    }
    return nullptr;
}

QString Workbook::FreeSheetName() const
{
    for (int n = int(sheets.size()) + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool used = false;
        for (const Sheet& sheet : sheets)
            used = used || sheet.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            return name;
    }
}

QString CellValueText(const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Empty: return {};
    case CellKind::Text: return cell.text;
    case CellKind::Formula: return QLatin1Char('=') + cell.text;
    case CellKind::Boolean: return cell.number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case CellKind::Number:
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    case CellKind::Date: return QString::number(cell.number, 'g', 15);
    }
    return {};
}

}  // namespace zentra::office
