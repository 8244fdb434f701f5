// The record triggers of the platform's own tables reached on every way a record is saved:
// a form saved through the server, `update_records`, a script's own table writes; and what
// they keep in step: tree codes and child counts, resources and a user's own group, the
// goods mirrors of assets, equipment and contracts.

#include "tests/erp/record_trigger_fixture.h"

#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

using Fields = QStringList;

class RecordTriggersTest : public RecordTriggerFixture {
protected:
    QString newGoods(const QString& title, const QString& parent = QString())
    {
        const FormSaveReply reply =
            saveForm(QStringLiteral("OV_GOOD"), 2, QString(), {"TITLE", "PARENT_GOOD"}, {title, parent});
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        return reply.key;
    }
    // Code, level and child count of a goods row.
    QString tree(const QString& goods)
    {
        return rows(QStringLiteral("SELECT GCODE, GLEVEL, CHILD_COUNT FROM OV_GOOD WHERE OV_GOOD = %1").arg(goods))
            .value(0);
    }
};

TEST_F(RecordTriggersTest, ANewUserSavedByItsFormGetsAResourceAndAGroupOfItsOwnAtAHundredPercent)
{
    const FormSaveReply first = saveForm(QStringLiteral("OV_USER"), 2, QString(), {"UNAME"}, {"Maria"});
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QString resource = value(QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE"));
    EXPECT_EQ(rows(QStringLiteral("SELECT RECID, RTYPE, RNAME, RTITLE FROM OV_RESOURCE")),
              QStringList{first.key + "|OV_USER|Associate|Maria"});
    EXPECT_EQ(rows(QStringLiteral("SELECT RECID, GTITLE, RTYPE FROM OV_RESOURCE_GROUP")),
              QStringList{first.key + "|Maria|OV_USER"});
    EXPECT_EQ(rows(QStringLiteral("SELECT I.OV_RESOURCE, I.[PERCENT] FROM OV_RESOURCE_GROUP_ITM I INNER JOIN "
                                  "OV_RESOURCE_GROUP G ON G.OV_RESOURCE_GROUP = I.OV_RESOURCE_GROUP")),
              QStringList{resource + "|100"});

    // Renamed: the resource and the group follow, nothing is added.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_USER"), 1, first.key, {"UNAME"}, {"Maria K."}).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT RTITLE FROM OV_RESOURCE")), QStringList{"Maria K."});
    EXPECT_EQ(rows(QStringLiteral("SELECT GTITLE FROM OV_RESOURCE_GROUP")), QStringList{"Maria K."});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE_GROUP_ITM")), "1");

    // A user whose group was dropped gets a new one holding the resource it has.
    exec(QStringLiteral("DELETE FROM OV_RESOURCE_GROUP"));
    exec(QStringLiteral("DELETE FROM OV_RESOURCE_GROUP_ITM"));
    ASSERT_TRUE(saveForm(QStringLiteral("OV_USER"), 1, first.key, {"UNAME"}, {"Maria K."}).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE_GROUP_ITM")), QStringList{resource});

    // Deleting the user leaves its resource and group.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_USER"), 3, first.key, {"UNAME"}, {"Maria K."}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE")), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE_GROUP")), "1");
}

TEST_F(RecordTriggersTest, UpdateRecordsRunsTheTriggersOfRowsWrittenWithoutThem)
{
    exec(QStringLiteral("INSERT INTO OV_USER (UNAME) VALUES ('Nikos')"));
    exec(QStringLiteral("INSERT INTO OV_ACTIVITY (ATITLE) VALUES ('Paint')"));
    updateRecords(QStringLiteral("OV_USER"), QStringLiteral("SELECT OV_USER FROM OV_USER"));
    updateRecords(QStringLiteral("OV_ACTIVITY"), QStringLiteral("SELECT OV_ACTIVITY FROM OV_ACTIVITY"));
    EXPECT_EQ(rows(QStringLiteral("SELECT RTYPE, RNAME, RTITLE FROM OV_RESOURCE ORDER BY RTYPE")),
              (QStringList{"OV_ACTIVITY|Activity|Paint", "OV_USER|Associate|Nikos"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT GTITLE FROM OV_RESOURCE_GROUP")), QStringList{"Nikos"});

    // An activity keeps the title its resource was given.
    exec(QStringLiteral("UPDATE OV_ACTIVITY SET ATITLE = 'Varnish'"));
    updateRecords(QStringLiteral("OV_ACTIVITY"), QStringLiteral("SELECT OV_ACTIVITY FROM OV_ACTIVITY"));
    EXPECT_EQ(value(QStringLiteral("SELECT RTITLE FROM OV_RESOURCE WHERE RTYPE = 'OV_ACTIVITY'")), "Paint");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE")), "2");
}

TEST_F(RecordTriggersTest, AScriptsOwnTableWriteTakesItsTreeCode)
{
    const QString parent = newGoods(QStringLiteral("Hardware"));
    run(QStringLiteral(R"(t = OpenTable("OV_GOOD")
call TAppend(t)
call TSetFld(t, "TITLE", "Disks")
call TSetFld(t, "PARENT_GOOD", "%1")
call TPost(t)
code = TGetFld(t, "GCODE")
call CloseTable(t))")
            .arg(parent));
    const QString child = value(QStringLiteral("SELECT OV_GOOD FROM OV_GOOD WHERE TITLE = 'Disks'"));
    EXPECT_EQ(tree(child), parent + "-" + child + "|2|0");
    EXPECT_EQ(var(QStringLiteral("code")), parent + "-" + child) << "the record the script holds has its code";
    EXPECT_EQ(tree(parent), parent + "|1|1");
    EXPECT_EQ(value(QStringLiteral("SELECT GTYPE FROM OV_GOOD WHERE TITLE = 'Disks'")), "Good");
}

TEST_F(RecordTriggersTest, AGoodsTreeCodesItsRowsAndCountsChildrenThroughEditsMovesAndDeletes)
{
    const QString hardware = newGoods(QStringLiteral("Hardware"));
    const QString software = newGoods(QStringLiteral("Software"));
    const QString disks = newGoods(QStringLiteral("Disks"), hardware);
    const QString ssd = newGoods(QStringLiteral("SSD"), disks);
    EXPECT_EQ(tree(hardware), hardware + "|1|1");
    EXPECT_EQ(tree(disks), hardware + "-" + disks + "|2|1");
    EXPECT_EQ(tree(ssd), hardware + "-" + disks + "-" + ssd + "|3|0");

    // Saving a row again does not raise its parent's count.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(saveForm(QStringLiteral("OV_GOOD"), 1, disks, {"TITLE", "PARENT_GOOD"}, {"Disks", hardware}).ok);
    EXPECT_EQ(tree(hardware), hardware + "|1|1");
    EXPECT_EQ(tree(disks), hardware + "-" + disks + "|2|1");

    // Moved under another parent: both parents' counts follow.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_GOOD"), 1, disks, {"TITLE", "PARENT_GOOD"}, {"Disks", software}).ok);
    EXPECT_EQ(tree(hardware), hardware + "|1|0");
    EXPECT_EQ(tree(software), software + "|1|1");
    EXPECT_EQ(tree(disks), software + "-" + disks + "|2|1");

    // Deleted: the parent counts one child less.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_GOOD"), 3, ssd, {"TITLE"}, {"SSD"}).ok);
    EXPECT_EQ(tree(disks), software + "-" + disks + "|2|0");
}

TEST_F(RecordTriggersTest, ANewRowsCodeUsesTheKeyTheDatabaseGaveNotAGuess)
{
    const QString hardware = newGoods(QStringLiteral("Hardware"));
    // A row with a high key comes and goes: the database does not hand out its key again,
    // so the highest key plus one is not the next key.
    exec(QStringLiteral("INSERT INTO OV_GOOD (OV_GOOD, TITLE) VALUES (50, 'Gone')"));
    exec(QStringLiteral("DELETE FROM OV_GOOD WHERE OV_GOOD = 50"));
    const QString disks = newGoods(QStringLiteral("Disks"), hardware);
    EXPECT_EQ(tree(disks), hardware + "-" + disks + "|2|0");
}

TEST_F(RecordTriggersTest, PositionsUnitsAndObjectTypesCodeTheirRowsAsTheirTablesSay)
{
    struct Case {
        const char* table;
        const char* title;
        const char* parent;
        const char* code;
        const char* level;
        bool rootCoded;
    };
    for (const Case& c : {Case{"OV_POS", "POS_D", "PARENT_POS", "DCODE", "DLEVEL", false},
                          Case{"OV_ORGAN_UNIT", "TITLE", "PARENT_UNIT", "UCODE", "ULEVEL", false},
                          Case{"OV_OBJECT_TYPE", "TITLE", "PARENT_TYPE", "TCODE", "TLEVEL", true}}) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table);
        const Fields fields{QLatin1String(c.title), QLatin1String(c.parent)};
        const FormSaveReply root = saveForm(table, 2, QString(), fields, {"Head", ""});
        ASSERT_TRUE(root.ok) << root.error.toStdString();
        const FormSaveReply child = saveForm(table, 2, QString(), fields, {"Sales", root.key});
        ASSERT_TRUE(child.ok) << child.error.toStdString();
        const auto fieldsOf = [&](const QString& key) {
            return rows(QStringLiteral("SELECT %1, %2, CHILD_COUNT FROM %3 WHERE %3 = %4")
                            .arg(QLatin1String(c.code), QLatin1String(c.level), table, key))
                .value(0);
        };
        // A root unit or position is left as it is; a root object type is coded by its key.
        EXPECT_EQ(fieldsOf(root.key), c.rootCoded ? root.key + "|1|1" : QStringLiteral("||1"));
        const QString rootCode = c.rootCoded ? root.key + "-" : QString();
        EXPECT_EQ(fieldsOf(child.key), rootCode + child.key + (c.rootCoded ? "|2|0" : "|1|0"));

        // Moved to the top, it leaves its former parent without children.
        ASSERT_TRUE(saveForm(table, 1, child.key, fields, {"Sales", ""}).ok);
        EXPECT_EQ(fieldsOf(root.key).section(u'|', 2), "0");
    }
}

// A root unit or position keeps the code it was saved with, when it is made and when it is
// saved again; a root object type is coded by its key whatever was typed.
TEST_F(RecordTriggersTest, ARootKeepsTheCodeItWasSavedWithWhereItsTableLeavesRootsAsTheyAre)
{
    struct Case {
        const char* table;
        const char* title;
        const char* parent;
        const char* code;
        bool rootCoded;
    };
    for (const Case& c : {Case{"OV_POS", "POS_D", "PARENT_POS", "DCODE", false},
                          Case{"OV_ORGAN_UNIT", "TITLE", "PARENT_UNIT", "UCODE", false},
                          Case{"OV_OBJECT_TYPE", "TITLE", "PARENT_TYPE", "TCODE", true}}) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table);
        const Fields fields{QLatin1String(c.title), QLatin1String(c.parent), QLatin1String(c.code)};
        const FormSaveReply root = saveForm(table, 2, QString(), fields, {"Head", "", "HQ"});
        ASSERT_TRUE(root.ok) << root.error.toStdString();
        const auto codeOf = [&](const QString& key) {
            return value(QStringLiteral("SELECT %1 FROM %2 WHERE %2 = %3").arg(QLatin1String(c.code), table, key));
        };
        EXPECT_EQ(codeOf(root.key), c.rootCoded ? root.key : QStringLiteral("HQ")) << "made";
        ASSERT_TRUE(saveForm(table, 1, root.key, fields, {"Board", "", "HQ"}).ok);
        EXPECT_EQ(codeOf(root.key), c.rootCoded ? root.key : QStringLiteral("HQ")) << "saved again";
    }
}

// An older dictionary whose unit table lacks the child count keeps no tree there: the units
// are saved as written, their code and level left empty.
TEST_F(RecordTriggersTest, ATableWhoseDictionaryLacksATreeColumnKeepsNoTree)
{
    auto older = std::make_shared<TRdb>();
    BuildSchema(*older,
                {TableSpec("OV_ORGAN_UNIT", "OV_ORGAN_UNIT",
                           {FieldSpec("OV_ORGAN_UNIT", 14, 10), FieldSpec("TITLE", 1, 60),
                            FieldSpec("PARENT_UNIT", 3, 10), FieldSpec("UCODE", 1, 250), FieldSpec("ULEVEL", 3, 10)},
                           {IndexSpec("OV_ORGAN_UNIT_KEY", "OV_ORGAN_UNIT")})});
    exec(QStringLiteral("DROP TABLE OV_ORGAN_UNIT"));
    exec(QStringLiteral("CREATE TABLE OV_ORGAN_UNIT (OV_ORGAN_UNIT INTEGER PRIMARY KEY AUTOINCREMENT, TITLE "
                        "TEXT(60), PARENT_UNIT INTEGER, UCODE TEXT(250), ULEVEL INTEGER)"));
    exec(QStringLiteral("CREATE UNIQUE INDEX OV_ORGAN_UNIT_KEY ON OV_ORGAN_UNIT (OV_ORGAN_UNIT)"));
    server->Schema = older;
    const FormSaveReply head =
        saveForm(QStringLiteral("OV_ORGAN_UNIT"), 2, QString(), {"TITLE", "PARENT_UNIT"}, {"Head", ""});
    ASSERT_TRUE(head.ok) << head.error.toStdString();
    const FormSaveReply sales =
        saveForm(QStringLiteral("OV_ORGAN_UNIT"), 2, QString(), {"TITLE", "PARENT_UNIT"}, {"Sales", head.key});
    ASSERT_TRUE(sales.ok) << sales.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT TITLE, PARENT_UNIT, UCODE, ULEVEL FROM OV_ORGAN_UNIT ORDER BY 1")),
              (QStringList{"Head|||", "Sales|" + head.key + "||"}));
}

