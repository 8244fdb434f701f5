// Table files on a session's real SQLite database: the export with carried foreign keys,
// the import that replaces a table's rows, the insert-or-update import that turns codes
// back into keys, and what a broken or hostile file does to the table (nothing).

#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_export.h"
#include "tests/storage/dat_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zentra::test {
namespace {

// Exports and imports run here on a HELP table with two rows, h1 and h2, each pointing at a row of
// ACT. Most tests export HELP to a .DAT file in the fixture's folder, change the database or the
// file, import again and compare rows as text. ImportTable replaces the rows, while
// ImportDatRecords matches them on HCODE; this key makes the export carry ACODE next to ACT_ID, so
// that the latter can look the activity up again. Later fixtures answer the file dialog in the
// user's place and repeat the round trip for CUST in two database flavours.
const QList<TExportKey> kActivityKey{{"ACT_ID", "ACT", "ACT_ID", "ACODE"}};

// Starts each test with h1 as key 1 pointing at activity 2 (B) and h2 as key 2 pointing at
// activity 1 (A). The references are crossed, so mixing up a row's own key with its ACT_ID shows
// in the results.
class TableExport : public DatFixture {
protected:
    void SetUp() override
    {
        DatFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before statements run on a session that may not be ready.
        if (HasFatalFailure())
            return;
        sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (1, 'A')");
        sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (2, 'B')");
        const QString date = DateToStr(45000, AppFormatSettings());
        ASSERT_FALSE(
            InsertInto("HELP", {"HCODE", "h1", "ACT_ID", "2", "TXT", "plain", "DONE", date, "AUX_NOTE", "n"}, ctx)
                .isEmpty());
        // h2 holds the awkward text: a quote, a colon that could pass for a statement parameter,
        // brackets and a line break. It has no DONE and h1 has no NOTE, so both rows also cover a
        // column without a value.
        ASSERT_FALSE(
            InsertInto("HELP", {"HCODE", "h2", "ACT_ID", "1", "TXT", "it's :odd & [x]", "NOTE", "long\nnote"}, ctx)
                .isEmpty());
    }

    void readFile(TZFlatTable& file, const QString& name)
    {
        file.loadFromFile(dir.filePath(name));
        file.open();
    }
    // The counterpart of readFile: the table is closed before it is written, so a caller must post
    // its edits first and cannot go on using the records without opening it again.
    void saveFile(TZFlatTable& file, const QString& name)
    {
        file.close();
        file.saveToFile(dir.filePath(name));
    }

    // Sorting by HCODE rather than HELP_ID keeps the order stable when an import changes keys.
    // AUX_NOTE has to stay the last column, because the restore test strips it from the end of the
    // row text.
    QStringList helpRows()
    {
        return rows("SELECT HELP_ID, HCODE, ACT_ID, TXT, NOTE, DONE, AUX_NOTE FROM HELP ORDER BY HCODE");
    }
};

TEST_F(TableExport, ExportWritesSchemaColumnsButAuxAndCarriesKeyCodes)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    TZFlatTable file;
    readFile(file, "HELP.DAT");

    QStringList names;
    for (int i = 0; i < file.fieldCount(); ++i)
        names << file.field(i).fieldName();
    // One key adds five columns with the suffix 1 after OV_FK_COUNT. AUX_NOTE is missing although
    // h1 has a value in it.
    EXPECT_EQ(names.join(','), "HELP_ID,HCODE,ACT_ID,TXT,NOTE,DONE,OV_FK_COUNT,OV_FK_MFIELD1,OV_FK_FTABLE1,"
                               "OV_FK_FFIELD1,OV_FK_FCODE1,OV_FK_FVALUE1");
    EXPECT_EQ(file.fieldByName("HELP_ID").dataType(), db::FieldType::Float);  // the counter
    EXPECT_EQ(file.fieldByName("HCODE").size(), 10);
    EXPECT_EQ(file.fieldByName("OV_FK_FVALUE1").size(), 100);

    ASSERT_EQ(file.recordCount(), 2);
    file.first();
    EXPECT_EQ(file.fieldByName("HCODE").asString(), "h1");
    EXPECT_EQ(file.fieldByName("OV_FK_COUNT").asInteger(), 1);
    EXPECT_EQ(file.fieldByName("OV_FK_MFIELD1").asString(), "ACT_ID");
    EXPECT_EQ(file.fieldByName("OV_FK_FCODE1").asString(), "ACODE");
    // The value is looked up per row: h1 has ACT_ID 2, which is code B, and h2 below has ACT_ID 1,
    // which is code A.
    EXPECT_EQ(file.fieldByName("OV_FK_FVALUE1").asString(), "B");
    file.next();
    EXPECT_EQ(file.fieldByName("OV_FK_FVALUE1").asString(), "A");
}

