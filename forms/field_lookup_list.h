#pragma once
// The drop-down selection list of a data-entry field that looks a value up in a related
// table: its rows, searched while the user types, and the choice that carries the chosen
// row into every field of the form that shows the same related record.
//
// The rows are the related table's key, the looked-up field and every other field of the
// same group that is shown through the same link field (so a choice fills them all
// without another query). The search text is always a bound parameter of a LIKE: what
// the user types ("ab%", quotes, "_") never becomes SQL text. Table and field names come
// from the schema and are checked there before they are written, in brackets.
//
// The visible list is made by the form runtime's factory (FormRuntime::SelectionLists,
// the data list's grid once that control exists); without one a plain list box of the
// rows is placed under the field.

#include "forms/field_ui_state.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

namespace db {
class Dataset;
}
class TControl;
class TDForm;
class TEdit1;
class TSTable;
class TZQuery;
class TZThread;

class FieldLookupRows {
public:
    // The rows of `field`'s drop-down: its related table for a lookup (none when that is
    // no table of the schema, or a name it uses is not the schema's), else its value list.
    static std::unique_ptr<FieldLookupRows> ForField(TEdit1& field, TZThread* session);
    // The value list of a field bound to no other table: the rows of its "Selection SQL",
    // or of its "Selection List" (a table and its columns, "T.KEY.SEARCHED..."), searched
    // through the query's parameter. Its first column is the value a choice gives, every
    // column is shown. None for a field without either.
    static std::unique_ptr<FieldLookupRows> ForValueList(TEdit1& field, TZThread* session);
    // The rows of `table` searched by its field `searched`, with its key and `others`
    // (names the table does not have are left out).
    static std::unique_ptr<FieldLookupRows> ForTable(const TSTable& table, const QString& searched,
                                                     const QStringList& others, TZThread* session);
    ~FieldLookupRows();

    // Reopens the rows whose looked-up field is LIKE `pattern` (wildcards "%" and "_").
    void Search(const QString& pattern);
    int RowCount() const;
    // The text of `column` in row `row` (from 0); empty outside the rows.
    QString Value(int row, const QString& column) const;
    // The row whose key is `key`; -1 when none is.
    int RowOfKey(const QString& key) const;
    // The columns a list shows: the looked-up field first, then the others.
    const QStringList& ShownColumns() const { return m_shown; }
    const QString& KeyColumn() const { return m_key; }
    // A value list: a choice gives the field the key column's text, not a related key.
    bool IsValueList() const { return m_valueList; }
    QString SqlText() const;
    QString LastPattern() const { return m_pattern; }
    // The query itself, for a list control that pages through it (a grid list); reading
    // a Value moves its current record.
    db::Dataset* Dataset() const;

private:
    FieldLookupRows() = default;
    std::unique_ptr<TZQuery> m_query;
    QString m_key;
    QStringList m_shown;
    QString m_pattern;
    bool m_valueList = false;  // columns known once the query opens
};

// The lines a plain list shows of the rows: each row's shown columns side by side.
QStringList LookupListLines(const FieldLookupRows& rows);

// The search pattern for what the user typed: "*" stands for "%"; the text matches from
// its start when the application searches so ("Search From Start" 1), else anywhere.
QString LookupSearchPattern(const QString& typed, bool fromStart);

// Opens `field`'s drop-down under it, searched with `pattern` ("%": every row), and
// positions it on the row of the field's current key. Nothing when the form has a list
// open already or the field has no lookup rows. True when a list is open for the field.
bool OpenFieldList(TDForm& form, TEdit1& field, const QString& pattern);
// Searches the open list again with what the field now holds.
void SearchOpenList(TDForm& form, const QString& pattern);
// Ends the open list: with `take` the current row goes into every lookup field of the
// same group, link field and record line (key, shown texts, posted and shown); without,
// the list's field gets back the texts it had before the list opened.
void CloseFieldList(TDForm& form, bool take);
// Moves the open list's current row by `step` rows (kept inside the rows).
void MoveInOpenList(TDForm& form, int step);

// Frees a list's control that is going away: at once, or, inside a running event loop,
// once the event that ended the list has returned (a click on the list may be ending it).
// A control whose owner is being destroyed is left to the owner.
void FreeListControlLater(TControl* control);

// Carries `key` of the related table into `field` and into every other lookup field of
// its group with the same link field and line: the shown texts are read from the related
// table by the key (a bound parameter), then posted and shown. What a foreign-key form
// returns on its saved close, and what a list's choice does.
void CarryLookupKey(TDForm& form, TEdit1& field, const QString& key);

}  // namespace zentra
