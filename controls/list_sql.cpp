/*
 * Builds the parameterised statements a list uses to change its table, and runs the small reads
 * that go with them. UniqueTarget settles which table and key are written, ValueOf turns an
 * entered text into a bindable value, and the statement builders look up the table and each field
 * in the schema before putting names into SQL. Parameters are matched by position, so they are
 * added in the order their marks appear in the text. An unknown table or field raises an
 * exception, and no statement is returned.
 */
#include "controls/list_sql.h"

#include "controls/dlist_edit.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/field_format.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "platform/db/iso_date.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

namespace zentra::list_sql {

namespace {

// A null schema raises the same exception as an unknown table, so callers need no check of their
// own. The reference returned points into the schema.
const TSTable& checkedTable(const TRdb* schema, const QString& name)
{
    const TSTable* table = schema ? schema->FindTable(name) : nullptr;
    if (!table)
        throw Exception(QStringLiteral("The schema has no table %1").arg(name));
    return *table;
}

// NULL is written into the SQL and adds no parameter, which keeps the number of marks and
// parameters equal. An update to NULL therefore carries the key as its single parameter.
QString placeholder(const BoundValue& value, QStringList& params)
{
    if (value.null)
        return QStringLiteral("NULL");
    params << value.text;
    return QStringLiteral("?");
}

}  // namespace

QString CheckedField(const TSTable& table, const QString& field)
{
    // The caller's spelling is used for the search alone; what reaches the SQL is the schema's
    // name, so "code" may come back as "[Code]".
    for (int i = 0; i < table.fldcount; ++i)
        if (const TSField* f = table.FieldAt(i); f && f->name.compare(field, Qt::CaseInsensitive) == 0)
            return sql::Bracketed(f->name);
    throw Exception(QStringLiteral("The table %1 has no field %2").arg(table.name, field));
}

BoundValue ValueOf(const QString& checkedText, int fieldType)
{
    const QString text = checkedText.trimmed();
    if (field_type::IsNumber(fieldType)) {
        if (text.isEmpty())
            return {{}, true};
        // Reads the number by the application's formats, then writes it again in a form that does
        // not depend on them.
        const std::optional<double> number = ReadFieldNumber(text, AppFormatSettings());
        // A text that does not read as a number is bound unchanged, so it is not mistaken for an
        // empty entry.
        if (!number)
            return {checkedText, false};
        // Seventeen significant digits are enough to restore a double exactly: 0.1 is bound as
        // 0.10000000000000001. Other number types go through qint64, which cuts a fraction toward
        // zero.
        return {fieldType == field_type::Float ? QString::number(*number, 'g', 17) : QString::number(qint64(*number)),
                false};
    }
    if (field_type::IsDateOrTime(fieldType)) {
        double day = 0;
        if (text.isEmpty() || !TryStrToDateTime(text, day, AppFormatSettings()))
            return {{}, true};
        return {db::isoDateText(db::datePartsOf(day)), false};
    }
    return {checkedText, false};
}

Target UniqueTarget(TDataPanel& group)
{
    Target target;
    target.schema = group.Schema();
    const TSTable* main = group.TableAt(0);
    // With neither a unique table nor a main table the name stays empty, and checkedTable raises
    // for it.
    const QString tableName = !group.UniqueTable.isEmpty() ? group.UniqueTable : main ? main->name : QString();
    const TSTable& table = checkedTable(target.schema, tableName);
    target.table = table.name;
    QString key = group.UniqueField;
    // The fallback is the key of the table just chosen, which need not be the group's main table.
    // A key named by the group is not checked here but by CheckedField, once a statement is built
    // with it.
    if (key.isEmpty() && table.keyField)
        key = table.keyField->name;
    if (key.isEmpty())
        throw Exception(QStringLiteral("The table %1 has no key field").arg(table.name));
    target.key = key;
    return target;
}

Statement Update(const Target& target, const QString& field, const BoundValue& value, const QString& key)
{
    const TSTable& table = checkedTable(target.schema, target.table);
    Statement s;
    // placeholder adds the new value's parameter while the SET line is built; the key must follow
    // it, because its mark stands later, in the WHERE line.
    s.lines << QStringLiteral("UPDATE %1 SET %2 = %3")
                   .arg(sql::Bracketed(table.name), CheckedField(table, field), placeholder(value, s.params));
    s.lines << QStringLiteral("WHERE (%1 = ?)").arg(CheckedField(table, target.key));
    s.params << key;
    return s;
}

Statement Delete(const Target& target, const QString& key)
{
    const TSTable& table = checkedTable(target.schema, target.table);
    Statement s;
    s.lines << QStringLiteral("DELETE FROM %1 WHERE (%2 = ?)")
                   .arg(sql::Bracketed(table.name), CheckedField(table, target.key));
    s.params << key;
    return s;
}

Statement Insert(const Target& target, const QList<QPair<QString, BoundValue>>& values)
{
    const TSTable& table = checkedTable(target.schema, target.table);
    Statement s;
    QStringList names, marks;
    // One loop fills names, marks and parameters, so the nth name belongs to the nth mark even
    // where a NULL adds no parameter. At least one pair is needed, or the parentheses stay empty.
    for (const auto& [name, value] : values) {
        names << CheckedField(table, name);
        marks << placeholder(value, s.params);
    }
    s.lines << QStringLiteral("INSERT INTO %1 (%2)").arg(sql::Bracketed(table.name), names.join(QStringLiteral(", ")));
    s.lines << QStringLiteral("VALUES (%1)").arg(marks.join(QStringLiteral(", ")));
    return s;
}

QStringList SelectFirst(TZThread* session, const QStringList& lines, const QStringList& params)
{
    TZQuery query(session);
    query.SQL = lines;
    query.ParamValues = params;
    query.Activate(true);
    // A query that did not open raises its error here, so an empty result means that there was no
    // row.
    if (!query.IsOpen())
        throw Exception(query.LastError);
    QStringList values;
    if (!query.eof())
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.field(i).asString();
    return values;
}

QString NextTreeNumber(const QString& highest)
{
    if (highest.trimmed().isEmpty())
        return QStringLiteral("00001");
    // Takes the branch's own digits from a longer code: "0000100012" gives "00012", then 13, and
    // returns "00013". The part before them is not in the result.
    const qint64 number = highest.right(5).toLongLong() + 1;
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

QList<QPair<QString, BoundValue>> NewTopLevelValues(TZThread* session, const TListTree& tree)
{
    const TRdb* schema = session && session->Application ? session->Application->Schema.get() : nullptr;
    const TSTable& table = checkedTable(schema, tree.Table);
    // Level 0 marks the top-level records. Codes padded with zeros sort as texts in number order,
    // "00009" below "00010", so the first row in descending order has the highest code; "00041"
    // leads to "00042".
    const QStringList highest = SelectFirst(session,
                                            {QStringLiteral("SELECT TOP 1 %1 FROM %2 WHERE (%3 = 0) ORDER BY %1 DESC")
                                                 .arg(CheckedField(table, tree.CodeField), sql::Bracketed(table.name),
                                                      CheckedField(table, tree.LevelField))},
                                            {});
    // The top level numbers whole codes.
    const QString code = highest.isEmpty() || highest[0].isEmpty()
                             ? QStringLiteral("00001")
                             : QStringLiteral("%1").arg(highest[0].toLongLong() + 1, 5, 10, QLatin1Char('0'));
    QList<QPair<QString, BoundValue>> values{{tree.LevelField, {QStringLiteral("0"), false}},
                                             {tree.CodeField, {code, false}}};
    // The flag is optional: a tree that names no flag field gets just its level and code.
    if (!tree.FlagField.isEmpty())
        values.append({tree.FlagField, {QStringLiteral("0"), false}});
    return values;
}

}  // namespace zentra::list_sql