TEST_F(RecordTriggersTest, ACategoryGetsOneRootItemWhoseTitleFollowsIt)
{
    const FormSaveReply category = saveForm(QStringLiteral("OV_CATEGORY"), 2, QString(), {"TITLE0"}, {"Hardware"});
    ASSERT_TRUE(category.ok) << category.error.toStdString();
    ASSERT_TRUE(saveForm(QStringLiteral("OV_CATEGORY"), 1, category.key, {"TITLE0"}, {"Hardware & parts"}).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_CATEGORY, CCODE, TITLE, CLEVEL FROM OV_CATEGORY_ITEM")),
              QStringList{category.key + "|" + category.key + "|Hardware & parts|0"});

    // A category written without its trigger, with an item below a root it lacks: its first
    // save through a form gives it its root and leaves the item as it was.
    exec(QStringLiteral("INSERT INTO OV_CATEGORY (OV_CATEGORY, TITLE0) VALUES (70, 'Tools')"));
    exec(QStringLiteral("INSERT INTO OV_CATEGORY_ITEM (OV_CATEGORY, CCODE, TITLE, CLEVEL) VALUES (70, '70-1', "
                        "'Drills', 1)"));
    ASSERT_TRUE(saveForm(QStringLiteral("OV_CATEGORY"), 1, "70", {"TITLE0"}, {"Tools & drills"}).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT CCODE, TITLE, CLEVEL FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY = 70 "
                                  "ORDER BY CLEVEL")),
              (QStringList{"70|Tools & drills|0", "70-1|Drills|1"}));
    // Renamed again, the root item (whose key is not the category's) follows.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_CATEGORY"), 1, "70", {"TITLE0"}, {"Tools, drills & saws"}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT TITLE FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY = 70 AND CLEVEL = 0")),
              "Tools, drills & saws");
}

