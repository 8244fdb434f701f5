#pragma once
// The MIS designer's visual query, headless: the tables picked in the order picked, each
// joined to an earlier one through a column that refers to it, the columns picked with
// their conditions, and the SQL this makes.
//
// The designer sees the schema in one of two ways: the full schema, every table and
// column by its schema name; or only the published tables and columns, each by its
// description (a table or column without one by its name). The designed SQL is written in
// the names seen; its translation puts schema names in place of descriptions, so the final
// SQL is the one that runs.
//
// A condition is the text after the column ("= @COUNTRY", "> 100"); "@NAME" in it (also
// written "[@NAME]") is a parameter, whose value the query binds. The translation writes
// "[@NAME]" as "@NAME" so that every parameter reads the same in the final SQL.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TRdb;
class TSField;
class TSTable;

namespace cube {

class MisSchemaView {
public:
    MisSchemaView(const TRdb* schema, bool fullSchema);

    bool FullSchema() const { return m_fullSchema; }
    // The tables seen, in schema order.
    QStringList Tables() const;
    // The columns seen of the table seen by that name, in schema order.
    QStringList Columns(const QString& table) const;
    // The schema's table and column behind a name seen; none when nothing is seen by it.
    const TSTable* TableOf(const QString& table) const;
    const TSField* ColumnOf(const QString& table, const QString& column) const;
    // The name a table or column is seen by.
    QString ShownName(const TSTable& table) const;
    QString ShownName(const TSField& column) const;
    // The join of `table` to `other` as "[table].[column] = [other].[key]" in names seen:
    // through a column of either that refers to the other (seen) table's key. Empty when
    // neither refers to the other.
    QString JoinCondition(const QString& table, const QString& other) const;

private:
    bool seen(const TSTable& table) const;
    bool seen(const TSField& column) const;
    QString oneWayJoin(const TSTable& from, const TSTable& to) const;

    const TRdb* m_schema;
    bool m_fullSchema;
};

struct VisualColumn {
    QString table, column;  // as seen
    QString criteria;       // the condition's text after the column; empty for none
    bool operator==(const VisualColumn&) const = default;
};

struct VisualQuery {
    std::vector<QString> tables;  // as seen, in the order picked
    std::vector<VisualColumn> columns;
    bool operator==(const VisualQuery&) const = default;

    bool HasTable(const QString& table) const;
    // The column's place in the select list, or -1.
    int ColumnIndex(const QString& table, const QString& column) const;
};

// "[table].[column]" as a select-list column reads.
QString ColumnExpression(const VisualColumn& column);

// The designed SQL, one clause a line: SELECT with the columns, FROM the first table and
// an INNER JOIN for each further one (on its join to the earliest table it joins, or a
// plain comma join when it joins none), WHERE the conditions joined by AND. Empty without
// columns.
QString DesignedSql(const VisualQuery& query, const MisSchemaView& view);

struct TranslatedSql {
    QString sql;
    // The schema columns the query's tables offer (in published mode their published ones).
    std::vector<const TSField*> designColumns;
};

// The final SQL of a designed one. Full schema: the SQL as it is. Published: first each
// "[table description].[column description]" of the query's tables becomes
// "[TABLE].[COLUMN]"; then, for what is left, per table of the query and per published
// column of it, ".[description]" and ".description" become the schema name, and then each
// table's description its schema name. Replacements are case-sensitive, left to right,
// without rescanning what they put in.
TranslatedSql TranslateDesignSql(const QString& designedSql, const VisualQuery& query, const MisSchemaView& view);

struct MisParameter {
    QString name;                     // without "@"
    const TSField* column = nullptr;  // the schema column its condition is on; none when unknown
};

// The parameters of the query's conditions, each once, in select-list order.
std::vector<MisParameter> DesignParameters(const VisualQuery& query, const MisSchemaView& view);

// A parameter's typed value as the query binds it: a date column's in the application's
// date format becomes the stored "yyyy-mm-dd" (as typed when it reads as no date); any
// other as typed.
QString BoundParameterValue(const MisParameter& parameter, const QString& typed);

}  // namespace cube
}  // namespace zentra
