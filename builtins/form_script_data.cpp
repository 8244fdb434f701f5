/*
 * Answers scripts' questions about open forms by going from the form runtime to a form, then to
 * its first data group or its fields. The object holds only a reference to the runtime, so each
 * call looks up the top form, the current panel or a handle afresh. Table fields and record keys
 * share one column reader, which tells a column that is absent from one that is merely empty. A
 * false or empty answer usually means that the form or group was not there to read.
 */
#include "builtins/form_script_data.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "storage/schema_model.h"
#include "storage/zquery.h"

namespace zentra {

namespace {

// The text of a column of the group's rows, or of its SELECT when the rows it moves over
// are an offline copy that does not carry the column.
bool ReadColumn(TDataPanel& group, const QString& column, QString& value)
{
    // The order decides which value is read: when both data sets carry the column, the main rows
    // win.
    for (db::Dataset* rows : {group.MainRows(), static_cast<db::Dataset*>(group.SqlQuery())}) {
        if (!rows || !rows->isActive())
            continue;
        if (db::Field* field = rows->findField(column)) {
            // An empty data set stands at its beginning and its end at once. The column then
            // counts as found with an empty value, so the second data set is not tried.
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

// The table must be passed in upper case, because only the group's own table name is upper-cased
// before the exact comparison.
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
        // Entry 0 is the main table, whose columns are read under their own names. The reader's
        // result can be ignored, since the value was already cleared.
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

// The current panel's group comes first; the top form's first group stands in when there is no
// current panel or it has no group. A key column missing from the rows gives an empty key, still
// with true.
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

bool TFormScriptData::SumColumn(const QString& groupName, const QString& table, const QString& field,
                                const QString& format, const QString& defaultFormat, double& sum)
{
    TDForm* top = m_forms.FindTopForm();
    TDataPanel* group = top ? top->FindDataGroup(groupName) : nullptr;
    if (!group)
        return false;
    // Scaled to four-decimal fixed point: a column sum of 12.5 is returned as 125000.
    sum = group->SumColumn(table, field, format, defaultFormat) * 10000;
    return true;
}

QString TFormScriptData::FormSql(const QString& formHandle)
{
    bool number = false;
    const quintptr reference = formHandle.toULongLong(&number);
    // The handle is a form's address written as a decimal number. It is resolved through LiveForm
    // before any use as a form, and text that is no number gives an empty result.
    TDForm* form = number ? LiveForm(reinterpret_cast<const void*>(reference)) : nullptr;
    if (!form || form->Task != TTask::ptBrowse || form->DataGroups.empty())
        return {};
    if (auto* query = dynamic_cast<TZQuery*>(form->DataGroups.front()->MainRows()))
        return query->SqlText();
    return {};
}

bool TFormScriptData::FieldsSum(void* control, const QString& name, int from, int to, double& sum)
{
    // The fields beside the computed field being evaluated; in a script procedure, every
    // field of its form (or of the top form).
    TDForm* form = LiveForm(control);
    if (!form)
        form = m_forms.FindTopForm();
    if (!form)
        return false;
    TEdit1* computing = form->FieldUi.Computing.get();
    const FormatSettings& settings = m_forms.Engine().format();
    sum = 0;
    for (TEdit1* field : form->DataFields()) {
        if (computing && field->Parent() != computing->Parent())
            continue;
        const QString dataName = field->Source().FieldName.isEmpty() ? field->Name() : field->Source().FieldName;
        const qsizetype open = dataName.indexOf(u'[');
        if (open < 0 || dataName.left(open) != name)
            continue;
        const qsizetype close = dataName.indexOf(u']', open);
        // For "QTY[12]" the brackets are at 3 and 6, so two characters from position 4 give 12.
        // Without a closing bracket the rest of the name is taken, and unreadable text counts as
        // index 0.
        const qint64 index = StrToInt64Safe(dataName.mid(open + 1, close < 0 ? -1 : close - open - 1), 0);
        if (index < from || index > to)
            continue;
        QString text = field->ShownValue();
        // Group separators are removed only when the field's display format contains them;
        // otherwise the shown text is converted as it stands.
        if (field->Source().DisplayFormat.contains(settings.thousandSeparator))
            text.remove(settings.thousandSeparator);
        sum += StrToFloatApp(text, 0, settings);
    }
    return true;
}

bool TFormScriptData::DataField(const QString& name, QString& caption, QString& value)
{
    TDForm* top = m_forms.FindTopForm();
    TEdit1* field = top ? top->FindFieldEdit(name) : nullptr;
    if (!field)
        return false;
    caption = field->LCaption;
    value = field->Source().GetFieldText();
    return true;
}

}  // namespace zentra
