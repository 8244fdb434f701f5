#include "office/pivot_table.h"

#include "office/office_error.h"
#include "office/workbook.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace zentra::office {

namespace {

// Upper case without accents: "Δεδομένα" and "ΔΕΔΟΜΕΝΑ" are one name.
QString Folded(const QString& text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toUpper();
    }
    return out;
}

const Sheet* FindSheetFolded(const Workbook& book, const QString& name)
{
    for (const Sheet& sheet : book.sheets) {
        if (Folded(sheet.name) == Folded(name))
            return &sheet;
    }
    return nullptr;
}

int FieldIndex(const PivotTable& pivot, const QString& name)
{
    for (size_t i = 0; i < pivot.fields.size(); ++i) {
        const PivotField& f = pivot.fields[i];
        if (f.name.compare(name, Qt::CaseInsensitive) == 0 || (!f.caption.isEmpty() && f.caption == name)
            || DataCaption(f) == name)
            return int(i);
    }
    return -1;
}

struct Aggregate {
    double sum = 0, min = 0, max = 0;
    int count = 0, numbers = 0;
    void add(const Cell* cell)
    {
        if (!cell || cell->kind == CellKind::Empty)
            return;
        ++count;
        if (cell->kind == CellKind::Number || cell->kind == CellKind::Date || cell->kind == CellKind::Formula) {
            sum += cell->number;
            min = numbers ? std::min(min, cell->number) : cell->number;
            max = numbers ? std::max(max, cell->number) : cell->number;
            ++numbers;
        }
    }
    void merge(const Aggregate& o)
    {
        if (o.numbers) {
            min = numbers ? std::min(min, o.min) : o.min;
            max = numbers ? std::max(max, o.max) : o.max;
        }
        sum += o.sum;
        count += o.count;
        numbers += o.numbers;
    }
    double value(int function) const
    {
        switch (function) {
        case kCount: return count;
        case kAverage: return numbers ? sum / numbers : 0;
        case kMax: return max;
        case kMin: return min;
        default: return sum;
        }
    }
};

using Key = QStringList;

// Keys in order: numbers by value, texts as people sort them.
struct KeyLess {
    bool operator()(const Key& a, const Key& b) const
    {
        static const QCollator collator = [] {
            QCollator c;
            c.setNumericMode(true);
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
            const int order = collator.compare(a[i], b[i]);
            if (order != 0)
                return order < 0;
        }
        return a.size() < b.size();
    }
};

}  // namespace

QString DataCaption(const PivotField& field)
{
    if (!field.caption.isEmpty())
        return field.caption;
    switch (field.function) {
    case kCount: return QStringLiteral("Count of ") + field.name;
    case kAverage: return QStringLiteral("Average of ") + field.name;
    case kMax: return QStringLiteral("Max of ") + field.name;
    case kMin: return QStringLiteral("Min of ") + field.name;
    default: return QStringLiteral("Sum of ") + field.name;
    }
}

PivotTable NewPivotTable(const Workbook& book, const QString& dataSheet, const QString& range, int targetSheet)
{
    const Sheet* sheet = FindSheetFolded(book, dataSheet);
    if (!sheet)
        throw EOfficeError(
            QStringLiteral("The workbook has no sheet \"%1\" for the pivot table's data").arg(dataSheet));
    const QStringList corners = range.split(u':');
    PivotTable pivot;
    pivot.dataSheet = sheet->name;
    pivot.targetSheet = targetSheet;
    pivot.first = ParseCellName(corners.value(0));
    pivot.last = ParseCellName(corners.value(1));
    if (corners.size() != 2 || !pivot.first.valid() || !pivot.last.valid() || pivot.last.row < pivot.first.row
        || pivot.last.column < pivot.first.column)
        throw EOfficeError(QStringLiteral("\"%1\" is no range for a pivot table").arg(range));
    for (int c = pivot.first.column; c <= pivot.last.column; ++c) {
        const Cell* title = sheet->Find(pivot.first.row, c);
        PivotField field;
        field.name = title ? CellValueText(*title) : QString();
        if (field.name.isEmpty())
            field.name = QStringLiteral("Column%1").arg(c - pivot.first.column + 1);
        pivot.fields.push_back(field);
    }
    return pivot;
}

bool SetPivotFieldProperty(PivotTable& pivot, const QString& fieldName, const QString& property, const QString& value)
{
    const int index = FieldIndex(pivot, fieldName);
    if (index < 0)
        return false;
    PivotField& field = pivot.fields[size_t(index)];
    if (property == QLatin1String("Caption")) {
        field.caption = value;
    } else if (property == QLatin1String("SubtotalName")) {
        field.subtotalName = value;
    } else if (property == QLatin1String("Function")) {
        static const std::map<QString, int> functions{{QStringLiteral("xlAverage"), kAverage},
                                                      {QStringLiteral("xlCount"), kCount},
                                                      {QStringLiteral("xlMax"), kMax},
                                                      {QStringLiteral("xlSum"), kSum},
                                                      {QStringLiteral("xlMin"), kMin}};
        const auto it = functions.find(value);
        field.function = it == functions.end() ? 0 : it->second;
    } else if (property == QLatin1String("Orientation")) {
        static const std::map<QString, int> orientations{{QStringLiteral("xlRowField"), kRowField},
                                                         {QStringLiteral("xlColumnField"), kColumnField},
                                                         {QStringLiteral("xlPageField"), kPageField},
                                                         {QStringLiteral("xlDataField"), kDataField}};
        const auto it = orientations.find(value);
        field.orientation = it == orientations.end() ? kHidden : it->second;
        for (auto* list : {&pivot.rows, &pivot.columns, &pivot.pages, &pivot.data})
            list->erase(std::remove(list->begin(), list->end(), index), list->end());
        switch (field.orientation) {
        case kRowField: pivot.rows.push_back(index); break;
        case kColumnField: pivot.columns.push_back(index); break;
        case kPageField: pivot.pages.push_back(index); break;
        case kDataField: pivot.data.push_back(index); break;
        }
    } else {
        return false;
    }
    return true;
}

