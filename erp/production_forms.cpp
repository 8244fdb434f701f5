/*
 * Prices production forms into OV_COST rows and expands the stages of one input row into a chain
 * of generated forms. A saved form goes straight to CalcProdFormCosts, which replaces its cost
 * rows. A saved input row first has its earlier generated rows removed through OV_TEMP_REC, then
 * gets a new chain, and each new form is costed by the same CalcProdFormCosts. Rows are written
 * with plain statements rather than through TableCopy, and the key of each insert is read back at
 * once because later rows and the link refer to it.
 */
#include "erp/production_forms.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "erp/unit_migration.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"

#include <QDate>

namespace zentra::erp {

namespace {

// Empty or unreadable text gives 0, so a rate or quantity that was not found prices a row at 0
// instead of stopping the calculation.
double formNumber(const QString& text)
{
    return text.trimmed().toDouble();
}

// Fifteen significant digits keep binary noise out of the stored text: 0.1 + 0.2 is written as
// 0.3.
QString formText(double value)
{
    return QString::number(value, 'g', 15);
}

// What a cost row needs to know of a resource's rate. Without a resource or a rate the price is 0
// and the missing keys are empty.
struct FormRate {
    double price = 0;
    QString currency, rateRow, resource, unit;
};

// Finds the resource that stands for a record of `ownerTable`: RTYPE holds the table's name and
// RECID the record's key. The left join still returns a resource that has no rate, with its key
// filled and the price 0. The table name is put into the statement text and not bound, so pass a
// literal.
FormRate formRateOf(const char* ownerTable, const QString& owner, TZThread& session)
{
    const ServiceRow r =
        QueryRows(
            &session,
            QStringLiteral("SELECT OV_RESOURCE_COST.RCOST0, OV_RESOURCE_COST.OV_CURRENCY, "
                           "OV_RESOURCE_COST.OV_RESOURCE_COST, OV_RESOURCE.OV_RESOURCE, OV_RESOURCE_COST.OV_UNITMEAS "
                           "FROM OV_RESOURCE LEFT JOIN OV_RESOURCE_COST ON OV_RESOURCE.OV_RESOURCE = "
                           "OV_RESOURCE_COST.OV_RESOURCE WHERE (OV_RESOURCE.RECID = :K) AND (OV_RESOURCE.RTYPE = "
                           "'%1')")
                .arg(QLatin1String(ownerTable)),
            {owner})
            .value(0);
    // The unit is trimmed because callers compare it for equality with other unit keys.
    return {formNumber(r.value(QStringLiteral("RCOST0"))), r.value(QStringLiteral("OV_CURRENCY")),
            r.value(QStringLiteral("OV_RESOURCE_COST")), r.value(QStringLiteral("OV_RESOURCE")),
            r.value(QStringLiteral("OV_UNITMEAS")).trimmed()};
}

// The members are filled by position in the callers' brace lists, so a new or moved member must be
// matched in both calls of writeCost.
struct CostRow {
    QString event, line, input, rateRow, resource, quantity, currency, comment;
    double price = 0, value = 0;
};

// Inserts one budget cost row dated today and, when `linkTable` is given, links it to that record
// so that DeleteTempRecLinks can remove it later. The date goes in as a literal in the session's
// SQL flavour; the other varying values are bound.
void writeCost(const QString& form, const CostRow& row, const QString& linkTable, const QString& linkKey,
               TZThread& session)
{
    ExecuteStatement(
        &session,
        QStringLiteral("INSERT INTO OV_COST (OV_EVENT, OV_KE_GOOD, OV_PROD_FORM_GOOD, OV_PROD_FORM, "
                       "OV_RESOURCE_COST, OV_RESOURCE, CDATE, CQUANT, CPRICE, CVALUE, OV_CURRENCY, "
                       "RES_LEVEL_FLAG, COMM, BUDGET_FLAG) VALUES (:E, :L, :I, :F, :RC, :R, %1, :Q, :P, :V, "
                       ":C, '1', :M, '1')")
            .arg(sql::SqlDateLiteral(session.SqlFlavour, daynum::fromDate(QDate::currentDate()))),
        {row.event, row.line, row.input, form, row.rateRow, row.resource, row.quantity, formText(row.price),
         formText(row.value), row.currency, row.comment});
    // The key is read directly after the insert, since another insert in between could change what
    // counts as the last one.
    if (!linkTable.isEmpty())
        AddTempRecLink(linkTable, linkKey, QStringLiteral("OV_COST"), LastInsertedKey(&session), session);
}

// Inserts a generated row and links it to the input row; its key.
QString generate(const QString& input, const QString& table, const QString& columns, const QString& marks,
                 const QStringList& values, TZThread& session)
{
    ExecuteStatement(&session, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks), values);
    const QString key = LastInsertedKey(&session);
    AddTempRecLink(QStringLiteral("OV_PROD_FORM_GOOD"), input, table, key, session);
    return key;
}

}  // namespace

