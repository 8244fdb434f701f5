/*
 * Checks that application settings survive being stored as a file of tagged records, and that old,
 * odd or damaged files are read in a defined way. Such a file is a version byte, a kind word, the
 * records and an end tag. Most tests stay in memory: written turns settings into bytes and
 * readBack turns bytes into settings, while other tests build the records by hand to get files the
 * writer would not produce. A completed read also adjusts two settings, so expected values are
 * changed to match before comparing. The last test works on real files, where saving depends on a
 * permission held by the application object.
 */
#include "storage/resources/appl_file.h"

#include "platform/base/exception.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "tests/storage/appl_fixture.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zentra;

namespace {

// The record tags of a written file, in order, with each record's size.
QList<QPair<int, int>> recordsOf(const QByteArray& bytes)
{
    QList<QPair<int, int>> records;
    TRes res(bytes);
    // The version byte and the kind word stand before the first record, so both must be consumed
    // before ReadResObject can find a tag.
    res.ReadVersionByte();
    res.ReadKindWord();
    // Notes the header only and returns false without reading the value, which leaves
    // ReadResObject to step over it to the next tag.
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            records.append({tag, size});
                            return false;
                        },
                        {}});
    return records;
}

// Every stored setting changed from its start value.
ApplSettings everySettingChanged()
{
    // A setting left at its start value here would pass the round trip even if it were never
    // stored, so a new setting needs a different value in this list.
    ApplSettings s;
    s.DraftPrinter = QStringLiteral("Εκτυπωτής 1");
    s.UnusedText = QStringLiteral("eight");
    s.BdeFile = QStringLiteral("C:\\BDE\\idapi.cfg");
    // The four fonts carry four different sets of style flags, so styles stored under the wrong
    // font show up in the comparison.
    s.FieldFont = {QStringLiteral("Arial"), 255, 10, -13, true, false, true, false, false};
    s.ButtonFont = {QStringLiteral("Verdana"), 0x00FF00, 9, -12, false, true, false, true, false};
    s.FormColor = 0x112233;
    s.RecordColor = 0x445566;
    // As 32 bits this is 0xFF00000F; losing the top byte would give 15 instead.
    s.PropertyColor = -16777201;  // a system colour: the sign bit survives
    s.GridRows = 12;
    s.ReportFont = {QStringLiteral("Courier New"), 1, 11, -15, true, true, true, true, false};
    s.PropertyFont = {QStringLiteral("Tahoma"), 2, 7, -9, false, false, false, true, false};
    s.OemAnsi = 1;
    s.MultiUser = 1;
    s.PrintScale = 90;
    s.LinesPerPage = 66;
    s.LineEnd = 2;
    s.ColumnsPerPage = 132;
    s.CharacterSet = 161;
    s.SlowPrinter = 0;
    s.EnlargedEditing = 1;
    s.EditingBoxColor = 0x00FFFF;
    s.DisplayBrowseCursor = 1;
    s.SeekLocate = 2;
    s.ReportScale = 80;
    s.UseDatabase = 1;
    s.ErpCheckBalance = 0;
    s.ErpCheckPartners = 0;
    s.ErpTransactionKind = 2;
    s.ShowEventNumber = 1;
    s.UseCalendarControl = 1;
    s.SearchBySql = 1;
    s.FieldBorderColor = 0x808080;
    s.PageBreak = 1;
    s.PrintSetup = 1;
    s.InformMainMenu = 1;
    s.QueryPageSize = 250;
    s.ErpAnalyticMovements = 1;
    s.PrintDateTime = 0;
    s.SearchFromStart = 1;
    s.MyBuyUrl = QStringLiteral("http://buy.example/");
    s.FlashHelpUrl = QStringLiteral("http://help.example/");
    s.WebSite = QStringLiteral("http://www.example/");
    s.SupportMail = QStringLiteral("support@example.com");
    s.BrowserProgSearch = 1;
    s.FetchTimeout = 45;
    return s;
}

// Gives the complete file, from version byte to end tag, so the result can go straight to readBack
// or be cut and damaged.
QByteArray written(const ApplSettings& settings)
{
    TRes res;
    WriteApplicationFile(res, settings);
    return res.Memory();
}

