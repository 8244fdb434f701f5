/*
 * Assembles INSERT and UPDATE statements from typed field values in the form a dialect needs.
 * TypedStatement takes the frame of the statement from existing lines, BuilderStatement from a
 * request checked against the schema, and both hand the pieces to compose, which renders the
 * values through RenderValue. Names and frame lines go through the dialect rewrite before the
 * values are joined to them, so the rewrite cannot alter text inside a value.
 */
#include "storage/sql_builder.h"

#include "storage/schema_model.h"
#include "storage/sql_dialect.h"
#include "storage/sql_literal.h"
#include "storage/sql_rewrite.h"
#include "storage/sql_text.h"

#include "platform/base/exception.h"
#include "platform/format/date_text.h"

namespace zentra::sql {

namespace {

QString rewritten(const QString& dialect, const QString& line)
{
    // The line travels as a list of one and the first line of the result is taken, so the rewrite
    // must return at least one line.
    return RewriteForExecute(dialect, {line}).constFirst();
}

// The statement from its parts; head, source and condition are already rewritten.
QString compose(const QString& dialect, const QString& head, const QList<TypedValue>& values,
                const QString& source, const QString& condition, bool insert, const FormatSettings& settings)
{
    // The lists are filled in step, which keeps each value under its own name. With A = 1 and B =
    // 'x' an insert gets "(A, B) SELECT 1, 'x'" and an update "SET A=1, B='x'", the names in their
    // rewritten form.
    QStringList names, texts, items;
    for (const TypedValue& value : values) {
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

}  // namespace

void SetFieldValue(QList<TypedValue>& values, const QString& name, int type, const QString& value)
{
    // Names are compared exactly, case included. A repeated name overwrites the entry in place:
    // setting A, B and then A again keeps the order A, B with the new value of A, so no column is
    // listed twice.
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
    // Tested before the type, so an empty text is also written as NULL, and an empty value of an
    // unsupported type does not raise.
    if (value.value.isEmpty())
        return QStringLiteral("NULL");
    switch (value.type) {
    case ftype::String:
    case ftype::Memo:
    case ftype::WideString:
        return QuoteText(value.value);
    case ftype::SmallInt:
    case ftype::Integer:
    case ftype::Float:
    case ftype::AutoInc: {
        QString number = value.value;
        // Thousand separators must go first. With "." for thousands and "," for decimals,
        // "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the new decimal point
        // would be removed too, giving "12345".
        number.remove(settings.thousandSeparator, Qt::CaseInsensitive);
        number.replace(settings.decimalSeparator, QLatin1Char('.'), Qt::CaseInsensitive);
        return NumberText(number);
    }
    case ftype::Date:
    case ftype::DateTime: {
        const double date = insert ? StrToDateTime(value.value, settings) : StrToDate(value.value, settings);
        return QLatin1Char('\'') + SqlDateLiteral(dialect, date, settings, ProcessFormatSettings()) + QLatin1Char('\'');
    }
    default:
        throw Exception(QStringLiteral("Field %1 of type %2 cannot be written by a statement").arg(value.name).arg(value.type));
    }
}

QString TypedStatement(const QString& dialect, const QStringList& lines, const QList<TypedValue>& values,
                       const FormatSettings& settings)
{
    // Clauses are recognised by the exact start of a line, in capitals and without leading blanks.
    // A later line of the same kind replaces an earlier one, and other lines, such as one starting
    // with SET, are dropped because compose writes that part anew.
    QString head, source, condition;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("INSERT")) || line.startsWith(QLatin1String("UPDATE")))
            head = line;
        else if (line.startsWith(QLatin1String("FROM")))
            source = line;
        else if (line.startsWith(QLatin1String("WHERE")))
            condition = line;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // The kind comes from the very start of the joined text, so an INSERT or UPDATE line further
    // down does not count and the result is empty.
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
    // Used for the written fields and for the key, so an unknown name of either sort raises before
    // a statement is returned.
    auto schemaField = [&](const QString& name) {
        const TSField* field = table->FindFieldDef(name);
        if (!field)
            throw Exception(QStringLiteral("Field %1 is not in table %2").arg(name, table->name));
        return field;
    };

    QList<TypedValue> values;
    // The type comes from the schema, not from the request. A name without a value at its position
    // gets an empty one, which RenderValue writes as NULL.
    for (qsizetype i = 0; i < request.pairNames.size(); ++i)
        SetFieldValue(values, request.pairNames[i], schemaField(request.pairNames[i])->dtype,
                      request.pairValues.value(i));

    const QString t = Bracketed(request.table);
    // Tested first, so a request with both flags set makes an insert.
    if (request.insert) {
        // Oracle selects values from its one-row table.
        const QString source = dialect == dialect::Oracle ? QStringLiteral("FROM DUAL") : QString();
        return compose(dialect, rewritten(dialect, QStringLiteral("INSERT INTO ") + t), values, source, QString(), true,
                       settings);
    }
    // Without a key the update would have no condition and would change every row.
    if (request.keyNames.isEmpty())
        throw Exception(QStringLiteral("Range check error"));
    const TSField* key = schemaField(request.keyNames.first());
    const TypedValue keyValue{key->name, key->dtype, request.keyValues.value(0)};
    // A text key is quoted directly because RenderValue would turn an empty one into NULL, and in
    // standard SQL a comparison with NULL matches no row.
    const QString keyText = ftype::IsText(key->dtype) ? QuoteText(keyValue.value)
                                                      : RenderValue(dialect, keyValue, false, settings);
    // Only the part up to "=" is rewritten; the key text is added afterwards and stays as
    // rendered.
    const QString condition = rewritten(dialect, QStringLiteral("WHERE ") + Bracketed(key->name) + QStringLiteral(" ="))
        + keyText;
    return compose(dialect, rewritten(dialect, QStringLiteral("UPDATE ") + t), values, QString(), condition, false,
                   settings);
}

}  // namespace zentra::sql
