// The report as the windows use it: pages asked in any order give the same pages as a
// straight run, a page seen once is not rendered again, printing stops at the end of the
// data, the list view's rows carry their record keys and texts of any length, page
// pictures live in a folder of their own that goes with the report, and reports that
// cannot render say why.

#include "report_fixture.h"
#include "reports/recording_sink.h"
#include "reports/report_document.h"

#include "office/workbook.h"
#include "office/xlsx_reader.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::reports {
namespace {

// Rows made as they are read: COUNTRY changes every 7 rows, NAME is the row number.
class GeneratedData : public ReportData {
public:
    // The counter belongs to the caller and must outlive this object; without one, moves are not
    // counted.
    explicit GeneratedData(int rows, int* moves = nullptr) : m_rows(rows), m_moves(moves) {}
    void First() override { m_row = 0; }
    // Goes on past the last row without a check, which is why Eof compares with >= and FieldText
    // limits the row it reads.
    void Next() override { ++m_row; }
    // Moves within 0 and m_rows, where m_rows is the place after the last record, and returns how
    // far it really got. With 100 rows, MoveBy(5) from row 98 ends at 100 and returns 2. The
    // counter adds the distance asked for, 5 in this case; First and Next leave it alone.
    int MoveBy(int distance) override
    {
        if (m_moves)
            *m_moves += std::abs(distance);
        const int to = std::clamp(m_row + distance, 0, m_rows);
        const int moved = to - m_row;
        m_row = to;
        return moved;
    }
    bool Eof() const override { return m_row >= m_rows; }
    QStringList FieldNames() const override { return {"ID", "COUNTRY", "CITY", "NAME", "CREDIT", "NOTES"}; }
    QString FieldText(const QString& name) const override
    {
        // Past the end the last record is still read, so fields asked for after the data has run
        // out have a value.
        const int row = std::min(m_row, m_rows - 1);
        if (name == u"COUNTRY")
            return QStringLiteral("C%1").arg(row / 7);
        // Changes every three rows, out of step with COUNTRY: row 6 is C0 and T2, row 7 is C1 and
        // still T2. A country can therefore change while the city's text stays the same.
        if (name == u"CITY")
            return QStringLiteral("T%1").arg(row / 3);
        if (name == u"NOTES")
            return {};
        if (name == u"CREDIT")
            return QString::number(row * 10);
        if (name == u"NAME" || name == u"ID")
            return QString::number(row);
        // An unknown field is an error, not an empty text, so a misspelt name in a test's report
        // cannot pass unnoticed as a blank.
        throw std::runtime_error("no such field");
    }
    QString RecordKey() const override { return QString::number(m_row); }

private:
    int m_rows;
    int* m_moves;
    int m_row = 0;
};

// Puts a document together from data and a report definition. The definition is taken by value, so
// a test may go on changing its own copy afterwards.
std::unique_ptr<ReportDocument> open(std::unique_ptr<ReportData> data,
                                     ReportDefinition report = test::CustomersReport())
{
    // The script keeps a plain pointer to the data, so it must be made before the data is moved
    // away. The move passes on ownership only; the object stays where it is and the pointer
    // remains good.
    auto script = std::make_unique<PlainReportScript>(data.get());
    return std::make_unique<ReportDocument>(std::move(report), std::move(data), std::move(script));
}

// Gives a page as the lines a RecordingSink notes for it, so that two pages can be compared as
// text. A page that does not exist gives an empty list.
QStringList recorded(ReportDocument& document, int page)
{
    RecordingSink sink;
    const std::optional<printing::Page> p = document.Page(page);
    if (p)
        sink.addPage(*p);
    return sink.Lines().mid(1);  // without the page's number line
}

// Keeps a number instead of the pages, which is enough for runs over thousands of records.
class CountingSink : public printing::PageSink {
public:
    void addPage(const printing::Page&) override { ++pages; }
    int pages = 0;
};

TEST(ReportDocument, PagesAskedInAnyOrderAreThePagesOfAStraightRun)
{
    auto straight = open(std::make_unique<GeneratedData>(100));
    std::vector<QStringList> pages;
    // The page count is not known beforehand: the loop ends at the first page that RenderPage
    // refuses, and that refusal is what the checks on the end below build on.
    for (int i = 0; straight->RenderPage(i); ++i)
        pages.push_back(recorded(*straight, i));
    // The jumps below use page 4 and the page before the last by number, so there must be enough
    // pages for them.
    ASSERT_GT(pages.size(), 5u);
    EXPECT_TRUE(straight->EndReached());
    EXPECT_EQ(straight->PagesKnown(), int(pages.size()));
    // Pages count from 0, so the number of pages is itself the first page that does not exist.
    EXPECT_FALSE(straight->RenderPage(int(pages.size())));
    EXPECT_FALSE(straight->Page(-1));

    auto jumping = open(std::make_unique<GeneratedData>(100));
    const int last = int(pages.size()) - 1;
    // Covers a jump ahead over unseen pages, steps back, the last page before most others were
    // asked for, the same page twice in a row, and a return to the start.
    for (int i : {3, 1, last, 0, 4, 4, 2, last - 1})
        EXPECT_EQ(recorded(*jumping, i), pages[size_t(i)]) << "page " << i;
}

TEST(ReportDocument, APageSeenOnceCostsOneMoveOfTheData)
{
    int moves = 0;
    auto document = open(std::make_unique<GeneratedData>(1000, &moves));
    // Reaching page 30 passes through all pages before it, so 0 to 30 are known afterwards, 31 in
    // all. The 1000 records keep the end of the data well out of reach.
    ASSERT_TRUE(document->RenderPage(30));
    EXPECT_EQ(document->PagesKnown(), 31);
    EXPECT_FALSE(document->EndReached());
    // Back to an earlier page: one move from the first record to where it starts.
    moves = 0;
    ASSERT_TRUE(document->RenderPage(20));
    const int movedForTwenty = moves;
    EXPECT_GT(movedForTwenty, 0);
    ASSERT_TRUE(document->RenderPage(21));  // the next page goes on from there
    // The counter stands still because page 21 begins where page 20 left the data. A document that
    // sought the start of each page anew would raise it here.
    EXPECT_EQ(moves, movedForTwenty);
}

TEST(ReportDocument, PrintingAllPagesStopsAtTheEndOfTheData)
{
    auto document = open(std::make_unique<GeneratedData>(5000));
    CountingSink sink;
    // A last page of -1 means up to the end of the data. The return value is the number of pages
    // given to the sink.
    const int printed = document->Print(sink, 0, -1);
    EXPECT_EQ(printed, sink.pages);
    EXPECT_TRUE(document->EndReached());
    EXPECT_EQ(printed, document->PagesKnown());

    // A range: the pages before it are rendered, not output.
    CountingSink range;
    // Both ends of the range are included and count from 0, so 3 to 4 is two pages.
    EXPECT_EQ(document->Print(range, 3, 4), 2);
    EXPECT_EQ(range.pages, 2);
    CountingSink past;
    // A range wholly past the end outputs nothing and is no error.
    EXPECT_EQ(document->Print(past, printed + 5, printed + 9), 0);
}

TEST(ReportDocument, TextOutputAndPreviewOfAPageRange)
{
    auto document = open(test::Customers());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The customers fill two pages, so page 1 to the end is a single page. It starts with the page
    // header, as the report's title stands on page 0 only.
    EXPECT_EQ(document->PrintText(out, 1, -1), 1);
    EXPECT_TRUE(out.data().startsWith("Header\n\rIT\n\r  Rome\n\r"));
    // The preview of page 0 alone begins with the title and ends its lines with a plain line feed,
    // where the printed text has "\n\r".
    const QString preview = document->TextPreview(0, 0);
    EXPECT_TRUE(preview.startsWith(QStringLiteral("Customers by country\nHeader\nGR\n")));
}

TEST(ReportDocument, TheListViewHasARowPerRecordWithItsKey)
{
    ReportDefinition report = test::CustomersReport();
    const QString longNote(700, u'n');  // longer than any fixed list line
    auto data =
        std::make_unique<RowsReportData>(QStringList{"ID", "COUNTRY", "CITY", "NAME", "CREDIT", "NOTES"},
                                         std::vector<QStringList>{{"17", "GR", "Athens", "Alpha", "100", longNote},
                                                                  {"42", "GR", "Athens", "Beta", "0", ""}},
                                         0);
    auto document = open(std::move(data), report);
    const std::vector<ReportListColumn> columns = document->ListColumns();
    // The columns follow the report's cells, not the data's six fields: name, credit and notes. A
    // column's name is the cell's expression with its equals sign.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name, "=NAME");
    EXPECT_EQ(columns[1].alignment, Qt::AlignRight);
    EXPECT_EQ(document->ListRowCount(), 2);
    // Asking for ten rows where there are two gives the two.
    const std::vector<ReportListRow> rows = document->ListRows(0, 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].recordKey, "17");
    EXPECT_EQ(rows[0].values, (QStringList{"Alpha", "  100.00", longNote}));
    EXPECT_EQ(rows[1].recordKey, "42");
    EXPECT_EQ(rows[1].values[1], "");  // a zero amount is blank
    // The record number counts from the start of the data, not from the start of the part asked
    // for.
    EXPECT_EQ(document->ListRows(1, 1).at(0).record, 1);
    // Pages still render after the list walked the data.
    EXPECT_TRUE(document->RenderPage(0));
}

