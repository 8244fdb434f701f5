// A report's records in a form file: written and read back byte for byte, unknown tags and
// objects passed over, and an older file's event code turned into procedures of the form.

#include "platform/base/exception.h"
#include "report_fixture.h"
#include "reports/report_records.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

namespace zentra::reports {
namespace {

// Builds a shape's bytes by hand: a kind word, the items for tags 1, 3, 4, 7, 10 and 12, then the
// end tag. Tags 5, 8, 9, 11 and 20 are left out on purpose of the cases below that must add them.
QByteArray shapeRecord()
{
    TRes res;
    res.WriteKindWord(form_kind::Shape);
    res.WriteInt(1, 3);
    res.WriteInt(3, 120);
    res.WriteInt(4, 40);
    res.WriteByte(7, 14);  // a bar code
    res.WriteString(10, QStringLiteral("OrderCode"));
    res.WriteString(12, QStringLiteral("Arial"));  // a tag the report does not use
    res.WriteEndTag();
    return res.Memory();
}

// Every field away from its default, so a tag the writer drops or misplaces shows.
ReportDefinition fullReport()
{
    ReportDefinition report = test::CustomersReport();
    report.top = 1;
    report.left = 2;
    report.width = 640;
    report.height = 480;
    report.leftMargin = 11;
    report.rightMargin = 12;
    report.topMargin = 13;
    report.bottomMargin = 14;
    report.extraText = QStringLiteral("kept");
    report.askParameters = true;
    report.useGrid = true;
    report.background = QStringLiteral("paper.bmp");
    report.columnCount = 2;
    report.continuous = 1;
    report.printRotation = 90;
    report.printDateTime = 1;
    ReportBand& detail = report.bands[4];
    detail.newPageAfter = true;
    detail.recordCount = 2;
    detail.xOffset = 5;
    detail.yOffset = 6;
    ReportCell& cell = std::get<ReportCell>(detail.elements[0]);
    cell.text = QStringLiteral("shown");
    cell.name = QStringLiteral("CustomerName");
    cell.fontColor = 0x0000FF;
    cell.fontHeight = -13;
    cell.bold = cell.italic = cell.underline = cell.strikeOut = true;
    cell.onForm = false;
    cell.memoLine = 2;
    cell.rowAbsolute = 1;
    cell.recordOffset = 1;
    cell.description = QStringLiteral("the customer's name");
    cell.printerTop = 300;
    cell.printerLeft = 400;
    ReportShape shape;
    // Only the record is filled and the shape's own fields keep their defaults. The type 14 and
    // width 120 checked after reading can therefore come only from these bytes.
    shape.record = shapeRecord();
    detail.elements.push_back(shape);
    return report;
}

// The result starts with the page's kind word, which a reader has to consume before it calls
// ReadReportPage.
QByteArray written(const ReportDefinition& report)
{
    TRes res;
    WriteReportPage(res, report);
    return res.Memory();
}

// Reads a whole page as a form file would hold it. The version is set before anything is read,
// because it decides whether event code is turned into lines for the code list.
ReportDefinition readBack(const QByteArray& bytes, int version = 4, QStringList* code = nullptr)
{
    TRes res(bytes);
    res.Version = version;
    EXPECT_EQ(res.ReadKindWord(), form_kind::ReportPage);
    ReportDefinition report = ReadReportPage(res, code);
    // The reader must stop right after the page's end tag. Stopping short or running on would put
    // whatever follows in a form file out of step.
    EXPECT_EQ(res.Position(), res.Size());
    return report;
}

// The items of a shape record in their order, each with its bytes (tag word and size too).
std::vector<std::pair<quint16, QByteArray>> itemsOf(const QByteArray& record)
{
    std::vector<std::pair<quint16, QByteArray>> items;
    TRes res(record);
    // Steps over the two-byte kind word, so that reading starts at the first item.
    res.SetPosition(2);
    ReadResObject(res, {[&](quint16 tag, qint32 size) {
                            // The position is already at the item's data here, behind a two-byte
                            // tag and a four-byte size. For the first item start is 8, so the copy
                            // begins at 8 - 6 = 2, right after the kind word.
                            const qint64 start = res.Position();
                            items.emplace_back(tag, record.mid(start - 6, size + 6));
                            // The data are copied from the record and not read through the stream,
                            // so the position has to be moved past them by hand.
                            res.SetPosition(start + size);
                            return true;
                        },
                        {}});
    return items;
}

// Takes the list by value, so the caller's stays whole. The items that remain keep their order,
// which makes a reordered record fail the comparison too.
std::vector<std::pair<quint16, QByteArray>> without(std::vector<std::pair<quint16, QByteArray>> items,
                                                    const std::set<quint16>& tags)
{
    std::erase_if(items, [&](const auto& item) { return tags.contains(item.first); });
    return items;
}

// A shape as a band of a written report holds it, read back.
ReportShape throughReport(const ReportShape& shape)
{
    // The shape replaces everything on band 0, so it is element 0 when the report is read back.
    ReportDefinition report = test::CustomersReport();
    report.bands[0].elements = {shape};
    const ReportDefinition read = readBack(written(report));
    return std::get<ReportShape>(read.bands[0].elements.at(0));
}

// The values that must survive a round trip, without the raw record, as one comparable tuple. They
// are copied, so the tuple does not depend on the shape passed in.
auto drawn(const ReportShape& s)
{
    return std::tuple(s.top, s.left, s.width, s.height, s.type, s.penWidth, s.penColor, s.fillColor, s.text, s.picture,
                      s.name);
}

TEST(ReportRecords, AChangedShapeRewritesOnlyItsChangedTags)
{
    ReportShape asRead;
    asRead.record = shapeRecord();
    // The round trip fills the fields from the record, type 14 for one. The cases then start from
    // a shape whose fields and bytes agree, which the "nothing" case depends on.
    asRead = throughReport(asRead);
    const struct {
        const char* what;
        std::function<void(ReportShape&)> change;
        std::set<quint16> tags;  // the tags written anew
    } cases[] = {
        {"nothing", [](ReportShape&) {}, {}},
        {"type and a longer name",
         [](ReportShape& s) {
             // The name grows from 9 to 14 characters, so the font item behind it, tag 12, moves
             // within the record but must keep its bytes.
             s.type = 2;
             s.name = QStringLiteral("OrderCodeFrame");
         },
         {7, 10}},
        {"colours the record lacks",
         [](ReportShape& s) {
             // The record has neither tag 11 nor tag 20, so these items have to be added, not
             // replaced.
             s.penColor = 0x0000FF;
             s.fillColor = 0x00FFFF;
         },
         {11, 20}},
        {"text, picture and pen",
         [](ReportShape& s) {
             s.text = QStringLiteral("4006381333931");
             s.picture = QStringLiteral("logo.png");
             s.penWidth = 3;
         },
         {5, 8, 9}},
        {"place", [](ReportShape& s) { s.left = 7, s.top = 0; }, {1, 2}},
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so no change carries over into the next case.
        ReportShape shape = asRead;
        c.change(shape);
        // The change touches only fields, while a written report carries the record. Without this
        // step the new values would be lost on writing.
        shape.record = ShapeRecord(shape);
        // The item lists compared below leave out the kind word and the end tag; this comparison
        // covers the whole record.
        if (c.tags.empty()) {
            EXPECT_EQ(shape.record, asRead.record) << c.what;
        }
        // Every other tag, the font this engine does not draw with too, stays as it was.
        EXPECT_EQ(without(itemsOf(shape.record), c.tags), without(itemsOf(asRead.record), c.tags)) << c.what;
        // A changed tag must replace its old item. If the new one were merely added, the tag would
        // turn up twice and the insert would fail.
        std::set<quint16> tags;
        for (const auto& [tag, bytes] : itemsOf(shape.record))
            EXPECT_TRUE(tags.insert(tag).second) << c.what << ": tag " << tag << " twice";
        // The listed tags were left out of the comparison above, so their new values are checked
        // here by reading them back.
        EXPECT_EQ(drawn(throughReport(shape)), drawn(shape)) << c.what;
    }
}

TEST(ReportRecords, ANewShapeIsWrittenFromItsValues)
{
    // The record stays empty, so ShapeRecord has no old bytes to keep and must build them all from
    // the fields.
    ReportShape shape;
    shape.left = 10;
    shape.top = 2;
    shape.width = 200;
    shape.height = 6;
    shape.type = 7;
    shape.penWidth = 2;
    shape.penColor = 0x0000FF;
    shape.name = QStringLiteral("Rule");
    shape.record = ShapeRecord(shape);
    const ReportShape read = throughReport(shape);
    EXPECT_EQ(drawn(read), drawn(shape));
    EXPECT_EQ(read.record, shape.record);
}

TEST(ReportRecords, AReportReadsBackByteForByte)
{
    const QByteArray first = written(fullReport());
    const ReportDefinition read = readBack(first);
    // Equal bytes alone do not show that nothing is lost: a field the writer drops is missing from
    // both sides. The checks of single values below cover that.
    EXPECT_EQ(written(read), first);

    ASSERT_EQ(read.bands.size(), 9u);
    EXPECT_EQ(read.printRotation, 90);
    EXPECT_EQ(read.extraText, "kept");
    const ReportBand& detail = read.bands[4];
    EXPECT_EQ(detail.yOffset, 6);
    // The fixture's three elements and the shape added by fullReport.
    ASSERT_EQ(detail.elements.size(), 4u);
    const auto& cell = std::get<ReportCell>(detail.elements[0]);
    EXPECT_EQ(cell.printerLeft, 400);
    EXPECT_TRUE(cell.strikeOut);
    EXPECT_FALSE(cell.onForm);
    const auto& shape = std::get<ReportShape>(detail.elements[3]);
    EXPECT_EQ(shape.type, 14);
    EXPECT_EQ(shape.name, "OrderCode");
    EXPECT_EQ(shape.width, 120);
}

TEST(ReportRecords, ABandsNameComesFromItsKindAndLevel)
{
    ReportDefinition report = test::CustomersReport();
    // Reading must yield the name built from kind and level, whatever name the band had when it
    // was written.
    report.bands[2].name = QStringLiteral("Stale");
    const ReportDefinition read = readBack(written(report));
    EXPECT_EQ(read.bands[2].name, "GHeader1");
    EXPECT_EQ(read.bands[6].name, "GFooter2");
}

TEST(ReportRecords, UnknownTagsAndObjectsArePassedOver)
{
    TRes res;
    res.WriteKindWord(form_kind::ReportPage);
    res.WriteInt(9, 500);
    res.WriteInt(55, 7);       // a page tag of a later version
    res.WriteKindWord(10099);  // an object a report does not hold, with one inside it
    res.WriteString(1, QStringLiteral("x"));
    // The inner object has an end tag of its own. A reader that took it for the outer one's would
    // see the next end tag as the page's, and lose the band and the page height.
    res.WriteKindWord(10098);
    res.WriteEndTag();
    res.WriteEndTag();
    // The same kind word as the page's; inside a page it opens a band.
    res.WriteKindWord(form_kind::ReportPage);  // a band
    res.WriteByte(6, 6);
    res.WriteKindWord(form_kind::CommandButton);  // a button on the band is skipped
    // Tag 5 is also the tag of a cell's expression, so the button's text must not end up in the
    // band's elements.
    res.WriteString(5, QStringLiteral("Go"));
    res.WriteEndTag();
    res.WriteKindWord(form_kind::ReportCell);
    res.WriteString(5, QStringLiteral("=NAME"));
    res.WriteInt(77, 1);
    res.WriteEndTag();
    res.WriteEndTag();
    // A page tag after the objects: the height arrives only if everything before it was skipped by
    // its exact length.
    res.WriteInt(10, 700);
    res.WriteEndTag();

    const ReportDefinition read = readBack(res.Memory());
    EXPECT_EQ(read.pageWidth, 500);
    EXPECT_EQ(read.pageHeight, 700);
    ASSERT_EQ(read.bands.size(), 1u);
    EXPECT_EQ(read.bands[0].kind, BandKind::Detail);
    EXPECT_EQ(read.bands[0].level, -1);  // no level tag
    ASSERT_EQ(read.bands[0].elements.size(), 1u);
    EXPECT_EQ(std::get<ReportCell>(read.bands[0].elements[0]).expression, "=NAME");
}

TEST(ReportRecords, OlderFilesEventCodeBecomesProceduresOfTheForm)
{
    TRes res;
    res.Version = 2;
    res.WriteKindWord(form_kind::ReportPage);
    // Tag 25 comes twice, one line of code each; both lines go into the same procedure, in file
    // order.
    res.WriteString(25, QStringLiteral("x = 1"));
    res.WriteString(25, QStringLiteral("y = 2"));
    res.WriteKindWord(form_kind::ReportPage);
    res.WriteByte(6, 6);
    res.WriteString(20, QStringLiteral("before"));
    res.WriteString(28, QStringLiteral("beforedisp"));
    res.WriteEndTag();
    res.WriteEndTag();

    // The same bytes are read under both versions, so any difference in the code list comes from
    // the version alone.
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        TRes in(res.Memory());
        in.Version = version;
        in.ReadKindWord();
        // The form already has code of its own. The new procedures must follow it and leave it
        // unchanged.
        QStringList code{QStringLiteral("proc Form_Start()"), QStringLiteral("end")};
        const ReportDefinition read = ReadReportPage(in, &code);
        if (version == 4) {
            EXPECT_EQ(code.size(), 2);  // newer files hold the code in the form
            continue;
        }
        EXPECT_EQ(code,
                  (QStringList{"proc Form_Start()", "end", "*---------------- Rep_Start --------------",
                               "proc Rep_Start()", "x = 1", "y = 2", "end", "",
                               "*------------------- Rep_Before_Detail---------------", "proc Rep_Before_Detail()",
                               "before", "end", "", "*------------------- Rep_BeforeDisp_Detail---------------",
                               "proc Rep_BeforeDisp_Detail()", "beforedisp", "end", ""}));
        // The lines are read, never written back.
        EXPECT_FALSE(written(read).contains("x = 1"));
    }
}

// More cells on a band and more bands on a page than older readers held: all are kept.
TEST(ReportRecords, ManyCellsAndBandsAreAllKept)
{
    ReportDefinition report = test::CustomersReport();
    for (int i = 0; i < 400; ++i)
        report.bands[4].elements.push_back(test::Cell(QStringLiteral("=NAME"), i, 10, 1));
    // Levels 3 to 60 make 58 more bands, added after the fixture's nine. The last one also shows a
    // level of two digits in its name.
    for (int level = 3; level <= 60; ++level)
        report.bands.push_back(test::Band(BandKind::GroupHeader, 0, {}, QStringLiteral("CITY"), level));
    const ReportDefinition read = readBack(written(report));
    EXPECT_EQ(read.bands.size(), 9u + 58u);
    EXPECT_EQ(read.bands[4].elements.size(), 403u);
    EXPECT_EQ(read.bands.back().name, "GHeader60");
}

TEST(ReportRecords, AStreamThatEndsInsideARecordIsRefused)
{
    const QByteArray bytes = written(test::CustomersReport());
    // Three bytes hold the kind word and one byte of what follows; the last cut lacks only the
    // final byte of the page. Even then the reader must throw and not return what it has read so
    // far.
    for (qsizetype cut : {qsizetype(3), bytes.size() / 2, bytes.size() - 1}) {
        TRes res(bytes.left(cut));
        // Stays outside the expectation: the shortest cut still holds the whole kind word, so the
        // error has to come from reading the page itself.
        res.ReadKindWord();
        EXPECT_THROW(ReadReportPage(res), EReadError) << cut;
    }
}

}  // namespace
}  // namespace zentra::reports