TEST_F(TableExport, ExportFilterSelectsRowsAndNoKeysLeavesOnlyTheCount)
{
    ExportTable("HELP", folder(), "H.DAT", "HCODE = 'h2'", {}, ctx);
    TZFlatTable file;
    readFile(file, "H.DAT");
    ASSERT_EQ(file.recordCount(), 1);
    EXPECT_EQ(file.fieldByName("HCODE").asString(), "h2");
    EXPECT_EQ(file.fieldByName("OV_FK_COUNT").asInteger(), 0);
    // With an empty key list the count is still written, as 0, and it is the last column, so no
    // numbered key columns follow it.
    EXPECT_EQ(file.field(file.fieldCount() - 1).fieldName(), "OV_FK_COUNT");
}

TEST_F(TableExport, ImportTableRestoresRowsAndKeysExactly)
{
    const QStringList before = helpRows();
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    // One row goes missing, the remaining one is changed and a foreign one is added, so only a
    // full replacement of the rows brings the old state back.
    sql("DELETE FROM HELP WHERE HCODE = 'h1'");
    sql("UPDATE HELP SET TXT = 'changed'");
    sql("INSERT INTO HELP (HCODE) VALUES ('extra')");

    ImportTable("HELP", folder(), "HELP.DAT", ctx);

    QStringList expected = before;
    // Only h1 has an AUX_NOTE, so only its row text ends in "|n" and loses the n; h2's row already
    // ends in an empty value and stays as it is.
    expected.replaceInStrings(QRegularExpression("\\|n$"), "|");  // AUX_NOTE is not carried
    EXPECT_EQ(helpRows(), expected);
    // Columns empty in the file are left to the database: NULL, not an empty text.
    EXPECT_EQ(row("SELECT COUNT(*) FROM HELP WHERE NOTE IS NULL"), "1");
}

TEST_F(TableExport, ImportTableOfATableNotInTheSchemaDoesNothing)
{
    ExportTable("NOPE", folder(), "NOPE.DAT", "", {}, ctx);
    EXPECT_FALSE(QFile::exists(dir.filePath("NOPE.DAT")));
    // The export above wrote no file, so this also shows that an unknown table ends the import
    // quietly instead of raising an error about the missing file.
    EXPECT_NO_THROW(ImportTable("NOPE", folder(), "NOPE.DAT", ctx));
}

// Every broken file is refused whole, with a message, and the table keeps its rows.
TEST_F(TableExport, ImportOfABadFileLeavesTheTableAsItWas)
{
    ExportTable("HELP", folder(), "GOOD.DAT", "", kActivityKey, ctx);
    QFile good(dir.filePath("GOOD.DAT"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();

    // `make` writes the broken file at the path it is given, and `message` is a part of the text
    // the import must raise for it.
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
        const char* message;
    };
    const Case cases[] = {
        {"flipped byte",
         [&](const QString& f) {
             QByteArray b = bytes;
             // Flips a single bit in the middle and keeps the length, so a check of the file's
             // size alone would not notice it.
             b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20);
             QFile out(f);
             out.open(QIODevice::WriteOnly);
             out.write(b);
         },
         "damaged"},
        {"cut short",
         [&](const QString& f) {
             QFile out(f);
             out.open(QIODevice::WriteOnly);
             out.write(bytes.left(bytes.size() - 9));
         },
         "damaged"},
        {"not a table file",
         [&](const QString& f) {
             QFile out(f);
             out.open(QIODevice::WriteOnly);
             out.write("HELP_ID;HCODE\n1;x\n");
         },
         "not a flat table file"},
        {"another table's file",
         [&](const QString& f) {
             TZFlatTable other;
             other.addFieldDef("ZZ", db::FieldType::String, 5);
             other.open();
             other.append();
             other.fieldByName("ZZ").setAsString("x");
             other.post();
             // saveFile puts the name behind the fixture's folder itself, so the full path is cut
             // back to its file name first.
             saveFile(other, QFileInfo(f).fileName());
         },
         "holds no column of table HELP"},
        {"second row breaks a unique index",
         [&](const QString& f) {
             TZFlatTable file;
             readFile(file, "GOOD.DAT");
             file.last();
             file.edit();
             // Gives the last row the HELP_ID of the other one: h2's 2 becomes 1. The file itself
             // is valid and the first row can be inserted, so the failure comes after the table
             // has been emptied and partly filled, and all of that must be rolled back.
             file.fieldByName("HELP_ID").setAsString(file.fieldByName("HELP_ID").asString() == "1" ? "2" : "1");
             file.post();
             saveFile(file, QFileInfo(f).fileName());
         },
         "HELP"},
    };
    const QStringList before = helpRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("BAD.DAT");
        // Without this, a case that failed to write its file would be tested with the one left by
        // the case before it.
        QFile::remove(path);
        c.make(path);
        try {
            ImportTable("HELP", folder(), "BAD.DAT", ctx);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
            EXPECT_EQ(ctx->LastError, error.message());
        }
        EXPECT_EQ(helpRows(), before);
        // A transaction left open by the failed import would also swallow the work of the cases
        // that follow.
        EXPECT_EQ(ctx->TransLevel, 0);
    }
}

