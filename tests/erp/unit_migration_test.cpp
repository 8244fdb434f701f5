// Units of measure on a real database: `fixabc`, run by a script, brings schema G's units,
// goods and purchase prices into the platform's units, goods, resources and costs, and a
// second run adds nothing; a quantity is converted between two units of one item through
// the relation of each of those units.

#include "erp/erp_helpers.h"
#include "erp/unit_migration.h"
#include "tests/builtins/builtins_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Seeds both schemas with one row for each way a copy can go: units new and already known, goods
// with and without a mirrored item, prices valid and expired, resources of a costed and of an
// unknown kind. The expected rows in the tests are worked out from these values, so changing one
// here changes them there.
class UnitMigrationTest : public test::BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        // An ASSERT or a skip in the base SetUp returns from that function alone, so this one has
        // to look for itself before it uses the engine.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Must come before any script runs: the first test calls fixabc by name through the
        // engine.
        RegisterErpHelpers(*engine);
        exec("CREATE TABLE MONMET (MONMET INTEGER PRIMARY KEY, MONMET_C VARCHAR(10), MONMET_D VARCHAR(40))");
        exec("INSERT INTO MONMET VALUES (1, 'PCS', 'Pieces')");
        exec("INSERT INTO MONMET VALUES (2, 'BOX', 'Box of 12')");
        // KG has key 3 here and key 9 in OV_UNITMEAS. No unit 3 is expected afterwards, so units
        // are matched by code and not by key.
        exec("INSERT INTO MONMET VALUES (3, 'KG', 'Kilograms')");
        exec("CREATE TABLE OV_UNITMEAS (OV_UNITMEAS INTEGER PRIMARY KEY, CODE VARCHAR(10), DESCR VARCHAR(40))");
        exec("INSERT INTO OV_UNITMEAS VALUES (9, 'KG', 'Kilos')");  // already there under its own key
        exec("CREATE TABLE EIDH0 (EIDH0 INTEGER PRIMARY KEY, OV_GOOD INTEGER, KYRIA_MM INTEGER, PERIGR VARCHAR(40), "
             "KODIKOS2 VARCHAR(20))");
        exec("INSERT INTO EIDH0 VALUES (10, 100, 1, 'Coffee', 'C-10')");
        exec("INSERT INTO EIDH0 VALUES (11, 101, 2, 'Cups', 'U-11')");
        // Has no OV_GOOD key, so the expected lists hold no goods item, resource or cost for it.
        exec("INSERT INTO EIDH0 VALUES (12, NULL, 1, 'Not mirrored', 'N-12')");
        exec("CREATE TABLE EIDH0_AYL_PRICE (EIDH0_AYL_PRICE INTEGER PRIMARY KEY, EIDH0 INTEGER, APRICE2 FLOAT, "
             "SUPPLIER INTEGER, ADATE1 DATETIME, IS_VALID VARCHAR(1))");
        // Coffee's valid price: 4.5 becomes the RCOST0 of its resource and supplier 7 its
        // OV_BUSINESS.
        exec("INSERT INTO EIDH0_AYL_PRICE VALUES (1, 10, 4.5, 7, '2026-02-01', '1')");
        // Cups have no other price, so their cost is expected to be 0 and not 9.9.
        exec("INSERT INTO EIDH0_AYL_PRICE VALUES (2, 11, 9.9, 8, '2025-02-01', '0')");  // no longer valid
        exec("CREATE TABLE OV_GOOD (OV_GOOD INTEGER PRIMARY KEY, REMAIN INTEGER, CODE VARCHAR(20))");
        // Both goods start with a key alone. fixabc fills REMAIN from KYRIA_MM and CODE from
        // KODIKOS2, giving 100|1|C-10 and 101|2|U-11.
        exec("INSERT INTO OV_GOOD (OV_GOOD) VALUES (100)");
        exec("INSERT INTO OV_GOOD (OV_GOOD) VALUES (101)");
        exec("CREATE TABLE OV_RESOURCE (OV_RESOURCE INTEGER PRIMARY KEY AUTOINCREMENT, RECID INTEGER, "
             "RTITLE VARCHAR(40), RTYPE VARCHAR(20), RNAME VARCHAR(20))");
        exec("INSERT INTO OV_RESOURCE VALUES (1, 5, 'Press', 'OV_EQUIPMENT', '')");
        // A resource of another kind whose record key is a goods item's.
        exec("INSERT INTO OV_RESOURCE VALUES (2, 101, 'Other', 'OV_OTHER', 'kept')");
        exec("CREATE TABLE OV_RESOURCE_COST (OV_RESOURCE_COST INTEGER PRIMARY KEY AUTOINCREMENT, OV_RESOURCE INTEGER, "
             "IS_VALID VARCHAR(1), RCOST0 FLOAT, OV_BUSINESS INTEGER, CDATE DATETIME, OV_CURRENCY INTEGER, "
             "OV_UNITMEAS INTEGER)");
        // The equipment's one cost is no longer valid, so a second, valid one is expected beside
        // it. Currency 55 occurs nowhere else in the seeded rows, yet each new cost is expected to
        // carry it.
        exec("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE, IS_VALID, RCOST0, OV_CURRENCY) VALUES (1, '0', 3, 55)");
        exec("CREATE TABLE OV_GOOD_UNITMEAS (OV_GOOD_UNITMEAS INTEGER PRIMARY KEY, OV_GOOD INTEGER, OV_UNITMEAS "
             "INTEGER, RELAT FLOAT)");
    }

    QStringList rows(const char* sql) { return rowsOutside(QString::fromLatin1(sql)); }
};