// An older dictionary whose category items have no level keeps no root items: a category
// is saved as written, and no item is made for it.
TEST_F(RecordTriggersTest, ACategoryOfADictionaryWithoutItemLevelsGetsNoRootItem)
{
    auto older = std::make_shared<TRdb>();
    BuildSchema(*older,
                {TableSpec("OV_CATEGORY", "OV_CATEGORY", {FieldSpec("OV_CATEGORY", 14, 10), FieldSpec("TITLE0", 1, 60)},
                           {IndexSpec("OV_CATEGORY_KEY", "OV_CATEGORY")}),
                 TableSpec("OV_CATEGORY_ITEM", "OV_CATEGORY_ITEM",
                           {FieldSpec("OV_CATEGORY_ITEM", 14, 10), FieldSpec("OV_CATEGORY", 3, 10),
                            FieldSpec("CCODE", 1, 250), FieldSpec("TITLE", 1, 60)},
                           {IndexSpec("OV_CATEGORY_ITEM_KEY", "OV_CATEGORY_ITEM")})});
    exec(QStringLiteral("DROP TABLE OV_CATEGORY_ITEM"));
    exec(QStringLiteral("CREATE TABLE OV_CATEGORY_ITEM (OV_CATEGORY_ITEM INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "OV_CATEGORY INTEGER, CCODE TEXT(250), TITLE TEXT(60))"));
    server->Schema = older;
    const FormSaveReply category = saveForm(QStringLiteral("OV_CATEGORY"), 2, QString(), {"TITLE0"}, {"Hardware"});
    ASSERT_TRUE(category.ok) << category.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT TITLE0 FROM OV_CATEGORY WHERE OV_CATEGORY = ") + category.key), "Hardware");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_CATEGORY_ITEM")), "0");
}