TEST_F(TableExport, FileNamesStayInTheirFolder)
{
    // A parent folder, a subfolder, a bare ".." and an empty name are all refused. The empty name
    // is an error here because a table is named; the dialog tests leave the table name empty too.
    for (const char* name : {"../HELP.DAT", "sub/HELP.DAT", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ExportTable("HELP", folder(), name, "", {}, ctx), EInOutError);
        EXPECT_THROW(ImportTable("HELP", folder(), name, ctx), Exception);
    }
    // Both rows are still there, so the refused imports stopped before deleting anything.
    EXPECT_EQ(helpRows().size(), 2);
}

TEST_F(TableExport, ValueTheStatementCannotHoldIsTracedAndTheRowGoesOn)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", {}, ctx);
    TZFlatTable file;
    file.loadFromFile(dir.filePath("HELP.DAT"));
    // No trace callback is given here, and the file is loaded but not opened, whereas `changed`
    // below is passed already open; the reader has to cope with both.
    const auto rows = ReadTableImportRows(file, *schema->FindTable("HELP"), ctx->SqlFlavour, AppFormatSettings(), {});
    ASSERT_EQ(rows.size(), 2u);

    // The same file with ACT_ID turned into a text column holding a word.
    TZFlatTable changed;
    changed.addFieldDef("HCODE", db::FieldType::String, 10);
    changed.addFieldDef("ACT_ID", db::FieldType::String, 10);
    changed.open();
    changed.append();
    changed.fieldByName("HCODE").setAsString("h9");
    changed.fieldByName("ACT_ID").setAsString("seven");
    changed.post();
    QStringList traced;
    const auto read = ReadTableImportRows(changed, *schema->FindTable("HELP"), ctx->SqlFlavour, AppFormatSettings(),
                                          [&](const QString& line) { traced << line; });
    ASSERT_EQ(read.size(), 1u);
    // The row survives with HCODE alone: "seven" does not fit the schema's ACT_ID, so that one
    // value is dropped and reported through the callback instead of failing the import.
    ASSERT_EQ(read[0].size(), 1);
    EXPECT_EQ(read[0][0].name, "HCODE");
    EXPECT_EQ(traced, QStringList{"EXCEPTION FIELDNAME : ACT_ID=seven"});
}

// The target database keys its activities differently: the carried codes find them.
TEST_F(TableExport, ImportDatRecordsTranslatesForeignKeysAndUpdatesByMatch)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    sql("DELETE FROM HELP");
    sql("DELETE FROM ACT");
    sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (10, 'B')");
    sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (11, 'A')");
    sql("INSERT INTO HELP (HELP_ID, HCODE, TXT, NOTE) VALUES (40, 'h1', 'old', 'kept')");

    // The empty argument is the row filter and HCODE is the column that decides between update and
    // insert. h1 carries code B and so gets ACT_ID 10 instead of the file's 2; h2 carries A and
    // gets 11 instead of 1.
    ImportDatRecords("HELP", folder(), "HELP.DAT", "", "HCODE", ctx);

    // h1 is updated, h2 inserted; without a filter the file's keys are written too. A
    // column the file leaves empty (h1's note) keeps what the target holds.
    EXPECT_EQ(rows("SELECT HELP_ID, HCODE, ACT_ID, TXT, NOTE FROM HELP ORDER BY HCODE"),
              (QStringList{"1|h1|10|plain|kept", "2|h2|11|it's :odd & [x]|long\nnote"}));
    EXPECT_EQ(row("SELECT COUNT(*) FROM HELP"), "2");
}