TEST_F(UnitMigrationTest, FixabcCopiesUnitsGoodsResourcesAndCostsOnceOnly)
{
    // Both passes compare with the same lists, so a row that the second run added or changed would
    // fail under trace 2.
    for (int runs = 1; runs <= 2; ++runs) {
        run(QStringLiteral("call fixabc()"));
        SCOPED_TRACE(runs);
        EXPECT_EQ(rows("SELECT OV_UNITMEAS, CODE, DESCR FROM OV_UNITMEAS ORDER BY OV_UNITMEAS"),
                  (QStringList{"1|PCS|Pieces", "2|BOX|Box of 12", "9|KG|Kilos"}))
            << "units under their own keys, a code already there not copied";
        EXPECT_EQ(rows("SELECT OV_GOOD, REMAIN, CODE FROM OV_GOOD ORDER BY OV_GOOD"),
                  (QStringList{"100|1|C-10", "101|2|U-11"}));
        // Keys 3 and 4 come from the counter, after the two seeded resources. Resource 2 also has
        // RECID 101 but another RTYPE, so it does not count as the one for Cups, which get their
        // own.
        EXPECT_EQ(rows("SELECT OV_RESOURCE, RECID, RTITLE, RTYPE, RNAME FROM OV_RESOURCE ORDER BY OV_RESOURCE"),
                  (QStringList{"1|5|Press|OV_EQUIPMENT|Equipment", "2|101|Other|OV_OTHER|kept",
                               "3|100|Coffee|OV_GOOD|Good", "4|101|Cups|OV_GOOD|Good"}));
        // Ordering by the cost's key within a resource puts the equipment's old cost, 3, before
        // its new one, 2.
        EXPECT_EQ(rows("SELECT OV_RESOURCE, IS_VALID, RCOST0, OV_BUSINESS, OV_CURRENCY, OV_UNITMEAS FROM "
                       "OV_RESOURCE_COST ORDER BY OV_RESOURCE, OV_RESOURCE_COST"),
                  (QStringList{"1|0|3|<null>|55|<null>", "1|1|2|<null>|55|<null>", "2|1|<null>|<null>|55|<null>",
                               "3|1|4.5|7|55|1", "4|1|0||55|2"}))
            << "the goods' purchase price or 0, the equipment's default beside its cost no longer valid, none for "
               "an unknown kind";
    }
}