// For files that must be read to the end: the position check fails if the reader stops early or
// leaves bytes behind the end tag. A read error passes through to the caller, so tests of broken
// files call ReadApplicationFile themselves.
ApplSettings readBack(const QByteArray& bytes)
{
    TRes res(bytes);
    ApplSettings read;
    ReadApplicationFile(res, read);
    EXPECT_EQ(res.Position(), res.Size());
    return read;
}

// A record with a 2-byte integer value, as a version-1 file holds it.
void writeShortInt(TRes& res, quint16 tag, qint16 value)
{
    // The header announces two bytes and the value follows low byte first on any host: -13 is
    // stored as F3 FF.
    res.WriteHeader(tag, 2);
    const qint16 le = qToLittleEndian(value);
    res.Write(&le, 2);
}

}  // namespace

TEST(ApplicationFile, WritesEveryRecordInOrder)
{
    const QByteArray bytes = written(ApplSettings{});
    EXPECT_EQ(quint8(bytes[0]), 2);
    // The kind word follows the version byte directly, low byte first: 30000 is 0x7530, stored as
    // 30 75.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 1), 30000);
    const QList<int> order = {5,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  34,  35,  36,  37,
                              38,  39,  40,  41,  42,  43,  45,  46,  47,  48,  49,  50,  51,  52,  53,
                              54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  66,  70,  72,  73,  74,
                              75,  77,  83,  84,  85,  86,  90,  91,  94,  95,  96,  101, 102, 104, 105,
                              106, 107, 109, 110, 111, 120, 121, 123, 124, 125, 126, 127, 128};
    QList<int> tags;
    for (const auto& [tag, size] : recordsOf(bytes)) {
        tags << tag;
        // Integers and colours are 4 bytes, style flags 1; texts a length byte and the text.
        const bool isStyle = (tag >= 14 && tag <= 17) || (tag >= 38 && tag <= 41) || (tag >= 51 && tag <= 54)
                             || (tag >= 59 && tag <= 62);
        // Each of the four fonts takes eight tags in a row, the name first and the style flags in
        // the last four: the button font starts at 34 and its flags are 38 to 41. Text sizes
        // depend on the content and are not checked.
        const bool isText = tag == 5 || tag == 8 || tag == 9 || tag == 10 || tag == 34 || tag == 47 || tag == 55
                            || (tag >= 123 && tag <= 126);
        if (isStyle) {
            EXPECT_EQ(size, 1) << tag;
        } else if (!isText) {
            EXPECT_EQ(size, 4) << tag;
        }
    }
    EXPECT_EQ(tags, order);
    EXPECT_EQ(bytes.right(2), QByteArray(2, '\0'));
}

TEST(ApplicationFile, EverySettingReadsBack)
{
    const ApplSettings original = everySettingChanged();
    ApplSettings expected = original;
    // The file holds 1 and 161 for these two settings, yet the reader replaces them with 0 and 1.
    expected.BrowserProgSearch = 0;  // after every read
    expected.CharacterSet = 1;
    EXPECT_EQ(readBack(written(original)), expected);
}

TEST(ApplicationFile, StartValuesReadBack)
{
    const ApplSettings start;
    EXPECT_EQ(start.CharacterSet, 0);
    EXPECT_EQ(start.SlowPrinter, 1);
    EXPECT_EQ(start.SeekLocate, 1);
    EXPECT_EQ(start.ErpCheckBalance, 1);
    EXPECT_EQ(start.ErpCheckPartners, 1);
    EXPECT_EQ(start.ErpTransactionKind, 1);
    EXPECT_EQ(start.PrintDateTime, 1);
    EXPECT_EQ(start.EditingBoxColor, 16777215);
    EXPECT_EQ(start.QueryPageSize, 100);
    EXPECT_EQ(start.FetchTimeout, 30);
    ApplSettings expected = start;
    // BrowserProgSearch needs no change here because it already starts at 0.
    expected.CharacterSet = 1;
    EXPECT_EQ(readBack(written(start)), expected);
}

