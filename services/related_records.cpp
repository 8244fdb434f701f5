/*
 * Answers an agent request with a flat list of the records that refer to a given one. The relation
 * layers are read in one statement, each entry is resolved through the schema, and the table it
 * names is searched for the key. Each row found adds seven texts to the reply, and "__end__"
 * closes it. Unlike CheckRecordReferences, it does not look at PARENT_REC, so links from child
 * rows to their parent are listed too, and it goes on past the first hit.
 */
#include "services/related_records.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

#include <memory>

namespace zentra {

namespace {

// One select of the references: a dictionary layer, its number in the listing and the
// column that names the referenced table.
struct ReferenceSource {
    // The layer's own table, the one selected from; the member `layer` below is only its number.
    const char* table;
    // Goes into the select list unquoted, so it has to stay a plain number.
    const char* layer;
    const char* column;
};

constexpr ReferenceSource kSources[] = {
    {"OV_SYS22", "0", "RTABLE0"}, {"OV_SYS22", "0", "RTABLE2"}, {"OV_ZEN22", "1", "RTABLE"},
    {"OV_ZEN22", "1", "RTABLE2"}, {"OV_ZEN22", "1", "RTABLE0"}, {"OV_LOC22", "2", "RTABLE"},
    {"OV_LOC22", "2", "RTABLE2"}, {"OV_LOC22", "2", "RTABLE0"}, {"OV_PRO22", "1", "RTABLE"},
    {"OV_PRO22", "1", "RTABLE2"}, {"OV_PRO22", "1", "RTABLE0"},
};

// The entries whose field points at `table`, every layer in one statement; the table's
// name is bound, never written into the text.
QList<ServiceRow> referencesTo(TZThread* session, const QString& table)
{
    QStringList selects;
    QStringList values;
    // Each select binds the same table name under its own placeholder, numbered by the values
    // already added: T0 for the first source, T10 for the eleventh.
    for (const ReferenceSource& source : kSources) {
        selects << QStringLiteral("SELECT [TABLE] AS TBL, FLDNAME AS FLD, DESCR AS FLD_DESCR, %1 AS SYSTBL FROM %2 "
                                  "WHERE (%3=:T%4)")
                       .arg(QLatin1String(source.layer), QLatin1String(source.table), QLatin1String(source.column))
                       .arg(values.size());
        values << table;
    }
    // UNION drops only rows equal in all four columns. A field named by both OV_ZEN22 and OV_LOC22
    // comes back twice, with SYSTBL 1 and 2, and its records are then listed once for each.
    return QueryRows(session, selects.join(QStringLiteral(" UNION ")), values);
}

CommandReply ServerAskForRelatedRecords(TActionCall& call)
{
    TZThread* session = call.session;
    // value() gives an empty text for a parameter that was not sent, so a short request does not
    // read past the list.
    const QString table = call.parameters.value(0).trimmed();
    const QString key = call.parameters.value(1).trimmed();
    const TRdb* schema = session && session->Application ? session->Application->Schema.get() : nullptr;
    if (!schema)
        throw Exception(QStringLiteral("ServerAskForRelatedRecords: the application has no schema"));
    // Filled here and returned only at the end: an exception midway leaves the function without
    // handing out a partial list.
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    for (const ServiceRow& reference : referencesTo(session, table)) {
        // The dictionary's names reach the statement only as the schema spells them: a
        // table or field the schema does not know stops the listing.
        const QString tableName = reference.value(QStringLiteral("TBL"));
        const TSTable* referencing = schema->FindTable(tableName);
        // The key field is required as well, since its name goes into the select below and its
        // value identifies each record in the reply.
        if (!referencing || !referencing->keyField)
            throw Exception(
                QStringLiteral("ServerAskForRelatedRecords: the table %1 is not in the schema").arg(tableName));
        const TSField* field = referencing->FindFieldDef(reference.value(QStringLiteral("FLD")));
        if (!field)
            throw Exception(QStringLiteral("ServerAskForRelatedRecords: the table %1 has no field %2")
                                .arg(tableName, reference.value(QStringLiteral("FLD"))));
        const QString keyName = referencing->keyField->name;
        const QList<ServiceRow> rows =
            QueryRows(session,
                      QStringLiteral("SELECT [%1] AS FLD, [%2] AS KEYVALUE FROM [%3] WHERE ([%1]=:KEY)")
                          .arg(field->name, keyName, referencing->name),
                      {key});
        // The texts carry no labels, so a reader depends on this order and on the count of seven:
        // two rows found make fourteen texts and then the end mark. Adding or moving one changes
        // the format for every reader.
        for (const ServiceRow& row : rows)
            for (const QString& item :
                 {reference.value(QStringLiteral("SYSTBL")), referencing->name, field->name, referencing->caption,
                  reference.value(QStringLiteral("FLD_DESCR")), keyName, row.value(QStringLiteral("KEYVALUE"))})
                AddReplyString(*reply, item);
    }
    // Sent even when nothing was found; the reply then holds this text alone.
    AddReplyString(*reply, QStringLiteral("__end__"));
    return reply;
}

}  // namespace

void RegisterRelatedRecords()
{
    RegisterServerAgentHandler(QStringLiteral("ask_for_related_records"), ServerAskForRelatedRecords);
}

}  // namespace zentra
