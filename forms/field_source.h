#pragma once
// TDSource: the data binding of one data-entry field. It holds the field's value twice,
// the value text that goes into the record and the shown text the field displays, ties
// the field to a field of its data group's tables, and moves the value between the
// group's current record (the main table's offline copy in an editing form, the group's
// query in a browse) and the field: load, post, show.
//
// Lookup kinds: 0 a field of the group's main table (or unbound); 1 a field of a related
// table with an index that makes it searchable; 2 one without. For 1 and 2 the value
// text is the key in the main table's link field and the shown text is the joined column
// "F_" + link field + "_" + field that the group's SELECT provides.
//
// Numbers keep their value text in fixed notation with the binding's decimals (or its
// display format) in the application's format settings; what the user types is checked
// for the field's type before it is taken (field_format.h). A picture column is shown
// through the field's image. The drop-down list's SQL is made here (LookupQueryLines);
// the list that runs it, computed fields (FunctionText) and variable fields
// (VariableName) belong to the field's interaction.

#include <QString>
#include <QStringList>

namespace zentra {

namespace db {
class Dataset;
class Field;
}  // namespace db
class TDataPanel;
class TEdit1;
class TSField;
class TSTable;

class TDSource {
public:
    explicit TDSource(TEdit1& field) : EditField(&field) {}

    QString ValueText;
    qint32 Decimals = 2;
    QString DisplayFormat;
    QStringList ShownLines{QString()};
    TDataPanel* Group = nullptr;  // set by the panel that reads the field
    QString GroupFieldName;
    TEdit1* EditField = nullptr;
    TSField* SchemaField = nullptr;
    int TableEntry = -1;
    TSTable* LookupTable = nullptr;
    TSField* LookupEntryField = nullptr;
    bool InListColumn = false;
    QString FieldName;
    QString TableName;
    QString ColumnName;
    int SavedTableIndex = -1;
    QString LegacyText1, LegacyText2;  // tags 40, 41 of old records
    qint32 LegacyNumber = -1;          // tag 42
    quint8 LookupKind = 0;
    quint8 FieldType = 0;
    quint8 Editable = 1;
    QString EditingForm;
    QString FunctionText;
    QString VariableName;
    QString SelectionList;
    QString SelectionSQL;
    QString TblListName;
    QStringList TblValues;  // the lines of the TBL row, once loaded (TEdit1::LoadTblList)
    QString IndexName;
    quint8 Required = 0;
    QString EffectiveFormat;
    int LineNumber = -1;

    // The value text (a float is written with the decimals or the format).
    void SetFieldText(const QString& value);
    void SetShownText(const QString& value);
    QString GetFieldText() const;
    QString GetShownText() const;
    // The value from a whole number holding it times 10000.
    void SetValueScaled(qint64 scaled);
    void SetDecimals(int decimals);
    // The display format; the value is written again with it.
    void SetFormat(const QString& format);

    // Ties the binding to schema field `fieldIndex` (a position in the schema's field
    // list) of table entry `tableEntry`; -1 looks them up by GroupFieldName and FieldName.
    void Bind(int fieldIndex, int tableEntry);
    // Reads the value from the group's current record (after moving to the field's line
    // when `moveToLine`).
    void LoadValue(bool moveToLine);
    // Writes the value into the group's current record and posts.
    void PostValue();
    // Takes what the user typed (the field's editor text) and posts it. A text that does
    // not read for the field's type, or has characters the code page cannot store, is
    // refused: the value is emptied, the field is told why (TEdit1::SetRefusalReason) and
    // false is returned.
    bool AcceptEdit();
    // Puts the value into the field's editor.
    void ShowValue();

    // The SQL lines of the field's drop-down list: its Selection SQL, the query of its
    // selection list, or for a lookup the query of the related table with the other
    // fields the group shows from it on the same line. Empty when the field has none.
    QStringList LookupQueryLines();
    // The name of the field's generated lookup query, "_L" and a number unique to the
    // binding for the life of the program.
    QString GeneratedListName() const;
    // The table of the binding (the main table for a plain one) and the schema field's name.
    QString GetTableName() const;
    QString GetSchemaFieldName() const;

    // The column of the group's main rows that holds the value (the key for a lookup).
    QString ValueColumn() const;
    // The column that holds the shown text of a lookup.
    QString ShownColumn() const;

private:
    mutable qint64 m_listNumber = 0;
    // Writes a value text into its column: numbers read with the format settings, a
    // blank number or date as null.
    void postText(db::Field& column, QString text) const;
    void loadPicture(db::Dataset* rows);
    // Moves the group to the field's record; false when its line has no record.
    bool moveToRecord();
};

}  // namespace zentra
