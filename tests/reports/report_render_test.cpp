// The render loop against a layout worked out by hand from the rules: headers outer to
// inner, footers inner to outer (a footer shows its group's last record, a header its
// first), a band that grows with its wrapped notes, the page break when the detail no
// longer fits, the groups closed at a page's foot unless they close only at the data's end,
// and the report footer after the last record.

#include "report_fixture.h"
#include "reports/recording_sink.h"
#include "reports/text_output.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zentra::reports {
namespace {

struct Rendered {
    QStringList drawn;
    std::vector<QStringList> text;
    bool noData = false;
};

Rendered renderAll(ReportDefinition report, std::unique_ptr<RowsReportData> data, RenderOptions options,
                   const QHash<QString, QString>& variables = {})
{
    PlainReportScript script(data.get());
    script.Variables() = variables;
    ReportRenderer renderer(report, data.get(), script, std::move(options));
    RecordingSink sink;
    Rendered out;
    for (int page = 0; page < 10; ++page) {
        RenderedPage rendered = renderer.Render(page);
        sink.addPage(rendered.page);
        out.text.push_back(rendered.textLines);
        if (rendered.dataEnd)
            break;
    }
    out.drawn = sink.Lines();
    out.noData = renderer.NoData();
    return out;
}

QStringList firstPage(bool closedAtPageFoot)
{
    QStringList page{
        "page 1 420x320",
        "text 10,12 200x16 left \"Customers by country\" 10pt",
        "text 10,32 100x16 left \"Header\" 10pt",
        "text 10,52 100x16 left \"GR\" 10pt",
        "text 30,72 100x16 left \"Athens\" 10pt",
        "text 50,92 100x16 left \"Alpha\" 10pt",
        "text 160,92 80x16 right \"  100.00\" 10pt",
        "text 50,112 100x16 left \"Beta\" 10pt",
        "text 160,112 80x16 right \"  200.00\" 10pt",
        "text 250,112 150x36 left \"line1\\nline2\\nline3\" wrap 10pt",
        // The city's footer, with the last record of Athens; the band grew to 38.
        "line 10,148 410,148 w1",
        "text 30,150 100x16 left \"Athens\" 10pt",
        "text 30,170 100x16 left \"Patras\" 10pt",
        "text 50,190 100x16 left \"Gamma\" 10pt",
        "text 160,190 80x16 right \"  300.00\" 10pt",
        "line 10,208 410,208 w1",
        "text 30,210 100x16 left \"Patras\" 10pt",
        "line 10,228 410,228 w1",
        "text 10,230 100x16 left \"GR\" 10pt",
    };
    // Delta does not fit the 12 pixels left: the page ends.
    if (closedAtPageFoot)
        page << "line 10,248 410,248 w1"
             << "line 10,268 410,268 w1"
             << "text 310,290 90x16 right \"1\" 10pt";
    else
        page << "text 310,250 90x16 right \"1\" 10pt";
    return page;
}

const QStringList secondPage{
    "page 2 420x320",
    "text 10,12 100x16 left \"Header\" 10pt",
    "text 10,32 100x16 left \"IT\" 10pt",
    "text 30,52 100x16 left \"Rome\" 10pt",
    "text 50,72 100x16 left \"Delta\" 10pt",
    "text 160,72 80x16 right \"  400.00\" 10pt",
    "text 50,92 100x16 left \"Eps\" 10pt",
    "text 160,92 80x16 right \"  500.00\" 10pt",
    // The end of the data closes both groups, inner first, with the last record's values.
    "line 10,110 410,110 w1",
    "text 30,112 100x16 left \"Rome\" 10pt",
    "line 10,130 410,130 w1",
    "text 10,132 100x16 left \"IT\" 10pt",
    "text 310,152 90x16 right \"2\" 10pt",
    "text 10,172 100x16 left \"End\" 10pt",
};

TEST(ReportRender, TwoGroupLevelsPageAsTheRulesSay)
{
    for (bool closeAtDataEndOnly : {false, true}) {
        SCOPED_TRACE(closeAtDataEndOnly ? "groups close at the data's end" : "groups close at every page foot");
        const Rendered out =
            renderAll(test::CustomersReport(), test::Customers(), test::FixedMeasure(closeAtDataEndOnly));
        EXPECT_EQ(out.drawn, firstPage(!closeAtDataEndOnly) + secondPage);
    }
}

QByteArray expectedText(bool closedAtPageFoot, const QByteArray& end)
{
    QList<QByteArray> first{"Customers by country",
                            "Header",
                            "GR",
                            "  Athens",
                            "    Alpha       100.00",
                            "    Beta        200.00",
                            "  Athens",
                            "  Patras",
                            "    Gamma       300.00",
                            "  Patras",
                            "GR"};
    if (closedAtPageFoot)
        first << ""
              << "";
    first << QByteArray(34, ' ') + "1";
    while (first.size() < 20)
        first << "";
    QList<QByteArray> second{"Header",
                             "IT",
                             "  Rome",
                             "    Delta       400.00",
                             "    Eps         500.00",
                             "  Rome",
                             "IT",
                             QByteArray(34, ' ') + "2",
                             "End"};
    while (second.size() < 20)
        second << "";
    QByteArray bytes;
    for (const QByteArray& line : first + second)
        bytes += line + end;
    return bytes;
}

TEST(ReportRender, TextOutputBytesForEachPageBreakAndLineEndSetting)
{
    const struct {
        TextOutputOptions::LineEnd lineEnd;
        QByteArray bytes;
    } ends[] = {{TextOutputOptions::LineEnd::LfCr, "\n\r"},
                {TextOutputOptions::LineEnd::Cr, "\r"},
                {TextOutputOptions::LineEnd::None, ""}};
    for (bool closeAtDataEndOnly : {false, true})
        for (const auto& end : ends) {
            SCOPED_TRACE(QStringLiteral("close at end only %1, line end %2")
                             .arg(closeAtDataEndOnly)
                             .arg(QString::fromLatin1(end.bytes.toHex()))
                             .toStdString());
            const Rendered out =
                renderAll(test::CustomersReport(), test::Customers(), test::FixedMeasure(closeAtDataEndOnly));
            TextOutputOptions options;
            options.lineEnd = end.lineEnd;
            QByteArray bytes;
            for (const QStringList& page : out.text)
                bytes += PageText(page, 40, options);
            EXPECT_EQ(bytes, expectedText(!closeAtDataEndOnly, end.bytes));
        }
}

TEST(ReportRender, TextOutputIsWrittenInTheDraftPrintersCodePage)
{
    TextOutputOptions options;
    EXPECT_EQ(PageText({QStringLiteral("Πελάτες   ")}, 40, options), QByteArray::fromHex("8f9ca2e1ab9caa0a0d"));
    options.codePage = "CP1253";
    options.lineEnd = TextOutputOptions::LineEnd::None;
    EXPECT_EQ(PageText({QStringLiteral("Πελάτες")}, 40, options), QByteArray::fromHex("d0e5ebdcf4e5f2"));
    // A character the code page lacks is a question mark, the rest of the line stays.
    EXPECT_EQ(PageText({QStringLiteral("a\u4E2Db")}, 40, options), "a?b");
    options.codePage = "NO-SUCH-PAGE";
    EXPECT_THROW(PageText({QStringLiteral("x")}, 40, options), ReportError);
}

TEST(ReportRender, EmptyDataRendersHeadersAndFootersOnOnePage)
{
    const Rendered out = renderAll(test::CustomersReport(), test::NoCustomers(), test::FixedMeasure());
    EXPECT_TRUE(out.noData);
    // No record is evaluated: the headers show their fixed texts, the page number none.
    EXPECT_EQ(out.drawn,
              (QStringList{"page 1 420x320", "text 10,12 200x16 left \"Customers by country\" 10pt",
                           "text 10,32 100x16 left \"Header\" 10pt", "text 10,72 100x16 left \"End\" 10pt"}));
}

TEST(ReportRender, NewPageAfterEndsThePageAfterTheBand)
{
    // A tall page that would hold every customer, and a page per country on request.
    ReportDefinition report = test::CustomersReport();
    report.pageHeight = 1000;
    for (ReportBand& band : report.bands) {
        if (band.kind == BandKind::GroupFooter && band.level == 2)
            band.newPageAfter = true;
        if (band.kind == BandKind::Detail)
            band.elements.pop_back();  // no notes
    }
    // Whether a page break closes the groups or only the data's end does, the footer that
    // ended the page closed its group: Italy's customers share page 2, its footer once.
    for (bool closeAtDataEndOnly : {false, true}) {
        SCOPED_TRACE(closeAtDataEndOnly ? "groups close at the data's end" : "groups close at every page foot");
        const Rendered out = renderAll(report, test::Customers(), test::FixedMeasure(closeAtDataEndOnly));
        ASSERT_EQ(out.text.size(), 2u);
        EXPECT_EQ(out.text[0][10].trimmed(), "GR");  // Greece's footer ends page 1
        EXPECT_EQ(out.text[1][1].trimmed(), "IT");   // Italy starts page 2
        EXPECT_EQ(out.text[1][3].trimmed(), "Delta       400.00");
        EXPECT_EQ(out.text[1][4].trimmed(), "Eps         500.00");
        EXPECT_EQ(out.text[1].filter(QRegularExpression("^IT\\s*$")).size(), 2) << "Italy's header and footer";
    }
}

TEST(ReportRender, BandsShowingSeveralRecordsMoveTheData)
{
    ReportDefinition report = test::CustomersReport();
    report.bands.erase(
        std::remove_if(report.bands.begin(), report.bands.end(), [](const ReportBand& b) { return b.IsGroup(); }),
        report.bands.end());
    for (ReportBand& band : report.bands)
        if (band.kind == BandKind::Detail) {
            band.recordCount = 3;
            band.elements.clear();
            for (int offset = 0; offset < 3; ++offset) {
                ReportCell cell = test::Cell(QStringLiteral("=NAME"), offset * 100, 90, 1 + offset * 10);
                cell.recordOffset = offset;
                band.elements.push_back(cell);
            }
        }
    const Rendered out = renderAll(report, test::Customers(), test::FixedMeasure());
    ASSERT_EQ(out.text.size(), 1u);
    EXPECT_EQ(out.text[0][2].trimmed(), "Alpha     Beta      Gamma");
    EXPECT_EQ(out.text[0][3].trimmed(), "Delta     Eps");
}

TEST(ReportRender, PageAndBandSettingsChangeTheLayout)
{
    const auto footerAt = [](const QStringList& drawn, const QString& text) {
        return drawn.filter(QStringLiteral("\"%1\"").arg(text));
    };
    {
        // A continuous report: no report header, no page headers, no groups closed at a page's foot.
        ReportDefinition report = test::CustomersReport();
        report.continuous = 1;
        const Rendered out = renderAll(report, test::Customers(), test::FixedMeasure());
        EXPECT_TRUE(footerAt(out.drawn, QStringLiteral("Customers by country")).isEmpty());
        EXPECT_TRUE(footerAt(out.drawn, QStringLiteral("Header")).isEmpty());
        // Footers only where a group changes: Athens, Patras and Greece; the end forces none.
        EXPECT_EQ(out.drawn.filter(QStringLiteral("line ")).size(), 3);
    }
    {
        // A Y offset puts the page footer there whatever the body's height.
        ReportDefinition report = test::CustomersReport();
        report.bands[7].yOffset = 250;
        const Rendered out = renderAll(report, test::Customers(), test::FixedMeasure());
        EXPECT_EQ(footerAt(out.drawn, QStringLiteral("1")), QStringList{"text 310,262 90x16 right \"1\" 10pt"});
        EXPECT_EQ(footerAt(out.drawn, QStringLiteral("2")), QStringList{"text 310,262 90x16 right \"2\" 10pt"});
    }
    {
        // The form's code asks for bold, and a bar code shows the value it sets.
        ReportDefinition report = test::CustomersReport();
        ReportShape code;
        code.type = 14;
        code.left = 250;
        code.width = 140;
        code.height = 40;
        report.bands[0].elements.push_back(code);
        report.bands[0].height = 50;
        const Rendered out = renderAll(report, test::Customers(), test::FixedMeasure(),
                                       {{QStringLiteral("FontBold"), QStringLiteral("1")},
                                        {QStringLiteral("barcodevalue"), QStringLiteral("123456")}});
        EXPECT_EQ(out.drawn.filter(QStringLiteral("left \"Alpha\" bold 10pt")).size(), 1);
        EXPECT_GT(out.drawn.filter(QStringLiteral("fill #000000")).size(), 10);  // the bars
        // The value under them is a fifth of the bar code's height, in points so that it
        // keeps that size on a printer's page.
        EXPECT_EQ(footerAt(out.drawn, QStringLiteral("123456")).value(0).section(u' ', -1), "6pt");
    }
}

// A growing cell is broken into lines once, with the screen's fonts, and drawn as those lines
// without wrapping: a printer or PDF whose fonts measure a little differently shows the same
// lines in the height the band grew to, and the next record starts below the last line.
TEST(ReportRender, AGrowingCellKeepsItsLinesOnEveryDevice)
{
    const QString twoLines = QStringLiteral("Pays by bank transfer within thirty days");
    const QString fourLines = QStringLiteral("Call before delivering: the gate is closed on Fridays after noon, and "
                                             "the bay takes vans only");
    ReportDefinition report = test::CustomersReport();
    auto data =
        std::make_unique<RowsReportData>(QStringList{"ID", "COUNTRY", "CITY", "NAME", "CREDIT", "NOTES"},
                                         std::vector<QStringList>{{"1", "GR", "Athens", "Alpha", "100", twoLines},
                                                                  {"2", "GR", "Athens", "Beta", "200", fourLines},
                                                                  {"3", "GR", "Athens", "Gamma", "300", ""}},
                                         0);
    PlainReportScript script(data.get());
    ReportRenderer renderer(report, data.get(), script, RenderOptions{});
    const RenderedPage page = renderer.Render(0);

    std::vector<const printing::TextItem*> notes;
    QHash<QString, double> nameTops;
    for (const printing::PageItem& item : page.page.items)
        if (const auto* text = std::get_if<printing::TextItem>(&item)) {
            if (text->text.startsWith(u"Pays") || text->text.startsWith(u"Call"))
                notes.push_back(text);
            nameTops.insert(text->text, text->box.top());
        }
    ASSERT_EQ(notes.size(), 2u);
    const QImage screen(1, 1, QImage::Format_ARGB32);
    for (const printing::TextItem* note : notes) {
        EXPECT_FALSE(note->wrap) << note->text.toStdString();
        const QStringList lines = note->text.split(u'\n');
        EXPECT_GE(lines.size(), 2) << note->text.toStdString();
        EXPECT_EQ(lines.join(u' '), note->text == notes[0]->text ? twoLines : fourLines);
        const QFontMetricsF metrics(note->font, &screen);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), note->box.width() + 0.5) << line.toStdString();
        EXPECT_GE(note->box.height(), lines.size() * metrics.height() - 0.5);
    }
    EXPECT_GT(notes[1]->text.count(u'\n'), notes[0]->text.count(u'\n'));
    // Each next record starts where the note above it ends.
    EXPECT_GE(nameTops.value("Beta"), notes[0]->box.bottom());
    EXPECT_GE(nameTops.value("Gamma"), notes[1]->box.bottom());
}

}  // namespace
}  // namespace zentra::reports
