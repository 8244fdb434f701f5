// A template document is filled the way the Word built-ins fill it: marks named after
// variables (one split over runs, as word processors store them), an array's marks, a
// form field, a content control, a table cell, document variables shown by a field, a
// picture in place of a mark and a second document appended. The XML is checked, the
// saved file read again, and LibreOffice, when installed, reads the values.

#include "office/docx_document.h"
#include "office/office_error.h"
#include "office/zip_package.h"
#include "tests/office/soffice.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra::office;

namespace {

const char* kBody =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)"
    // "Dear __X," with the mark split over three runs, and a longer mark left alone.
    R"(<w:p><w:r><w:t xml:space="preserve">Dear _</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>_</w:t></w:r>)"
    R"(<w:r><w:rPr><w:b/></w:rPr><w:t>X, again __X</w:t></w:r><w:r><w:t xml:space="preserve"> and __XY.</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t xml:space="preserve">Lines: __L[1] / __L[2]</w:t></w:r></w:p>)"
    // A legacy text form field named custname.
    R"(<w:p><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="custname"/><w:textInput/></w:ffData>)"
    R"(</w:fldChar></w:r><w:r><w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>     </w:t></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
    // A content control tagged city.
    R"(<w:sdt><w:sdtPr><w:tag w:val="city"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>Click here</w:t></w:r>)"
    R"(</w:p></w:sdtContent></w:sdt>)"
    // A document variable field.
    R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> DOCVARIABLE L[2] </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>old</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
    R"(<w:p><w:r><w:t>Logo: __PIC</w:t></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>)"
    R"(<w:tr><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">Total: </w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:sectPr/></w:body></w:document>)";

QString WriteTemplate(const QString& folder)
{
    DocxDocument empty = DocxDocument::CreateEmpty(QStringLiteral("template.docx"));
    const QString path = folder + QStringLiteral("/template.docx");
    empty.Save(path);
    ZipPackage package = ZipPackage::ReadFile(path);
    package.Put(QStringLiteral("word/document.xml"), kBody);
    package.WriteFile(path);
    return path;
}

QString WritePicture(const QString& folder)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = folder + QStringLiteral("/logo.png");
    image.save(path);
    return path;
}

