/*
 * Checks how connection strings are parsed, written back and read from data link files, and how a
 * provider name selects the SQL flavour. ConnectionString::parse feeds the tests up to the last
 * one: value finds an item in any letter case, toString writes the items back with the quoting
 * they need, and malformed text raises EDatabaseError.
 */
#include "platform/db/connection_string.h"

#include "platform/db/connection.h"
#include "platform/db/db_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

TEST(ConnectionString, ReadsQuotedAndBracedValues)
{
    const auto cs = ConnectionString::parse(
        R"(Provider=Microsoft.Jet.OLEDB.4.0; data source = "C:\a;b\x.mdb" ;Password='it''s';DRIVER={Odd;Name};Persist Security Info=False)");
    EXPECT_EQ(cs.value("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(cs.value("Data Source"), QStringLiteral(R"(C:\a;b\x.mdb)"));
    EXPECT_EQ(cs.value("password"), QStringLiteral("it's"));
    EXPECT_EQ(cs.value("Driver"), QStringLiteral("Odd;Name"));
    EXPECT_EQ(cs.value("Missing"), QString());
    // The names passed to toString are left out, again in any letter case, so only DRIVER remains.
    // Its value stays in braces because the bare semicolon would end it.
    EXPECT_EQ(cs.toString({"Provider", "Data Source", "Password", "Persist Security Info"}),
              QStringLiteral("DRIVER={Odd;Name};"));
}

TEST(ConnectionString, WrittenBackValuesReadTheSame)
{
    // Values that a quote kept whole: written back plainly they would read otherwise.
    const char* const texts[] = {
        R"(A="{abc")", R"(A="'x")",       R"(A=" x ")",  "A=\"\tx\"",     "A=\"x\n\"",
        R"(A="a;b")",  R"(A='say "hi"')", R"(A={x}}y})", "A=plain value", "A=",
    };
    for (const char* text : texts) {
        const auto cs = ConnectionString::parse(QString::fromUtf8(text));
        // Compares the parsed items, not the texts, because the quoting may change on the way. In
        // {x}}y} the doubled brace stands for one, so the value is x}y.
        EXPECT_EQ(ConnectionString::parse(cs.toString()).items(), cs.items())
            << text << " -> " << cs.toString().toStdString();
    }
}

TEST(ConnectionString, MalformedTextsRaise)
{
    EXPECT_THROW(ConnectionString::parse("Provider=x;JustAWord"), EDatabaseError);
    EXPECT_THROW(ConnectionString::parse("Data Source=\"unterminated"), EDatabaseError);
    EXPECT_THROW(ConnectionString::parse("=value"), EDatabaseError);
}

TEST(ConnectionString, DataLinkFileGivesItsConnectionString)
{
    QTemporaryDir dir;
    const QString udl = dir.filePath("x.udl");
    QFile f(udl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString body = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=SQLOLEDB.1;Data Source=srv\r\n");
    // The byte order mark FF FE announces UTF-16 little-endian; the body follows at two bytes for
    // each code unit, hence size() * 2.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    f.close();
    const auto cs = ConnectionString::parse("File Name=" + udl);
    EXPECT_EQ(cs.value("Provider"), QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(cs.value("Data Source"), QStringLiteral("srv"));
    // The key is recognised in any letter case, and a link file that does not exist raises instead
    // of giving an empty connection string.
    EXPECT_THROW(ConnectionString::parse("FILE NAME=" + dir.filePath("none.udl")), EDatabaseError);
}

TEST(ConnectionString, ProviderDecidesTheFlavour)
{
    EXPECT_EQ(sqlFlavourOf("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("MSACCESS"));
    EXPECT_EQ(sqlFlavourOf("SQLOLEDB.1"), QStringLiteral("MSSQLSERVER"));
    EXPECT_EQ(sqlFlavourOf("SQLNCLI11"), QStringLiteral("MSSQLSERVER"));
    EXPECT_EQ(sqlFlavourOf("OraOLEDB.Oracle"), QStringLiteral("ORACLE"));
    // An Access file through the newer ACE provider opens on the embedded provider and
    // must be written for it; the newer SQL Server provider likewise.
    EXPECT_EQ(sqlFlavourOf("Microsoft.ACE.OLEDB.12.0"), QStringLiteral("MSACCESS"));
    EXPECT_EQ(sqlFlavourOf("MSOLEDBSQL"), QStringLiteral("MSSQLSERVER"));
    EXPECT_EQ(sqlFlavourOf("MSDAORA"), QStringLiteral("ORACLE"));
}

}  // namespace
}  // namespace zentra::db
