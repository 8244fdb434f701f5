#include "builtins/form_script_data.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "storage/schema_model.h"
#include "storage/zquery.h"

namespace zentra {

namespace {

// The text of a column of the group's rows, or of its SELECT when the rows it moves over
// are an offline copy that does not carry the column.
bool ReadColumn(TDataPanel& group, const QString& column, QString& value)
{
    for (db::Dataset* rows : {group.MainRows(), static_cast<db::Dataset*>(group.SqlQuery())}) {
        if (!rows || !rows->isActive())
            continue;
        if (db::Field* field = rows->findField(column)) {
            value = rows->eof() && rows->bof() ? QString() : field->asString();
            return true;
        }
    }
    return false;
}

}  // namespace

TDataPanel* TFormScriptData::topFirstGroup() const
{
    TDForm* top = m_forms.FindTopForm();
    return top && !top->DataGroups.empty() ? top->DataGroups.front() : nullptr;
}

bool TFormScriptData::TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode)
{
    TDataPanel* group = topFirstGroup();
    if (!group)
        return false;
    for (int i = 0; i < group->TableCount(); ++i) {
        const TSTable* entry = group->TableAt(i);
        if (!entry || entry->name.toUpper() != table)
            continue;
        // The table is found: its field reads as text, empty when the rows lack it.
        value.clear();
        typeCode = 1;
        if (i == 0) {
            ReadColumn(*group, field, value);
            return true;
        }
        // A related table's field reaches the group through its lookup column.
        for (const TLookupColumn& column : group->LookupColumns())
            if (column.tableEntry == i && column.fieldName.compare(field, Qt::CaseInsensitive) == 0
                && ReadColumn(*group, column.columnAlias, value))
                break;
        return true;
    }
    return false;
}

bool TFormScriptData::CurrentRecord(QString& table, QString& key)
{
    TDPanel* panel = m_forms.CurrentPanel();
    TDataPanel* group = panel ? panel->Group : nullptr;
    if (!group)
        group = topFirstGroup();
    const TSTable* main = group ? group->TableAt(0) : nullptr;
    if (!main || !main->keyField)
        return false;
    table = main->name;
    key.clear();
    ReadColumn(*group, main->keyField->name, key);
    return true;
}

}  // namespace zentra
