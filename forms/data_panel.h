#pragma once
// TDataPanel: a data group, the data half of one data area of a run-time form. It holds
// one source (an application table, a saved or designed query, or a local table file),
// the tables that source needs (entry 0 its main table, entries 1 and up the tables its
// lookup fields refer to), the mode the form works on it in, the link that ties it to a
// parent group, and its child groups. The form panel that shows its fields is its view
// (data_group_host.h).
//
// Life: the form's reader makes the group from record 11001 (LoadFromRes); the form opens
// it (OpenData), fetches the records of its editing groups (form_records.h), shows it
// (ShowData, ShowRecord) and closes it (CloseData). Names of tables and fields from the
// form file reach SQL only after the schema has them; a form that names one the schema
// lacks does not open (EFormData, naming the form file and the name).

#include "forms/form_task.h"
#include "platform/base/exception.h"
#include "platform/ui/control.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zentra {

namespace db {
class Dataset;
}
class TDataGroupHost;
class TDataGroupView;
class TEdit1;
class TRdb;
class TRes;
class TSField;
class TSRelat;
class TSTable;
class TSessionTable;
class TZFlatTable;
class TZQuery;
class TZTable;

// Bad form data: a table or field the schema lacks, a source that cannot be opened. The
// text names the form file and what is wrong; the form does not open.
class EFormData : public Exception {
public:
    using Exception::Exception;
};

// The source kind ("DataBase Type").
enum class TGroupSource : quint8 { Application = 0, System = 1, Query = 2 };

// One lookup column of an editing group's SELECT: a field of a related table shown
// through a link field of the main table.
struct TLookupColumn {
    QString tableAlias;   // "TALIAS_" + link field
    QString columnAlias;  // "F_" + link field + "_" + field
    QString fieldName;
    QString tableName;
    int tableEntry = -1;
};

// One join of the SELECT: a related table under its alias, reached through entry field
// `entryField` of the main table.
struct TLookupJoin {
    QString tableName;  // database name of the joined table
    QString keyField;   // its key field
    QString alias;
    QString entryField;
};

class TDataPanel : public TCustomControl {
    ZENTRA_CLASS
public:
    // The form makes its top-level groups with their index (0 the first); a child group
    // read inside another group's record has index -1.
    TDataPanel(TComponent* owner, TDataGroupHost& host, int groupIndex);
    ~TDataPanel() override;

    // --- Designable properties (record 11001) ---
    QString LinkExpression;
    QString Table;  // the source name
    TTask Task = TTask::ptBrowse;
    TGroupSource SourceKind = TGroupSource::Application;
    TSRelat* LinkRelation = nullptr;  // "Link"; a relation of the schema
    QString DefaultValues;            // at most 30 characters
    QString TableValues;              // at most 30 characters; stored only
    qint32 ChangePrompt = 0;          // stored only
    quint8 DisplayType = 0;           // 0 fields only, 1 a grid list, 2 a tree (shown as 0)
    QString UniqueField, UniqueTable;
    qint32 LocalData = 0;  // 1: the query's rows are copied into an in-memory table at open
    // The order a script gave the group's loading (PanelLoadOrder); kept as given, for the
    // loaders that read it.
    QString LoadOrder;

    // --- State ---
    int GroupIndex() const { return m_groupIndex; }
    // A form's group moves up when a group before it leaves the form.
    void SetGroupIndex(int index) { m_groupIndex = index; }
    TDataGroupHost& Host() const { return m_host; }
    TDataGroupView* View() const { return m_view; }
    void SetView(TDataGroupView* view) { m_view = view; }
    bool BrowseLike() const { return m_browseLike; }
    bool EditFlag() const { return m_editFlag; }
    bool Generating() const { return m_generate; }
    TRdb* Schema() const;
    const QStringList& OpenArgumentList() const { return m_openArguments; }
    void SetOpenArguments(const QStringList& arguments) { m_openArguments = arguments; }
    QString LocalFileName() const { return m_localFile; }
    QString KeyFieldName() const { return m_keyFieldName; }

    // The link (link expressions and parent links).
    QString OwnLinkField, LinkedGroupName, LinkedTableName, LinkedFieldName;
    QString LinkValue;
    bool LinkValueIsText = false;
    TDataPanel* LinkedGroup() const { return m_linkedGroup; }
    TSTable* LinkedTable() const { return m_linkedTable; }

    // Child groups: opened, shown and closed with this one.
    const std::vector<TDataPanel*>& Children() const { return m_children; }
    void AddChild(TDataPanel* group);  // appended, also when already there
    void RemoveChild(TDataPanel* group);

    // --- Tables ---
    int TableCount() const { return int(m_tables.size()); }
    TSTable* TableAt(int i) const;
    TSField* EntryField(int i) const;
    TSTable* FindTable(const QString& name) const;  // by exact name among the entries
    int TableIndexOf(const QString& name) const;
    // The main table's table dataset (application sources), or none.
    TZTable* MainTable() const;
    // The rows the group moves over: the query of a browse or select group, else the main
    // table (its offline copy while an editing form works on it).
    db::Dataset* MainRows() const;
    // The main table's offline copy, or none.
    TZFlatTable* OfflineRows() const;
    // Value of a field of the main table's current row, as text.
    QString GetFieldText(const QString& fieldName) const;
    // The SELECT of an editing group (none before it is built, and in ptAppend).
    TZQuery* SqlQuery() const { return m_sqlQuery.get(); }
    const std::vector<TLookupColumn>& LookupColumns() const { return m_lookupColumns; }
    const std::vector<TLookupJoin>& LookupJoins() const { return m_joins; }

