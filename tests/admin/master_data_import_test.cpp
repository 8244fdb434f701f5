// The master-data import: the import file a worksheet becomes, and the server's upserts
// by natural keys on a database of the platform's tables (the rows a row refers to made
// once, a second import changing nothing, the opening quantities replaced whole, a bad
// row undoing the sheet in the upload's transaction and naming its row).

#include "admin/master_data_import.h"
#include "core/users/mail_account_secrets.h"
#include "core/users/password_hash.h"
#include "office/workbook.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "storage/sql/session_transaction.h"
#include "storage/tables/table_builtins.h"
#include "tests/admin/master_data_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

// Gives each test new, empty master-data tables, so the expected keys can be written as plain
// numbers counting from 1. Sheets go in through import(), which stands in for the upload's
// transaction.
class MasterDataImportTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function, so without this
        // check the code below would go on with a half-made session.
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        CreateMasterDataTables(*schema, *ctx);
        // The server gets the same dictionary the tables were created from; a table missing in it
        // is what the refusal of the mail sheet below depends on.
        server->Schema = schema;
    }

    // An import file's lines: the header, the rows, and the empty-keyed row that ends them.
    static QStringList lines(const QList<QStringList>& rows)
    {
        // One header cell is enough here, but the line must be there: it counts as row 1, so the
        // first data row is row 2 in error messages.
        QStringList out{"header#@!"};
        for (QStringList row : rows) {
            while (row.size() < 20)
                row << QString();
            // The join puts separators between cells and the added one closes the last, so 20
            // cells give 20 separators: {"100", "Cash", "Assets"} becomes 100#@!Cash#@!Assets#@!
            // and 17 more separators.
            out << row.join("#@!") + "#@!";
        }
        out << QString("#@!").repeated(20);
        return out;
    }

    // Returns the number of rows handled, changed or not, and 0 for a sheet without mapping. When
    // a row throws, Commit is skipped and the transaction ends with the scope, before the caller's
    // catch runs.
    int import(const QString& sheet, const QList<QStringList>& rows)
    {
        TSessionTransaction transaction(ctx);
        const int done = ImportMasterDataLines(lines(rows), sheet, *ctx);
        transaction.Commit();
        return done;
    }
};

TEST_F(MasterDataImportTest, ASheetBecomesItsHeaderItsRowsAndTheRowThatEndsThem)
{
    office::Workbook book;
    office::Sheet& sheet = book.AddSheet("Accounts");
    const char* cells[4][3] = {
        {"CODE", "TITLE", "TYPE"}, {"100", "Cash", "Assets"}, {"200", "Bank", ""}, {"300", "", "X"}};
    // Empty strings leave their cell untouched, so the sheet has real gaps. Sheet positions count
    // from 1, hence the + 1 on both indexes.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (*cells[r][c]) {
                office::Cell& cell = sheet.At(r + 1, c + 1);
                cell.kind = office::CellKind::Text;
                cell.text = cells[r][c];
            }
    // Row 5 stays empty and ends the data, so this text in row 6 must not reach the file.
    sheet.At(6, 1) = {office::CellKind::Text, 0, 0, "after the end"};
    // Column 20 is the last one taken, and a number there must come out as text; column 21 is
    // dropped.
    sheet.At(2, 20) = {office::CellKind::Number, 0, 2.5, {}};
    sheet.At(2, 21) = {office::CellKind::Text, 0, 0, "beyond column 20"};

    const QStringList file = MasterDataFileLines(sheet);
    // The header, three data rows and the ending row make 5 lines. The row of 300 has an empty
    // title and still counts, because its first cell is filled.
    ASSERT_EQ(file.size(), 5);
    EXPECT_EQ(file[0], "CODE#@!TITLE#@!TYPE#@!" + QString("#@!").repeated(17));
    // Three filled cells, 16 empty ones and the number make up the 20.
    EXPECT_EQ(file[1], "100#@!Cash#@!Assets#@!" + QString("#@!").repeated(16) + "2.5#@!");
    EXPECT_EQ(file[4], QString("#@!").repeated(20));
}