TEST(DocxFill, FillsMarksFieldsCellsVariablesAndPictures)
{
    QTemporaryDir dir;
    DocxDocument doc = DocxDocument::Open(WriteTemplate(dir.path()));

    EXPECT_EQ(doc.ReplaceMark(QStringLiteral("__X"), QStringLiteral("Alice")), 2);
    EXPECT_EQ(doc.ReplaceMark(QStringLiteral("__L[1]"), QStringLiteral("first")), 1);
    EXPECT_EQ(doc.ReplaceMark(QStringLiteral("__L[2]"), QStringLiteral("second")), 1);
    int asked = 0;
    const int filled = doc.FillFormFields([&](const QString& name) -> std::optional<QString> {
        ++asked;
        if (name.compare(QLatin1String("CUSTNAME"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("ACME S.A.");
        if (name == QLatin1String("city"))
            return QStringLiteral("Θεσσαλονίκη");
        return std::nullopt;
    });
    EXPECT_EQ(filled, 2);
    doc.AppendToTableCell(1, 2, 2, QStringLiteral("42.50"));
    EXPECT_TRUE(doc.AddVariable(QStringLiteral("L[2]"), QStringLiteral("var value")));
    EXPECT_FALSE(doc.AddVariable(QStringLiteral("l[2]"), QStringLiteral("again")));  // an existing name stays
    doc.UpdateVariableFields();
    EXPECT_EQ(doc.PlacePicture(QStringLiteral("__PIC"), WritePicture(dir.path())), 1);

    const QString text = doc.BodyText();
    EXPECT_TRUE(text.contains(QStringLiteral("Dear Alice, again Alice and __XY.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lines: first / second")));
    EXPECT_TRUE(text.contains(QStringLiteral("ACME S.A.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Θεσσαλονίκη")));
    EXPECT_FALSE(text.contains(QStringLiteral("Click here")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 42.50")));
    EXPECT_TRUE(text.contains(QStringLiteral("var value")));
    EXPECT_FALSE(text.contains(QStringLiteral("__PIC")));

    const QString xml = QString::fromUtf8(doc.PartXml(QStringLiteral("word/document.xml")));
    // The split mark's value lands in the run where the mark began, the rest of it is gone.
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<w:t xml:space=\"preserve\">Dear Alice</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                                    "<w:t xml:space=\"preserve\"></w:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:i/></w:rPr><w:t xml:space=\"preserve\">42.50</w:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("r:embed=")));
    EXPECT_FALSE(xml.contains(QStringLiteral("showingPlcHdr")));

    const QString saved = dir.filePath(QStringLiteral("filled.docx"));
    doc.Save(saved);
    DocxDocument again = DocxDocument::Open(saved);
    EXPECT_EQ(again.BodyText(), text);
    EXPECT_EQ(again.Variable(QStringLiteral("L[2]")), QStringLiteral("var value"));
    const ZipPackage package = ZipPackage::ReadFile(saved);
    EXPECT_TRUE(package.Contains(QStringLiteral("word/media/zentra1.png")));
    EXPECT_TRUE(package.Entry(QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
    EXPECT_TRUE(package.Entry(QStringLiteral("word/settings.xml")).contains("w:docVar w:name=\"L[2]\""));
}

TEST(DocxFill, RepetitionsLimitHowManyMarksAreReplaced)
{
    QTemporaryDir dir;
    DocxDocument doc = DocxDocument::Open(WriteTemplate(dir.path()));
    EXPECT_EQ(doc.ReplaceMark(QStringLiteral("__X"), QStringLiteral("1"), 1), 1);
    EXPECT_TRUE(doc.BodyText().contains(QStringLiteral("Dear 1, again __X and")));
}

TEST(DocxFill, AppendsAnotherDocumentWithItsPictures)
{
    QTemporaryDir dir;
    const QString picture = WritePicture(dir.path());
    DocxDocument part = DocxDocument::CreateEmpty(QStringLiteral("part.docx"));
    part.ReplaceMark(QStringLiteral("x"), QStringLiteral("y"));  // nothing to replace
    {
        const QString path = dir.filePath(QStringLiteral("part.docx"));
        ZipPackage package = ZipPackage::ReadFile((part.Save(path), path));
        package.Put(QStringLiteral("word/document.xml"),
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                    R"(<w:p><w:r><w:t>Appendix __IMG</w:t></w:r></w:p><w:sectPr/></w:body></w:document>)");
        package.WriteFile(path);
        part = DocxDocument::Open(path);
        part.PlacePicture(QStringLiteral("__IMG"), picture);
    }
    DocxDocument main = DocxDocument::Open(WriteTemplate(dir.path()));
    main.AppendDocument(part);
    EXPECT_TRUE(main.BodyText().endsWith(QStringLiteral("Appendix \n")));
    const QString saved = dir.filePath(QStringLiteral("merged.docx"));
    main.Save(saved);
    const ZipPackage package = ZipPackage::ReadFile(saved);
    EXPECT_TRUE(package.Contains(QStringLiteral("word/media/zentra1.png")));
    EXPECT_TRUE(package.Entry(QStringLiteral("word/_rels/document.xml.rels")).contains("media/zentra1.png"));
}

TEST(DocxFill, MissingTableCellIsAnError)
{
    QTemporaryDir dir;
    DocxDocument doc = DocxDocument::Open(WriteTemplate(dir.path()));
    EXPECT_THROW(doc.AppendToTableCell(2, 1, 1, QStringLiteral("x")), EOfficeError);
    EXPECT_THROW(doc.AppendToTableCell(1, 3, 1, QStringLiteral("x")), EOfficeError);
}

TEST(DocxFill, LibreOfficeShowsTheValues)
{
    if (zentra::test::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    DocxDocument doc = DocxDocument::Open(WriteTemplate(dir.path()));
    doc.ReplaceMark(QStringLiteral("__X"), QStringLiteral("Alice"));
    doc.ReplaceMark(QStringLiteral("__L[1]"), QStringLiteral("first"));
    doc.FillFormFields([](const QString& name) -> std::optional<QString> {
        return name == QLatin1String("custname") ? std::optional<QString>(QStringLiteral("ACME")) : std::nullopt;
    });
    doc.PlacePicture(QStringLiteral("__PIC"), WritePicture(dir.path()));
    doc.AppendDocument(DocxDocument::Open(WriteTemplate(dir.path())));
    const QString saved = dir.filePath(QStringLiteral("filled.docx"));
    doc.Save(saved);
    ASSERT_FALSE(zentra::test::SofficeConvert(saved, QStringLiteral("pdf"), dir.path()).isEmpty());
    const QString txt = zentra::test::SofficeConvert(saved, QStringLiteral("txt:Text"), dir.path());
    ASSERT_FALSE(txt.isEmpty());
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Dear Alice")));
    EXPECT_TRUE(text.contains(QStringLiteral("first")));
    EXPECT_TRUE(text.contains(QStringLiteral("ACME")));
}

}  // namespace