TEST_F(RecordTriggersTest, AnAssetIsMirroredAsGoodsUnderItsParentWithAResourceOnce)
{
    const QString machines = newGoods(QStringLiteral("Machines"));
    const Fields fields{"TITLE", "PARENT_GOOD", "ITEM_SERIAL_NO", "OV_TOPO"};
    const FormSaveReply asset =
        saveForm(QStringLiteral("OV_ASSET"), 2, QString(), fields, {"Lathe", machines, "L-1", "7"});
    ASSERT_TRUE(asset.ok) << asset.error.toStdString();
    const auto mirror = [&] {
        return rows(QStringLiteral("SELECT OV_GOOD, TITLE, GTYPE, IS_ITEMIZED, ITEM_SERIAL_NO, OV_TOPO, GCODE, GLEVEL "
                                   "FROM OV_GOOD WHERE OV_ASSET = %1")
                        .arg(asset.key));
    };
    const QString goods = value(QStringLiteral("SELECT OV_GOOD FROM OV_GOOD WHERE OV_ASSET = %1").arg(asset.key));
    EXPECT_EQ(mirror(), QStringList{goods + "|Lathe|Good / Asset|1|L-1|7|" + machines + "-" + goods + "|2"});
    EXPECT_EQ(tree(goods), machines + "-" + goods + "|2|0");
    EXPECT_EQ(rows(QStringLiteral("SELECT RECID, RTYPE, RNAME, RTITLE FROM OV_RESOURCE WHERE RTYPE = 'OV_ASSET'")),
              QStringList{asset.key + "|OV_ASSET|Asset|Lathe"});

    // Saved again: both are updated, nothing is added, the parent still counts one.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_ASSET"), 1, asset.key, fields, {"Big lathe", machines, "L-1", "7"}).ok);
    EXPECT_EQ(mirror().value(0).section(u'|', 1, 1), "Big lathe");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_GOOD WHERE OV_ASSET = %1").arg(asset.key)), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT RTITLE FROM OV_RESOURCE WHERE RTYPE = 'OV_ASSET'")), "Big lathe");
    EXPECT_EQ(tree(machines), machines + "|1|1");

    // An asset without a parent is mirrored as a root of the goods tree, coded by its key.
    const FormSaveReply press = saveForm(QStringLiteral("OV_ASSET"), 2, QString(), fields, {"Press", "", "P-1", "7"});
    ASSERT_TRUE(press.ok) << press.error.toStdString();
    const QString pressGoods = value(QStringLiteral("SELECT OV_GOOD FROM OV_GOOD WHERE OV_ASSET = %1").arg(press.key));
    EXPECT_EQ(tree(pressGoods), pressGoods + "|1|0");
}