// The first pair is the generating record, the second the generated row. Deletion goes from the
// first to the second, so swapped pairs would make the source the row that is deleted.
void AddTempRecLink(const QString& table0, const QString& key0, const QString& table1, const QString& key1,
                    TZThread& session)
{
    TSessionTransaction transaction(&session);
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_TEMP_REC (TNAME0, REC0, TNAME1, REC1) VALUES (:T0, :K0, :T1, :K1)"),
                     {table0, key0, table1, key1});
    transaction.Commit();
}

void DeleteTempRecLinks(const QString& table0, const QString& key0, TZThread& session)
{
    // Without an application there is no dictionary, and then only the links themselves are
    // deleted.
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    TSessionTransaction transaction(&session);
    // One level is followed: links owned by the deleted rows are not looked up. That is enough for
    // a stage chain, because every row of it, costs included, is linked directly to the input row.
    for (const ServiceRow& link :
         QueryRows(&session, QStringLiteral("SELECT TNAME1, REC1 FROM OV_TEMP_REC WHERE (TNAME0 = :T) AND (REC0 = :K)"),
                   {table0, key0})) {
        const TSTable* table = schema ? schema->FindTable(link.value(QStringLiteral("TNAME1")).trimmed()) : nullptr;
        if (!table || !table->keyField)
            continue;
        // Table and column names cannot be bound, so they are taken from the dictionary entry and
        // not from the link's text.
        ExecuteStatement(&session,
                         QStringLiteral("DELETE FROM [%1] WHERE ([%2] = :K)").arg(table->name, table->keyField->name),
                         {link.value(QStringLiteral("REC1")).trimmed()});
    }
    // The links go last, as they are the only record of which rows had to be deleted above.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_TEMP_REC WHERE (TNAME0 = :T) AND (REC0 = :K)"),
                     {table0, key0});
    transaction.Commit();
}

