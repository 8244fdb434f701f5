// The permissions a new document starts with: its catalogue's defaults, once, and the
// edit permission of the user's positions that are not groups.

#include "query_fixture.h"
#include "services/document_permissions.h"

namespace zentra::test {
namespace {

// Tests two services that fill OV_DOC_PERM: one copies a catalogue's default rows to a document,
// the other adds edit rows for a user's positions. Each test calls a service on the fixture's
// database and reads the table back through rowsOf, where one string comparison covers the rows,
// their flags and their order. The tables are made by hand in SetUp, after the base fixture has
// its database ready. Within a test the steps build on each other's rows, so their order matters.
class DocumentPermissionsTest : public QueryFixture {
protected:
    DocumentPermissionsTest() { rows = 0; }
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the statements below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // Each row has a part in a test: position 12 belongs to another catalogue and must not be
        // copied, and Maria holds 11, 13 and 14, of which 14 is a group and 13 has NULL for
        // IS_GROUP, which must count as no group.
        for (const char* sql : {
                 "CREATE TABLE OV_DOC_PERM (OV_DOC_PERM INTEGER PRIMARY KEY, OV_DOC INTEGER, OV_POS INTEGER, "
                 "ISOWNER TEXT(1), ISEDITOR TEXT(1), ISVIEWER TEXT(1), OV_USER INTEGER)",
                 "CREATE TABLE OV_DOC_PERM_USER (OV_DOC INTEGER, OV_USER INTEGER, ISOWNER TEXT(1), ISEDITOR TEXT(1), "
                 "ISVIEWER TEXT(1))",
                 "CREATE TABLE OV_DOC_PERM_ZENTBL (FILENAME TEXT(40), OV_POS INTEGER, ISOWNER TEXT(1), ISEDITOR "
                 "TEXT(1), ISVIEWER TEXT(1))",
                 "INSERT INTO OV_DOC_PERM_ZENTBL VALUES ('ORDERS', 10, '1', '1', '1')",
                 "INSERT INTO OV_DOC_PERM_ZENTBL VALUES ('ORDERS', 11, '0', '0', '1')",
                 "INSERT INTO OV_DOC_PERM_ZENTBL VALUES ('OTHER', 12, '0', '0', '1')",
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40))",
                 "CREATE TABLE OV_POS (OV_POS INTEGER PRIMARY KEY, POS_D TEXT(40), IS_GROUP TEXT(1))",
                 "CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, KUSER INTEGER, OV_POS INTEGER)",
                 "INSERT INTO OV_USER VALUES (1, 'Maria')",
                 "INSERT INTO OV_POS VALUES (11, 'Sales', '0')",
                 "INSERT INTO OV_POS VALUES (13, 'Support', NULL)",
                 "INSERT INTO OV_POS VALUES (14, 'Everyone', '1')",
                 "INSERT INTO OV_ORGAN VALUES (1, 1, 11)",
                 "INSERT INTO OV_ORGAN VALUES (2, 1, 13)",
                 "INSERT INTO OV_ORGAN VALUES (3, 1, 14)",
             })
            serverExecute(QString::fromLatin1(sql));
    }
    QString rowsOf(const QString& document)
    {
        TZQuery query(db);
        // A flag that reads as empty text adds no character, so 10:111 has all three flags while
        // 13:1 has just one filled.
        query.SQL = QStringList{"SELECT OV_POS, ISOWNER, ISEDITOR, ISVIEWER FROM OV_DOC_PERM WHERE OV_DOC = " + document
                                + " ORDER BY OV_DOC_PERM"};
        query.Activate(true);
        QStringList rows;
        for (query.First(); !query.Eof(); query.Next())
            rows << query.Field(0).asString() + ":" + query.Field(1).asString() + query.Field(2).asString()
                        + query.Field(3).asString();
        return rows.join(' ');
    }
};

TEST_F(DocumentPermissionsTest, TheCataloguesDefaultsAreCopiedOnce)
{
    EXPECT_EQ(DocumentKind("OV_USER"), 1);
    EXPECT_EQ(DocumentKind("ORDERS"), 2);
    EXPECT_EQ(DocumentKind("e_LOCAL"), 3);
    CreateDefaultDocumentPermissions("5", "ORDERS", 2, *db);
    EXPECT_EQ(rowsOf("5"), "10:111 11:001");
    // One row is left on purpose: a check made per position would bring 10:111 back, while a check
    // for any row of the document adds nothing.
    serverExecute("DELETE FROM OV_DOC_PERM WHERE OV_POS = 10");
    CreateDefaultDocumentPermissions("5", "ORDERS", 2, *db);  // has one already: nothing added
    EXPECT_EQ(rowsOf("5"), "11:001");
    EXPECT_ANY_THROW(CreateDefaultDocumentPermissions("5 OR 1=1", "ORDERS", 2, *db));
}

TEST_F(DocumentPermissionsTest, TheUsersPositionsThatAreNotGroupsMayEdit)
{
    CreateDefaultDocumentPermissions("5", "ORDERS", 2, *db);
    GrantDocumentEditPermission("5", "Maria", "", *db);
    // Sales had a view permission only: it gets an edit row; Support one; the group none.
    EXPECT_EQ(rowsOf("5"), "10:111 11:001 11:1 13:1");
    GrantDocumentEditPermission("5", "Maria", "", *db);
    EXPECT_EQ(rowsOf("5"), "10:111 11:001 11:1 13:1");
    // The per-user rows follow at once: Maria edits and views through her positions.
    TZQuery flattened(db);
    flattened.SQL = QStringList{"SELECT OV_USER, ISOWNER, ISEDITOR, ISVIEWER FROM OV_DOC_PERM_USER WHERE OV_DOC = 5"};
    flattened.Activate(true);
    flattened.First();
    ASSERT_FALSE(flattened.Eof());
    // Position 11 gives the view right and 11 and 13 the edit right, merged into one row. The
    // owner flag of position 10 stays out because Maria does not hold it.
    EXPECT_EQ(flattened.Field(0).asString() + ":" + flattened.Field(1).asString() + flattened.Field(2).asString()
                  + flattened.Field(3).asString(),
              "1:011");
    GrantDocumentEditPermission("6", "Maria", "Nowhere", *db);
    EXPECT_EQ(rowsOf("6"), "");
    // Naming a position lifts the group rule: 14 was skipped for document 5, where the name was
    // empty, but gets its row here.
    GrantDocumentEditPermission("6", "Maria", "Everyone", *db);
    EXPECT_EQ(rowsOf("6"), "14:1");
}

}  // namespace
}  // namespace zentra::test
