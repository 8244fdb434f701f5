/*
 * Moves one field's value between its editor, two texts kept in memory and a record of the data
 * group. Bind comes first: it finds the schema field and settles LookupKind, on which the setters,
 * getters and record methods then branch. LoadValue reads the row's columns into ValueText and
 * ShownLines, and ShowValue puts them into the editor. On the way back AcceptEdit checks the
 * editor's text, stores it and calls PostValue, which writes the row. For LookupKind 0 the two
 * texts mirror each other; for 1 and 2 they are a key and its display text and change separately.
 */
#include "forms/field_source.h"

#include "core/context/zthread.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "forms/field_format.h"
#include "forms/field_lookup_sql.h"
#include "platform/db/dataset.h"
#include "platform/format/number_text.h"
#include "platform/ui/ext_controls.h"
#include "script/text_format.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/flat_table.h"

#include <QImage>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace zentra {

namespace {

// A closed dataset, an empty or unknown column name and a null column all give an empty text, so
// the caller cannot tell null from blank.
QString columnText(db::Dataset* rows, const QString& column)
{
    if (!rows || !rows->isActive() || column.isEmpty())
        return {};
    db::Field* field = rows->findField(column);
    return field && !field->isNull() ? field->asString() : QString();
}

}  // namespace

// A float is rewritten first, so the stored text can differ from the argument. For LookupKind 0
// the result also goes to the first shown line and the field; a lookup's shown text stays until
// SetShownText is called.
void TDSource::SetFieldText(const QString& value)
{
    if (FieldType == field_type::Float && !value.isEmpty())
        ValueText = FloatValueText(value, DisplayFormat, Decimals, AppFormatSettings());
    else
        ValueText = value;
    if (LookupKind != 1 && LookupKind != 2) {
        if (ShownLines.isEmpty())
            ShownLines.append(QString());
        ShownLines[0] = ValueText;
        EditField->ShowText(ValueText);
    }
}

// Nothing is formatted here: for LookupKind 0 the text becomes the value as it stands, while a
// lookup keeps its key. Further memo lines stay in ShownLines.
void TDSource::SetShownText(const QString& value)
{
    if (ShownLines.isEmpty())
        ShownLines.append(QString());
    ShownLines[0] = value;
    if (LookupKind != 1 && LookupKind != 2)
        ValueText = value;
    EditField->ShowText(value);
}

// For LookupKind 0 this reads the first shown line and GetShownText reads ValueText. Code that
// sets one of the two directly must set the other too, or the getters disagree.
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

// Writes both texts whatever the LookupKind. With Decimals 2, 123456 stands for 12.3456 and the
// pattern 0.00 rounds it to two places. Zero or negative Decimals give a whole number, and more
// than 15 count as 15.
void TDSource::SetValueScaled(qint64 scaled)
{
    const FormatSettings& fs = AppFormatSettings();
    const QString pattern =
        Decimals > 0 ? QStringLiteral("0.") + QString(std::min(Decimals, 15), u'0') : QStringLiteral("0");
    ValueText = FormatFloat(pattern, double(scaled) / 10000.0, fs);
    if (ShownLines.isEmpty())
        ShownLines.append(QString());
    ShownLines[0] = ValueText;
    if (SchemaField) {
        if (TEdit* edit = EditField->LineEdit())
            edit->SetAlignment(EditField->EditorAlignment());
        EditField->ShowText(ValueText);
    }
}

void TDSource::SetDecimals(int decimals)
{
    Decimals = decimals;
    if (GetFieldText().isEmpty())
        SetFieldText(QStringLiteral("0"));
    // Text that does not read as a number counts as 0. The step through a whole number keeps four
    // places: 1.23456 becomes 12346, so with Decimals above four the further places are zeros.
    const double value = ReadFieldNumber(GetFieldText(), AppFormatSettings()).value_or(0);
    SetValueScaled(qint64(std::nearbyint(value * 10000.0)));
}

