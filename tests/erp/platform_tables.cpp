/*
 * Builds a list of table descriptions and puts it into effect twice over: first as entries of the
 * application's dictionary, then as real tables and indexes on the session's database. The SQL is
 * generated from the dictionary entry rather than from the description, so a test runs on tables
 * shaped the way the application itself sees them. The small column helpers and the table helper
 * only fill in the descriptions, and nothing touches the database until the layout function runs.
 * That function goes on to add the update log with plain SQL and hands the process tables to
 * EnsureWorkflowTables through callbacks on the same connection. The dictionary has to be filled
 * before any table is created, and the session needs an open connection throughout.
 */
#include "tests/erp/platform_tables.h"

#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"
#include "workflow/workflow_tables.h"

#include <stdexcept>

namespace zentra::test {

namespace {

// Field type codes as the dictionary takes them. posting_books.cpp declares the same five values
// for itself, so a change here has to be made there as well.
constexpr int kText = 1, kInteger = 3, kFloat = 6, kDate = 9, kCounter = 14;

// The default of 60 suits titles and names. Flags in the list below pass 1 and the longer codes,
// scripts and values pass 250, so a wider value needs its length stated at the column.
FieldSpec text(const char* name, int length = 60)
{
    return FieldSpec(name, kText, length);
}
// Also used for columns that hold another table's key, such as PARENT_GOOD. No foreign key is
// declared for them, so a test may insert rows in whatever order it likes and may leave a
// reference pointing at nothing.
FieldSpec integer(const char* name)
{
    return FieldSpec(name, kInteger, 10);
}
FieldSpec number(const char* name)
{
    return FieldSpec(name, kFloat, 10);
}
FieldSpec date(const char* name)
{
    return FieldSpec(name, kDate, 10);
}

// A table keyed by its own name, with an index on each column named in `lookedUpBy` (the
// parents of a tree, what logs and rates are found by).
TableSpec table(const char* name, QList<FieldSpec> fields, const QStringList& lookedUpBy = {})
{
    // The key column is put in front here, so the lists in platformTables leave it out.
    // OV_JOB_TYPE, given one text column, ends up with two: the counter OV_JOB_TYPE and the text
    // OV_JOB_TYPE_D. Naming the key again in a list would declare it twice.
    fields.prepend(FieldSpec(name, kCounter, 10));
    // The key's index comes first and the lookup indexes follow in the order asked for. OV_GOOD
    // with PARENT_GOOD gets OV_GOOD_KEY on OV_GOOD and then OV_GOOD_PARENT_GOOD on PARENT_GOOD.
    // With no lookup columns the key's index is the only one.
    QList<IndexSpec> indexes{IndexSpec(QLatin1String(name) + QStringLiteral("_KEY"), name)};
    for (const QString& column : lookedUpBy)
        indexes.append(IndexSpec(QLatin1String(name) + u'_' + column, column, "Asc"));
    // The name is passed twice because it serves both as the table's name and as the name of its
    // key field. Both lists are moved, so neither may be read after this line.
    return TableSpec(name, name, std::move(fields), std::move(indexes));
}

// Several names here, among them OV_UNITMEAS, OV_PROD_FORM and OV_GOOD_UNITMEAS, are also declared
// in posting_books.cpp with other columns. A column added for a trigger or for costing therefore
// belongs in this list, and one added for the postings belongs in the other.
QList<TableSpec> platformTables()
{
    return {
        table("OV_GOOD",
              {text("TITLE"), text("CODE"), text("GTYPE"), integer("PARENT_GOOD"), text("GCODE", 250),
               integer("GLEVEL"), integer("CHILD_COUNT"), integer("OV_ASSET"), integer("OV_EQUIPMENT"),
               integer("OV_CONTRACT"), integer("OV_TOPO"), text("IS_ITEMIZED", 1), text("ITEM_SERIAL_NO")},
              {"PARENT_GOOD"}),
        table("OV_POS",
              {text("POS_D"), integer("PARENT_POS"), text("DCODE", 250), integer("DLEVEL"), integer("CHILD_COUNT")}),
        table("OV_ORGAN_UNIT",
              {text("TITLE"), integer("PARENT_UNIT"), text("UCODE", 250), integer("ULEVEL"), integer("CHILD_COUNT")}),
        table("OV_OBJECT_TYPE",
              {text("TITLE"), integer("PARENT_TYPE"), text("TCODE", 250), integer("TLEVEL"), integer("CHILD_COUNT")}),
        table("OV_USER", {text("UNAME"), text("NUNAME")}),
        table("OV_PARAM", {text("PCODE"), text("PVAL", 250), text("PVAL2", 250)}),
        table("OV_PARAM_USPOS", {integer("OV_PARAM"), integer("OV_POS"), integer("OV_USER"), text("PVAL2", 250)}),
        table("OV_ACTIVITY",
              {text("ATITLE"), text("APROC"), text("COST_SCRIPT", 250), number("FIXED_CLOSING_TIME"),
               text("COST_DRIVER_FLAG", 1), text("FIXED_CLOSING_TIME_DEP", 1), text("FIXED_CLOSING_TIME_ASS", 1)}),
        table("OV_JOB_TYPE", {text("OV_JOB_TYPE_D")}),
        table("OV_RESOURCE", {text("RECID", 20), text("RTYPE", 30), text("RNAME", 30), text("RTITLE")}),
        table("OV_RESOURCE_GROUP", {text("RECID", 20), text("GTITLE"), text("RTYPE", 30)}),
        table("OV_RESOURCE_GROUP_ITM", {integer("OV_RESOURCE_GROUP"), integer("OV_RESOURCE"), number("PERCENT")}),
        table("OV_ASSET", {text("TITLE"), integer("OV_TOPO"), text("GTYPE"), text("IS_ITEMIZED", 1),
                           text("ITEM_SERIAL_NO"), integer("PARENT_GOOD"), integer("OV_EQUIPMENT")}),
        table("OV_EQUIPMENT", {text("EDESCR"), text("ECODE"), integer("OV_TOPO"), text("GTYPE"), text("ITEM_SERIAL_NO"),
                               integer("PARENT_GOOD")}),
        table("OV_CONTRACT", {text("CTITLE"), text("GTYPE"), text("ITEM_SERIAL_NO"), integer("PARENT_GOOD")}),
        table("OV_CATEGORY", {text("TITLE0")}),
        table("OV_CATEGORY_ITEM", {integer("OV_CATEGORY"), text("CCODE", 250), text("TITLE"), integer("CLEVEL"),
                                   integer("OV_CATEGORY_ITEM_PARENT")}),
        table("OV_METRIC", {text("TITLE"), text("UCODE"), text("SYS_METRIC", 1), text("PUBLISH_FLAG", 1),
                            integer("OV_PROCESS"), text("SET_TARGET", 1), text("DESC_FLAG", 1), number("CURR_VAL"),
                            text("CURR_VAL_IS_NULL", 1), date("LAST_UPDATE"), integer("CURR_TARGET_ID"),
                            number("CURR_TARGET_VAL"), number("CURR_TARGET_PC"), text("CURR_STATUS", 1)}),
        table("OV_METRIC_VAL", {integer("OV_METRIC"), integer("OV_METRIC_REL"), date("DAT"), number("VAL"),
                                text("VAL_IS_NULL", 1), number("TARGET_VAL"), text("TARGET_FLAG", 1),
                                integer("OV_METRIC_TARGET"), number("TARGET_PC"), text("VSTATUS", 1)}),
        table("OV_METRIC_TARGET",
              {integer("OV_METRIC"), date("TARGET_DATE_SET"), date("TARGET_DATE_GET"), number("TARGET_VAL")}),
        table("OV_METRIC_PART",
              {integer("OV_METRIC"), text("ULINE"), text("UCODE"), text("SYS_METRIC", 1), text("PUBLISH_FLAG", 1)}),
        table("OV_BSC", {text("OV_BSC_D"), integer("OV_PROCESS")}),
        table("OV_STEP", {integer("OV_PROCESS"), integer("OV_USER"), integer("OV_POS"), text("UNAME"), text("RNAME"),
                          text("ACTIVITY"), text("COMM", 80), date("TO_FINISH_AT_DATE"), number("WARN_BEF_FINI_DAYS"),
                          text("STEP_DESCR", 100), text("PARAMS", 250), number("QUANT1"), text("STEP_CODE", 30)}),
        // Documents: permissions, ISO documents, relations and the Word form data collection.
        table("OV_DOC_PERM", {integer("OV_DOC"), integer("OV_USER"), integer("OV_POS"), text("ISOWNER", 1),
                              text("ISEDITOR", 1), text("ISVIEWER", 1)}),
        table("OV_ISO_DOC", {text("DNAME")}),
        table("OV_DOC_REL", {integer("OV_DOC"), text("RTYPE", 30), text("REL_TABLE_NAME", 30), integer("REL_REC_ID"),
                             integer("OV_DOC_RELTYPE2")}),
        table("OV_DOC_RELTYPE2", {integer("OV_DATACOLLECTTYPE")}),
        table("OV_DATACOLLECTTYPE",
              {text("FORM_TYPE", 30), text("OPN_COMMAND", 100), text("FORM_NAME", 60), integer("RECCOUNT")}),
        table("OV_DATACOLLECTTYPE_ITM",
              {integer("OV_DATACOLLECTTYPE"), integer("RECNO"), text("FLD_NAME"), text("REC_NAME"), text("DNAME")}),
        table("OV_DATACOLLECT",
              {integer("OV_DOC_REL"), integer("OV_DATACOLLECTTYPE"), text("FORM_NAME"), text("OPN_COMMAND", 100)}),
        table("OV_DATACOLLECT_ITM",
              {integer("OV_DATACOLLECT"), text("OPN_COMMAND", 100), text("FLD_NAME"), text("FLD_VALUE", 250)}),
        table("OV_BUSINESS", {text("TITLE"), text("IS_PERSONAL", 1), text("STREET_NO"), text("CITY"), text("POBOX"),
                              text("OFFICE_TEL")}),
        table("OV_CONTACT", {integer("OV_BUSINESS"), text("DISP_NAME"), text("STREET_NO"), text("CITY"), text("POBOX"),
                             text("OFFICE_TEL")}),
        // Production forms, their stages and what a stage generates.
        table("OV_PROD_FORM",
              {text("DESCR"), integer("OV_GOOD"), integer("OV_EVENT"), integer("OV_KE_GOOD"), number("PQUANT"),
               integer("OV_UNITMEAS"), number("PER_COUNT"), integer("OV_EQUIPMENT_SETUP"), number("RATE_HR"),
               number("RATE_UN"), text("IS_VALID", 1)}),
        table("OV_PROD_FORM_GOOD",
              {integer("OV_PROD_FORM"), integer("OV_GOOD"), integer("RAW_MAT"), number("SPC"), integer("OV_UNITMEAS")}),
        table("OV_PROD_FORM_GOOD_DT",
              {integer("OV_PROD_FORM_GOOD"), integer("OV_WORK_TYPE"), number("PROD_PERS"), number("PROD_QH"),
               integer("PROD_QU"), integer("PROD_JT"), integer("SETUP_JT"), number("SETUP_PERS"), number("SETUP_MIN"),
               number("PR_QUANT"), integer("PR_UNIT"), number("RM_QUANT"), integer("RM_UNIT")}),
        table("OV_WORK_TYPE", {text("OV_WORK_TYPE_D")}),
        table("OV_GOOD_UNITMEAS", {integer("OV_GOOD"), integer("OV_UNITMEAS"), number("RELAT"), text("IS_MAIN", 1)}),
        table("OV_EQUIPMENT_SETUP", {number("PER_COUNT"), number("TIME_MIN"), text("TITLE")}),
        table("OV_EQUIPSETUP_JOB_TYPE",
              {integer("OV_EQUIPMENT_SETUP"), number("ASSOC_COUNT"), number("PC_PART"), integer("OV_JOB_TYPE")}),
        table("OV_PRODFORM_JOB_TYPE",
              {integer("OV_PROD_FORM"), number("ASSOC_COUNT"), number("PC_PART"), integer("OV_JOB_TYPE")}),
        table("OV_TEMP_REC", {text("TNAME0", 30), integer("REC0"), text("TNAME1", 30), text("REC1", 20)}),
        // What the shop floor logs and costing prices it with.
        table("OV_STEP_SCHED", {integer("OV_STEP"), integer("OV_PROCESS"), number("QUANT1"), number("SCOST"),
                                number("SUCOST"), integer("OV_CURRENCY")}),
        table("OV_RESOURCE_LOG",
              {integer("OV_STEP_SCHED"), integer("OV_RESOURCE"), number("FTIME"), text("TIME1"), text("TIME2"),
               number("RCOST"), integer("OV_CURRENCY")},
              {"OV_STEP_SCHED"}),
        table("OV_STEP_LOG", {integer("OV_STEP_SCHED"), integer("OV_RESOURCE_GROUP"), number("FTIME"), text("TIME1"),
                              text("TIME2"), number("RGCOST"), integer("OV_CURRENCY")}),
        table("OV_STEP_COST", {integer("OV_STEP"), integer("OV_STEP_SCHED"), number("QUANT"), integer("OV_RESOURCE"),
                               integer("OV_RESOURCE_COST"), number("CVALUE")}),
        table("OV_RESOURCE_COST",
              {integer("OV_RESOURCE"), number("RCOST0"), integer("OV_CURRENCY"), integer("OV_UNITMEAS"),
               text("IS_VALID", 1)},
              {"OV_RESOURCE"}),
        table("OV_UNITMEAS", {text("CODE")}),
        table("OV_COST",
              {integer("OV_STEP"), integer("OV_STEP_SCHED"), integer("OV_RESOURCE_COST"), integer("OV_RESOURCE"),
               date("CDATE"), number("CQUANT"), number("CPRICE"), number("CVALUE"), integer("OV_CURRENCY"),
               text("RES_LEVEL_FLAG", 1), text("COMM", 100), integer("OV_EVENT"), integer("OV_KE_GOOD"),
               integer("OV_PROD_FORM_GOOD"), integer("OV_PROD_FORM_GOOD_DT"), integer("OV_PROD_FORM"),
               text("BUDGET_FLAG", 1)},
              {"OV_STEP_SCHED", "OV_STEP"}),
    };
}

}  // namespace

// Expects a database that does not have these tables yet: the update log below is made with a
// plain CREATE TABLE, which fails if the table exists. For the same reason this cannot share a
// database with LayOutPostingBooks, which creates that log too.
void LayOutPlatformTables(TZThread& session, TRdb& schema)
{
    const QList<TableSpec> tables = platformTables();
    // Has to come before the loop, which looks each table up in the dictionary and takes its
    // columns, key and indexes from there.
    BuildSchema(schema, tables);
    for (const TableSpec& spec : tables) {
        // The dictionary keeps the entry and the pointer is only borrowed. A null result means the
        // description never reached the dictionary, and stopping here with a clear message is
        // easier to follow than a crash in the SQL generation below.
        TSTable* t = schema.FindTable(spec.name);
        if (!t)
            throw std::runtime_error("a platform table is not in the dictionary");
        TZQuery create(&session);
        create.SQL = ddl::CreateTableLines(session.SqlFlavour, *t, t->keyField->name);
        create.Execute();
        // Indexes follow their table because a CREATE INDEX needs the table to exist. For OV_COST
        // the description asks for three: the key, OV_STEP_SCHED and OV_STEP. Each statement gets
        // a query object of its own, so nothing carries over from the one before.
        for (int i = 0; i < t->indcount; ++i) {
            TZQuery index(&session);
            index.SQL = ddl::CreateIndexLines(session.SqlFlavour, *t, *t->IndexAt(i));
            index.Execute();
        }
    }
    // Dereferenced without a check, so the session must already be connected. The callbacks below
    // capture this reference, which stays good for the whole call because the connection belongs
    // to the session and not to this function.
    db::Connection& connection = *session.Connection;
    // The update log as the form save writes it, with the keys of a saved record's form.
    connection.execute(QStringLiteral(
        "CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), REC_NAME TEXT(30), "
        "UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, KEY2 INTEGER, KEY3 INTEGER, OV_PROCESS "
        "TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), HOST TEXT(60))"));
    // The three callbacks are how the process tables reach the database: one lists the tables that
    // exist, one lists a table's columns and one runs a statement. The update log was created just
    // above, so the first callback already reports it.
    EnsureWorkflowTables({[&connection] { return connection.tableNames(); },
                          [&connection](const QString& name) {
                              // The condition 1 = 0 matches no row, so the dataset opens empty and
                              // costs nothing to read, yet still carries its field list. The
                              // brackets let a table name through that would otherwise clash with
                              // an SQL keyword.
                              db::SqlDataset dataset(&connection);
                              dataset.setCommandText(QStringLiteral("SELECT * FROM [%1] WHERE 1 = 0").arg(name));
                              dataset.open();
                              QStringList names;
                              for (int i = 0; i < dataset.fieldCount(); ++i)
                                  names << dataset.field(i).fieldName();
                              return names;
                          },
                          [&connection](const QString& statement) { connection.execute(statement); }});
}

}  // namespace zentra::test