TEST_F(MasterDataImportTest, AccountsMakeTheirTypeOnceAndASecondImportChangesNothing)
{
    // Two rows share the type Assets, which must be made once and get key 1; the third has no type
    // and must store null rather than an empty type.
    const QList<QStringList> sheet{{"100", "Cash", "Assets"}, {"110", "Bank", "Assets"}, {"400", "Sales", ""}};
    EXPECT_EQ(import("Accounts", sheet), 3);
    const QStringList accounts{"100|Cash|1", "110|Bank|1", "400|Sales|<null>"};
    EXPECT_EQ(rowsOutside("SELECT CODE, TITLE, OV_ACCOUNT_TYPE FROM OV_ACCOUNT ORDER BY CODE"), accounts);
    EXPECT_EQ(rowsOutside("SELECT OV_ACCOUNT_TYPE, OV_ACCOUNT_TYPE_D FROM OV_ACCOUNT_TYPE"), QStringList{"1|Assets"});

    // The count is 3 again although nothing changes, so it tells of rows handled, not of rows
    // written.
    EXPECT_EQ(import("Accounts", sheet), 3);
    EXPECT_EQ(rowsOutside("SELECT CODE, TITLE, OV_ACCOUNT_TYPE FROM OV_ACCOUNT ORDER BY CODE"), accounts);
    EXPECT_EQ(countOutside("OV_ACCOUNT_TYPE"), 1);

    import("Accounts", {{ "110", "Bank of Cyprus", "Assets" }});
    // Code 110 finds the existing account, so its title is replaced and the table keeps its 3
    // rows.
    EXPECT_EQ(rowsOutside("SELECT TITLE FROM OV_ACCOUNT WHERE CODE = '110'"), QStringList{"Bank of Cyprus"});
    EXPECT_EQ(countOutside("OV_ACCOUNT"), 3);
}

TEST_F(MasterDataImportTest, AssociatesShareTheirPositionAndTheirPasswordsAreHashed)
{
    // The position the sheet makes is linked to this unit, key 1, as the check of OV_POS below
    // expects.
    ExecuteSQL("INSERT INTO OV_ORGAN_UNIT (DESCR) VALUES ('Head office')", ctx);
    import("Associates", {{"maria", "Maria K", "s3cret", "0", "1", "SALES"},
                          {"nikos", "Nikos P", "", "0", "0", "SALES"},
                          { "eleni",
                            "Eleni M",
                            "pw",
                            "1",
                            "0",
                            "" }});
    EXPECT_EQ(rowsOutside("SELECT POS_D, POS_TITLE, OV_ORGAN_UNIT FROM OV_POS"), QStringList{"SALES|SALES|1"});
    // Ordering by the key shows the order of creation: the position's resource comes before its
    // first user's, and nikos, who shares SALES, adds only his own.
    EXPECT_EQ(rowsOutside("SELECT RTYPE, RTITLE, RNAME FROM OV_RESOURCE ORDER BY OV_RESOURCE"),
              (QStringList{"OV_POS|SALES|Department", "OV_USER|maria|Associate", "OV_USER|nikos|Associate",
                           "OV_USER|eleni|Associate"}));
    // The links hold user keys, 1 for maria and 2 for nikos; their resource keys would be 2 and 3.
    EXPECT_EQ(rowsOutside("SELECT KUSER FROM OV_ORGAN ORDER BY KUSER"), (QStringList{"1", "2"}))
        << "eleni has no position, so no organisation link";

    // Ordered by user key, so the entries are maria's, nikos's and eleni's in the order of the
    // sheet.
    const QStringList stored = rowsOutside("SELECT UPASSWORD FROM OV_USER ORDER BY OV_USER");
    ASSERT_EQ(stored.size(), 3);
    // The stored value is checked through VerifyPassword, since it is not the typed text; the next
    // check makes sure the text is not embedded in it either.
    EXPECT_TRUE(VerifyPassword(stored[0], "s3cret")) << stored[0].toStdString();
    EXPECT_FALSE(stored[0].contains("s3cret"));
    EXPECT_EQ(stored[1], "<null>") << "an empty password is never stored";

    // Again: the links and resources exist, nothing is added.
    import("Associates", {{ "maria", "Maria K", "s3cret", "0", "1", "SALES" }});
    EXPECT_EQ(countOutside("OV_ORGAN"), 2);
    EXPECT_EQ(countOutside("OV_RESOURCE"), 4);
}