void TDSource::SetFormat(const QString& format)
{
    // DisplayFormat has to be stored before the value is written again, because SetFieldText
    // formats a float with it. An empty format is stored too, but leaves the present text alone.
    DisplayFormat = format;
    EffectiveFormat = EffectiveFieldFormat(format);
    if (format.isEmpty())
        return;
    const FormatSettings& fs = AppFormatSettings();
    if (!VariableName.isEmpty()) {
        const TypedValue formatted = CheckTypedValue(GetShownText(), EffectiveFormat, FieldType, fs);
        // ValueText is set directly as well, because SetShownText leaves it alone for a lookup. A
        // text the check does not accept stays unchanged.
        if (formatted.accepted) {
            ValueText = formatted.text;
            SetShownText(formatted.text);
        }
        return;
    }
    // Only a number takes a number format; any other value keeps its text.
    if (EffectiveFormat.contains(u'%') && ReadFieldNumber(GetFieldText(), fs))
        SetFieldText(FormatNumberFmt(EffectiveFormat, *ReadFieldNumber(GetFieldText(), fs), fs));
}

void TDSource::Bind(int fieldIndex, int tableEntry)
{
    if (!Group || Group->Host().DataOpeningOff() || Group->Host().NoUserInterface())
        return;
    // Keeps the entry as it was passed, so a -1 is remembered even when the search by name finds
    // an entry.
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
    // Nothing to bind to. LookupKind is reset before SetFieldText so that the clearing reaches the
    // shown text too. The VariableName test comes after the FunctionText one and wins: a field
    // with both is editable.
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
    EditField->LoadTblList(Group->Host().Session());
    // A list column gets kind 1 whatever its table entry. Otherwise entry 0 is the main table, and
    // a related table gets 1 or 2 by whether an index is found, with IndexName emptied for 2.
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

// A lookup's value lives in the link field of its table entry, not in the bound SchemaField. A
// missing entry gives an empty name, which columnText turns into an empty text.
QString TDSource::ValueColumn() const
{
    if (LookupKind == 1 || LookupKind == 2) {
        TSField* entry = Group ? Group->EntryField(TableEntry) : nullptr;
        return entry ? entry->name : QString();
    }
    return SchemaField ? SchemaField->name : FieldName;
}

// With GroupFieldName CustNo and FieldName City this gives F_CustNo_City. GroupFieldName must
// already name the link field, so LoadValue refreshes it before asking.
QString TDSource::ShownColumn() const
{
    return QStringLiteral("F_") + GroupFieldName + u'_' + FieldName;
}

void TDSource::postText(db::Field& column, QString text) const
{
    while (text.endsWith(u' '))
        text.chop(1);
    if (field_type::IsNumber(FieldType) || field_type::IsDateOrTime(FieldType)) {
        if (text.trimmed().isEmpty()) {
            column.clear();
            return;
        }
        // A number's text may carry thousand separators (a format's or the editor's).
        if (field_type::IsNumber(FieldType))
            if (const std::optional<double> number = ReadFieldNumber(text, AppFormatSettings())) {
                column.setAsFloat(*number);
                return;
            }
    }
    // Dates go in as text, and so does a number that ReadFieldNumber cannot read; the conversion
    // is then left to the column.
    column.setAsString(text);
}

void TDSource::loadPicture(db::Dataset* rows)
{
    // An Access OLE object carries a 78-byte header before the bitmap; other columns hold
    // the picture file as it is.
    db::Field* column = rows && rows->isActive() ? rows->findField(SchemaField->name) : nullptr;
    TImage* image = EditField->ImageEditor();
    if (!image)
        return;
    // Stays empty for a null column or for bytes that read neither whole nor from byte 78 on. It
    // is set on the image even then, so the previous record's picture does not remain.
    QImage picture;
    if (column && !column->isNull()) {
        const QByteArray bytes = column->value().toByteArray();
        if (!picture.loadFromData(bytes) && bytes.size() > 78)
            picture.loadFromData(bytes.mid(78));
    }
    image->Picture()->SetImage(picture);
}

// With TopLine 3 and LineNumber 2, five steps from the first record are wanted; if MoveBy reports
// 4, the line has no record and the result is false. A field that is on no line uses the first
// record, and true is returned without checking that there is one.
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
        if (FieldType == field_type::Graphic)
            return;
        // ShownLines takes the whole memo while ValueText gets its first line. An empty memo still
        // yields one empty line, because front() needs an element.
        if (FieldType == field_type::Memo) {
            const QString text = columnText(rows, SchemaField->name);
            ShownLines =
                text.isEmpty() ? QStringList{QString()} : text.split(QRegularExpression(QStringLiteral("\r?\n")));
            SetFieldText(ShownLines.front());
        } else if (FieldType == field_type::Binary) {
            loadPicture(rows);
        } else {
            SetFieldText(columnText(rows, SchemaField->name));
        }
        if (!ShownLines.isEmpty() && FieldType != field_type::Memo)
            ShownLines[0] = GetFieldText();
        ColumnName = FieldName;
    } else {
        LookupTable = Group->TableAt(TableEntry);
        LookupEntryField = Group->EntryField(TableEntry);
        if (LookupEntryField)
            GroupFieldName = LookupEntryField->name;
        // The key has to be read first: the joined column is consulted when the key is not empty,
        // so a row without a key shows blank.
        SetFieldText(columnText(rows, ValueColumn()));
        SetShownText(ValueText.isEmpty() ? QString() : columnText(rows, ShownColumn()));
        ColumnName = ShownColumn();
    }
    // Runs after the reading so that it overrides it: in a browse, a position past the last record
    // leaves the field blank.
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
    // Checked before edit(), so a line without a record puts no row into editing.
    if (!moveToRecord())
        return;
    rows->edit();
    if (SchemaField) {
        // A memo is written from all its lines, since GetFieldText would give just the first. A
        // blob column is left untouched here.
        if (LookupKind == 0) {
            if (FieldType == ftype::Memo) {
                if (db::Field* f = rows->findField(SchemaField->name))
                    f->setAsString(ShownLines.join(u'\n'));
            } else if (FieldType != ftype::Blob) {
                if (db::Field* f = rows->findField(SchemaField->name))
                    postText(*f, GetFieldText());
            }
        } else {
            // Both halves are written, so the joined text in the row matches its key without the
            // query running again.
            if (db::Field* key = rows->findField(ValueColumn()))
                key->setAsString(GetFieldText());
            if (db::Field* shown = rows->findField(ShownColumn()))
                shown->setAsString(GetShownText());
        }
    }
    // Has to lie between edit() and post(). The row is marked even when no schema field is bound,
    // provided the rows have this column.
    if (db::Field* edited = rows->findField(QStringLiteral("xxEdited")))
        edited->setAsInteger(1);
    rows->post();
}