TEST_F(TableExport, ImportDatRecordsWithAFilterKeepsTargetKeysAndSkipsOtherRows)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    sql("DELETE FROM HELP");
    sql("INSERT INTO HELP (HELP_ID, HCODE, TXT) VALUES (40, 'h1', 'old')");
    sql("INSERT INTO HELP (HELP_ID, HCODE, TXT) VALUES (41, 'h0', 'other')");

    // The filter picks rows of the file: h1 meets its first half, h2 meets neither and is left
    // out. With a filter the file's keys are not written, so h1 keeps 40 instead of becoming 1,
    // and h0, which the file does not hold, stays untouched.
    ImportDatRecords("HELP", folder(), "HELP.DAT", "HCODE = 'h1' OR TXT = 'nothing'", "HCODE", ctx);
    EXPECT_EQ(rows("SELECT HELP_ID, HCODE, TXT FROM HELP ORDER BY HELP_ID"),
              (QStringList{"40|h1|plain", "41|h0|other"}));

    ImportDatRecords("HELP", folder(), "HELP.DAT", "HCODE <> 'h1'", "HCODE", ctx);
    const QStringList after = rows("SELECT HELP_ID, HCODE FROM HELP ORDER BY HELP_ID");
    ASSERT_EQ(after.size(), 3);
    // The target's highest key is 41, so the new row gets 42. With the file's key 2 it would sort
    // first and this position would hold h0.
    EXPECT_EQ(after[2], "42|h2");  // a new key, not the file's
}

TEST_F(TableExport, ImportDatRecordsLeavesAKeyWhoseCodeIsMissingEmpty)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    sql("DELETE FROM HELP");
    sql("DELETE FROM ACT WHERE ACODE = 'A'");
    ImportDatRecords("HELP", folder(), "HELP.DAT", "", "HCODE", ctx);
    // h2's code A no longer exists, so its ACT_ID stays empty instead of taking the file's 1,
    // which would point at no activity. h1's code B is still found under key 2.
    EXPECT_EQ(rows("SELECT HCODE, ACT_ID FROM HELP ORDER BY HCODE"), (QStringList{"h1|2", "h2|"}));
}

// Names in a file go into statements only when the schema knows them.
TEST_F(TableExport, ImportDatRecordsRefusesAFileNamingWhatTheSchemaLacks)
{
    ExportTable("HELP", folder(), "HELP.DAT", "", kActivityKey, ctx);
    struct Case {
        const char* column;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"OV_FK_FTABLE1", "ACT] WHERE 1=1; DROP TABLE ACT; --", "has no table"},
        {"OV_FK_FCODE1", "NOPE", "has no field 'NOPE'"},
        {"OV_FK_MFIELD1", "TXT2", "has no field 'TXT2'"},
        {"TXT", nullptr, ""},  // a plain file still imports: the control case
    };
    const QStringList before = helpRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TZFlatTable file;
        readFile(file, "HELP.DAT");
        // Only the last row is altered, so the row before it is good, and the comparison with
        // `before` shows that it was not imported on its own.
        file.last();
        file.edit();
        if (c.value)
            file.fieldByName(c.column).setAsString(c.value);
        file.post();
        saveFile(file, "BAD.DAT");
        // The control case saves the row unchanged. It stands last in the list, so what it writes
        // cannot disturb the comparisons of the refused cases.
        if (!c.value) {
            EXPECT_NO_THROW(ImportDatRecords("HELP", folder(), "BAD.DAT", "", "HCODE", ctx));
            continue;
        }
        try {
            ImportDatRecords("HELP", folder(), "BAD.DAT", "", "HCODE", ctx);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
        EXPECT_EQ(helpRows(), before);
        EXPECT_EQ(row("SELECT COUNT(*) FROM ACT"), "2");
    }
    EXPECT_THROW(ImportDatRecords("HELP", folder(), "HELP.DAT", "", "NO_SUCH", ctx), Exception);
    // A filter that uses LIKE is refused with an error rather than ignored, which would import
    // every row; the other tests use =, <> and OR.
    EXPECT_THROW(ImportDatRecords("HELP", folder(), "HELP.DAT", "HCODE LIKE 'h%'", "HCODE", ctx), Exception);
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// Without a table name the user picks the file; the user is played here.
class TableExportDialog : public TableExport {
protected:
    // Gives the chosen path (none: cancelled) and says no to every confirmation.
    class FileChooser : public UserInteraction {
    public:
        std::optional<QString> ChooseFile(const FileQuestion& question) override
        {
            title = question.Title;
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        }
        bool Confirm(const QString& text) override
        {
            asked = text;
            return false;
        }
        QString path, title, asked;
    };

