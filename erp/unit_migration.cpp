/*
 * Fills the unit, resource and cost tables from MONMET, EIDH0 and its prices, and converts
 * quantities between units of a goods item. FixAbc runs three steps whose order matters: units,
 * then goods with their resources and priced costs, then names and default costs for what is left.
 * Rows are looked up before an insert, which is what lets the run be repeated. The conversion
 * functions stand apart from this and read the relations in OV_GOOD_UNITMEAS.
 */
#include "erp/unit_migration.h"

#include "core/context/zthread.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"

namespace zentra::erp {

namespace {

const QString kCostCurrency = QStringLiteral("55");

// Ties an RTYPE to the RNAME written for it and to the RCOST0 used when a resource has no valid
// cost.
struct ResourceKind {
    const char* type;
    const char* name;
    const char* defaultCost;
};
constexpr ResourceKind kResourceKinds[] = {
    {"OV_GOOD", "Good", "1"},
    {"OV_EQUIPMENT", "Equipment", "2"},
    {"OV_USER", "Assosiate", "5"},
    {"OV_POS", "Department", "10"},
};

const ResourceKind* resourceKindOf(const QString& type)
{
    for (const ResourceKind& kind : kResourceKinds)
        if (type == QLatin1String(kind.type))
            return &kind;
    return nullptr;
}

// Gives the key of the cost row, not the amount, so a valid cost of 0 still counts as present.
QString validCostOf(TZThread& session, const QString& resource)
{
    return QueryValue(&session,
                      QStringLiteral("SELECT OV_RESOURCE_COST FROM OV_RESOURCE_COST WHERE (OV_RESOURCE = :R) AND "
                                     "(IS_VALID = '1')"),
                      {resource});
}

void copyUnits(TZThread& session)
{
    const bool sqlServer = session.SqlFlavour == dialect::MsSqlServer;
    // SQL Server refuses explicit values in an identity column unless this is on, and the units
    // bring their own keys. It can be on for one table per connection at a time, so it is turned
    // off after the loop.
    if (sqlServer)
        ExecuteStatement(&session, QStringLiteral("SET IDENTITY_INSERT [OV_UNITMEAS] ON"));
    for (const ServiceRow& unit :
         QueryRows(&session, QStringLiteral("SELECT MONMET, MONMET_C, MONMET_D FROM MONMET"))) {
        const QString code = unit.value(QStringLiteral("MONMET_C"));
        // Presence is tested by code, not by key: a unit whose code is already there is left
        // untouched, description included.
        if (!IsNoKey(
                QueryValue(&session, QStringLiteral("SELECT OV_UNITMEAS FROM OV_UNITMEAS WHERE (CODE = :C)"), {code})))
            continue;
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_UNITMEAS (OV_UNITMEAS, CODE, DESCR) VALUES (:K, :C, :D)"),
                         {unit.value(QStringLiteral("MONMET")), code, unit.value(QStringLiteral("MONMET_D"))});
    }
    if (sqlServer)
        ExecuteStatement(&session, QStringLiteral("SET IDENTITY_INSERT [OV_UNITMEAS] OFF"));
}

void mirrorGoods(TZThread& session)
{
    for (const ServiceRow& goods :
         QueryRows(&session,
                   QStringLiteral(
                       "SELECT OV_GOOD, KYRIA_MM, PERIGR, KODIKOS2, EIDH0 FROM EIDH0 WHERE (OV_GOOD IS NOT NULL)"))) {
        const QString mirror = goods.value(QStringLiteral("OV_GOOD"));
        // Written below as a unit key without a lookup, which relies on copyUnits having kept the
        // MONMET keys.
        const QString mainUnit = goods.value(QStringLiteral("KYRIA_MM"));
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_GOOD SET REMAIN = :U, CODE = :C WHERE (OV_GOOD = :K)"),
                         {mainUnit, goods.value(QStringLiteral("KODIKOS2")), mirror});
        QString resource = QueryValue(
            &session, QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE WHERE (RTYPE = 'OV_GOOD') AND (RECID = :K)"),
            {mirror});
        if (IsNoKey(resource)) {
            // The new key is read right after this insert; another identity insert on this
            // connection in between would change what @@IDENTITY returns.
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_RESOURCE (RECID, RTITLE, RTYPE, RNAME) VALUES (:K, :T, "
                                            "'OV_GOOD', 'Good')"),
                             {mirror, goods.value(QStringLiteral("PERIGR"))});
            // The key the database gave this insert on this connection, not the highest key.
            resource = QueryValue(&session, QStringLiteral("SELECT @@IDENTITY"));
        }
        const QString cost = validCostOf(session, resource);
        // An existing valid cost keeps its amount, supplier and date; just its unit follows the
        // item's main unit.
        if (!IsNoKey(cost)) {
            ExecuteStatement(
                &session, QStringLiteral("UPDATE OV_RESOURCE_COST SET OV_UNITMEAS = :U WHERE (OV_RESOURCE_COST = :K)"),
                {mainUnit, cost});
            continue;
        }
        const Record price = FirstRow(session,
                                      QStringLiteral("SELECT APRICE2, SUPPLIER, ADATE1 FROM EIDH0_AYL_PRICE WHERE "
                                                     "(EIDH0 = :K) AND (IS_VALID = '1')"),
                                      {goods.value(QStringLiteral("EIDH0"))});
        const QString amount = price.value(QStringLiteral("APRICE2"));
        const double date = StrToDateApp(price.value(QStringLiteral("ADATE1")), 0);
        // An item without a price still gets a valid cost row, with amount 0, so nameResources
        // does not add its default of 1.
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE, IS_VALID, RCOST0, OV_BUSINESS, "
                                        "CDATE, OV_CURRENCY, OV_UNITMEAS) VALUES (:R, '1', :A, :S, :D, :N, :U)"),
                         {resource, amount.isEmpty() ? QStringLiteral("0") : amount,
                          price.value(QStringLiteral("SUPPLIER")), sql::SqlDateLiteral(session.SqlFlavour, date),
                          kCostCurrency, mainUnit});
    }
}