TEST_F(RecordTriggersTest, EquipmentIsMirroredAsAnAssetAndAsGoodsPointingToBoth)
{
    const FormSaveReply equipment =
        saveForm(QStringLiteral("OV_EQUIPMENT"), 2, QString(), {"EDESCR", "ECODE"}, {"Press", "PR-9"});
    ASSERT_TRUE(equipment.ok) << equipment.error.toStdString();
    const QString asset =
        value(QStringLiteral("SELECT OV_ASSET FROM OV_ASSET WHERE OV_EQUIPMENT = %1").arg(equipment.key));
    EXPECT_EQ(rows(QStringLiteral("SELECT TITLE, GTYPE, ITEM_SERIAL_NO FROM OV_ASSET")),
              QStringList{"Press|Good / Asset / Equipment|PR-9"});
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_ASSET, TITLE, ITEM_SERIAL_NO FROM OV_GOOD WHERE OV_EQUIPMENT = %1")
                       .arg(equipment.key)),
              QStringList{asset + "|Press|PR-9"});
    EXPECT_EQ(rows(QStringLiteral("SELECT RNAME, RTITLE FROM OV_RESOURCE")), QStringList{"Equipment|Press"});
}

TEST_F(RecordTriggersTest, AContractIsMirroredAsGoodsWithoutAResource)
{
    const FormSaveReply contract = saveForm(QStringLiteral("OV_CONTRACT"), 2, QString(), {"CTITLE"}, {"Service 2025"});
    ASSERT_TRUE(contract.ok) << contract.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT TITLE, GTYPE FROM OV_GOOD WHERE OV_CONTRACT = %1").arg(contract.key)),
              QStringList{"Service 2025|Good / Contract"});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE")), "0");
}

