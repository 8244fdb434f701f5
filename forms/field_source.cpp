#include "forms/field_source.h"

#include "core/zthread.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "platform/db/dataset.h"
#include "storage/flat_table.h"
#include "storage/schema_model.h"

namespace zentra {

namespace {

QString columnText(db::Dataset* rows, const QString& column)
{
    if (!rows || !rows->isActive() || column.isEmpty())
        return {};
    db::Field* field = rows->findField(column);
    return field && !field->isNull() ? field->asString() : QString();
}

}  // namespace

void TDSource::SetFieldText(const QString& value)
{
    ValueText = value;
    if (LookupKind != 1 && LookupKind != 2) {
        if (ShownLines.isEmpty())
            ShownLines.append(QString());
        ShownLines[0] = ValueText;
        EditField->ShowText(ValueText);
    }
}

void TDSource::SetShownText(const QString& value)
{
    if (ShownLines.isEmpty())
        ShownLines.append(QString());
    ShownLines[0] = value;
    if (LookupKind != 1 && LookupKind != 2)
        ValueText = value;
    EditField->ShowText(value);
}

QString TDSource::GetFieldText() const
{
    if (LookupKind == 1 || LookupKind == 2)
        return ValueText;
    return ShownLines.isEmpty() ? QString() : ShownLines[0];
}

QString TDSource::GetShownText() const
{
    if (LookupKind == 1 || LookupKind == 2)
        return ShownLines.isEmpty() ? QString() : ShownLines[0];
    return ValueText;
}

void TDSource::Bind(int fieldIndex, int tableEntry)
{
    if (!Group || Group->Host().DataOpeningOff() || Group->Host().NoUserInterface())
        return;
    SavedTableIndex = tableEntry;
    if (tableEntry == -1 && !GroupFieldName.isEmpty()) {
        for (int i = 0; i < Group->TableCount(); ++i) {
            if (TSField* entry = Group->EntryField(i); entry && entry->name == GroupFieldName) {
                tableEntry = i;
                break;
            }
        }
    }
    TableEntry = tableEntry;
    TRdb* schema = Group->Schema();
    if (fieldIndex == -1 && tableEntry != -1 && schema)
        fieldIndex = schema->FieldIndexOf(FieldName, Group->TableAt(tableEntry));
    if (tableEntry == -1 || fieldIndex == -1 || !schema || !schema->Field(fieldIndex)) {
        if (!FunctionText.isEmpty())
            Editable = 0;
        LookupKind = 0;
        SetFieldText(QString());
        if (!VariableName.isEmpty())
            Editable = 1;
        return;
    }
    SchemaField = schema->Field(fieldIndex);
    FieldType = quint8(SchemaField->dtype);
    Editable = 1;
    if (InListColumn) {
        LookupKind = 1;
    } else if (tableEntry == 0) {
        LookupKind = 0;
    } else {
        QString index;
        LookupKind = FindFieldIndexName(*SchemaField, *schema, index) ? 1 : 2;
        IndexName = LookupKind == 1 ? index : QString();
    }
}

QString TDSource::ValueColumn() const
{
    if (LookupKind == 1 || LookupKind == 2) {
        TSField* entry = Group ? Group->EntryField(TableEntry) : nullptr;
        return entry ? entry->name : QString();
    }
    return SchemaField ? SchemaField->name : FieldName;
}

QString TDSource::ShownColumn() const
{
    return QStringLiteral("F_") + GroupFieldName + u'_' + FieldName;
}

bool TDSource::moveToRecord()
{
    if (LineNumber < 0) {
        Group->First();
        return true;
    }
    Group->First();
    const int wanted = Group->TopLine() + LineNumber;
    return Group->MoveBy(wanted) == wanted;
}

void TDSource::LoadValue(bool moveToLine)
{
    if (!Group)
        return;
    if (moveToLine)
        moveToRecord();
    db::Dataset* rows = Group->MainRows();
    if (LookupKind == 0) {
        LookupTable = nullptr;
        if (TSField* entry = Group->EntryField(0))
            GroupFieldName = entry->name;
        if (!SchemaField)
            return;
        FieldType = quint8(SchemaField->dtype);
        if (FieldType == ftype::Blob || FieldType == 17)
            return;
        SetFieldText(columnText(rows, SchemaField->name));
        ColumnName = FieldName;
    } else {
        LookupTable = Group->TableAt(TableEntry);
        LookupEntryField = Group->EntryField(TableEntry);
        if (LookupEntryField)
            GroupFieldName = LookupEntryField->name;
        SetFieldText(columnText(rows, ValueColumn()));
        SetShownText(ValueText.isEmpty() ? QString() : columnText(rows, ShownColumn()));
        ColumnName = ShownColumn();
    }
    if (Group->Task == TTask::ptBrowseEdit && Group->Eof()) {
        ValueText.clear();
        ShownLines = QStringList{QString()};
        EditField->ShowText(QString());
    }
}

void TDSource::PostValue()
{
    if (!Group || Group->TableCount() == 0 || !Group->OfflineRows())
        return;
    db::Dataset* rows = Group->OfflineRows();
    if (rows->isEmpty())
        return;
    if (!moveToRecord())
        return;
    rows->edit();
    if (SchemaField) {
        if (LookupKind == 0) {
            if (FieldType == ftype::Memo) {
                if (db::Field* f = rows->findField(SchemaField->name))
                    f->setAsString(ShownLines.join(u'\n'));
            } else if (FieldType != ftype::Blob) {
                if (db::Field* f = rows->findField(SchemaField->name)) {
                    QString text = GetFieldText();
                    while (text.endsWith(u' '))
                        text.chop(1);
                    f->setAsString(text);
                }
            }
        } else {
            if (db::Field* key = rows->findField(ValueColumn()))
                key->setAsString(GetFieldText());
            if (db::Field* shown = rows->findField(ShownColumn()))
                shown->setAsString(GetShownText());
        }
    }
    if (db::Field* edited = rows->findField(QStringLiteral("xxEdited")))
        edited->setAsInteger(1);
    rows->post();
}

bool TDSource::AcceptEdit()
{
    if (FieldType == ftype::Blob)
        return true;
    const QString typed = EditField->EditorText();
    if (LookupKind == 0)
        SetFieldText(typed);
    SetShownText(typed);
    try {
        PostValue();
    } catch (const std::exception&) {
        // The value stays in the field; the form's save reports what the record refuses.
    }
    return true;
}

void TDSource::ShowValue()
{
    EditField->SetEditorText(QString());
    EditField->SetEditorText(LookupKind == 0 ? (ShownLines.isEmpty() ? QString() : ShownLines[0]) : GetShownText());
    EditField->SetReadOnly(!Editable);
}

}  // namespace zentra