// A refusal returns before PostValue, so the record keeps its earlier value while the field's
// texts are emptied. True means the text was accepted, not that the post succeeded.
bool TDSource::AcceptEdit()
{
    if (FieldType == field_type::Binary)
        return true;
    if (FieldType == field_type::Memo) {
        const TMemo* memo = EditField->MemoEditor();
        ShownLines = memo ? memo->Lines()->List() : QStringList{EditField->EditorText()};
        if (ShownLines.isEmpty())
            ShownLines.append(QString());
        if (QString lost = CodePageRefusal(ShownLines.join(u'\n')); !lost.isEmpty()) {
            ValueText.clear();
            ShownLines = QStringList{QString()};
            EditField->SetRefusalReason(lost);
            return false;
        }
        ValueText = ShownLines.front();
    } else {
        const QString typed = EditField->EditorText();
        const TypedValue checked = CheckTypedValue(typed, EffectiveFormat, FieldType, AppFormatSettings());
        if (!checked.accepted) {
            // Nothing wrong reaches the record: the value is emptied and the field says why.
            ValueText.clear();
            ShownLines = QStringList{QString()};
            EditField->SetRefusalReason(checked.reason);
            return false;
        }
        // SetFieldText may rewrite a float, so for LookupKind 0 the rewritten ValueText is passed
        // on instead of the checked text. A lookup takes the text as its shown text and its key
        // stays as it was.
        if (LookupKind == 0)
            SetFieldText(checked.text);
        SetShownText(LookupKind == 0 ? ValueText : checked.text);
    }
    // Drops the reason left by an earlier refusal before the record is touched.
    EditField->SetRefusalReason(QString());
    try {
        PostValue();
    } catch (const std::exception&) {
        // The value stays in the field; the form's save reports what the record refuses.
    }
    return true;
}

