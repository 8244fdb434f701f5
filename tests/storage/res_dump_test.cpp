/*
 * Builds small resource streams in memory with the TRes writers and checks the text listing
 * DumpResource makes of them, then runs the `res-dump` command of the built program on real files.
 * Listing and error come back together in one ResDump. The command test is compiled when
 * ZENTRA_DEV_PATH names the program; it also checks exit codes, the split between standard output
 * and standard error, and that the inputs stay unchanged.
 */
#include "storage/resources/res_dump.h"

#include "storage/resources/appl_file.h"
#include "storage/resources/res_stream.h"
#include "tests/storage/res_samples.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace zentra;

TEST(ResDump, ListsHeaderRecordsAndNestedObjects)
{
    TRes res;
    res.WriteVersionByte(4);
    // A kind word opens an object that stays open until its end tag. The two WriteEndTag calls
    // below therefore close 10003 first and the root 10000 last, which gives the indented `end`
    // and the outer `end`.
    res.WriteKindWord(10000);
    res.WriteString(1, QStringLiteral("Όνομα"));
    res.WriteKindWord(10003);
    res.WriteInt(2, -2);
    // A record without data is listed with its size alone, with no colon and no hex column.
    res.WriteHeader(3, 0);
    res.WriteEndTag();
    // Forty bytes do not fit on the record's own line: the listing moves them below it in rows of
    // 32, here 32 + 8. The header's size must match the bytes written next, or the following tag
    // would be read from the wrong place.
    res.WriteHeader(9, 40);
    res.Write(QByteArray(40, 'A').constData(), 40);
    res.WriteEndTag();

    const ResDump dump = DumpResource(res.Memory());
    EXPECT_TRUE(dump.error.isEmpty()) << dump.error.toStdString();
    const QStringList expected = {
        "version 4",
        "kind 10000",
        QStringLiteral("  record 1 size 6: 05 BC ED EF EC E1  \".Όνομα\""),
        "  object 10003",
        "    record 2 size 4: FE FF FF FF  \"ώ\u00FF\u00FF\u00FF\"",
        "    record 3 size 0",
        "  end",
        "  record 9 size 40:",
        "      " + QStringList(32, "41").join(' ') + "  \"" + QString(32, 'A') + "\"",
        "      " + QStringList(8, "41").join(' ') + "  \"" + QString(8, 'A') + "\"",
        "end",
    };
    EXPECT_EQ(dump.lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(ResDump, NamesTheApplicationFilesRecords)
{
    TRes res;
    WriteApplicationFile(res, ApplSettings{});
    const ResDump dump = DumpResource(res.Memory());
    EXPECT_TRUE(dump.error.isEmpty());
    // value() gives an empty string past the end of the list, so a listing that is too short fails
    // the check instead of stopping the test run.
    EXPECT_EQ(dump.lines.value(1), "kind 30000");
    EXPECT_TRUE(dump.lines.value(2).startsWith("  record 5 size 1 (Draft Printer): 00"));
    // The default of 30 is stored as a 4-byte little-endian integer, hence 1E 00 00 00; control
    // bytes appear as dots in the text column.
    EXPECT_TRUE(dump.lines.contains("  record 128 size 4 (Fetch Timeout (sec)): 1E 00 00 00  \"....\""))
        << dump.lines.join('\n').toStdString();
}

TEST(ResDump, ReportsFilesThatAreNoResourceOrEndEarly)
{
    const QByteArray good = test::sampleFormFile();
    // The byte arrays are given explicit lengths because they contain zero bytes. As a header, the
    // plain text has the kind 24940 (bytes 6C 61), so a lower limit of 10000 alone would not
    // reject it.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"empty", QByteArray(), "the file is empty"},
        {"kind below 10000", QByteArray("\x04\x10\x00\x00\x00", 5), "not a resource file"},
        {"text", QByteArray("plain notes, not a resource file"), "not a resource file"},
        {"unknown kind", QByteArray("\x04\x11\x27\x00\x00", 5), "not a resource file"},
        {"no end tag", good.left(good.size() - 2), "the file ends early"},
        {"header only", good.left(2), "the file ends early"},
        {"record longer than the file", QByteArray("\x04\x10\x27\x01\x00\xFF\x00\x00\x00", 9), "the file ends early"},
    };
    for (const Case& c : cases) {
        const ResDump dump = DumpResource(c.bytes);
        EXPECT_TRUE(dump.error.startsWith(QLatin1String(c.error))) << c.name << ": " << dump.error.toStdString();
    }
    EXPECT_TRUE(DumpResource(good).error.isEmpty());
}

#ifdef ZENTRA_DEV_PATH
TEST(ResDumpVerb, PrintsTheTreeFailsClearlyAndNeverWritesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("AGENTS")));
    const QString good = dir.path() + QStringLiteral("/AGENTS/GOOD.pr");
    const QString bad = dir.path() + QStringLiteral("/AGENTS/BAD.pr");
    const QByteArray bytes = test::sampleFormFile();
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const auto& [file, content] : {std::pair{good, bytes}, std::pair{bad, bytes.left(20)}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The data must reach the file before its time is set; a buffered write at close would
        // move the time forward again.
        f.flush();
        f.setFileTime(old, QFileDevice::FileModificationTime);
    }

    const auto run = [](const QString& file) {
        QProcess p;
        p.start(QStringLiteral(ZENTRA_DEV_PATH), {QStringLiteral("res-dump"), file});
        // EXPECT is used because the ASSERT macros return without a value, which this lambda's
        // tuple result does not allow.
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [okCode, okOut, okErr] = run(good);
    EXPECT_EQ(okCode, 0) << okErr.toStdString();
    EXPECT_TRUE(okOut.startsWith(QStringLiteral("version 4\nkind 10000\n  record 1 size 10: ")));
    // The data begins with the length byte 05, shown as a dot, followed by the five letters of
    // `label`.
    EXPECT_TRUE(okOut.contains(
        QStringLiteral("\n    object 10017\n      record 1 size 6: 05 6C 61 62 65 6C  \".label\"\n    end\n  end\n")));
    EXPECT_TRUE(okOut.contains(QStringLiteral("Όνομα")));

    const auto [badCode, badOut, badErr] = run(bad);
    EXPECT_NE(badCode, 0);
    EXPECT_TRUE(badErr.contains(QStringLiteral("the file ends early"))) << badErr.toStdString();

    // A file that is not a resource file at all: its reason, and not a line of listing.
    const QString text = dir.path() + QStringLiteral("/NOTES.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain notes, not a resource file\n");
    }
    // The tree listing and the index listing must both refuse such a file in the same way.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--index")}}) {
        QProcess p;
        p.start(QStringLiteral(ZENTRA_DEV_PATH), QStringList{QStringLiteral("res-dump"), text} + extra);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << extra.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("not a resource file"));
    }

    const auto [missingCode, missingOut, missingErr] = run(dir.path() + "/NONE.FM");
    EXPECT_NE(missingCode, 0);
    EXPECT_TRUE(missingErr.contains(QStringLiteral("cannot open")));

    for (const QString& file : {good, bad}) {
        QFile f(file);
        EXPECT_EQ(f.fileTime(QFileDevice::FileModificationTime), old) << file.toStdString();
    }
    // The contents are compared too, since an unchanged time alone does not prove unchanged bytes.
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), bytes);
}
#endif