TEST_F(MasterDataImportTest, ProductsImportedTwiceLeaveOneOpeningEventWithTheSecondsLines)
{
    // The opening event refers to this event type, so it has to exist before the import; as the
    // first row it gets key 1.
    ExecuteSQL("INSERT INTO OV_T_EVENT (CODE) VALUES ('OV_INTMOVE')", ctx);
    //           code   title     user    role  unit  rel  main qty   qunit  wh    date
    import("Products", {{"P-1", "Bolt", "maria", "", "PCS", "1", "1", "100", "PCS", "W1", "1/2/2024"},
                        { "P-2",
                          "Nut",
                          "",
                          "",
                          "PCS",
                          "",
                          "1",
                          "0",
                          "PCS",
                          "",
                          "" }});
    import("Products", {{ "P-1", "Bolt M8", "maria", "", "PCS", "1", "1", "40", "PCS", "W1", "" }});

    // P-1 is found by its code and renamed, while P-2, absent from the second sheet, stays. The
    // user cell made maria with key 1; an empty one leaves null.
    EXPECT_EQ(rowsOutside("SELECT CODE, TITLE, GTYPE, RESP_USER FROM OV_GOOD ORDER BY CODE"),
              (QStringList{"P-1|Bolt M8|Good|1", "P-2|Nut|Good|<null>"}));
    EXPECT_EQ(rowsOutside("SELECT OV_GOOD, OV_UNITMEAS, RELAT FROM OV_GOOD_UNITMEAS ORDER BY OV_GOOD"),
              (QStringList{"1|1|1", "2|1|1"}))
        << "an empty relation is 1";
    // Two imports still leave a single event, found again by its code.
    EXPECT_EQ(rowsOutside("SELECT CODE, NUMBER, REASON1, OV_T_EVENT FROM OV_EVENT"),
              QStringList{"PRBEGQTY|1|Begininig Quantities|1"});
    // The second sheet's 40 replaces the first's 100: adding would give 140 or a second line. P-2
    // has no line, as the second sheet does not name it.
    EXPECT_EQ(rowsOutside("SELECT OV_GOOD, WAREHOUSE, DEBIT_Q, QUANT FROM OV_K_GOOD"), QStringList{"1|1|40|40"});
    EXPECT_EQ(rowsOutside("SELECT OV_GOOD, QUANT, OV_UNITMEAS FROM OV_KE_GOOD"), QStringList{"1|40|1"});
    // Both imports name W1, and P-2's empty warehouse cell makes no warehouse of its own.
    EXPECT_EQ(countOutside("OV_WAREHOUSE"), 1);
    EXPECT_EQ(countOutside("OV_UNITMEAS"), 1);
}

TEST_F(MasterDataImportTest, ABadRowUndoesTheWholeSheetAndNamesItsRow)
{
    ExecuteSQL("INSERT INTO OV_T_EVENT (CODE) VALUES ('OV_INTMOVE')", ctx);
    try {
        import("Products", {{"P-1", "Bolt", "", "", "PCS"}, { "P-2", "Nut", "", "", "" }});
        ADD_FAILURE() << "a product without unit was taken";
    } catch (const std::exception& error) {
        // The header is row 1 and P-1 row 2, which makes P-2 row 3.
        EXPECT_STREQ(error.what(), "Sheet Products, row 3: the product P-2 has no unit");
    }
    // P-1 was a good row before P-2 failed, so zeros here mean that its product and unit went too.
    // OV_T_EVENT is left out because the test itself put a row there.
    for (const char* table : {"OV_GOOD", "OV_UNITMEAS", "OV_RESOURCE", "OV_EVENT"})
        EXPECT_EQ(countOutside(table), 0) << table;
}

TEST_F(MasterDataImportTest, SheetsWithoutMappingChangeNothingAndUnknownTablesAreRefused)
{
    // The last name differs from Accounts only in case: sheet names are matched exactly.
    for (const char* sheet : {"Users", "Positions", "Beginingbalances", "accounts"})
        EXPECT_EQ(import(sheet, {{"100", "Cash", "Assets"}}), 0) << sheet;
    EXPECT_EQ(countOutside("OV_ACCOUNT"), 0);

    // This dictionary has no mail tables: the sheet is refused before any row is written.
    try {
        import("MAccounts", {{ "Sales box", "pop.example.com" }});
        ADD_FAILURE() << "a table the dictionary lacks was written";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Sheet MAccounts, row 2: The application's dictionary has no table OV_MAIL_POP3");
    }
}

// An import file of exactly the largest size is imported (as far as its sheet goes: the
// rest is never read, so the test's file is mostly a hole); one byte more is refused with
// its name before a row is read, and nothing is imported.
TEST_F(MasterDataImportTest, AnImportFileOfTheLargestSizeIsTakenAndOneByteMoreIsRefused)
{
    constexpr qint64 kLargest = 256LL * 1024 * 1024;
    const QString path = dir.filePath("accounts.txt");
    // The refused size goes first, while the table is still empty, so the count of 0 can show that
    // nothing was imported.
    for (const qint64 size : {kLargest + 1, kLargest}) {
        SCOPED_TRACE(size);
        {
            // The inner block closes the file, so its content is written out before the import
            // opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((lines({{"100", "Cash", "Assets"}}).join("\r\n") + "\r\n").toUtf8());
            // Resizing after the write keeps the lines at the front and brings the file to exactly
            // the size under test, 268435456 bytes or one more.
            ASSERT_TRUE(file.resize(size));
        }
        TSessionTransaction transaction(ctx);
        if (size > kLargest) {
            try {
                ImportMasterDataFile(path, "Accounts", *ctx);
                ADD_FAILURE() << "a file larger than an import takes was read";
            } catch (const std::exception& error) {
                // The message carries the file's name without its folder.
                EXPECT_STREQ(error.what(), "The import file accounts.txt is larger than an import takes");
            }
            EXPECT_EQ(countOutside("OV_ACCOUNT"), 0);
        } else {
            EXPECT_EQ(ImportMasterDataFile(path, "Accounts", *ctx), 1);
            // ImportMasterDataFile works inside the caller's transaction, so the caller commits
            // before the rows are read back.
            transaction.Commit();
            EXPECT_EQ(rowsOutside("SELECT CODE, TITLE FROM OV_ACCOUNT"), QStringList{"100|Cash"});
        }
    }
}

