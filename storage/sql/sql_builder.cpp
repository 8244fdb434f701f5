/*
 * Turns typed field values into a single INSERT ... SELECT or UPDATE ... SET text. TypedStatement
 * picks the parts out of lines the caller wrote, while BuilderStatement, UpdateTableStatement and
 * InsertIntoStatement first look up the table and its fields in the schema, which gives each value
 * its type. All of them hand their parts to compose, which renders the values and joins
 * everything. The parts must be rewritten for the dialect before that step, because rewriting the
 * composed text would change characters inside the values.
 */
#include "storage/sql/sql_builder.h"

#include "storage/schema/schema_model.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"
#include "storage/sql/sql_rewrite.h"
#include "storage/sql/sql_text.h"

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"

namespace zentra::sql {

namespace {

// RewriteForExecute works on lists and gives back one line for each line it gets, so the list of
// one made here always has a first element to return.
QString rewritten(const QString& dialect, const QString& line)
{
    return RewriteForExecute(dialect, {line}).constFirst();
}

// The statement from its parts; head, source and condition are already rewritten.
QString compose(const QString& dialect, const QString& head, const QList<TypedValue>& values, const QString& source,
                const QString& condition, bool insert, const FormatSettings& settings)
{
    // Filled in step, so the same index in each list belongs to the same value. The insert uses
    // names and texts, the update uses items: a text field A holding x and a number field B
    // holding 5 give (A, B) SELECT 'x', 5 or SET A='x', B=5, with the names bracketed.
    QStringList names, texts, items;
    for (const TypedValue& value : values) {
        // The name passes through the rewriting as well, since Oracle needs double quotes where
        // the Access flavour has brackets: [Qty] becomes "Qty".
        const QString name = rewritten(dialect, Bracketed(value.name));
        const QString text = RenderValue(dialect, value, insert, settings);
        names.append(name);
        texts.append(text);
        items.append(name + QLatin1Char('=') + text);
    }
    const QString tail = QLatin1Char(' ') + source + QLatin1Char(' ') + condition;
    if (insert)
        return head + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
               + texts.join(QStringLiteral(", ")) + tail;
    return head + QStringLiteral(" SET ") + items.join(QStringLiteral(", ")) + tail;
}

const TSTable& schemaTable(const TRdb& schema, const QString& table)
{
    const TSTable* found = schema.FindTable(table);
    if (!found)
        throw Exception(QStringLiteral("Table %1 is not in the schema").arg(table));
    return *found;
}

// Raises for a table without a key, so that no condition and no MAX() is ever built around an
// empty column name.
QString keyFieldName(const TSTable& table)
{
    if (table.ufname.isEmpty())
        throw Exception(QStringLiteral("Table %1 has no key field").arg(table.name));
    return table.ufname;
}

// The typed values of (field, value) pairs: up to the first empty field name, at most 21.
QList<TypedValue> pairValues(const TSTable& table, const QStringList& pairs)
{
    QList<TypedValue> values;
    // Names stand at even indexes with their values right after them, so i / 2 is the number of
    // the pair. Pairs 0 to 20 are read; index 42 would begin pair 21 and ends the loop.
    for (qsizetype i = 0; i < pairs.size() && i / 2 < 21; i += 2) {
        const QString& name = pairs[i];
        if (name.isEmpty())
            break;
        const TSField* field = table.FindFieldDef(name);
        if (!field)
            throw Exception(QStringLiteral("Field %1 is not in table %2").arg(name, table.name));
        // value() gives an empty text when the last name has no partner, and that is later
        // rendered as NULL. A field named twice keeps its first place but takes the later value.
        SetFieldValue(values, name, field->dtype, pairs.value(i + 1));
    }
    return values;
}

}  // namespace

// Replacing in place keeps the order in which the names first came, which becomes the column order
// of the statement, and keeps a column from being listed twice under the same spelling.
void SetFieldValue(QList<TypedValue>& values, const QString& name, int type, const QString& value)
{
    for (TypedValue& existing : values) {
        if (existing.name == name) {
            existing.type = type;
            existing.value = value;
            return;
        }
    }
    values.append({name, type, value});
}

QString RenderValue(const QString& dialect, const TypedValue& value, bool insert, const FormatSettings& settings)
{
    if (value.value.isEmpty())
        return QStringLiteral("NULL");
    switch (value.type) {
    case ftype::String:
    case ftype::Memo:
    case ftype::WideString: return QuoteText(value.value);
    case ftype::SmallInt:
    case ftype::Integer:
    case ftype::Float:
    case ftype::AutoInc: {
        QString number = value.value;
        // The thousand separator has to go before the decimal one becomes a point. With "." for
        // thousands and "," for decimals, 1.234,5 turns into 1234,5 and then 1234.5; in the
        // opposite order the new point would be removed as well and leave 12345.
        number.remove(settings.thousandSeparator, Qt::CaseInsensitive);
        number.replace(settings.decimalSeparator, QLatin1Char('.'), Qt::CaseInsensitive);
        return NumberText(number);
    }
    case ftype::Date:
    case ftype::DateTime: {
        // Only the reading depends on the kind of statement. The literal is written by
        // SqlDateLiteral in both cases, so a time that an insert accepts does not reach the text.
        const double date = insert ? StrToDateTime(value.value, settings) : StrToDate(value.value, settings);
        return QLatin1Char('\'') + SqlDateLiteral(dialect, date, settings, ProcessFormatSettings()) + QLatin1Char('\'');
    }
    default:
        throw Exception(
            QStringLiteral("Field %1 of type %2 cannot be written by a statement").arg(value.name).arg(value.type));
    }
}

QVariant BoundValue(const TypedValue& value, bool insert, const FormatSettings& settings)
{
    if (value.value.isEmpty())
        return QVariant();
    switch (value.type) {
    case ftype::String:
    case ftype::Memo:
    case ftype::WideString: return value.value;
    case ftype::Date:
    case ftype::DateTime: {
        const double date = insert ? StrToDateTime(value.value, settings) : StrToDate(value.value, settings);
        return daynum::toDate(date);
    }
    case ftype::SmallInt:
    case ftype::Integer:
    case ftype::Float:
    case ftype::AutoInc: {
        // Going through RenderValue gives a bound number the same separator handling and the same
        // check as a written one. The dialect can stay empty because only dates look at it.
        const QString number = RenderValue(QString(), value, insert, settings);
        bool whole = false;
        const qlonglong integer = number.toLongLong(&whole);
        // 12 is bound as an integer and 12.5 as a double. A whole number too large for qlonglong
        // also fails the conversion and is bound as a double.
        return whole ? QVariant(integer) : QVariant(number.toDouble());
    }
    default: RenderValue(QString(), value, insert, settings); return QVariant();  // raises
    }
}

QString TypedStatement(const QString& dialect, const QStringList& lines, const QList<TypedValue>& values,
                       const FormatSettings& settings)
{
    QString head, source, condition;
    // Lines are recognised by their first characters, in capitals and without indentation. A line
    // that begins in another way adds nothing to the statement, so a condition has to stand on one
    // line.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("INSERT")) || line.startsWith(QLatin1String("UPDATE")))
            head = line;
        else if (line.startsWith(QLatin1String("FROM")))
            source = line;
        else if (line.startsWith(QLatin1String("WHERE")))
            condition = line;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // The beginning of the whole text decides the kind, so the INSERT or UPDATE line must come
    // first; a head found further down is not enough.
    const bool insert = text.startsWith(QLatin1String("INSERT"));
    if (!insert && !text.startsWith(QLatin1String("UPDATE")))
        return QString();
    return compose(dialect, rewritten(dialect, head), values, rewritten(dialect, source), rewritten(dialect, condition),
                   insert, settings);
}

QString BuilderStatement(const QString& dialect, const TRdb& schema, const TBuilderRequest& request,
                         const FormatSettings& settings)
{
    if (!request.insert && !request.update)
        return QString();
    const TSTable* table = schema.FindTable(request.table);
    if (!table)
        throw Exception(QStringLiteral("Table %1 is not in the schema").arg(request.table));
    // Raises instead of returning null, which is why the uses below dereference the result without
    // a check.
    auto schemaField = [&](const QString& name) {
        const TSField* field = table->FindFieldDef(name);
        if (!field)
            throw Exception(QStringLiteral("Field %1 is not in table %2").arg(name, table->name));
        return field;
    };

    QList<TypedValue> values;
    // The type comes from the schema field and decides how the value is quoted. A name without a
    // matching value gets an empty text, hence NULL.
    for (qsizetype i = 0; i < request.pairNames.size(); ++i)
        SetFieldValue(values, request.pairNames[i], schemaField(request.pairNames[i])->dtype,
                      request.pairValues.value(i));

    const QString t = Bracketed(request.table);
    if (request.insert) {
        // Oracle selects values from its one-row table.
        const QString source = dialect == dialect::Oracle ? QStringLiteral("FROM DUAL") : QString();
        return compose(dialect, rewritten(dialect, QStringLiteral("INSERT INTO ") + t), values, source, QString(), true,
                       settings);
    }
    if (request.keyNames.isEmpty())
        throw Exception(QStringLiteral("Range check error"));
    const TSField* key = schemaField(request.keyNames.first());
    const TypedValue keyValue{key->name, key->dtype, request.keyValues.value(0)};
    // A text key bypasses RenderValue, which would turn an empty key into NULL; a comparison with
    // NULL by "=" matches no row.
    const QString keyText =
        ftype::IsText(key->dtype) ? QuoteText(keyValue.value) : RenderValue(dialect, keyValue, false, settings);
    const QString condition =
        rewritten(dialect, QStringLiteral("WHERE ") + Bracketed(key->name) + QStringLiteral(" =")) + keyText;
    return compose(dialect, rewritten(dialect, QStringLiteral("UPDATE ") + t), values, QString(), condition, false,
                   settings);
}

QString UpdateTableStatement(const QString& dialect, const TRdb& schema, const QString& table, const QString& keyValue,
                             const QStringList& pairs, const FormatSettings& settings)
{
    const TSTable& t = schemaTable(schema, table);
    const QString key = keyFieldName(t);
    const TSField* keyField = t.FindFieldDef(key);
    // When the key's name is not found among the table's fields there is no type to go by, and the
    // value is quoted like a text.
    const QString keyText =
        keyField && ftype::IsNumericKey(keyField->dtype) ? NumberText(keyValue) : QuoteText(keyValue);
    const QStringList lines = {QStringLiteral("UPDATE ") + table,
                               QStringLiteral("WHERE (") + key + QStringLiteral(" = ") + keyText + QLatin1Char(')')};
    const QList<TypedValue> values = pairValues(t, pairs);
    if (values.isEmpty())
        return RewriteForExecute(dialect, lines).join(QLatin1Char('\n'));
    // The key value is already quoted: only the statement's own text is rewritten.
    const QString condition =
        rewritten(dialect, QStringLiteral("WHERE (") + key + QStringLiteral(" = ")) + keyText + QLatin1Char(')');
    return compose(dialect, rewritten(dialect, lines[0]), values, QString(), condition, false, settings);
}

QString InsertIntoStatement(const QString& dialect, const TRdb& schema, const QString& table, const QStringList& pairs,
                            const FormatSettings& settings)
{
    const TSTable& t = schemaTable(schema, table);
    // Laid out the way TypedStatement recognises lines: the INSERT line first, and the source on a
    // line of its own beginning with FROM.
    QStringList lines{QStringLiteral("INSERT INTO ") + Bracketed(table)};
    if (dialect == dialect::Oracle)
        lines.append(QStringLiteral("FROM DUAL"));  // Oracle selects values from its one-row table
    return TypedStatement(dialect, lines, pairValues(t, pairs), settings);
}

QString SelectLastIdStatement(const TRdb& schema, const QString& table)
{
    const TSTable& t = schemaTable(schema, table);
    return QStringLiteral("SELECT MAX(") + keyFieldName(t) + QStringLiteral(") FROM ") + table;
}

TBuilderRequest TStatementBuilder::TakeRequest()
{
    // Copied before the clearing, so the caller gets the table and marks together with the values.
    // Emptying the four lists keeps the fields and key of this write out of the next one.
    TBuilderRequest taken = m_request;
    m_request.pairNames.clear();
    m_request.pairValues.clear();
    m_request.keyNames.clear();
    m_request.keyValues.clear();
    return taken;
}

}  // namespace zentra::sql