TEST_F(RecordTriggersTest, ASavedParameterIsReadAtOnceAndAReloadThatFailsKeepsTheOldList)
{
    const FormSaveReply saved =
        saveForm(QStringLiteral("OV_PARAM"), 2, QString(), {"PCODE", "PVAL"}, {"OV_CURRENCY_CODE", "EUR"});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(GetAppParam(server, QStringLiteral("OV_CURRENCY_CODE")), "EUR");

    // The users' overrides cannot be read: the list stays as it was, and the save stands.
    exec(QStringLiteral("DROP TABLE OV_PARAM_USPOS"));
    ASSERT_TRUE(saveForm(QStringLiteral("OV_PARAM"), 1, saved.key, {"PVAL"}, {"USD"}).ok);
    EXPECT_EQ(GetAppParam(server, QStringLiteral("OV_CURRENCY_CODE")), "EUR");
    EXPECT_EQ(value(QStringLiteral("SELECT PVAL FROM OV_PARAM")), "USD");
}

TEST_F(RecordTriggersTest, ANewStepKeepsTheNamesOfItsUserAndPositionAndAnEditedOneItsOnePopup)
{
    exec(QStringLiteral("INSERT INTO OV_USER (OV_USER, UNAME) VALUES (5, 'Maria')"));
    const FormSaveReply step = saveForm(QStringLiteral("OV_STEP"), 2, QString(),
                                        {"OV_USER", "OV_POS", "ACTIVITY", "COMM"}, {"5", "", "Pack", "Crate 4"});
    ASSERT_TRUE(step.ok) << step.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT UNAME, RNAME, OV_USER, OV_POS FROM OV_STEP")), QStringList{"Maria|||"});

    // Due 10 March 2024 (day 45361) with three days' warning: one pop-up for 7 March, however
    // often the step is saved.
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(saveForm(QStringLiteral("OV_STEP"), 1, step.key, {"TO_FINISH_AT_DATE", "WARN_BEF_FINI_DAYS"},
                             {"45361", "3"})
                        .ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT RECCREATOR, OV_USER FROM OV_POPUPINFO")), QStringList{step.key + "|5"});
    EXPECT_EQ(StoredDayNumber(value(QStringLiteral("SELECT DELIV_DATETIME FROM OV_POPUPINFO")), QString()), 45358.0);
    EXPECT_TRUE(value(QStringLiteral("SELECT PMESSAGE FROM OV_POPUPINFO")).contains(QStringLiteral("Pack\r\nCrate 4")));
}

TEST_F(RecordTriggersTest, APersonalBusinessHasOneContactThatFollowsItsRenames)
{
    const QStringList fields{"TITLE", "IS_PERSONAL", "CITY"};
    const FormSaveReply business =
        saveForm(QStringLiteral("OV_BUSINESS"), 2, QString(), fields, {"Anna Berg", "1", "Lund"});
    ASSERT_TRUE(business.ok) << business.error.toStdString();
    ASSERT_TRUE(saveForm(QStringLiteral("OV_BUSINESS"), 1, business.key, fields, {"Anna Lind", "1", "Malmo"}).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_BUSINESS, DISP_NAME, CITY FROM OV_CONTACT")),
              QStringList{business.key + "|Anna Lind|Malmo"});
    ASSERT_TRUE(saveForm(QStringLiteral("OV_BUSINESS"), 2, QString(), fields, {"Acme", "0", "Lund"}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_CONTACT")), "1") << "a company is no contact";
}

}  // namespace
}  // namespace zentra::test
