// Packages from outside are refused with a clear text when they break a bound: unsafe
// entry names, entries or totals that unpack too far, declared document types (the
// "billion laughs"), broken XML, legacy binary files and files that are no package.

#include "office/docx_document.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "office/zip_package.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra::office;

namespace {

QByteArray PackageBytes(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    QTemporaryDir dir;
    ZipPackage package;
    for (const auto& [name, bytes] : entries)
        package.Put(name, bytes);
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    package.WriteFile(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray SmallWorkbookBytes()
{
    Workbook book;
    book.AddSheet(QStringLiteral("S")).At(1, 1) = Cell{CellKind::Text, 0, 0, QStringLiteral("x")};
    QTemporaryDir dir;
    WriteXlsx(book, dir.filePath(QStringLiteral("b.xlsx")));
    QFile file(dir.filePath(QStringLiteral("b.xlsx")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString Refusal(const QByteArray& bytes, const XlsxLimits& limits = {})
{
    try {
        ReadXlsxBytes(bytes, QStringLiteral("in.xlsx"), limits);
    } catch (const EOfficeError& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

const QByteArray kLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>";

TEST(PackageLimits, RefusesHostileOrBrokenFilesNamingTheFault)
{
    XlsxLimits small;
    small.zip.maxEntryBytes = 1 << 20;
    const ZipPackage good = ZipPackage::ReadBytes(SmallWorkbookBytes(), QStringLiteral("in.xlsx"));
    auto with = [&](const QString& name, const QByteArray& bytes) {
        std::vector<std::pair<QString, QByteArray>> entries = good.Entries();
        bool replaced = false;
        for (auto& [n, b] : entries) {
            if (n == name) {
                b = bytes;
                replaced = true;
            }
        }
        if (!replaced)
            entries.emplace_back(name, bytes);
        return PackageBytes(entries);
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"traversal name", with(QStringLiteral("../evil.txt"), "x"), "unsafe name"},
        {"absolute name", with(QStringLiteral("/etc/evil"), "x"), "unsafe name"},
        {"zip bomb entry", with(QStringLiteral("xl/bomb.bin"), QByteArray(2 << 20, '\0')), "unpacks to more than"},
        {"billion laughs", with(QStringLiteral("xl/worksheets/sheet1.xml"), kLaughs), "declares a document type"},
        {"broken XML", with(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>"), "is not valid XML"},
        {"missing shared string",
         with(QStringLiteral("xl/worksheets/sheet1.xml"),
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row></sheetData></worksheet>"),
         "shared string"},
        {"cell beyond the sheet",
         with(QStringLiteral("xl/worksheets/sheet1.xml"),
              "<worksheet><sheetData><row><c r=\"ZZZZ1\"><v>1</v></c></row></sheetData></worksheet>"),
         "does not exist"},
        {"legacy binary", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'), "legacy binary"},
        {"not a package", QByteArray("hello, world"), "not a valid Office document"},
        {"a package that is no workbook", PackageBytes({{QStringLiteral("a.txt"), "x"}}), "not an Excel workbook"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Refusal(c.bytes, small).contains(QLatin1String(c.expected)))
            << c.what << ": " << Refusal(c.bytes, small).toStdString();
}

TEST(PackageLimits, TotalAndEntryCountAreBounded)
{
    std::vector<std::pair<QString, QByteArray>> entries;
    for (int i = 0; i < 6; ++i)
        entries.emplace_back(QStringLiteral("e%1").arg(i), QByteArray(300 << 10, 'a'));
    const QByteArray bytes = PackageBytes(entries);
    ZipLimits limits;
    limits.maxTotalBytes = 1 << 20;
    EXPECT_THROW(ZipPackage::ReadBytes(bytes, QStringLiteral("t"), limits), EOfficeError);
    limits = {};
    limits.maxEntries = 5;
    EXPECT_THROW(ZipPackage::ReadBytes(bytes, QStringLiteral("t"), limits), EOfficeError);
    EXPECT_NO_THROW(ZipPackage::ReadBytes(bytes, QStringLiteral("t")));
}

TEST(PackageLimits, ADocumentWithADocumentTypeIsRefused)
{
    const QByteArray bytes = PackageBytes({{QStringLiteral("word/document.xml"), kLaughs}});
    try {
        DocxDocument::FromBytes(bytes, QStringLiteral("in.docx"));
        FAIL() << "accepted";
    } catch (const EOfficeError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("declares a document type")));
    }
}

TEST(PackageLimits, PlainRelativeNames)
{
    for (const char* bad : {"", "/a", "a/../b", "..", "a\\b", "C:x", "a//b", "./a"})
        EXPECT_FALSE(IsPlainRelativeName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsPlainRelativeName(QStringLiteral("xl/worksheets/sheet1.xml")));
}

TEST(PackageLimits, RelationshipTargetsStayInsideThePackage)
{
    const struct {
        const char* folder;
        const char* target;
        const char* part;
    } cases[] = {
        {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"word", "./settings.xml", "word/settings.xml"},
        {"word/sub", "../media/a.png", "word/media/a.png"},
        {"", "/xl/workbook.xml", "xl/workbook.xml"},
        {"word", "../../../etc/passwd", "etc/passwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePartTarget(QString::fromLatin1(c.folder), QString::fromLatin1(c.target)), c.part)
            << c.folder << " + " << c.target;
    EXPECT_EQ(PartFolder(QStringLiteral("xl/worksheets/sheet1.xml")), "xl/worksheets");
    EXPECT_EQ(PartFolder(QStringLiteral("workbook.xml")), "");
    EXPECT_EQ(RelationshipsPartOf(QStringLiteral("word/document.xml")), "word/_rels/document.xml.rels");
    EXPECT_EQ(RelationshipsPartOf(QStringLiteral("workbook.xml")), "_rels/workbook.xml.rels");
}

}  // namespace