void ComputePivot(Workbook& book, const PivotTable& pivot)
{
    const Sheet* source = FindSheetFolded(book, pivot.dataSheet);
    Sheet* target = book.SheetAt(pivot.targetSheet);
    if (!source || !target)
        throw EOfficeError(QStringLiteral("The pivot table's sheets are missing"));
    auto keyOf = [&](int row, const std::vector<int>& fields) {
        Key key;
        for (int f : fields) {
            const Cell* cell = source->Find(row, pivot.first.column + f);
            key << (cell ? CellValueText(*cell) : QString());
        }
        return key;
    };
    // (row key, column key) -> one aggregate per data field.
    std::map<Key, std::map<Key, std::vector<Aggregate>, KeyLess>, KeyLess> cells;
    std::map<Key, int, KeyLess> columnKeys;
    for (int row = pivot.first.row + 1; row <= pivot.last.row; ++row) {
        const Key rowKey = keyOf(row, pivot.rows), columnKey = keyOf(row, pivot.columns);
        columnKeys[columnKey] = 0;
        std::vector<Aggregate>& aggregates = cells[rowKey][columnKey];
        aggregates.resize(pivot.data.size());
        for (size_t d = 0; d < pivot.data.size(); ++d)
            aggregates[d].add(source->Find(row, pivot.first.column + pivot.data[d]));
    }

    Sheet fresh;
    fresh.name = target->name;
    const int boldStyle = book.StyleIndex([] {
        CellStyle s;
        s.bold = true;
        return s;
    }());
    auto text = [&](int r, int c, const QString& value, bool bold = false) {
        fresh.At(r, c) = Cell{CellKind::Text, bold ? boldStyle : 0, 0, value};
    };
    auto number = [&](int r, int c, double value) { fresh.At(r, c) = Cell{CellKind::Number, 0, value, {}}; };
    auto caption = [&](int f) {
        const PivotField& field = pivot.fields[size_t(f)];
        return field.caption.isEmpty() ? field.name : field.caption;
    };

    int row = 1;
    for (int f : pivot.pages) {
        text(row, 1, caption(f), true);
        text(row, 2, QStringLiteral("(All)"));
        ++row;
    }
    if (!pivot.pages.empty())
        ++row;
    const bool hasColumns = !pivot.columns.empty();
    const int dataCount = int(pivot.data.size());
    auto dataTitle = [&](const Key& columnKey, int d) {
        const QString data = DataCaption(pivot.fields[size_t(pivot.data[size_t(d)])]);
        if (!hasColumns)
            return data;
        const QString keyText = columnKey.join(QStringLiteral(" / "));
        return dataCount > 1 ? keyText + QStringLiteral(" - ") + data : keyText;
    };
    // Header.
    int column = 1;
    for (int f : pivot.rows)
        text(row, column++, caption(f), true);
    if (pivot.rows.empty())
        text(row, column++, QString(), true);
    const int firstValueColumn = column;
    for (const auto& [columnKey, unused] : columnKeys) {
        for (int d = 0; d < dataCount; ++d)
            text(row, column++, dataTitle(columnKey, d), true);
    }
    if (hasColumns) {
        for (int d = 0; d < dataCount; ++d)
            text(row, column++,
                 dataCount > 1 ? QStringLiteral("Total ") + DataCaption(pivot.fields[size_t(pivot.data[size_t(d)])])
                               : QStringLiteral("Grand Total"),
                 true);
    }
    ++row;
    // Body.
    std::map<Key, std::vector<Aggregate>, KeyLess> columnTotals;
    std::vector<Aggregate> grand(static_cast<size_t>(dataCount));
    for (const auto& [rowKey, byColumn] : cells) {
        column = 1;
        for (const QString& part : rowKey)
            text(row, column++, part);
        if (pivot.rows.empty())
            text(row, column++, QString());
        std::vector<Aggregate> rowTotal(static_cast<size_t>(dataCount));
        for (const auto& [columnKey, unused] : columnKeys) {
            const auto it = byColumn.find(columnKey);
            std::vector<Aggregate>& total = columnTotals[columnKey];
            total.resize(size_t(dataCount));
            for (int d = 0; d < dataCount; ++d, ++column) {
                if (it == byColumn.end())
                    continue;
                const Aggregate& a = it->second[size_t(d)];
                number(row, column, a.value(pivot.fields[size_t(pivot.data[size_t(d)])].function));
                rowTotal[size_t(d)].merge(a);
                total[size_t(d)].merge(a);
                grand[size_t(d)].merge(a);
            }
        }
        if (hasColumns) {
            for (int d = 0; d < dataCount; ++d)
                number(row, column++, rowTotal[size_t(d)].value(pivot.fields[size_t(pivot.data[size_t(d)])].function));
        }
        ++row;
    }
    // Grand totals.
    text(row, 1, QStringLiteral("Grand Total"), true);
    column = firstValueColumn;
    for (const auto& [columnKey, total] : columnTotals) {
        for (int d = 0; d < dataCount; ++d)
            number(row, column++, total[size_t(d)].value(pivot.fields[size_t(pivot.data[size_t(d)])].function));
    }
    if (hasColumns) {
        for (int d = 0; d < dataCount; ++d)
            number(row, column++, grand[size_t(d)].value(pivot.fields[size_t(pivot.data[size_t(d)])].function));
    }
    *target = std::move(fresh);
}

}  // namespace zentra::office