TEST(ApplicationFile, VersionOneFileWithTwoByteIntegers)
{
    TRes v1;
    v1.WriteVersionByte(1);
    v1.WriteKindWord(30000);
    v1.WriteString(5, QStringLiteral("LPT1"));
    v1.WriteString(10, QStringLiteral("Arial"));
    v1.WriteLongint(11, 0x0000FF);
    writeShortInt(v1, 12, 10);
    writeShortInt(v1, 13, -13);
    v1.WriteByte(14, 1);
    v1.WriteLongint(42, 0x00C0C0);
    writeShortInt(v1, 46, 20);
    writeShortInt(v1, 110, 500);
    writeShortInt(v1, 128, 60);
    // Stored as FF FF, which an unsigned read would turn into 65535. It also stands after tag 128,
    // so records need not come in the order the writer uses.
    writeShortInt(v1, 84, -1);
    v1.WriteEndTag();

    const ApplSettings read = readBack(v1.Memory());
    EXPECT_EQ(read.DraftPrinter, "LPT1");
    EXPECT_EQ(read.FieldFont.Name, "Arial");
    EXPECT_EQ(read.FieldFont.Color, 0xFF);
    EXPECT_EQ(read.FieldFont.Size, 10);
    EXPECT_EQ(read.FieldFont.Height, -13);
    EXPECT_TRUE(read.FieldFont.Bold);
    EXPECT_EQ(read.FormColor, 0xC0C0);
    EXPECT_EQ(read.GridRows, 20);
    EXPECT_EQ(read.QueryPageSize, 500);
    EXPECT_EQ(read.FetchTimeout, 60);
    EXPECT_EQ(read.EditingBoxColor, -1);  // 2-byte integers are signed

    // Written back it is a version-2 file with 4-byte integers.
    const QByteArray again = written(read);
    EXPECT_EQ(quint8(again[0]), 2);
    for (const auto& [tag, size] : recordsOf(again)) {
        if (tag == 46 || tag == 110 || tag == 128) {
            EXPECT_EQ(size, 4);
        }
    }
    EXPECT_EQ(readBack(again).FetchTimeout, 60);
}

TEST(ApplicationFile, UnknownRecordsAndObjectsAreSkipped)
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(30000);
    res.WriteString(125, QStringLiteral("http://a/"));
    res.WriteString(300, QString(255, QLatin1Char('x')));  // 256 bytes: the largest short string
    res.WriteLongint(44, 7);                               // a tag between known ones
    res.WriteTag(10005);                                   // a nested object, skipped whole
    res.WriteInt(128, 99);
    // Closes the nested object only. The reader has to carry on with tag 126 and stop at the next
    // end tag.
    res.WriteEndTag();
    res.WriteString(126, QStringLiteral("after"));
    res.WriteEndTag();

    const ApplSettings read = readBack(res.Memory());
    EXPECT_EQ(read.WebSite, "http://a/");
    EXPECT_EQ(read.FetchTimeout, 30);  // inside the nested object: not a setting
    EXPECT_EQ(read.SupportMail, "after");
    EXPECT_EQ(read.CharacterSet, 1);
    EXPECT_EQ(read.BrowserProgSearch, 0);
}

TEST(ApplicationFile, FontStylesAndTheSystemName)
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(30000);
    res.WriteString(10, QStringLiteral("System"));
    for (quint16 tag = 14; tag <= 17; ++tag)
        res.WriteByte(tag, 0);
    res.WriteString(34, QStringLiteral("System"));
    res.WriteByte(38, 1);
    res.WriteByte(38, 0);  // a second record never removes a style
    res.WriteString(47, QStringLiteral("system"));
    res.WriteEndTag();

    const ApplSettings read = readBack(res.Memory());
    EXPECT_EQ(read.FieldFont.Name, "System");
    // The name System sets this flag for the button font but not for the field font.
    EXPECT_FALSE(read.FieldFont.UseToolBarFont);
    EXPECT_FALSE(read.FieldFont.Bold || read.FieldFont.Italic || read.FieldFont.Underline || read.FieldFont.StrikeOut);
    EXPECT_TRUE(read.ButtonFont.UseToolBarFont);
    EXPECT_TRUE(read.ButtonFont.Bold);
    EXPECT_FALSE(read.ReportFont.UseToolBarFont);  // compared exactly
}

