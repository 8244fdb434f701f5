// Names scripts give documents stay inside their folder; legacy extensions stand for
// the current formats.

#include "office/document_names.h"
#include "office/office_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra::office;

namespace {

TEST(DocumentNames, ConfinedToTheFolder)
{
    QTemporaryDir dir;
    EXPECT_EQ(ConfinedPath(dir.path(), QStringLiteral("docs\\offer.docx")),
              dir.path() + QStringLiteral("/docs/offer.docx"));
    // With the third argument true, a leading separator is dropped and the rest is taken inside
    // the folder; the loop below leaves it out, and there "/etc/passwd" throws.
    EXPECT_EQ(ConfinedPath(dir.path(), QStringLiteral("\\data.xls"), true), dir.path() + QStringLiteral("/data.xls"));
    // "a/../../b.xlsx" goes one level down and two up, so it ends above the folder. An empty name
    // throws too.
    for (const char* bad : {"..\\secret.docx", "a/../../b.xlsx", "/etc/passwd", "C:\\x.doc", ""})
        EXPECT_THROW(ConfinedPath(dir.path(), QString::fromLatin1(bad)), EOfficeError) << bad;
}

TEST(DocumentNames, FullPathsWithoutClimbing)
{
    // Two dots within a name are no climb.
    EXPECT_TRUE(IsPlainFullPath(QStringLiteral("/srv/app/a..b.xlsx")));
    EXPECT_FALSE(IsPlainFullPath(QStringLiteral("/srv/app/../../etc/x.xlsx")));
    EXPECT_FALSE(IsPlainFullPath(QStringLiteral("relative.xlsx")));
}

TEST(DocumentNames, LegacyExtensionsStandForTheCurrentFormats)
{
    // The added letter follows the extension's case: "XLS" gives "XLSX", "doc" gives "docx".
    EXPECT_EQ(CurrentFormatName(QStringLiteral("a/offer.XLS")), QStringLiteral("a/offer.XLSX"));
    EXPECT_EQ(CurrentFormatName(QStringLiteral("letter.doc")), QStringLiteral("letter.docx"));
    EXPECT_EQ(CurrentFormatName(QStringLiteral("book.xlsx")), QStringLiteral("book.xlsx"));
    QTemporaryDir dir;
    const QString legacy = dir.filePath(QStringLiteral("d.xls"));
    // Neither file exists yet, so the name comes back unchanged; this must run before d.xlsx is
    // created.
    EXPECT_EQ(ExistingDocument(legacy), legacy);
    QFile(dir.filePath(QStringLiteral("d.xlsx"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ExistingDocument(legacy), dir.filePath(QStringLiteral("d.xlsx")));
}

}  // namespace
