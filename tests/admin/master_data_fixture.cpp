/*
 * Describes the platform tables as specs, builds the schema model from them and creates the tables
 * in a session's database. MasterDataTables gives the platform's specs and CreateMasterDataTables
 * adds the caller's. The DDL is then written from the built model rather than from the specs, so
 * the dictionary and the database agree. A table therefore has to be in the model before its DDL
 * can be asked for.
 */
#include "tests/admin/master_data_fixture.h"

#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "storage/schema/schema_ddl.h"
#include "storage/schema/schema_model.h"

namespace zentra::test {

namespace {

// Puts the counter key before the given fields and indexes it; a natural key adds a second index.
// OV_WAREHOUSE with CODE gets the fields OV_WAREHOUSE, CODE, DESCR and the indexes
// OV_WAREHOUSE_KEY and OV_WAREHOUSE_NK; OV_ORGAN_UNIT, given no natural key, has just its _KEY
// index.
TableSpec table(const char* name, QList<FieldSpec> fields, const char* naturalKey = nullptr)
{
    fields.prepend(FieldSpec(name, 14));
    QList<IndexSpec> indexes{IndexSpec(QString(name) + "_KEY", name)};
    if (naturalKey)
        indexes.append(IndexSpec(QString(name) + "_NK", naturalKey, "Asc"));
    return TableSpec(name, name, fields, indexes);
}

}  // namespace

QList<TableSpec> MasterDataTables()
{
    return {
        table("OV_ACCOUNT_TYPE", {{"OV_ACCOUNT_TYPE_D", 1, 40}}, "OV_ACCOUNT_TYPE_D"),
        table("OV_ACCOUNT", {{"CODE", 1, 20}, {"TITLE", 1, 60}, {"OV_ACCOUNT_TYPE", 3}}, "CODE"),
        table("OV_USER",
              {{"UNAME", 1, 30}, {"NUNAME", 1, 60}, {"UPASSWORD", 1, 200}, {"ISADMIN", 1, 1}, {"ISDEVELOPER", 1, 1}},
              "UNAME"),
        table("OV_RESOURCE", {{"RECID", 3}, {"RTITLE", 1, 60}, {"RTYPE", 1, 20}, {"RNAME", 1, 30}}, "RECID"),
        table("OV_ORGAN_UNIT", {{"DESCR", 1, 40}}),
        table("OV_POS", {{"POS_D", 1, 30}, {"POS_TITLE", 1, 60}, {"OV_ORGAN_UNIT", 3}}, "POS_D"),
        table("OV_ORGAN", {{"OV_POS", 3}, {"KUSER", 3}}, "OV_POS"),
        table("OV_BUSINESS",
              {{"TITLE", 1, 60},
               {"STREET_NO", 1, 60},
               {"CITY", 1, 40},
               {"COUNTRY", 1, 40},
               {"POBOX", 1, 20},
               {"OFFICE_TEL", 1, 30},
               {"OFFICE_FAX", 1, 30},
               {"RESP_ROLE", 3},
               {"RESP_USER", 3}},
              "TITLE"),
        table("OV_GOOD", {{"CODE", 1, 20}, {"TITLE", 1, 60}, {"RESP_ROLE", 3}, {"RESP_USER", 3}, {"GTYPE", 1, 10}},
              "CODE"),
        table("OV_UNITMEAS", {{"CODE", 1, 20}, {"DESCR", 1, 40}}, "CODE"),
        table("OV_GOOD_UNITMEAS", {{"OV_GOOD", 3}, {"OV_UNITMEAS", 3}, {"RELAT", 6}, {"IS_MAIN", 1, 1}}, "OV_GOOD"),
        table("OV_WAREHOUSE", {{"CODE", 1, 20}, {"DESCR", 1, 40}}, "CODE"),
        table("OV_T_EVENT", {{"CODE", 1, 20}}, "CODE"),
        table("OV_EVENT", {{"OV_T_EVENT", 3}, {"CODE", 1, 20}, {"NUMBER", 1, 10}, {"REASON1", 1, 60}, {"DATE", 9}},
              "CODE"),
        table("OV_K_GOOD", {{"OV_EVENT", 3}, {"WAREHOUSE", 3}, {"DEBIT_Q", 6}, {"QUANT", 6}, {"OV_GOOD", 3}},
              "OV_EVENT"),
        table("OV_KE_GOOD", {{"OV_EVENT", 3}, {"WAREHOUSE", 3}, {"QUANT", 6}, {"OV_GOOD", 3}, {"OV_UNITMEAS", 3}},
              "OV_EVENT"),
    };
}

void CreateMasterDataTables(TRdb& schema, TZThread& session, const QList<TableSpec>& more)
{
    // Extra specs do not pass through table(), so they must bring their own key field and index.
    const QList<TableSpec> tables = MasterDataTables() + more;
    BuildSchema(schema, tables);
    db::Connection& c = *session.Connection;
    for (const TableSpec& spec : tables) {
        // The DDL writers take the built table, whose key field and index list come from the
        // model.
        const TSTable* t = schema.FindTable(spec.name);
        c.execute(ddl::CreateTableLines(session.SqlFlavour, *t, t->keyField->name).join('\n'));
        for (int i = 0; i < t->indcount; ++i)
            c.execute(ddl::CreateIndexLines(session.SqlFlavour, *t, *t->IndexAt(i)).join('\n'));
    }
}

}  // namespace zentra::test
