// The demo's description: the files in demo/ read as they are, and the faults a hand
// edit may bring named with their file.

#include "admin/application_description.h"

#include "platform/base/exception.h"
#include "storage/schema/schema_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::demo;

namespace {

// Reads the real description in place, so a hand edit that makes ReadDemoDescription throw fails
// here, as does a change to one of the names checked below.
TEST(DemoDescription, TheRepositoryDescriptionReads)
{
    const DemoDescription demo = ReadDemoDescription(ZENTRA_DEMO_DESCRIPTION_DIR);
    EXPECT_EQ(demo.name, "DEMO");
    // Stops the test before the pointer is dereferenced below.
    ASSERT_TRUE(demo.Table("OV_ZEN22"));
    // A table made like another takes its fields and indexes under its own key name.
    const TableDescription& zen22 = *demo.Table("OV_ZEN22");
    EXPECT_EQ(zen22.key, "OV_ZEN22");
    EXPECT_EQ(zen22.fields.size(), demo.Table("OV_SYS22")->fields.size());
    EXPECT_EQ(zen22.fields.first().name, "OV_ZEN22");
    EXPECT_EQ(zen22.indexes.first().name, "OV_ZEN22_KEY");
    EXPECT_EQ(zen22.indexes.first().fields, "OV_ZEN22");
    EXPECT_EQ(demo.Table("ORDERS")->Field("CUSTOMER")->related, "CUSTOMER");
}

TEST(DemoDescription, GeneratedRowsFollowTheirPatterns)
{
    QTemporaryDir dir;
    for (const char* name : {"application.json", "dictionary.json", "forms.json"})
        QFile::copy(QDir(ZENTRA_DEMO_DESCRIPTION_DIR).filePath(name), dir.filePath(name));
    // Writes a rows.json with one literal row, key 1, and the given generate object beside it. The
    // old file is removed first, so each call starts from nothing and the description can be read
    // again with another pattern.
    const auto writeRows = [&](const QByteArray& generate) {
        QFile rows(dir.filePath("rows.json"));
        rows.remove();
        ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
        rows.write(R"({"tables": [{"table": "COUNTRY", "columns": ["COUNTRY", "NAME"], "rows": [[1, "Ελλάδα"]],
                      "generate": )"
                   + generate + "}]}");
    };
    writeRows(R"({"count": 3, "values": ["{n}", "{pick:A|B} {n:3} ok"]})");
    const DemoDescription demo = ReadDemoDescription(dir.path());
    const RowsDescription& rows = demo.rows.last();
    // One literal row and three generated ones. The literal row stays at index 0, so the generated
    // rows are at 1 to 3 and their {n} runs 2, 3, 4, on from the literal key.
    ASSERT_EQ(rows.rows.size(), 4);
    EXPECT_EQ(rows.rows[1][0].toDouble(), 2);
    // {pick:A|B} alternates with the row: A for 2, B for 3, A again for 4. {n:3} pads the number
    // to three digits, so 2 becomes 002.
    EXPECT_EQ(rows.rows[1][1].toString(), "A 002 ok");
    EXPECT_EQ(rows.rows[3][1].toString(), "A 004 ok");
    EXPECT_EQ(rows.rows[2][1].toString(), "B 003 ok");
    writeRows(R"({"count": 3, "values": ["{n}"]})");  // one pattern for two columns
    EXPECT_THROW(ReadDemoDescription(dir.path()), Exception);
}

