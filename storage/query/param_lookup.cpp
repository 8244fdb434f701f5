/*
 * Reads single values by name and key. LookUp does the main work: it checks the table, index and
 * field against the application's schema, turns each key into a condition, runs the query and
 * returns the first row's text. Whatever cannot be resolved ends in the default value, mostly
 * before a query is made. The other functions choose the table, index and keys for it, and
 * GetApplParameter tries two other sources first.
 */
#include "storage/query/param_lookup.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Null without a context or an application, which the callers treat like an unknown table. The
// schema stays owned by the application.
const TRdb* SchemaOf(const TZThread* context)
{
    return context && context->Application ? context->Application->Schema.get() : nullptr;
}

// Doubling the inner quotes keeps the value one literal: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& value)
{
    QString inner = value;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// A key inserted without quotes must be a plain number, so that it cannot add SQL.
bool IsPlainNumber(const QString& text)
{
    // Accepts forms such as -12, 3.5, .5 and 1e6; a decimal comma as in 1,5 is refused, whatever
    // the user's number format.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return number.match(text).hasMatch();
}

}  // namespace

QString LookUp(const QString& table, const QString& indexName, const QStringList& keys, const QString& field,
               const QString& defaultValue, TZThread* context)
{
    QString result = defaultValue;
    try {
        const TRdb* schema = SchemaOf(context);
        const TSTable* entry = schema ? schema->FindTable(table) : nullptr;
        if (!entry || schema->FieldIndexOf(field, entry) < 0)
            return result;
        QString conditions;
        bool hasCondition = false;
        for (int i = 0; i < entry->indcount; ++i) {
            const TSIndex* index = entry->IndexAt(i);
            if (!index || index->name != indexName)
                continue;
            // Takes one key per index field, in the index's order; keys beyond the last field are
            // ignored. The second bound keeps the position below MaxFields whatever count the
            // index states.
            for (int k = 0; k < index->fldcount && k < TSIndex::MaxFields; ++k) {
                const TSField* column = schema->Field(index->rfid[size_t(k)]);
                if (!column || k >= keys.size())
                    return result;  // more index fields than keys: the statement cannot be built
                const QString& key = keys[k];
                // An empty key ends the lookup with the default instead of searching for rows with
                // an empty column.
                if (key.isEmpty())
                    return result;
                QString value;
                if (ftype::IsText(column->dtype))
                    value = Quoted(key);
                else if (IsPlainNumber(key))
                    value = key;
                else
                    return result;
                if (hasCondition)
                    conditions += QStringLiteral(" AND ");
                // For the text column PARAMET_D of PARAMET and the key X this adds
                // ([PARAMET].[PARAMET_D] = 'X'). All three texts go in with one arg call, so a key
                // that contains "%1" is not taken for a placeholder.
                conditions += QStringLiteral("([%1].[%2] = %3)").arg(entry->name, column->name, value);
                hasCondition = true;
            }
        }
        if (!hasCondition)
            return result;  // no such index: the statement would have no condition
        TZQuery query(context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL =
            QStringList{QStringLiteral("SELECT [%1].[%2] FROM [%1] WHERE ").arg(entry->name, field) + conditions};
        query.Activate(true);
        if (query.IsOpen() && query.RecordCount() > 0) {
            query.First();
            const QString text = query.Field(0).asString();
            // An empty or null column leaves the default in place, so the caller cannot tell it
            // from a missing row.
            if (!text.isEmpty())
                result = text;
        }
        query.Close();
    } catch (const std::exception&) {
        return defaultValue;
    }
    return result;
}

QString GetApplParameter(const QString& name, TZThread* context)
{
    // A name with this prefix is settled here even when its value is empty; the parameter tables
    // are not tried.
    if (name.startsWith(QLatin1String("OV_")))
        return context ? GetAppParam(context->Application, name) : QString();
    QString value =
        SelectFrom(QStringLiteral("SELECT PARAMET_V FROM OV_PARAMET WHERE (PARAMET_D=") + Quoted(name) + u')', context);
    // The "<error>" text of a failed read is not empty, so it is returned here and the tables
    // below are skipped.
    if (!value.isEmpty())
        return value;
    // The prefix test is case-sensitive: "e_RATE" is looked up in e_PARAMET, "E_RATE" in PARAMET.
    const bool own = name.startsWith(QLatin1String("e_")) || name.startsWith(QLatin1String("ee_"));
    return LookUp(own ? QStringLiteral("e_PARAMET") : QStringLiteral("PARAMET"), QStringLiteral("PARAMET_D"),
                  QStringList{name}, QStringLiteral("PARAMET_V"), QString(), context);
}

QString LookUpBuiltin(const QStringList& args, TZThread* context)
{
    if (args.size() == 5)
        return LookUp(args[0], args[1], QStringList{args[2]}, args[3], args[4], context);
    if (args.size() == 6)
        return LookUp(args[0], args[1], QStringList{args[2], args[3]}, args[4], args[5], context);
    return {};
}

QString LookUpId(const QString& table, const QString& key, const QString& field, TZThread* context)
{
    const TRdb* schema = SchemaOf(context);
    const TSTable* entry = schema ? schema->FindTable(table) : nullptr;
    if (!entry || !entry->keyField)
        return {};
    // Through the key index the schema names; a table whose schema names none is looked up
    // by an index named after its key column.
    const QString index = entry->keyIndex ? entry->keyIndex->name : entry->keyField->name;
    // Only the index name is settled here; LookUp checks the field itself. Since one key is
    // passed, a key index of two or more fields gives an empty text.
    return LookUp(table, index, QStringList{key}, field, QString(), context);
}

}  // namespace zentra
