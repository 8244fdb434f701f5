#pragma once
// The statements a data list runs of its own: a cell written to the group's unique table,
// a tree record inserted, a value read. Table and field names are checked against the
// schema and bracketed; every value is a bound parameter.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zentra {

class TDataPanel;
class TRdb;
class TZThread;
class TSTable;
struct TListTree;

namespace list_sql {

// A value as it is bound: the text of a parameter, or SQL NULL.
struct BoundValue {
    QString text;
    bool null = false;
    QVariant variant() const { return null ? QVariant() : QVariant(text); }
};
// A checked value text (the application's formats) as the database takes it: numbers in
// plain notation, dates as ISO dates, an empty number or date as NULL.
BoundValue ValueOf(const QString& checkedText, int fieldType);

// The table edited rows are written to and its key: the group's "Unique Table" and
// "Unique Field", else its main table and key field. Raises for names the schema lacks.
struct Target {
    TRdb* schema = nullptr;
    QString table, key;
};
Target UniqueTarget(TDataPanel& group);

// A field of `table` as it stands in SQL: the schema's own spelling (letter case ignored),
// bracketed; raises for a field the table lacks.
QString CheckedField(const TSTable& table, const QString& field);

struct Statement {
    QStringList lines;
    QStringList params;  // by position
};
// UPDATE [table] SET [field] = ? WHERE ([key] = ?)
Statement Update(const Target& target, const QString& field, const BoundValue& value, const QString& key);
// INSERT INTO [table] ([a], [b]) VALUES (?, ?)
Statement Insert(const Target& target, const QList<QPair<QString, BoundValue>>& values);

// DELETE FROM [table] WHERE ([key] = ?)
Statement Delete(const Target& target, const QString& key);

// The first row of a bound SELECT, its values as texts; empty when it has none.
QStringList SelectFirst(TZThread* session, const QStringList& lines, const QStringList& params);

// The next code of a tree: the highest code's last five characters (the whole code at the
// top level) as a number + 1, at least five digits; "00001" when there is none.
QString NextTreeNumber(const QString& highest);
// The level, code and flag of a new top-level record of the tree.
QList<QPair<QString, BoundValue>> NewTopLevelValues(TZThread* session, const TListTree& tree);

}  // namespace list_sql
}  // namespace zentra
