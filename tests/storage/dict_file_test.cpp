// Dictionary rows of one table carried through files: the round trip, the scopes, and
// an import that finds a missing or foreign file before it deletes anything.

#include "platform/base/exception.h"
#include "storage/resources/dict_file.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "tests/storage/dat_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace zentra::test {
namespace {

class DictFile : public DatFixture {
protected:
    void SetUp() override
    {
        DatFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* line : {
                 "INSERT INTO OV_SYS_DOC (FILENAME, DESCR) VALUES ('CUST', 'Customers, O''Neil''s too')",
                 "INSERT INTO OV_SYS_DOC (FILENAME, DESCR) VALUES ('ITEM', 'Items')",
                 "INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE) VALUES ('CUST', 'CUST_ID', 14)",
                 "INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE) VALUES ('CUST', 'CODE', 1)",
                 "INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE) VALUES ('ITEM', 'ICODE', 1)",
                 "INSERT INTO OV_ESYS23 ([TABLE], INDEXNAME) VALUES ('CUST', 'CUST_KEY')",
                 "INSERT INTO OV_ESYS23 ([TABLE], INDEXNAME) VALUES ('ITEM', 'ITEM_KEY')",
             })
            sql(QString::fromLatin1(line));
    }

    QStringList dictionary()
    {
        return rows("SELECT [TABLE], FLDNAME, DTYPE FROM OV_ESYS22 ORDER BY [TABLE], FLDNAME")
               + rows("SELECT [TABLE], INDEXNAME FROM OV_ESYS23 ORDER BY [TABLE], INDEXNAME")
               + rows("SELECT FILENAME, DESCR FROM OV_SYS_DOC ORDER BY FILENAME");
    }
};

TEST_F(DictFile, SysRoundTripRestoresTheTablesRowsAndNoOther)
{
    const QStringList before = dictionary();
    ExportTableDictionary("CUST", "sys", dir.path(), ctx);
    for (const char* name : {"CUST.SYS.DOC.DAT", "CUST.ESYS22.DAT", "CUST.ESYS23.DAT"})
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;

    DeleteTableDictionary("CUST", "sys", ctx);
    EXPECT_EQ(row("SELECT COUNT(*) FROM OV_ESYS22 WHERE [TABLE] = 'CUST'"), "0");
    EXPECT_EQ(row("SELECT COUNT(*) FROM OV_ESYS23"), "1");   // ITEM's stays
    EXPECT_EQ(row("SELECT COUNT(*) FROM OV_SYS_DOC"), "2");  // documentation is not deleted

    sql("DELETE FROM OV_SYS_DOC WHERE FILENAME = 'CUST'");
    ImportTableDictionary("CUST", "sys", dir.path(), ctx);
    ImportDocDictionary("CUST", "sys", dir.path(), ctx);
    EXPECT_EQ(dictionary(), before);

    // Importing again replaces, never doubles.
    ImportTableDictionary("CUST", "sys", dir.path(), ctx);
    EXPECT_EQ(dictionary(), before);
}

// A system table carries the extensions of the application and of every package it took:
// a package's export holds only the extensions with its prefix, and importing it replaces
// those and leaves the others, which a whole-table replace would have deleted.
TEST_F(DictFile, AnImportReplacesOnlyTheExtensionsItCarries)
{
    sql("INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE) VALUES ('CUST', 'P1_COLOUR', 1)");
    sql("INSERT INTO OV_ESYS23 ([TABLE], INDEXNAME) VALUES ('CUST', 'P1_COLOUR_IX')");
    ExportTableDictionary("CUST", "sys", dir.path(), ctx, "P1_");
    TZFlatTable file;
    file.loadFromFile(dir.filePath("CUST.ESYS22.DAT"));
    file.open();
    ASSERT_EQ(file.recordCount(), 1) << "the package's export took other extensions of CUST";
    file.first();
    EXPECT_EQ(file.fieldByName("FLDNAME").asString(), "P1_COLOUR");

    // Another application: its own extension of CUST and another package's stay, and
    // the package's changed field is replaced, not doubled.
    sql("DELETE FROM OV_ESYS22 WHERE FLDNAME = 'CODE'");
    sql("INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE) VALUES ('CUST', 'P10_SHELF', 1)");
    sql("UPDATE OV_ESYS22 SET DTYPE = 9 WHERE FLDNAME = 'P1_COLOUR'");
    ImportTableDictionary("CUST", "sys", dir.path(), ctx);
    EXPECT_EQ(rows("SELECT FLDNAME, DTYPE FROM OV_ESYS22 WHERE [TABLE] = 'CUST' ORDER BY FLDNAME"),
              (QStringList{"CUST_ID|14", "P10_SHELF|1", "P1_COLOUR|1"}));
    EXPECT_EQ(rows("SELECT INDEXNAME FROM OV_ESYS23 WHERE [TABLE] = 'CUST' ORDER BY INDEXNAME"),
              (QStringList{"CUST_KEY", "P1_COLOUR_IX"}));
}