void CalcProdFormCosts(const QString& prodForm, const QString& marker, const QString& linkTable, const QString& linkKey,
                       TZThread& session)
{
    // With a link table the existing rows stay, since removing them is left to DeleteTempRecLinks
    // on the linked record.
    if (linkTable.isEmpty())
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_COST WHERE (OV_PROD_FORM = :F)"), {prodForm});
    // Returning before the job type is looked up lets a form without one still have its costs
    // removed.
    if (marker == u"delete")
        return;
    // The lowest OV_PRODFORM_JOB_TYPE key decides which job type is priced; further ones add no
    // labour row. Because of the inner join, a form without job types gives an empty row, which
    // the key check below turns into the exception.
    const ServiceRow job =
        QueryRows(
            &session,
            QStringLiteral("SELECT OV_PRODFORM_JOB_TYPE.OV_JOB_TYPE, OV_PRODFORM_JOB_TYPE.ASSOC_COUNT, "
                           "OV_PROD_FORM.OV_EVENT, OV_PROD_FORM.OV_KE_GOOD FROM OV_PROD_FORM INNER JOIN "
                           "OV_PRODFORM_JOB_TYPE ON OV_PROD_FORM.OV_PROD_FORM = OV_PRODFORM_JOB_TYPE.OV_PROD_FORM "
                           "WHERE (OV_PRODFORM_JOB_TYPE.OV_PROD_FORM = :F) ORDER BY "
                           "OV_PRODFORM_JOB_TYPE.OV_PRODFORM_JOB_TYPE"),
            {prodForm})
            .value(0);
    const QString jobType = job.value(QStringLiteral("OV_JOB_TYPE")).trimmed();
    if (IsNoKey(jobType))
        throw Exception(QStringLiteral("Define Job Type in BOM!"));
    // The unit hours are counted in: a parameter naming one of the units.
    const QString hourCode = GetAppParam(session.Application, QStringLiteral("OV_UINTOFMEASSUREHOUR")).trimmed();
    // A parameter that is empty or names no unit leaves this without a key, and labour is then
    // valued at 0.
    const QString hourUnit =
        hourCode.isEmpty()
            ? QString()
            : QueryValue(&session, QStringLiteral("SELECT OV_UNITMEAS FROM OV_UNITMEAS WHERE (CODE = :C)"), {hourCode});
    const FormRate labour = formRateOf("OV_JOB_TYPE", jobType, session);
    const QString associates = job.value(QStringLiteral("ASSOC_COUNT"));
    // Associates' hours are priced at the job type's rate when the rate is per hour; a rate
    // in another unit has no relation to hours (relations belong to goods) and prices none.
    const double labourValue =
        !IsNoKey(hourUnit) && labour.unit == hourUnit ? formNumber(associates) * labour.price : 0;
    // The labour row is written even when its value is 0, and its input column stays empty because
    // it belongs to no input row. With 2 associates and an hourly rate of 15 it stores quantity 2,
    // price 15 and value 30.
    writeCost(prodForm,
              {job.value(QStringLiteral("OV_EVENT")), job.value(QStringLiteral("OV_KE_GOOD")), QString(),
               labour.rateRow, labour.resource, associates, labour.currency, QStringLiteral("Labor"), labour.price,
               labourValue},
              linkTable, linkKey, session);
    for (const ServiceRow& input :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_PROD_FORM_GOOD.OV_PROD_FORM_GOOD, OV_PROD_FORM_GOOD.OV_GOOD, "
                                  "OV_PROD_FORM_GOOD.SPC, OV_PROD_FORM_GOOD.OV_UNITMEAS, OV_PROD_FORM.OV_EVENT, "
                                  "OV_PROD_FORM.OV_KE_GOOD FROM OV_PROD_FORM INNER JOIN OV_PROD_FORM_GOOD ON "
                                  "OV_PROD_FORM.OV_PROD_FORM = OV_PROD_FORM_GOOD.OV_PROD_FORM WHERE "
                                  "(OV_PROD_FORM_GOOD.OV_PROD_FORM = :F) ORDER BY OV_PROD_FORM_GOOD.OV_PROD_FORM_GOOD"),
                   {prodForm})) {
        const QString goods = input.value(QStringLiteral("OV_GOOD")).trimmed();
        const QString unit = input.value(QStringLiteral("OV_UNITMEAS")).trimmed();
        const QString quantity = input.value(QStringLiteral("SPC"));
        const FormRate material = formRateOf("OV_GOOD", goods, session);
        // GetUnitRelation is given the quantity itself, and its result is multiplied by the price
        // as a quantity in the rate's unit. If 500 g comes back as 0.5 kg and the rate is 4 per
        // kg, the value is 2. A missing goods item or unit gives value 0, but the row is still
        // written.
        const double value =
            IsNoKey(goods) || IsNoKey(unit) || IsNoKey(material.unit)
                ? 0
                : material.price * GetUnitRelation(session, goods, unit, material.unit, formNumber(quantity));
        writeCost(prodForm,
                  {input.value(QStringLiteral("OV_EVENT")), input.value(QStringLiteral("OV_KE_GOOD")),
                   input.value(QStringLiteral("OV_PROD_FORM_GOOD")), material.rateRow, material.resource, quantity,
                   material.currency, QStringLiteral("Material"), material.price, value},
                  linkTable, linkKey, session);
    }
}