    void SetUp() override
    {
        // The base SetUp goes first, and only then is the application's user replaced, so nothing
        // in the base can put another one back.
        TableExport::SetUp();
        app.User = user;
    }
    void choose(const QString& path) { user->path = path; }

    // Shared with the application, so a test can set the path beforehand and read `title` and
    // `asked` after the call.
    std::shared_ptr<FileChooser> user = std::make_shared<FileChooser>();
};

TEST_F(TableExportDialog, TheChosenFileNamesTheTable)
{
    choose(dir.filePath("HELP.DAT"));
    ExportTable("", "", "", "", {}, ctx);
    // The title is filled only by ChooseFile, so it proves that the question was asked and that
    // export and import word it differently.
    EXPECT_EQ(user->title, "Export Table");
    ASSERT_TRUE(QFile::exists(dir.filePath("HELP.DAT")));

    sql("DELETE FROM HELP");
    ImportTable("", "", "", ctx);
    EXPECT_EQ(user->title, "Import Table");
    EXPECT_EQ(row("SELECT COUNT(*) FROM HELP"), "2");
}

TEST_F(TableExportDialog, CancelOrNoToOverwriteDoesNothing)
{
    // An empty path makes ChooseFile return no value, which is how a cancelled dialog looks to the
    // caller.
    choose(QString());
    ExportTable("", "", "", "", {}, ctx);
    ImportTable("", "", "", ctx);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.DAT"}).isEmpty());
    EXPECT_EQ(row("SELECT COUNT(*) FROM HELP"), "2");

    QFile existing(dir.filePath("HELP.DAT"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    // Closing flushes the text to disk, so the export meets a complete file and the later read
    // sees what is really there.
    existing.close();
    choose(dir.filePath("HELP.DAT"));
    ExportTable("", "", "", "", {}, ctx);
    // The file name is right-aligned in 30 characters: HELP.DAT has 8, so 22 spaces come before
    // it.
    EXPECT_EQ(user->asked, QString("Overwrite %1 ; ").arg("HELP.DAT", 30));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep");
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The customer table round trip in both flavours the test databases speak: the embedded
// database ("MSACCESS") and the ODBC driver standing in for SQL Server, where the import
// switches IDENTITY_INSERT on around its statements.
class TableRoundTrip : public SessionFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // `odbc` is set ahead of the base SetUp, so the session is built with the flavour already
        // chosen.
        odbc = GetParam();
        SessionFixture::SetUp();
    }
};

TEST_P(TableRoundTrip, KeysAndValuesSurvive)
{
    // The keys run 1, 2 and 3, and deleting B2 leaves 1 and 3. An import that numbered rows anew
    // would give C3 the key 2 and fail the comparison below.
    for (const char* line :
         {"INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('A1', 'O''Neil', 5.25)",
          "INSERT INTO CUST (CODE, NAME) VALUES ('B2', 'Bob')",
          "INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('C3', 'Cy', -1)", "DELETE FROM CUST WHERE CODE = 'B2'"})
        ExecuteSQL(QString::fromLatin1(line), ctx);
    auto all = [&] {
        QStringList result;
        for (const char* code : {"A1", "C3"})
            result << SelectFrom(QString("SELECT CUST_ID, CODE, NAME, AMOUNT FROM CUST WHERE CODE = '%1'").arg(code),
                                 ctx);
        return result;
    };
    const QStringList before = all();
    ASSERT_EQ(before.size(), 2);
    ASSERT_TRUE(before[1].startsWith("3")) << before[1].toStdString();  // a gap the keys must keep

    ExportTable("CUST", dir.path() + "/", "CUST.DAT", "", {}, ctx);
    ExecuteSQL("DELETE FROM CUST", ctx);
    ImportTable("CUST", dir.path() + "/", "CUST.DAT", ctx);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(countOutside("CUST"), 2);
}

// The parameter becomes a readable ending of the test name: false gives "Embedded" and true gives
// "Odbc".
INSTANTIATE_TEST_SUITE_P(Flavours, TableRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Embedded"; });

}  // namespace
}  // namespace zentra::test