void nameResources(TZThread& session)
{
    for (const ServiceRow& resource :
         QueryRows(&session, QStringLiteral("SELECT OV_RESOURCE, RTYPE FROM OV_RESOURCE ORDER BY OV_RESOURCE"))) {
        const QString key = resource.value(QStringLiteral("OV_RESOURCE"));
        const ResourceKind* kind = resourceKindOf(resource.value(QStringLiteral("RTYPE")));
        // The name is rewritten on each run. A resource of an unlisted type keeps its name, and if
        // it lacks a valid cost it gets a row without an amount.
        if (kind)
            ExecuteStatement(&session, QStringLiteral("UPDATE OV_RESOURCE SET RNAME = :N WHERE (OV_RESOURCE = :K)"),
                             {QLatin1String(kind->name), key});
        if (!IsNoKey(validCostOf(session, key)))
            continue;
        if (kind)
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE, IS_VALID, RCOST0, OV_CURRENCY) "
                                            "VALUES (:R, '1', :C, :N)"),
                             {key, QLatin1String(kind->defaultCost), kCostCurrency});
        else
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE, IS_VALID, OV_CURRENCY) VALUES "
                                            "(:R, '1', :N)"),
                             {key, kCostCurrency});
    }
}

// The key of the unit named by its key or its code; empty when there is none.
QString unitKey(TZThread& session, const QString& unit)
{
    return QueryValue(&session,
                      QStringLiteral("SELECT OV_UNITMEAS FROM OV_UNITMEAS WHERE (OV_UNITMEAS = :K) OR (CODE = :C)"),
                      {unit.trimmed(), unit.trimmed()});
}

}  // namespace

// mirrorGoods has to come before nameResources: the other way round, a goods resource still
// without a cost would get the default 1, and mirrorGoods, seeing a valid cost, would no longer
// enter the item's own price.
void FixAbc(TZThread& session)
{
    copyUnits(session);
    mirrorGoods(session);
    nameResources(session);
}

// With an item, just that item's relations count; those kept without an item are no fallback. Both
// conditions use :G, so the parameter list stays the same.
double GoodsUnitRelation(TZThread& session, const QString& goods, const QString& unit)
{
    // Relations kept without a goods item hold for work that has none, as a job type's hours.
    const QString ownerCondition = IsNoKey(goods)
                                       ? QStringLiteral("((G.OV_GOOD IS NULL) OR (G.OV_GOOD = 0) OR (G.OV_GOOD = :G))")
                                       : QStringLiteral("(G.OV_GOOD = :G)");
    const QString relation =
        QueryValue(&session,
                   QStringLiteral("SELECT G.RELAT FROM OV_GOOD_UNITMEAS G, OV_UNITMEAS U WHERE %1 AND "
                                  "(G.OV_UNITMEAS = U.OV_UNITMEAS) AND ((U.OV_UNITMEAS = :K) OR (U.CODE = :C))")
                       .arg(ownerCondition),
                   {goods.trimmed(), unit.trimmed(), unit.trimmed()});
    return Amount::FromText(relation).toDouble();
}

double GetUnitRelation(TZThread& session, const QString& goods, const QString& fromUnit, const QString& toUnit,
                       double quantity)
{
    // A quantity asked in the unit it is already in needs no relation.
    const QString fromKey = unitKey(session, fromUnit);
    // Comparing keys lets one side give the key and the other the code. The empty test matters:
    // two unknown units would both yield an empty key and pass as the same unit.
    if (!fromKey.isEmpty() && fromKey == unitKey(session, toUnit))
        return quantity;
    const double from = GoodsUnitRelation(session, goods, fromUnit);
    const double to = GoodsUnitRelation(session, goods, toUnit);
    // A zero in from would mean dividing by zero, and a zero in to would turn the quantity into 0
    // unnoticed.
    if (from == 0 || to == 0)
        RefusePosting(QStringLiteral("No Relation defined in UOM!"), session);
    // With relations 1 for the first unit and 0.25 for the second, 8 becomes 8 * 0.25 / 1 = 2.
    return quantity * to / from;
}

}  // namespace zentra::erp