    // --- Opening and closing ---
    bool OpenData(bool openChildren, bool generate, const QString& linkExpression, const QStringList& arguments,
                  const QString& parentLinkValue);
    void OpenTables();
    void CloseData();

    // --- Display ---
    void ShowData(bool showChildren, bool generate);
    void ShareFirstGroup(bool generate);
    // A generated default form: one field per field of the group's tables, on the panel
    // (the view, when it is a control). Only while the group is generating.
    void GenerateFields();

    // --- The designer's property inspector (rows 0 to 12) ---
    // The rows' captions and current values; DisplayedRows is the order the inspector
    // shows them in ("Table Values" is not shown).
    static const QStringList& PropertyCaptions();
    static const std::vector<int>& DisplayedRows();
    QStringList FillPropertyList();
    QStringList GetPickList(int property);
    // Applies an edited row: pick-list rows take the position of `value` in their list.
    void SetProperty(int property, const QString& value);

    // --- Record 11001 ---
    // Reads the group's tags after the kind word up to the end tag, with its child groups:
    // the stored link expression (tag 1) is kept as data, evaluated only when the group opens.
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;
    // What the open asks of a read group and its children: a top-level group links as the
    // open asks, a child keeps its stored link; each takes the open's arguments.
    void TakeOpenRequest(const QString& linkExpression, const QStringList& arguments);

    // --- Links ---
    void ParseLink(const QString& expression, const QString& parentLinkValue);
    void ResolveLinkRelation();
    // Writes the link value into the current row of the main table and posts.
    void WriteLinkKey(TSTable* table);
    // For a field of the main table, the index that serves lookups on it (its only field,
    // or the first of two); false for a field of another table or without such an index.
    bool FindRelation(const TSField& field, QString& indexName) const;

    // --- Navigation, record lines, marks and sums ---
    void First();
    void Next();
    void Last();
    void Prior();
    int MoveBy(int count);
    bool Eof() const;
    bool Bof() const;
    void DeleteRecord();
    int TopLine() const { return m_topLine; }
    void SetTopLine(int line);
    int MaxLine() const;
    void ResetFields(int expand);
    void ShowRecord(int line);  // -2 every line
    void ShowLine(int line);
    void ShiftLines(int oldTop, int newTop);
    // Paging keys of a lines panel (33 Page Up, 34 Page Down, 35 End, 36 Home, 38 Up,
    // 40 Down) from the field on `line`.
    void HandleLineKey(int key, bool& handled, int line);
    void ToggleMark(const QString& key);
    int MarkCount() const { return m_markCount; }
    void ClearMarks();
    const std::vector<QString>& MarkedKeys() const { return m_markedKeys; }
    // DSum: the column's values summed, each first formatted and read back.
    double SumColumn(const QString& tableName, const QString& fieldName, const QString& format,
                     const QString& defaultFormat);
    TEdit1* FindFieldEdit(const QString& name);

protected:
    // A child group or the linked group going away is forgotten.
    void Notification(TComponent* component, TOperation operation) override;

private:
    void closeOwnTables();

    void setSourceFromArguments(const QString& source, bool editing);
    void bindFields();
    void buildSelect();
    void openQuerySource();
    void openLocalFile();
    void openApplicationTable();
    void openBrowseQuery();
    void addTableEntry(TSTable* table, TSField* entryField);
    bool multiLineGroup() const;
    [[noreturn]] void fail(const QString& what) const;

    TDataGroupHost& m_host;
    TDataGroupView* m_view = nullptr;
    int m_groupIndex = 0;
    int m_topLine = 0;
    bool m_generate = false;
    bool m_browseLike = false;
    bool m_editFlag = false;
    QString m_localFile;
    QString m_keyFieldName;
    QStringList m_openArguments;

    TDataPanel* m_linkedGroup = nullptr;
    TSTable* m_linkedTable = nullptr;
    std::vector<TDataPanel*> m_children;

    // Entries: parallel lists of tables and entry fields. Groups of index 1 and up share
    // the first group's entries and own none.
    std::vector<TSTable*> m_tables;
    std::vector<TSField*> m_entryFields;
    std::vector<std::unique_ptr<TSessionTable>> m_ownedTables;
    std::unique_ptr<TZQuery> m_sourceQuery;    // a query source read from its file
    std::unique_ptr<TZFlatTable> m_localRows;  // a local table file or "Local Data"
    db::Dataset* m_queryRows = nullptr;        // the rows of a query source
    std::unique_ptr<TZQuery> m_sqlQuery;       // the SELECT of an editing group
    std::vector<TLookupColumn> m_lookupColumns;
    std::vector<TLookupJoin> m_joins;

    int m_markCount = 0;
    std::vector<QString> m_markedKeys;
};

// The SELECT of an editing group as lines, for the session's dialect: the main table
// with its key and, for ptBrowseEdit, the link field, a condition value and whether it is
// a text, the lookup columns and their joins. Names are bracketed and checked; the value
// is quoted or must be a number. Raises for a name or value that cannot stand in SQL.
struct TSelectSpec {
    QString dialect;
    QString table;
    QString keyField;
    QString conditionField;  // the key, or the link field of a ptBrowseEdit group
    QString value;
    bool valueIsText = false;
    bool orderByKey = false;  // ptBrowseEdit
    std::vector<TLookupColumn> columns;
    std::vector<TLookupJoin> joins;
};
QStringList BuildGroupSelect(const TSelectSpec& spec);

// Loads and shows the fields on `line` (-2: every field) from their groups' records: what
// a panel without record lines does for TDataGroupView::LoadLines.
void LoadGroupFields(const std::vector<TEdit1*>& fields, int line);

}  // namespace zentra