TEST_F(DictFile, ExportHoldsOnlyTheTablesRows)
{
    ExportTableDictionary("CUST", "sys", dir.path(), ctx);
    TZFlatTable file;
    file.loadFromFile(dir.filePath("CUST.ESYS22.DAT"));
    file.open();
    EXPECT_EQ(file.recordCount(), 2);
    EXPECT_TRUE(file.findField("FIELD"));  // every column of the dictionary table
    for (file.first(); !file.eof(); file.next())
        EXPECT_EQ(file.fieldByName("TABLE").asString(), "CUST");
}

TEST_F(DictFile, UnknownScopeOrTableDoesNothing)
{
    const QStringList before = dictionary();
    for (const char* scope : {"SYS", "loc", ""}) {
        ExportTableDictionary("CUST", scope, dir.path(), ctx);
        DeleteTableDictionary("CUST", scope, ctx);
    }
    DeleteTableDictionary("NOPE", "sys", ctx);
    ExportTableDictionary("NOPE", "sys", dir.path(), ctx);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.DAT"}).isEmpty());
    EXPECT_EQ(dictionary(), before);
}

// A damaged set of files stops the import before the first DELETE.
TEST_F(DictFile, ImportChecksEveryFileBeforeDeletingAnything)
{
    ExportTableDictionary("CUST", "sys", dir.path(), ctx);
    ExportTableDictionary("ITEM", "sys", dir.path(), ctx);
    const QString indexes = dir.filePath("CUST.ESYS23.DAT");
    const QString fields = dir.filePath("CUST.ESYS22.DAT");
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* message;
    };
    const Case cases[] = {
        {"index file missing", [&] { QFile::remove(indexes); }, "Cannot open"},
        {"index file of another table",
         [&] {
             QFile::remove(indexes);
             QFile::copy(dir.filePath("ITEM.ESYS23.DAT"), indexes);
         },
         "belongs to table 'ITEM'"},
        {"field file damaged",
         [&] {
             QFile f(fields);
             f.open(QIODevice::ReadWrite);
             f.seek(f.size() - 2);
             f.write("xx");
         },
         "damaged"},
    };
    const QStringList before = dictionary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportTableDictionary("CUST", "sys", dir.path(), ctx);
        c.damage();
        sql("UPDATE OV_ESYS22 SET DTYPE = 99 WHERE FLDNAME = 'CODE'");
        try {
            ImportTableDictionary("CUST", "sys", dir.path(), ctx);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
        // The changed row shows that nothing was deleted and reinserted.
        EXPECT_EQ(row("SELECT DTYPE FROM OV_ESYS22 WHERE FLDNAME = 'CODE'"), "99");
        sql("UPDATE OV_ESYS22 SET DTYPE = 1 WHERE FLDNAME = 'CODE'");
        EXPECT_EQ(dictionary(), before);
    }
}

// Writes the seed corpus of the fuzz target fuzz_dict_rows from real exports:
//   test_storage --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzCorpus*'
TEST_F(DictFile, DISABLED_WriteFuzzCorpus)
{
    ExportTableDictionary("CUST", "sys", dir.path(), ctx);
    ExportTableDictionary("ITEM", "sys", dir.path(), ctx);
    const QString corpus = QDir::cleanPath(fixturePath(QStringLiteral("../fuzz/corpus/fuzz_dict_rows"))) + u'/';
    ASSERT_TRUE(QDir().mkpath(corpus));
    for (const char* name : {"CUST.ESYS22.DAT", "CUST.ESYS23.DAT", "ITEM.ESYS22.DAT"}) {
        QFile::remove(corpus + name);
        EXPECT_TRUE(QFile::copy(dir.filePath(name), corpus + name)) << name;
    }
}

}  // namespace
}  // namespace zentra::test