TEST_F(UnitMigrationTest, AQuantityIsConvertedThroughTheRelationsOfItsTwoUnits)
{
    exec("INSERT INTO OV_UNITMEAS VALUES (1, 'PCS', 'Pieces')");
    exec("INSERT INTO OV_UNITMEAS VALUES (2, 'BOX', 'Box')");
    // For item 100 the relation of PCS is 12 and that of BOX is 1, so one box holds twelve pieces.
    exec("INSERT INTO OV_GOOD_UNITMEAS VALUES (1, 100, 1, 12)");
    exec("INSERT INTO OV_GOOD_UNITMEAS VALUES (2, 100, 2, 1)");
    // quantity × relation(to) / relation(from); a unit named by its code or its key.
    EXPECT_DOUBLE_EQ(erp::GetUnitRelation(*ctx, "100", "BOX", "1", 2), 24);
    // 24 × 1 / 12 = 2, the reverse of the line above it; "2" is the key of BOX.
    EXPECT_DOUBLE_EQ(erp::GetUnitRelation(*ctx, "100", "PCS", "2", 24), 2);
    EXPECT_DOUBLE_EQ(erp::GetUnitRelation(*ctx, "100", "1", "1", 5), 5);
    // Three ways to lack a relation: unit 9 exists but item 100 has none for it, item 999 has none
    // at all, and XX and YY are no units.
    for (const auto& [goods, from, to] :
         {std::tuple{"100", "BOX", "9"}, std::tuple{"999", "PCS", "2"}, std::tuple{"100", "XX", "YY"}}) {
        try {
            erp::GetUnitRelation(*ctx, goods, from, to, 1);
            // Reached only when the call returns, so a conversion that quietly gave a number fails
            // here.
            ADD_FAILURE() << goods << ' ' << from << ' ' << to << ": a unit without a relation was converted";
        } catch (const std::exception& refused) {
            EXPECT_EQ(QString::fromUtf8(refused.what()), "No Relation defined in UOM!");
        }
    }
}

// A job type's hours have no goods item: the labour costing converts its count from the
// hour unit into the rate's unit through the relations kept without an item.
TEST_F(UnitMigrationTest, LabourHoursAreConvertedWithoutAGoodsItemWhenBothUnitsAreSet)
{
    exec("INSERT INTO OV_UNITMEAS VALUES (4, 'HR', 'Hours')");
    exec("INSERT INTO OV_UNITMEAS VALUES (5, 'DAY', 'Days')");
    exec("INSERT INTO OV_UNITMEAS VALUES (6, 'WK', 'Weeks')");
    // A NULL item and, in the next row, an item of 0 both count as kept without an item; the HR to
    // DAY case needs the two together.
    exec("INSERT INTO OV_GOOD_UNITMEAS VALUES (1, NULL, 4, 8)");
    exec("INSERT INTO OV_GOOD_UNITMEAS VALUES (2, 0, 5, 1)");
    exec("INSERT INTO OV_GOOD_UNITMEAS VALUES (3, 100, 6, 1)");  // an item's own relation counts for it only
    // Worked through: 16 HR × 1 / 8 = 2 days and 3 DAY × 8 / 1 = 24 hours. WK to WK gives its
    // count back, although the only relation of WK belongs to item 100.
    struct Case {
        const char* from;
        const char* to;
        double count, expected;
    } const cases[] = {{"HR", "5", 16, 2}, {"DAY", "4", 3, 24}, {"HR", "4", 7, 7}, {"WK", "WK", 2, 2}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(erp::GetUnitRelation(*ctx, QString(), c.from, c.to, c.count), c.expected)
            << c.from << " -> " << c.to;
    // Unit 6 is WK, whose relation is item 100's, so a call without an item must not find it.
    try {
        erp::GetUnitRelation(*ctx, QString(), "HR", "6", 40);
        ADD_FAILURE() << "hours were converted into a unit kept only for a goods item";
    } catch (const std::exception& refused) {
        EXPECT_EQ(QString::fromUtf8(refused.what()), "No Relation defined in UOM!");
    }
    // The opposite direction: item 100 has no relation for HR or DAY, and the lookup must not fall
    // back to the rows kept without an item.
    try {
        erp::GetUnitRelation(*ctx, "100", "HR", "5", 16);
        ADD_FAILURE() << "a goods item's hours were converted by the relations kept without an item";
    } catch (const std::exception& refused) {
        EXPECT_EQ(QString::fromUtf8(refused.what()), "No Relation defined in UOM!");
    }
}

}  // namespace
}  // namespace zentra