void TDSource::ShowValue()
{
    EditField->ShownType = FieldType;
    // The image was filled by loadPicture during the load. Returning here also leaves the editor's
    // read-only state as it is.
    if (FieldType == field_type::Binary)
        return;
    // A memo shown in another kind of editor falls through to the branches below; a one-line edit
    // then gets its first line.
    if (FieldType == field_type::Memo && (EditField->Typ == TEdType::etMemo || EditField->Typ == TEdType::etCode)) {
        EditField->SetEditorText(ShownLines.join(QLatin1String("\r\n")));
    } else if (LookupKind == 1 || LookupKind == 2) {
        EditField->SetEditorText(QString());
        EditField->SetEditorText(GetShownText());
    } else if (EditField->Typ == TEdType::etCheck) {
        EditField->SetEditorText(ShownLines.isEmpty() ? QString() : ShownLines[0]);
    } else {
        EditField->SetEditorText(QString());
        QString shown = ShownLines.isEmpty() ? QString() : ShownLines[0];
        // A number reads better grouped: its editor shows the display text, which the
        // check reads back with the thousand separators removed.
        if (TEdit* edit = EditField->LineEdit())
            edit->SetAlignment(EditField->EditorAlignment());  // numbers line up on their right
        // Just the local text is replaced, so ValueText and ShownLines stay ungrouped. With
        // Password set to 1 the plain text goes to the editor instead.
        if (FieldType == field_type::Float && !shown.isEmpty() && EditField->LineEdit()
            && !EditField->DisplayText().trimmed().isEmpty() && EditField->Password != 1)
            shown = EditField->DisplayText().trimmed();
        EditField->SetEditorText(shown);
    }
    EditField->SetReadOnly(!Editable);
}

// The number is drawn on the first call and kept, 0 meaning none yet, so repeated calls return the
// same name; the first binding to ask gets _L1. The atomic counter keeps numbers distinct when
// bindings ask from different threads.
QString TDSource::GeneratedListName() const
{
    static std::atomic<qint64> next{1};
    if (m_listNumber == 0)
        m_listNumber = next++;
    return QStringLiteral("_L") + QString::number(m_listNumber);
}

QStringList TDSource::LookupQueryLines()
{
    // SelectionSQL wins when both it and SelectionList are filled.
    if (LookupKind == 0) {
        if (!SelectionSQL.isEmpty())
            return SelectionSQL.split(u'\n');
        return SelectionList.isEmpty() ? QStringList() : SelectionListSql(SelectionList);
    }
    if (!Group)
        return {};
    // Bind does not set these two, so they are fetched again here and the query can be made before
    // LoadValue has run.
    LookupTable = Group->TableAt(TableEntry);
    LookupEntryField = Group->EntryField(TableEntry);
    if (!LookupTable || !LookupEntryField || !LookupTable->keyField)
        return {};
    GroupFieldName = LookupEntryField->name;
    LookupListSpec spec;
    spec.field = FieldName;
    // Collects the sibling lookups on the same line and table. A sibling matches through the
    // LookupTable stored in its own source, for instance by its LoadValue, so one that has none
    // yet is left out.
    for (TEdit1* other : Group->Host().DataFields()) {
        const TDSource& s = other->Source();
        if (other != EditField && s.Group == Group && s.LookupTable == LookupTable && s.LineNumber == LineNumber
            && (s.LookupKind == 1 || s.LookupKind == 2))
            spec.otherFields << s.FieldName;
    }
    spec.keyField = LookupTable->keyField->name;
    spec.linkField = LookupEntryField->name;
    spec.table = LookupTable->name;
    spec.searchable = FieldType == field_type::String || FieldType == field_type::WideString;
    return LookupListSql(spec);
}

QString TDSource::GetTableName() const
{
    if (!Group)
        return {};
    // Answers from the group's table entries, not from the TableName member, so the result follows
    // the binding.
    if (LookupKind == 0) {
        TSTable* main = Group->TableAt(0);
        return main ? main->name : QString();
    }
    TSTable* table = Group->TableAt(TableEntry);
    return table ? table->name : QString();
}

QString TDSource::GetSchemaFieldName() const
{
    return SchemaField ? SchemaField->name : QString();
}

}  // namespace zentra