TEST(DemoDescription, FieldTypes)
{
    struct Case {
        const char* text;
        bool ok;
        int dtype;
        int length;
    };
    // A string type needs a length: none, 0 and 256 are refused, while widestring takes 255. A
    // type without a length, such as integer, refuses one. In the refused cases the two zeros are
    // only fillers and are not compared.
    const Case cases[] = {
        {"string(40)", true, ftype::String, 40},
        {"integer", true, ftype::Integer, 0},
        {"autoinc", true, ftype::AutoInc, 0},
        {"datetime", true, ftype::DateTime, 0},
        {"memo", true, ftype::Memo, 0},
        {"widestring(255)", true, ftype::WideString, 255},
        {"string", false, 0, 0},
        {"string(0)", false, 0, 0},
        {"string(256)", false, 0, 0},
        {"integer(4)", false, 0, 0},
        {"text(10)", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a value left by the case before cannot pass for this one's
        // result.
        int dtype = 0, length = 0;
        EXPECT_EQ(ParseFieldType(c.text, dtype, length), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dtype, c.dtype) << c.text;
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
}

// A copy of the description with one file's text replaced (first occurrence of `from`).
class BrokenDescription : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        fresh();
    }
    // Puts the untouched files back. QFile::copy does not overwrite, so the edited copy has to go
    // first or the copy fails.
    void fresh()
    {
        for (const char* name : {"application.json", "dictionary.json", "rows.json"}) {
            QFile::remove(m_dir.filePath(name));
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTRA_DEMO_DESCRIPTION_DIR "/") + name, m_dir.filePath(name)));
        }
    }
    void edit(const QString& file, const QString& from, const QString& to)
    {
        QFile f(m_dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // A `from` that the description no longer holds fails the test here, so a case cannot go
        // on unnoticed with nothing broken. An empty `to` cuts the text out.
        const qsizetype at = text.indexOf(from);
        ASSERT_GE(at, 0) << from.toStdString();
        text.replace(at, from.size(), to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // The message of the Exception the reader throws, or an empty string when it reads without
    // one. An empty string contains none of the expected texts, so a fault that goes unseen fails
    // the caller's check.
    QString fault()
    {
        try {
            ReadDemoDescription(m_dir.path());
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }
    QTemporaryDir m_dir;
};

TEST_F(BrokenDescription, FaultsAreNamedWithTheirFile)
{
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Each edit breaks one thing and leaves the rest as it was: cutting "HELLENIC" from its row,
    // for example, leaves 1 value for 2 columns. The first case breaks the JSON syntax itself, and
    // only the file's name is expected of its message.
    const Case cases[] = {
        {"dictionary.json", "\"tables\": [", "\"tables\": [,", "dictionary.json"},
        {"dictionary.json", "\"string(10)\"", "\"text(10)\"", "unknown type \"text(10)\""},
        {"dictionary.json", "\"CUSTOMER\", \"req\"]", "\"CLIENT\", \"req\"]", "unknown table CLIENT"},
        {"dictionary.json", "\"like\": \"OV_SYS22\"", "\"like\": \"OV_NONE\"", "like OV_NONE"},
        {"dictionary.json", "\"list\": \"LOC\"", "\"list\": \"XYZ\"", "list \"XYZ\""},
        {"dictionary.json", "\"key\": \"CUSTOMER\"", "\"key\": \"CUST_ID\"", "key field CUST_ID"},
        {"rows.json", "\"PHONE\", \"EMAIL\",", "\"PHONE\", \"MAIL\",", "no column MAIL"},
        {"rows.json", "[1, \"HELLENIC\"]", "[1]", "1 values for 2 columns"},
        {"rows.json", "\"table\": \"PRODUCT\"", "\"table\": \"GOODS\"", "unknown table GOODS"},
        {"application.json", "\"name\": \"DEMO\",", "", "\"name\" is missing"},
        {"application.json", "\"passwordColumn\": \"UPASSWORD\"", "\"passwordColumn\": \"PWD\"", "login"},
    };
    for (const Case& c : cases) {
        // Without this the edits would pile up, and the message could be about an earlier case's
        // fault.
        fresh();
        edit(c.file, c.from, c.to);
        const QString message = fault();
        EXPECT_TRUE(message.contains(c.expected)) << c.expected << " / " << message.toStdString();
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
    }
}

TEST_F(BrokenDescription, AMissingFileIsNamed)
{
    // SetUp has already copied the file, so it is taken away again here.
    QFile::remove(m_dir.filePath("rows.json"));
    EXPECT_TRUE(fault().contains("rows.json"));
}

}  // namespace
