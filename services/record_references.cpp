/*
 * Decides whether a record may be deleted by asking the dictionary first and the data second. One
 * UNION over the relation layers yields the table and field pairs that refer to the record's
 * table; each pair is then looked up in the schema and its table searched for the key. The first
 * row found ends the search with a message. Layers without a PARENT_REC column are left out, and
 * when none has it the deletion is let through unchecked.
 */
#include "services/record_references.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// The selects of the blocking references, in the order they are asked: a layer and the
// column that names the referenced table.
struct BlockingSource {
    const char* layer;
    // Both names are written into the SQL text as they stand, so only constants belong here.
    const char* column;
};

constexpr BlockingSource kBlockingSources[] = {
    {"OV_SYS22", "RTABLE"},  {"OV_SYS22", "RTABLE2"}, {"OV_ZEN22", "RTABLE"},  {"OV_ZEN22", "RTABLE2"},
    {"OV_ZEN22", "RTABLE0"}, {"OV_LOC22", "RTABLE"},  {"OV_LOC22", "RTABLE2"}, {"OV_LOC22", "RTABLE0"},
    {"OV_PRO22", "RTABLE"},  {"OV_PRO22", "RTABLE2"}, {"OV_PRO22", "RTABLE0"},
};

// A layer the schema does not know counts as one without the column, which also keeps its name out
// of the UNION, where a missing table would fail the whole statement.
bool marksParentLinks(const TRdb& schema, const char* layer)
{
    const TSTable* table = schema.FindTable(QString::fromLatin1(layer));
    return table && table->FindFieldDef(QStringLiteral("PARENT_REC"));
}

bool marksAnyParentLinks(const TRdb& schema)
{
    for (const BlockingSource& source : kBlockingSources)
        if (marksParentLinks(schema, source.layer))
            return true;
    return false;
}

}  // namespace

QString RecordReferencesWarning(const TRdb& schema, const QString& application)
{
    // One marked layer is enough to silence the warning, though CheckRecordReferences still skips
    // each layer that has no mark.
    if (marksAnyParentLinks(schema))
        return {};
    return QStringLiteral("The dictionary of %1 has no PARENT_REC column in its relation layers (OV_SYS22, OV_ZEN22, "
                          "OV_LOC22, OV_PRO22): a deleted record is not checked for records that refer to it")
        .arg(application);
}

bool CheckRecordReferences(const QString& table, const QString& key, QString& message, TZThread& session)
{
    message.clear();
    // A session without an application and an application without a schema both end in the
    // exception below, so a missing dictionary is never taken for "nothing refers to it".
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    if (!schema)
        throw Exception(QStringLiteral("CheckRecordReferences: the application has no data dictionary"));
    QStringList selects;
    QStringList values;
    // The placeholder number is the count of values bound so far, so it stays in step when layers
    // are skipped: if only OV_ZEN22 is marked, its three selects use T0, T1 and T2. The value must
    // therefore be appended after the text is built, once for each select.
    for (const BlockingSource& source : kBlockingSources) {
        if (!marksParentLinks(*schema, source.layer))
            continue;
        // A relation without a mark blocks: only a link marked a parent's goes with it.
        selects << QStringLiteral("SELECT [TABLE] AS TBL, FLDNAME AS FLD FROM %1 WHERE (%2=:T%3) AND ((PARENT_REC IS "
                                  "NULL) OR (PARENT_REC<>'1'))")
                       .arg(QLatin1String(source.layer), QLatin1String(source.column))
                       .arg(values.size());
        values << table;
    }
    if (selects.isEmpty()) {
        // Said once at the start (RecordReferencesWarning); each deletion only traces it.
        LogTrace(QStringLiteral("CheckRecordReferences: the dictionary marks no parent links; %1 %2 is not checked")
                     .arg(table, key));
        return true;
    }
    // UNION drops equal rows, so a table and field named by several layers is searched only once.
    for (const ServiceRow& reference : QueryRows(&session, selects.join(QStringLiteral(" UNION ")), values)) {
        // The dictionary's names reach the statement only as the schema spells them.
        const QString named = reference.value(QStringLiteral("TBL"));
        const TSTable* referencing = schema->FindTable(named);
        const TSField* field =
            referencing ? referencing->FindFieldDef(reference.value(QStringLiteral("FLD"))) : nullptr;
        // Covers an unknown table as well as an unknown field. Raising stops the deletion check
        // instead of passing over a relation that could not be searched.
        if (!field)
            throw Exception(QStringLiteral("CheckRecordReferences: the relation %1.%2 is not in the schema")
                                .arg(named, reference.value(QStringLiteral("FLD"))));
        // Names cannot be bound, so they are bracketed and come from the schema; the key is a
        // value and is bound.
        const QList<ServiceRow> rows = QueryRows(
            &session, QStringLiteral("SELECT [%1] FROM [%2] WHERE ([%1]=:K)").arg(field->name, referencing->name),
            {key});
        if (!rows.isEmpty()) {
            message = QStringLiteral("Is Related to table %1 On Field %2").arg(referencing->name, field->name);
            return false;
        }
    }
    return true;
}

}  // namespace zentra