// The mail accounts' sheet: cells 5 and 11 are the IMAP and SMTP passwords.
class MailAccountImportTest : public MasterDataImportTest {
protected:
    void SetUp() override
    {
        // Calls the session's SetUp and not the direct base's: that one would already create the
        // platform tables, and creating them again below together with the mail table would fail.
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        const QList<FieldSpec> columns{{"DESCR", 1, 60},      {"POP3_HOST", 1, 60}, {"POP3_PORT", 1, 10},
                                       {"POP3_USER", 1, 60},  {"POP3_PASS", 1, 60}, {"SSL_FLAG", 1, 1},
                                       {"SMTP_DESCR", 1, 60}, {"SMTP_HOST", 1, 60}, {"SMTP_PORT", 1, 10},
                                       {"SMTP_USER", 1, 60},  {"SMTP_PASS", 1, 60}, {"SMTP_SSL_FLAG", 1, 1},
                                       {"OV_USER", 3},        {"OV_POS", 3}};
        // The mail table is passed as an extra spec, so its counter key and the key's index are
        // written out here.
        QList<FieldSpec> fields{FieldSpec("OV_MAIL_POP3", 14)};
        fields += columns;
        CreateMasterDataTables(
            *schema, *ctx,
            {TableSpec("OV_MAIL_POP3", "OV_MAIL_POP3", fields, {IndexSpec("OV_MAIL_POP3_KEY", "OV_MAIL_POP3")})});
        server->Schema = schema;
    }
};

TEST_F(MailAccountImportTest, PasswordsGoToTheSecretsFileAndTheTableKeepsOnlyTheirNames)
{
    import("MAccounts",
           {{ "Sales box",
              "imap.example.test",
              "993",
              "sales@example.test",
              "imap-pw-1",
              "1",
              "Out",
              "smtp.example.test",
              "465",
              "sales@example.test",
              "smtp-pw-1",
              "1" }});
    // Selecting all columns catches a password that ended up in any field, not just in the two
    // password columns.
    const QStringList row = rowsOutside("SELECT * FROM OV_MAIL_POP3");
    ASSERT_EQ(row.size(), 1);
    EXPECT_FALSE(row[0].contains("imap-pw-1")) << row[0].toStdString();
    EXPECT_FALSE(row[0].contains("smtp-pw-1")) << row[0].toStdString();
    // The password columns hold names built from the account's key, 1 here, and the protocol; the
    // user name is stored as given.
    EXPECT_EQ(rowsOutside("SELECT POP3_PASS, SMTP_PASS, POP3_USER FROM OV_MAIL_POP3"),
              QStringList{"MAIL_ACCOUNT_1_IMAP_PASS|MAIL_ACCOUNT_1_SMTP_PASS|sales@example.test"});
    EXPECT_EQ(ReadMailAccountPassword(*ctx, "MAIL_ACCOUNT_1_IMAP_PASS"), "imap-pw-1");
    EXPECT_EQ(ReadMailAccountPassword(*ctx, "MAIL_ACCOUNT_1_SMTP_PASS"), "smtp-pw-1");

    // Again with a new IMAP password and none for SMTP: the stored SMTP password stays.
    import("MAccounts",
           {{ "Sales box",
              "imap.example.test",
              "993",
              "sales@example.test",
              "imap-pw-2",
              "1",
              "Out",
              "smtp.example.test",
              "465",
              "sales@example.test",
              "",
              "1" }});
    // The account is found again and keeps key 1, so the secrets' names stay the same and the new
    // IMAP password replaces the old one under its name.
    EXPECT_EQ(countOutside("OV_MAIL_POP3"), 1);
    EXPECT_EQ(ReadMailAccountPassword(*ctx, "MAIL_ACCOUNT_1_IMAP_PASS"), "imap-pw-2");
    EXPECT_EQ(ReadMailAccountPassword(*ctx, "MAIL_ACCOUNT_1_SMTP_PASS"), "smtp-pw-1");
    // A column holding anything but a reference (a password written by an old import) names no secret.
    EXPECT_EQ(ReadMailAccountPassword(*ctx, "imap-pw-2"), "");
}

}  // namespace
}  // namespace zentra::test