TEST(ApplicationFile, TruncatedFileRaisesAndKeepsWhatWasRead)
{
    const QByteArray bytes = written(everySettingChanged());
    // Ends the data after "Ver", inside the button font's name. The field font's records come
    // earlier and are complete, so they are already in the settings when the read raises.
    const qsizetype cut = bytes.indexOf("Verdana") + 3;
    TRes res(bytes.left(cut));
    ApplSettings read;
    EXPECT_THROW(ReadApplicationFile(res, read), EReadError);
    EXPECT_EQ(read.FieldFont.Name, "Arial");
    EXPECT_EQ(read.CharacterSet, 0);  // no complete read: not adjusted
}

TEST(ApplicationFile, DamagedFilesOnlyEverRaiseReadErrors)
{
    // Every prefix of a file, and the file with any one byte changed, reads or raises
    // EReadError; nothing else happens.
    const QByteArray whole = written(everySettingChanged());
    // Runs from the empty file up to and including the complete one.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        TRes res(whole.left(n));
        ApplSettings read;
        try {
            ReadApplicationFile(res, read);
        } catch (const EReadError&) {
        }
    }
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // In the top byte of a signed size or number, 7F gives a huge value and FF a negative one,
        // while 00 shortens lengths to nothing. Each round starts from a fresh copy, so at most
        // one byte differs from the whole file.
        for (const char value : {'\x00', '\x7F', '\xFF'}) {
            QByteArray damaged = whole;
            damaged[i] = value;
            TRes res(damaged);
            ApplSettings read;
            try {
                ReadApplicationFile(res, read);
            } catch (const EReadError&) {
            }
        }
    }
}

TEST(ApplicationFile, RecordWithAWrongSizeDoesNotShiftTheRest)
{
    TRes res;
    res.WriteVersionByte(2);
    res.WriteKindWord(30000);
    res.WriteHeader(46, 6);  // an integer record six bytes long
    // The first four bytes are the value 5, low byte first. The two nines must be skipped by the
    // size in the header; otherwise they would be taken for the next tag, 0x0909 or 2313.
    const char six[6] = {5, 0, 0, 0, 9, 9};
    res.Write(six, 6);
    res.WriteInt(128, 77);
    res.WriteEndTag();
    const ApplSettings read = readBack(res.Memory());
    EXPECT_EQ(read.GridRows, 5);
    EXPECT_EQ(read.FetchTimeout, 77);
}

TEST(ApplicationFile, TagNamesForTheDumper)
{
    EXPECT_EQ(ApplicationFileTagName(5), "Draft Printer");
    EXPECT_EQ(ApplicationFileTagName(36), "Font of Buttons: size");
    EXPECT_EQ(ApplicationFileTagName(128), "Fetch Timeout (sec)");
    EXPECT_EQ(ApplicationFileTagName(94), "Ελχ. Ισοσκ. Λ.Ε. (1/0)");
    // A tag without a name gives an empty text instead of raising.
    EXPECT_EQ(ApplicationFileTagName(44), "");
}

// A suite of its own is needed because GoogleTest does not allow TEST and TEST_F to share one
// suite name.
class ApplicationFileOnDisk : public test::ApplFixture {};

TEST_F(ApplicationFileOnDisk, SavedOnlyWithThePermissionAndReadWithoutRewriting)
{
    const QString file = path(QStringLiteral("ZENTRA.APL"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written(ApplSettings{}));
    }
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray stored = original.readAll();
    original.close();

    // The permission is read from the application object, not passed to the call. A refused save
    // must raise before it touches the file, which the comparison with the stored bytes confirms.
    app.ResourceSavePermission = false;
    EXPECT_THROW(SaveApplicationFile(file, everySettingChanged()), EFCreateError);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), stored);
    kept.close();

    app.ResourceSavePermission = true;
    SaveApplicationFile(file, everySettingChanged());
    ApplSettings read;
    LoadApplicationFile(file, read);
    EXPECT_EQ(read.FetchTimeout, 45);
    EXPECT_EQ(read.FieldFont.Name, "Arial");

    // Reading with the permission set does not write the file back: a write-back would
    // replace it by a renamed temporary file, a new inode.
    struct stat first {
    }, second{};
    // Has to stop the test on failure: both structures start zeroed, so two failed calls would
    // leave equal inode numbers and the comparison would pass.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &first), 0);
    LoadApplicationFile(file, read);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);

    EXPECT_THROW(LoadApplicationFile(path(QStringLiteral("MISSING.APL")), read), EInOutError);
}
