// The dictionary tools on a SQLite application: the dictionary tables chosen per kind of
// table and field, the published tables and fields marked in the schema, and the rows of
// the first administrator.

#include "devtools/dictionary_tools.h"
#include "tests/forms/sqlite_app_fixture.h"

namespace zentra::test {
namespace {

// With only names to go by, the prefix decides: OV_ leads to the OV_SYS lists, e_ to the OV_LOC
// lists and other names to the OV_ZEN lists.
TEST(DictionaryTables, ChosenByTheKindOfTableAndField)
{
    // The last row is the mixed case: CUSTOMER itself stays in OV_ZEN21 while its e_ field is
    // described in OV_PRO22, so a field's prefix moves the field list and not the table list.
    const struct {
        const char *table, *field, *tables, *fields;
    } cases[] = {
        {"OV_USER", "UNAME", "OV_SYS21", "OV_SYS22"},
        {"e_NOTES", "TEXT", "OV_LOC21", "OV_LOC22"},
        {"CUSTOMER", "NAME", "OV_ZEN21", "OV_ZEN22"},
        {"CUSTOMER", "e_NOTE", "OV_ZEN21", "OV_PRO22"},
    };
    for (const auto& c : cases) {
        const DictionaryTables chosen = DictionaryTablesOf(QString::fromLatin1(c.table), QString::fromLatin1(c.field));
        EXPECT_EQ(chosen.tables, c.tables) << c.table << "." << c.field;
        EXPECT_EQ(chosen.fields, c.fields) << c.table << "." << c.field;
    }
}

// A table of the schema is described where the schema read it from, whatever its name.
TEST(DictionaryTables, OfASchemaTableFollowTheListItWasReadFrom)
{
    // By its name CUSTOMER would fall to OV_ZEN21; the loclist flag outranks that.
    TSTable local;
    local.name = "CUSTOMER";
    local.loclist = true;
    EXPECT_EQ(DictionaryTablesOf(local, "NAME").tables, "OV_LOC21");
    // The e_ prefix of a field leads to OV_PRO22 only for application tables; in a local table the
    // field stays in OV_LOC22.
    EXPECT_EQ(DictionaryTablesOf(local, "e_NOTE").fields, "OV_LOC22");
    TSTable system;
    system.name = "USERS_VIEW";
    system.syslist = true;
    EXPECT_EQ(DictionaryTablesOf(system).fields, "OV_SYS22");
    // Flag and field prefix work together here: zenlist overrules the OV_ name, which alone would
    // give OV_SYS22, and e_X then picks OV_PRO22 over OV_ZEN22.
    TSTable application;
    application.name = "OV_SOMETHING";
    application.zenlist = true;
    EXPECT_EQ(DictionaryTablesOf(application, "e_X").fields, "OV_PRO22");
    // With none of the three flags set, the choice falls back to the name, so e_ gives OV_LOC21.
    TSTable unknown;
    unknown.name = "e_NOTES";
    EXPECT_EQ(DictionaryTablesOf(unknown).tables, "OV_LOC21");
}

// Opens an application with one table of its own and the user and resource tables that
// CreateAdminUser writes to, then adds empty dictionary tables for each test to fill.
class DictionaryTools : public SqliteAppFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside openApplication returns only from that call; the wrapper ends
        // SetUp as well, so no CREATE TABLE runs without an open database.
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"CUSTOMER",
             "CUST_ID",
             {{"CUST_ID", 14}, {"NAME", 1, 40}, {"e_NOTE", 1, 40}},
             {{"CUSTOMER_KEY", "CUST_ID"}}},
            {"OV_USER",
             "OV_USER",
             {{"OV_USER", 14},
              {"UNAME", 1, 30},
              {"NUNAME", 1, 30},
              {"ISADMIN", 1, 1},
              {"ISDEVELOPER", 1, 1},
              {"CEO_DASHBOARD", 1, 1},
              {"UPASSWORD", 1, 200}},
             {{"OV_USER_KEY", "OV_USER"}}},
            {"OV_RESOURCE",
             "OV_RESOURCE",
             {{"OV_RESOURCE", 14}, {"RECID", 3}, {"RTITLE", 1, 30}, {"RTYPE", 1, 30}, {"RNAME", 1, 30}},
             {{"OV_RESOURCE_KEY", "OV_RESOURCE"}}},
            {"OV_RESOURCE_GROUP",
             "OV_RESOURCE_GROUP",
             {{"OV_RESOURCE_GROUP", 14}, {"RECID", 3}, {"GTITLE", 1, 30}, {"RTYPE", 1, 30}},
             {{"OV_RESOURCE_GROUP_KEY", "OV_RESOURCE_GROUP"}}},
            {"OV_RESOURCE_GROUP_ITM",
             "OV_RESOURCE_GROUP_ITM",
             {{"OV_RESOURCE_GROUP_ITM", 14}, {"OV_RESOURCE_GROUP", 3}, {"OV_RESOURCE", 3}, {"PERCENT", 6}},
             {{"OV_RESOURCE_GROUP_ITM_KEY", "OV_RESOURCE_GROUP_ITM"}}},
        }));
        // The tests insert without naming columns, so this column order is part of their data: PUB
        // is third here but last in the field lists below.
        for (const char* table : {"OV_SYS21", "OV_ZEN21", "OV_LOC21"})
            exec(QStringLiteral("CREATE TABLE %1 (FILENAME TEXT, DESCR TEXT, PUB TEXT, UFIELD TEXT)")
                     .arg(QLatin1String(table)));
        // There is one list more than for tables, OV_PRO22, which has no table counterpart. TABLE
        // is an SQL keyword, hence the brackets.
        for (const char* table : {"OV_SYS22", "OV_ZEN22", "OV_LOC22", "OV_PRO22"})
            exec(QStringLiteral("CREATE TABLE %1 ([TABLE] TEXT, FLDNAME TEXT, DESCR TEXT, PUB TEXT)")
                     .arg(QLatin1String(table)));
    }
};