TEST(ReportDocument, PagePicturesLiveInAPrivateFolderRemovedWithTheReport)
{
    // A temporary folder of the test's own, so other programs' files do not count.
    QTemporaryDir temp;
    // Kept so that it can be put back at the end: other tests in the same process read the
    // variable too.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Must be set before the report makes its folder, or the folder lands in the system's own
    // temporary directory and the checks below look in the wrong place.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QDir folder(temp.path());
    // Declared outside the block because its pixels are looked at after the document is gone.
    QImage first;
    {
        // The block ends the document's life, and the check after it depends on that: by then the
        // folder must have been removed.
        auto document = open(test::Customers());
        first = document->Picture(0);
        ASSERT_FALSE(first.isNull());
        // The page is 400 by 300, and the picture adds 20 pixels each way. A scale of 2.0 doubles
        // the whole, to 840 by 640.
        EXPECT_EQ(first.size(), QSize(420, 320));
        EXPECT_EQ(document->Picture(0), first);  // from the cache
        EXPECT_EQ(document->Picture(1, 2.0).size(), QSize(840, 640));
        // The report has pages 0 and 1, so page 2 gives a null picture.
        EXPECT_TRUE(document->Picture(2).isNull());
        const QStringList during = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(during.size(), 1);
        EXPECT_FALSE(QDir(folder.filePath(during[0])).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // A null value means the variable was not set at all, which differs from set but empty; only
    // then is it removed instead of restored.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    // Something was drawn: not every pixel is white.
    bool inked = false;
    // Both loops stop at the first pixel that is not white.
    for (int y = 0; y < first.height() && !inked; ++y)
        for (int x = 0; x < first.width() && !inked; ++x)
            inked = first.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(inked);
}

// The form's code rejects records by name: they are neither printed nor listed.
class RejectingScript : public PlainReportScript {
public:
    RejectingScript(const ReportData* data, QStringList rejected)
        : PlainReportScript(data), m_data(data), m_rejected(std::move(rejected))
    {}
    // Has takes the bare name, whereas Evaluate below gets the call as an expression,
    // "=IsNotValidRecord()". The two spellings have to stay in step.
    bool Has(const QString& procedure) const override { return procedure == u"IsNotValidRecord"; }
    // Answers "1" for a record to leave out and "0" for one to keep, judged by the NAME of the
    // record the data stands on at that moment. Other expressions go to the plain script.
    QString Evaluate(const QString& expression, int& dataType) override
    {
        if (expression == u"=IsNotValidRecord()")
            return m_rejected.contains(m_data->FieldText(QStringLiteral("NAME"))) ? QStringLiteral("1")
                                                                                  : QStringLiteral("0");
        return PlainReportScript::Evaluate(expression, dataType);
    }

private:
    // Borrowed, not owned: the data goes to the document, which the script is handed to as well.
    const ReportData* m_data;
    QStringList m_rejected;
};

TEST(ReportDocument, RecordsTheCodeRejectsAreLeftOut)
{
    const struct {
        QStringList rejected;
        QStringList listed;
    } cases[] = {
        {{}, {"Alpha", "Beta", "Gamma", "Delta", "Eps"}},
        {{"Alpha", "Gamma"}, {"Beta", "Delta", "Eps"}},  // the first record too
        {{"Eps"}, {"Alpha", "Beta", "Gamma", "Delta"}},  // and the last
        {{"Alpha", "Beta", "Gamma", "Delta", "Eps"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rejected.join(u',').toStdString());
        auto data = test::Customers();
        auto script = std::make_unique<RejectingScript>(data.get(), c.rejected);
        // Built directly, since open() would supply a plain script that rejects nothing.
        ReportDocument document(test::CustomersReport(), std::move(data), std::move(script));
        QStringList listed;
        for (const ReportListRow& row : document.ListRows(0, 10))
            listed << row.values[0];
        EXPECT_EQ(listed, c.listed);
        // With all five records rejected the report counts as having no data, although the data
        // itself has rows.
        if (c.listed.isEmpty()) {
            EXPECT_EQ(document.CurrentState(), ReportDocument::State::NoData);
        }
        // The text of all pages is searched, so a rejected name must not turn up in any band, not
        // just be missing from the list.
        const QString text = document.TextPreview(0, -1);
        for (const QString& name : c.rejected)
            EXPECT_FALSE(text.contains(name)) << name.toStdString();
    }
}

TEST(ReportDocument, PrintedPagesCarryTheTimeAndTurnWhenAsked)
{
    ReportDefinition report = test::CustomersReport();
    report.printDateTime = 1;
    auto stamped = open(test::Customers(), report);
    RecordingSink paper;
    stamped->Print(paper, 0, 0);
    // Finds the stamp by its place and size, since its text changes with the clock. For the same
    // reason only the end of the line, the font size, is compared.
    const QStringList stamps = paper.Lines().filter(QStringLiteral("text 1,200 399x100 left"));
    ASSERT_EQ(stamps.size(), 1);
    EXPECT_TRUE(stamps[0].endsWith(QStringLiteral(" 8pt")));
    EXPECT_TRUE(recorded(*stamped, 0).filter(QStringLiteral("text 1,200")).isEmpty());  // not on screen

    // The stamp is switched off again so that the turned page holds nothing but the report.
    report.printDateTime = 0;
    report.printRotation = 90;
    auto turned = open(test::Customers(), report);
    RecordingSink rotated;
    turned->Print(rotated, 0, 0);
    // The page is still 420 by 320, but its content is now one picture of 320 by 420, width and
    // height exchanged, in place of separate texts.
    EXPECT_EQ(rotated.Lines(), (QStringList{"page 1 420x320", "picture 5,30 320x420 \"\""}));
}

TEST(ReportDocument, ItsRowsGoToAWorkbookNumbersAsNumbers)
{
    class TypedCustomers : public RowsReportData {
    public:
        // Copies the rows out of a temporary object, which lives until the base class has been
        // built.
        TypedCustomers() : RowsReportData(*test::Customers()) {}
        int FieldType(const QString& name) const override
        {
            // The type reported here decides how a cell is stored: CREDIT is to arrive as a
            // number, the other fields as text.
            return name == u"CREDIT" ? value_type::Number : value_type::Text;
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("customers.xlsx"));
    auto document = open(std::make_unique<TypedCustomers>());
    // The result counts the records, without the heading row.
    EXPECT_EQ(document->ExportRows(path), 5);
    office::Workbook book = office::ReadXlsx(path);
    office::Sheet* sheet = book.SheetAt(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name, "Δεδομένα");
    EXPECT_EQ(sheet->At(1, 1).text, "ID");
    EXPECT_EQ(sheet->At(1, 5).text, "CREDIT");
    // Sheet rows and columns count from 1 and row 1 holds the field names, so record n is in row n
    // + 1: the second customer's credit of 200 is in row 3, the fifth customer in row 6, and row 7
    // is empty.
    EXPECT_EQ(sheet->At(2, 2).text, "GR");
    EXPECT_EQ(sheet->At(3, 5).kind, office::CellKind::Number);
    EXPECT_EQ(sheet->At(3, 5).number, 200);
    EXPECT_EQ(sheet->At(6, 4).text, "Eps");
    EXPECT_EQ(sheet->At(7, 1).kind, office::CellKind::Empty);
    // The pages are as they were.
    EXPECT_TRUE(document->RenderPage(1));
}

TEST(ReportDocument, TheSampleShowsTheLayoutWithSamplesOfEachType)
{
    ReportDefinition report = test::CustomersReport();
    // Has to be set before the sample is made, as the sample text follows the cell's type: "1000"
    // for a number, "XXXX" for the others. std::get throws if the element is not a cell.
    std::get<ReportCell>(report.bands[4].elements[1]).valueType = value_type::Number;  // the credit
    auto sample = ReportDocument::Sample(report);
    EXPECT_EQ(sample->CurrentState(), ReportDocument::State::Ready);
    const QStringList page = recorded(*sample, 0);
    // Two group headers once, name and notes of three rows, two group footers at the end and
    // the page number.
    EXPECT_EQ(page.filter(QStringLiteral("\"XXXX\"")).size(), 2 + 3 * 2 + 2 + 1);
    // Three detail rows with one credit each; no other band shows a number.
    EXPECT_EQ(page.filter(QStringLiteral("\"1000\"")).size(), 3);
    EXPECT_EQ(page.filter(QStringLiteral("\"Customers by country\"")).size(), 1);
    EXPECT_FALSE(sample->RenderPage(1));
}

// The faults the report engine must meet with a message, not a hang or a crash.
TEST(ReportDocument, BadReportsSayWhatIsWrong)
{
    {
        auto document = open(test::NoCustomers());
        EXPECT_EQ(document->CurrentState(), ReportDocument::State::NoData);
        EXPECT_EQ(document->Error(), "There is no data !");
        // A report without data still has its first page, and only that one.
        EXPECT_TRUE(document->RenderPage(0));
        EXPECT_FALSE(document->RenderPage(1));
    }
    const struct {
        const char* what;
        std::function<void(ReportDefinition&)> change;
        const char* message;
    } refused[] = {
        {"no page width", [](ReportDefinition& r) { r.pageWidth = 0; }, "page is 0 × 300 pixels"},
        {"a negative page height", [](ReportDefinition& r) { r.pageHeight = -5; }, "page is 400 × -5 pixels"},
        {"a detail band taller than the page", [](ReportDefinition& r) { r.bands[4].height = 400; },
         "band Detail is 400 pixels high"},
        {"too many text columns", [](ReportDefinition& r) { r.columnsPerPage = 300; }, "300 columns"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // A fresh definition for each case, so that one fault is tested at a time and does not add
        // to the next.
        ReportDefinition report = test::CustomersReport();
        c.change(report);
        auto document = open(test::Customers(), report);
        EXPECT_EQ(document->CurrentState(), ReportDocument::State::Error);
        // Only a part of the message is compared. The texts hold a multiplication sign, which is
        // not ASCII, hence the reading as UTF-8.
        EXPECT_TRUE(document->Error().contains(QString::fromUtf8(c.message))) << document->Error().toStdString();
        EXPECT_FALSE(document->RenderPage(0));
        CountingSink sink;
        // Even with an open end, printing a refused report returns at once with no pages.
        EXPECT_EQ(document->Print(sink, 0, -1), 0);
    }
    const struct {
        const char* what;
        std::function<void(ReportDefinition&)> change;
        const char* warning;
    } warned[] = {
        {"no columns", [](ReportDefinition& r) { r.columnCount = 0; }, "number of columns is 0"},
        {"a negative band height", [](ReportDefinition& r) { r.bands[0].height = -3; }, "RepHeader is -3 pixels"},
        {"a group field the data lacks", [](ReportDefinition& r) { r.bands[2].groupField = "REGION"; },
         "groups by the field REGION"},
        {"a cell naming a field the data lacks",
         [](ReportDefinition& r) { std::get<ReportCell>(r.bands[4].elements[0]).expression = "=SURNAME"; },
         "(=SURNAME) fails"},
    };
    for (const auto& c : warned) {
        SCOPED_TRACE(c.what);
        ReportDefinition report = test::CustomersReport();
        c.change(report);
        auto document = open(test::Customers(), report);
        EXPECT_EQ(document->CurrentState(), ReportDocument::State::Ready);
        // The second page is asked for so that several records have been through the cells before
        // the warnings are counted; a cell's failure shows only when it is evaluated.
        ASSERT_TRUE(document->RenderPage(1));
        // Said once, however many records the cell failed on.
        EXPECT_EQ(document->Warnings().filter(QString::fromUtf8(c.warning)).size(), 1)
            << document->Warnings().join(u'|').toStdString();
    }
}

}  // namespace
}  // namespace zentra::reports
