// One grid row from the rows' current record: which record the row shows, its key, and
// each column's text (a field's value or an expression's, numbers and dates formatted).

#include "controls/dlist.h"

#include "controls/cell_kinds.h"
#include "controls/list_grid.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/cast_by_type.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "script/engine.h"
#include "script/text_format.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace zentra {

namespace {

bool isNumberType(db::FieldType t)
{
    return t == db::FieldType::Float;
}

double roundTo4(double value)
{
    return std::round(value * 10000.0) / 10000.0;
}

// Fields whose text a cell shows as stored: cellText formats only numbers and dates.
bool showsStoredText(const db::Field& field)
{
    const db::FieldType type = field.dataType();
    return !isNumberType(type) && type != db::FieldType::Date && type != db::FieldType::DateTime;
}

// The query's own result on the session's connection, whose fields keep their places for
// as long as it stays open; none for other rows.
db::SqlDataset* ownResultOf(db::Dataset& rows)
{
    if (auto* query = CastByType<TZQuery>(&rows))
        return query->InClientMode() || query->WrapsFlat() ? nullptr : &query->Data();
    return CastByType<db::SqlDataset>(&rows);
}

}  // namespace

db::Field* TDList::rowField(db::Dataset& rows, db::SqlDataset* own, size_t slot, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    if (!own || own->fieldsSerial() == 0)
        return rows.findField(name);
    if (m_foundUnder != own->fieldsSerial()) {
        m_foundUnder = own->fieldsSerial();
        m_foundFields.clear();
    }
    if (slot >= m_foundFields.size())
        m_foundFields.resize(slot + 1);
    FoundField& kept = m_foundFields[slot];
    // The name kept is most often the column's own text, shared, not only equal.
    if (kept.found && kept.name.isSharedWith(name))
        return kept.field;
    if (!kept.found || kept.name != name)
        kept = {name, own->findField(name), true};
    return kept.field;
}

QString TDList::cellText(int column, db::Field* field, int& typeCode) const
{
    const TListColumn& c = Desc.Columns[size_t(column)];
    QString text;
    typeCode = 1;
    db::FieldType type = db::FieldType::String;
    int size = 0;
    double dayNumber = 0;
    if (!c.Function.isEmpty()) {
        TDForm* form = Form();
        if (!form || !form->Runtime())
            return {};
        form->Runtime()->Engine().EvaluateExpression(form->Code(), c.Function, false, text, form->Session(), form,
                                                     typeCode);
        type = db::FieldType(typeCode == 3 ? 3 : typeCode);
    } else {
        if (!field || field->isNull())
            return {};
        type = field->dataType();
        size = field->size();
        text = field->asString();
        if (type == db::FieldType::Date || type == db::FieldType::DateTime)
            dayNumber = field->asFloat();
    }
    // Most cells are plain texts: the settings and the column's pattern are looked up only
    // for the numbers and dates they format.
    const bool number = isNumberType(type);
    if (text.isEmpty() || !(number || type == db::FieldType::Date || type == db::FieldType::DateTime)
        || IsCellKind(c.Format))
        return text;
    const FormatSettings& fs = AppFormatSettings();
    const QString pattern = ColumnPattern(c.Format);
    if (number) {
        const double value = roundTo4(StrToFloatApp(text, 0));
        if (!pattern.isEmpty())
            return FormatNumberFmt(pattern, value, fs).trimmed();
        return FormatNumber(DefaultNumberPattern(std::min(size, 20), c.Decimals), value, fs).trimmed();
    }
    if (type == db::FieldType::Date) {
        if (dayNumber == 0)
            dayNumber = StrToDateApp(text, 0);
        return pattern.isEmpty() ? DateToStr(dayNumber, fs) : FormatDateTime(pattern, dayNumber, fs);
    }
    if (type == db::FieldType::DateTime && !pattern.isEmpty())
        return FormatDateTime(pattern, dayNumber, fs);
    return text;
}

void TDList::FillRow(int row)
{
    if (db::Dataset* rows = Rows())
        fillRowFrom(row, *rows, true);
}

bool TDList::RefreshActiveRow(const QString& key, bool asText)
{
    TDataPanel* group = Group();
    auto* main = dynamic_cast<TZQuery*>(Rows());
    const TSTable* first = group ? group->TableAt(0) : nullptr;
    if (!main || !first)
        return false;
    const QString table = group->UniqueTable.isEmpty() ? first->name : group->UniqueTable;
    const QString field = !group->UniqueField.isEmpty() ? group->UniqueField
                          : first->keyField             ? first->keyField->name
                                                        : QString();
    if (field.isEmpty())
        return false;
    // The group's own statement narrowed to the one record: what another user or a form
    // changed is read, while the page around the row stays as it was.
    TZQuery query(main->Session);
    query.UseClientMode();
    query.Silent = true;
    query.SQL = main->SQL;
    query.ParamValues = main->ParamValues;
    query.SplitSQL();
    query.AddCondition(QStringLiteral("[%1].[%2]").arg(table, field), key, asText ? 1 : 2);
    query.Activate(true);
    if (!query.IsOpen() || query.recordCount() != 1)
        return false;
    if (m_grid)
        m_grid->Invalidate();
    fillRowFrom(m_cursorRow, query, false);
    return true;
}

void TDList::fillRowFrom(int row, db::Dataset& source, bool tracksRecord)
{
    db::Dataset* rows = &source;
    const int n = row - m_topDataRow;
    TDataPanel* group = Group();
    if (!group || n < 0 || n >= kMaxPageRows || rows->eof())
        return;
    if (group->Host().DataOpeningOff())
        return;
    if (tracksRecord)
        m_recordOfRow[size_t(n)] = rows->recNo();
    // The row's key: the group's unique field, else its main table's key field.
    QString keyField = group->UniqueField;
    if (keyField.isEmpty())
        if (TSTable* main = group->TableAt(0); main && main->keyField)
            keyField = main->keyField->name;
    db::SqlDataset* own = ownResultOf(*rows);
    if (db::Field* key = rowField(*rows, own, 0, keyField))
        m_rowKeys[size_t(n)] = key->asString();
    else
        m_rowKeys[size_t(n)].clear();
    fillTreeNode(n, *rows);
    for (int c = 0; c < ColCount(); ++c) {
        const TListColumn& column = Desc.Columns[size_t(c)];
        db::Field* field = column.Function.isEmpty() ? rowField(*rows, own, size_t(c) + 1, column.DataField) : nullptr;
        // A stored text goes into the grid as its bytes stand, without a string per cell.
        if (field && own && m_grid && showsStoredText(*field))
            if (const std::optional<std::string_view> bytes = own->storedText(field->index())) {
                m_grid->SetCellFromUtf8(c + 1, row, *bytes);
                continue;
            }
        QString text;
        try {
            int typeCode = 1;
            text = cellText(c, field, typeCode);
        } catch (const std::exception& e) {
            // The cell shows its plain value; the column's fault is logged once, not on
            // every row that scrolls in.
            if (db::Field* plain = column.DataField.isEmpty() ? nullptr : rows->findField(column.DataField))
                text = plain->asString();
            if (!m_failedColumns.contains(c)) {
                m_failedColumns.insert(c);
                LogError(Exception(QStringLiteral("the list %1 shows column %2 plain: %3")
                                       .arg(Name())
                                       .arg(c + 1)
                                       .arg(ExceptionMessage(e))));
            }
        }
        if (m_grid)
            m_grid->SetCells(c + 1, row, text);
    }
}

}  // namespace zentra