TEST_F(DictionaryTools, PublishedTablesAndFieldsAreMarkedInTheSchema)
{
    exec("INSERT INTO OV_ZEN21 VALUES ('CUSTOMER', 'Customers', '1', 'CUST_ID')");
    exec("INSERT INTO OV_SYS21 VALUES ('OV_USER', 'Users', '0', 'OV_USER')");  // not published
    exec("INSERT INTO OV_SYS21 VALUES ('NO_TABLE', 'Gone', '1', 'X')");        // not in the schema
    exec("INSERT INTO OV_ZEN22 VALUES ('CUSTOMER', 'NAME', 'Customer name', '1')");
    exec("INSERT INTO OV_PRO22 VALUES ('CUSTOMER', 'e_NOTE', 'Note', '1')");
    exec("INSERT INTO OV_ZEN22 VALUES ('CUSTOMER', 'NO_FIELD', 'Gone', '1')");
    // Five rows carry PUB '1', but NO_TABLE and NO_FIELD match nothing in the schema, which leaves
    // three marks: CUSTOMER, NAME and e_NOTE.
    EXPECT_EQ(LoadPublishedTables(*ctx), 3);
    const TSTable* customer = schema->FindTable("CUSTOMER");
    EXPECT_TRUE(customer->pub);
    EXPECT_EQ(customer->caption, "Customers");
    EXPECT_EQ(customer->FindFieldDef("NAME")->caption, "Customer name");
    EXPECT_TRUE(customer->FindFieldDef("e_NOTE")->pub);
    EXPECT_NE(schema->FindTable("OV_USER")->caption, "Users");  // not published
}

TEST_F(DictionaryTools, TheFirstAdministratorAndItsResourceRows)
{
    // The returned text is the new user's key; the checks below expect it as RECID in both
    // resource rows.
    const QString user = CreateAdminUser(*ctx);
    EXPECT_EQ(value("SELECT UNAME || '/' || ISADMIN || ISDEVELOPER || CEO_DASHBOARD FROM OV_USER"), "admin/111");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_USER WHERE UPASSWORD IS NULL"), "1");  // asked at the first login
    // The columns are joined into one text, so a single comparison covers the whole row: for key 1
    // it would read 1adminOV_USERAssociate.
    EXPECT_EQ(value("SELECT RECID || RTITLE || RTYPE || RNAME FROM OV_RESOURCE"), user + "adminOV_USERAssociate");
    EXPECT_EQ(value("SELECT RECID || GTITLE || RTYPE FROM OV_RESOURCE_GROUP"), user + "adminOV_USER");
    // The inner joins yield a row only if the item points at an existing group and an existing
    // resource, so reading 100 proves both links as well as the percentage.
    EXPECT_EQ(value("SELECT I.PERCENT FROM OV_RESOURCE_GROUP_ITM I JOIN OV_RESOURCE_GROUP G "
                    "ON G.OV_RESOURCE_GROUP = I.OV_RESOURCE_GROUP JOIN OV_RESOURCE R ON R.OV_RESOURCE = I.OV_RESOURCE"),
              "100");
}

}  // namespace
}  // namespace zentra::test