// The empty link arguments select a full rebuild, and the trigger's marker is passed on so that a
// deleted form only loses its cost rows.
void ProductionFormSaved(TSTable& form, TZThread& session)
{
    const QString key = TriggerKey(form);
    if (!IsNoKey(key))
        CalcProdFormCosts(key, TriggerMarker(form), QString(), QString(), session);
}

// Regenerates the whole chain on each call and does not look at the marker: when the stage query
// returns nothing, the old chain is removed and none is built.
void ProductionStagesSaved(TSTable& input, TZThread& session)
{
    const QString k = TriggerKey(input);
    if (IsNoKey(k))
        return;
    // Must run before anything is generated, because the new rows are linked under the same key
    // and would be deleted too.
    DeleteTempRecLinks(QStringLiteral("OV_PROD_FORM_GOOD"), k, session);
    // The joins are inner, so a stage whose work type is missing, or an input whose RAW_MAT names
    // no goods item, takes no part in the chain. The order by stage key is the order of
    // production.
    const QList<ServiceRow> stages = QueryRows(
        &session,
        QStringLiteral(
            "SELECT OV_GOOD.TITLE AS GOOD_TITLE, OV_GOOD.CODE AS GOOD_CODE, OV_PROD_FORM_GOOD.RAW_MAT, "
            "OV_PROD_FORM_GOOD.OV_GOOD, OV_PROD_FORM_GOOD.OV_PROD_FORM, OV_PROD_FORM_GOOD_DT.OV_PROD_FORM_GOOD_DT, "
            "OV_PROD_FORM_GOOD_DT.PROD_PERS, OV_PROD_FORM_GOOD_DT.PROD_QH, OV_PROD_FORM_GOOD_DT.PROD_QU, "
            "OV_PROD_FORM_GOOD_DT.PROD_JT, OV_PROD_FORM_GOOD_DT.SETUP_JT, OV_PROD_FORM_GOOD_DT.PR_QUANT, "
            "OV_PROD_FORM_GOOD_DT.PR_UNIT, OV_PROD_FORM_GOOD_DT.SETUP_PERS, OV_PROD_FORM_GOOD_DT.SETUP_MIN, "
            "OV_PROD_FORM_GOOD_DT.RM_QUANT, OV_PROD_FORM_GOOD_DT.RM_UNIT, OV_WORK_TYPE.OV_WORK_TYPE_D, "
            "OV_PROD_FORM.OV_EVENT, OV_PROD_FORM.OV_KE_GOOD FROM (((OV_GOOD INNER JOIN OV_PROD_FORM_GOOD ON "
            "OV_GOOD.OV_GOOD = OV_PROD_FORM_GOOD.RAW_MAT) INNER JOIN OV_PROD_FORM_GOOD_DT ON "
            "OV_PROD_FORM_GOOD.OV_PROD_FORM_GOOD = OV_PROD_FORM_GOOD_DT.OV_PROD_FORM_GOOD) INNER JOIN OV_WORK_TYPE ON "
            "OV_PROD_FORM_GOOD_DT.OV_WORK_TYPE = OV_WORK_TYPE.OV_WORK_TYPE) INNER JOIN OV_PROD_FORM ON "
            "OV_PROD_FORM_GOOD.OV_PROD_FORM = OV_PROD_FORM.OV_PROD_FORM WHERE (OV_PROD_FORM_GOOD_DT.OV_PROD_FORM_GOOD "
            "= :K) ORDER BY OV_PROD_FORM_GOOD_DT.OV_PROD_FORM_GOOD_DT"),
        {k});
    // Carries each stage's output into the next. For raw material R, final goods G and stages 11,
    // 12 and 13, the forms turn R into the goods of 11, those into the goods of 12, and those into
    // G.
    QString entering;  // the goods entering the stage
    for (qsizetype i = 0; i < stages.size(); ++i) {
        const ServiceRow& s = stages[i];
        const auto v = [&s](const char* name) { return s.value(QLatin1String(name)); };
        const QString stage = v("OV_PROD_FORM_GOOD_DT");
        if (i == 0)
            entering = v("RAW_MAT");
        const QString described = v("GOOD_TITLE") + u' ' + v("OV_WORK_TYPE_D") + u' ' + stage;
        // Every stage but the last creates its own goods item, coded from the raw material's code
        // and the stage key, so "A7" at stage 12 gives "A7 12". The last stage yields the input
        // row's own OV_GOOD, which is not linked and therefore survives a regeneration.
        const QString output =
            i + 1 < stages.size()
                ? generate(k, QStringLiteral("OV_GOOD"), QStringLiteral("CODE, TITLE, GTYPE"),
                           QStringLiteral(":C, :T, 'Good'"), {v("GOOD_CODE") + u' ' + stage, described}, session)
                : v("OV_GOOD");
        generate(k, QStringLiteral("OV_GOOD_UNITMEAS"), QStringLiteral("OV_GOOD, OV_UNITMEAS, RELAT, IS_MAIN"),
                 QStringLiteral(":G, :U, 1, '1'"), {output, v("PROD_QU")}, session);
        // The set-up comes before its job type and the form because both store its key.
        const QString setup =
            generate(k, QStringLiteral("OV_EQUIPMENT_SETUP"), QStringLiteral("PER_COUNT, TIME_MIN, TITLE"),
                     QStringLiteral(":P, :M, :T"),
                     {v("SETUP_PERS"), v("SETUP_MIN"), QStringLiteral("Equipment Setup ") + stage}, session);
        generate(k, QStringLiteral("OV_EQUIPSETUP_JOB_TYPE"),
                 QStringLiteral("OV_EQUIPMENT_SETUP, ASSOC_COUNT, PC_PART, OV_JOB_TYPE"),
                 QStringLiteral(":S, :A, 100, :J"), {setup, v("SETUP_PERS"), v("SETUP_JT")}, session);
        const QString form = generate(
            k, QStringLiteral("OV_PROD_FORM"),
            QStringLiteral("DESCR, OV_GOOD, OV_EVENT, OV_KE_GOOD, PQUANT, OV_UNITMEAS, PER_COUNT, OV_EQUIPMENT_SETUP, "
                           "RATE_HR, RATE_UN"),
            QStringLiteral(":D, :G, :E, :L, :Q, :U, :P, :S, :H, :R"),
            {described, output, v("OV_EVENT"), v("OV_KE_GOOD"), v("PR_QUANT"), v("PR_UNIT"), v("PROD_PERS"), setup,
             v("PROD_QH"), v("PROD_QU")},
            session);
        // The form's single input is what the previous stage produced, or RAW_MAT for the first
        // stage.
        generate(k, QStringLiteral("OV_PROD_FORM_GOOD"), QStringLiteral("OV_PROD_FORM, OV_GOOD, SPC, OV_UNITMEAS"),
                 QStringLiteral(":F, :G, :Q, :U"), {form, entering, v("RM_QUANT"), v("RM_UNIT")}, session);
        // Has to exist before the costs are calculated, or CalcProdFormCosts raises for want of a
        // job type.
        generate(k, QStringLiteral("OV_PRODFORM_JOB_TYPE"),
                 QStringLiteral("OV_PROD_FORM, ASSOC_COUNT, PC_PART, OV_JOB_TYPE"), QStringLiteral(":F, :A, 100, :J"),
                 {form, v("PROD_PERS"), v("PROD_JT")}, session);
        // Runs last, as it reads the form's input and job type back from the tables. Linking the
        // costs to the input row, not to the new form, lets them go with the rest of the chain.
        CalcProdFormCosts(form, QStringLiteral("append"), QStringLiteral("OV_PROD_FORM_GOOD"), k, session);
        entering = output;
    }
}

}  // namespace zentra::erp
