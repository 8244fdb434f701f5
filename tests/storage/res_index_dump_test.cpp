/*
 * Checks the text listing of the property index: first DumpPropertyIndex on bytes held in memory,
 * then the `res-dump` command with `--index` on files. Both routes are compared with the same two
 * expected listings, so the fixtures and those listings must be changed together. Damaged input is
 * expected to give an error along with the entries read before it.
 */
#include "storage/resources/res_index_dump.h"

#include "storage/resources/res_stream.h"
#include "tests/storage/res_index_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <ostream>
#include <tuple>

using namespace zentra;
using namespace zentra::test;

// GoogleTest finds this overload through QString's namespace and prints readable text in failures
// instead of a sequence of characters. It is inline because another test source may define the
// same function in the same program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QByteArray smallForm()
{
    return formFile([](TRes& r) {
        r.WriteString(12, QStringLiteral("Πελάτες"));
        // Tag 22 has no name at form level; it is here to show that such a record still takes a
        // numbered line, `(not indexed)`.
        r.WriteInt(22, 7);
        r.WriteKindWord(10016);
        r.WriteString(5, QStringLiteral("First"));
        r.WriteLongint(18, -1);
        r.WriteEndTag();
    });
}

// A schema file of one table, as the schema saver lays it out.
QByteArray smallSchema()
{
    TRes r;
    r.WriteVersionByte(3);
    r.WriteKindWord(10010);
    r.WriteInt(2, 1);
    r.WriteByte(6, 0);
    r.WriteString(100, QStringLiteral("CUSTOMERS"));
    r.WriteInt(199, 1);
    r.WriteEndTag();
    return r.Memory();
}

// Objects and end tags count as entries as well: four records, one object and two end tags make 7.
// The first occurrence in the navigator's list is shown with its element number, `[0]`.
const QStringList kSmallFormListing = {
    "version 4",
    "kind 10000",
    "0  tag    12  str     form.caption1 = \"Πελάτες\"",
    "1  tag    22          (not indexed)",
    "2  tag 10016  object  form.nav",
    "3  tag     5  str     form.nav.funs [0] = \"First\"",
    "4  tag    18  long    form.nav.color = -1",
    "5  tag     0          end",
    "6  tag     0          end",
    "entries 7",
};

const QStringList kSmallSchemaListing = {
    "version 3",
    "kind 10010",
    "0  tag     2  int     database.tablecount = 1",
    "1  tag     6          (not indexed)",
    "2  tag   100  str     database.table.name = \"CUSTOMERS\"",
    "3  tag   199  int     database.table.dummy = 1",
    "4  tag     0          end",
    "entries 5",
};

}  // namespace

TEST(PropertyIndexDump, ListsEveryEntryOfFormsAndSchemaFiles)
{
    const ResDump form = DumpPropertyIndex(smallForm());
    EXPECT_TRUE(form.error.isEmpty()) << form.error.toStdString();
    EXPECT_EQ(form.lines.join('\n'), kSmallFormListing.join('\n'));

    const ResDump schema = DumpPropertyIndex(smallSchema());
    EXPECT_TRUE(schema.error.isEmpty()) << schema.error.toStdString();
    EXPECT_EQ(schema.lines.join('\n'), kSmallSchemaListing.join('\n'));

    // Positions are right-aligned to the widest.
    const ResDump customers = DumpPropertyIndex(customerForm());
    // The version and kind lines come first, so entry n is at lines[n + 2]. The customer form has
    // entries 0 to 26, which makes the position column two characters wide and puts a space before
    // the 0.
    EXPECT_EQ(customers.lines[2], " 0  tag     1  int     form.top = 10");
    EXPECT_EQ(customers.lines[28], "26  tag     0          end");
}

TEST(PropertyIndexDump, FilesThatCannotBeIndexedWhole)
{
    const QByteArray form = smallForm();
    // Cutting two bytes removes exactly the form's end tag. The first 8 expected lines, two of
    // header and six entries, remain, and the closing count drops from 7 to 6.
    const ResDump cut = DumpPropertyIndex(form.left(form.size() - 2));
    EXPECT_TRUE(cut.error.startsWith("the file ends early")) << cut.error.toStdString();
    EXPECT_EQ(cut.lines, kSmallFormListing.first(8) + QStringList{"entries 6"});

    // The bytes 30 75 are the kind 30000. A kind without a property index is no error: the listing
    // explains it and counts zero entries.
    const ResDump other = DumpPropertyIndex(QByteArray("\x02\x30\x75\x00\x00", 5));
    EXPECT_TRUE(other.error.isEmpty());
    EXPECT_EQ(other.lines, (QStringList{"version 2", "kind 30000",
                                        "(only forms, kind 10000, and schema files, kind 10010, have a property index)",
                                        "entries 0"}));

    // With no header to read there is no version or kind line, just the count.
    const ResDump empty = DumpPropertyIndex(QByteArray());
    EXPECT_TRUE(empty.error.startsWith("the file ends early"));
    EXPECT_EQ(empty.lines, QStringList{"entries 0"});
}

#ifdef ZENTRA_DEV_PATH
TEST(PropertyIndexDump, ResDumpVerbPrintsTheIndexAndNeverWritesBack)
{
    QTemporaryDir dir;
    const QString form = dir.path() + "/CUSTOMERS.FM";
    const QString schema = dir.path() + "/data.db";
    const QString broken = dir.path() + "/BROKEN.FM";
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // The first 12 bytes hold the 3-byte file header, the caption's tag and size (6 bytes) and 3
    // bytes of its data, so the file breaks off inside the first record.
    for (const auto& [file, content] :
         {std::pair{form, smallForm()}, std::pair{schema, smallSchema()}, std::pair{broken, smallForm().left(12)}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Flushed before the time is set, because a later write would replace the old time with
        // the present one.
        f.flush();
        f.setFileTime(old, QFileDevice::FileModificationTime);
    }
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(ZENTRA_DEV_PATH), QStringList{"res-dump"} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };

    const auto [formCode, formOut, formErr] = run({form, "--index"});
    EXPECT_EQ(formCode, 0) << formErr.toStdString();
    EXPECT_EQ(formOut, kSmallFormListing.join('\n') + '\n');

    // The option is accepted before the file name as well as after it.
    const auto [schemaCode, schemaOut, schemaErr] = run({"--index", schema});
    EXPECT_EQ(schemaCode, 0) << schemaErr.toStdString();
    EXPECT_EQ(schemaOut, kSmallSchemaListing.join('\n') + '\n');

    const auto [brokenCode, brokenOut, brokenErr] = run({broken, "--index"});
    EXPECT_EQ(brokenCode, 1);
    EXPECT_TRUE(brokenErr.contains("the file ends early")) << brokenErr.toStdString();
    // What could be read is still printed on standard output although the command fails with code
    // 1.
    EXPECT_TRUE(brokenOut.startsWith("version 4\nkind 10000\n")) << brokenOut.toStdString();

    // Without the option the verb still lists the item tree.
    const auto [treeCode, treeOut, treeErr] = run({form});
    EXPECT_EQ(treeCode, 0);
    EXPECT_TRUE(treeOut.contains("  object 10016\n")) << treeOut.toStdString();

    // Without a file name the command ends with 2, which keeps wrong usage apart from the 1 of an
    // unreadable file.
    const auto [usageCode, usageOut, usageErr] = run({"--index"});
    EXPECT_EQ(usageCode, 2);

    for (const QString& file : {form, schema, broken})
        EXPECT_EQ(QFile(file).fileTime(QFileDevice::FileModificationTime), old) << file.toStdString();
}
#endif
