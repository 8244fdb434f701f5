// The page model's contract with its sinks: every item kind drawn into a PDF where the page
// places it (read back with poppler's pdftotext and pdftoppm), the page stretched over a
// picture on its own x and y scales, and the text grid's lines.

#include "printing/painter_sink.h"
#include "printing/printer_sink.h"
#include "printing/text_grid_sink.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zentra::printing {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TextItem text(const QRectF& box, const QString& value, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    TextItem item;
    item.box = box;
    item.text = value;
    item.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    item.alignment = alignment;
    return item;
}

QImage solid(const QColor& color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A page of 1000 x 1400 units with one item of every kind.
Page everyKind()
{
    Page page{QSizeF(1000, 1400), QMarginsF(50, 50, 50, 50), {}};
    page.add(text(QRectF(100, 100, 400, 40), QStringLiteral("Northwind")));
    page.add(text(QRectF(500, 200, 400, 40), QStringLiteral("Righthand"), Qt::AlignRight | Qt::AlignTop));
    TextItem wrapped = text(QRectF(100, 300, 160, 200), QStringLiteral("alpha beta gamma delta epsilon"));
    wrapped.wrap = true;
    page.add(wrapped);
    TextItem cut = text(QRectF(600, 300, 60, 40), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    cut.color = QColor(0, 0, 255);
    page.add(cut);
    page.add(LineItem{QLineF(100, 600, 900, 600), QColor(255, 0, 0), 6});
    page.add(RectItem{QRectF(100, 700, 300, 200), QColor(0, 160, 0), QColor(), 1, 0});
    page.add(RectItem{QRectF(500, 700, 300, 200), QColor(), Qt::black, 4, 20});
    page.add(PictureItem{QRectF(100, 1000, 200, 200), solid(QColor(255, 0, 255)), QStringLiteral("logo"), 0});
    FieldItem field;
    field.face = text(QRectF(500, 1000, 300, 40), QStringLiteral("Fieldvalue"));
    page.add(field);
    TableItem table;
    table.box = QRectF(500, 1100, 400, 120);
    table.columnWidths = {200, 200};
    table.rowHeights = {60, 60};
    table.rows = {{QStringLiteral("Code"), QStringLiteral("Name")}, {QStringLiteral("C001"), QStringLiteral("Delta")}};
    table.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    page.add(table);
    return page;
}

struct Word {
    QRectF box;  // in PDF points
};

// pdftotext's words with their boxes.
std::map<QString, Word> words(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::map<QString, Word> found;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found[m.captured(5)] = {QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return found;
}

TEST(PdfSink, EveryItemKindIsDrawnWhereThePagePlacesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) are not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QRectF paper;  // the printer's paintable area in points, over which the page is stretched
    {
        PrinterSink sink({pdf, QString(), 300, QStringLiteral("contract")}, QStringLiteral("Test"));
        paper = sink.printer().pageLayout().paintRect(QPageLayout::Point);
        sink.addPage(everyKind());
        sink.addPage(Page{QSizeF(1000, 1400), {}, {text(QRectF(100, 100, 400, 40), QStringLiteral("Second"))}});
        sink.finish();
        EXPECT_EQ(sink.pageCount(), 2);
    }
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
    const auto at = [&](double x, double y) {
        return QPointF(paper.left() + x * paper.width() / 1000, paper.top() + y * paper.height() / 1400);
    };

    const std::map<QString, Word> found = words(pdf);
    for (const char* expected : {"Northwind", "Righthand", "alpha", "epsilon", "Fieldvalue", "Code", "Delta", "Second"})
        EXPECT_EQ(found.count(QString::fromLatin1(expected)), 1u) << expected;
    ASSERT_EQ(found.count(QStringLiteral("Northwind")), 1u);
    // A left-aligned text starts at its box's left edge, a right-aligned one ends at its right.
    EXPECT_NEAR(found.at(QStringLiteral("Northwind")).box.left(), at(100, 100).x(), 2.0);
    EXPECT_NEAR(found.at(QStringLiteral("Northwind")).box.top(), at(100, 100).y(), 4.0);
    EXPECT_NEAR(found.at(QStringLiteral("Righthand")).box.right(), at(900, 200).x(), 2.0);
    // Word-wrapped: the first and last words on different lines, inside the box.
    EXPECT_GT(found.at(QStringLiteral("epsilon")).box.top(), found.at(QStringLiteral("alpha")).box.bottom());
    EXPECT_LT(found.at(QStringLiteral("epsilon")).box.right(), at(260, 300).x() + 1);
    // Table cells side by side in their columns and rows.
    EXPECT_NEAR(found.at(QStringLiteral("Delta")).box.left(), at(700, 0).x(), 4.0);
    EXPECT_GT(found.at(QStringLiteral("C001")).box.top(), found.at(QStringLiteral("Code")).box.bottom());

    // The colours where the page put them, in a picture of the first page at 100 dots per inch.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QImage image(dir.filePath(pngs.front()));
    const double dots = 100.0 / 72.0;
    const auto pixel = [&](double x, double y) {
        const QPointF p = at(x, y) * dots;
        return image.pixelColor(int(p.x()), int(p.y()));
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
               && std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(pixel(250, 800), QColor(0, 160, 0))) << "the filled rectangle";
    EXPECT_TRUE(near(pixel(500, 800), Qt::black)) << "the frame's left edge";
    EXPECT_TRUE(near(pixel(650, 800), Qt::white)) << "a framed rectangle is not filled";
    EXPECT_TRUE(near(pixel(200, 1100), QColor(255, 0, 255))) << "the picture stretched over its box";
    EXPECT_TRUE(near(pixel(295, 1195), QColor(255, 0, 255))) << "the picture stretched over its box";
    EXPECT_TRUE(near(pixel(400, 600), QColor(255, 0, 0))) << "the line";
    EXPECT_TRUE(near(pixel(400, 585), Qt::white)) << "a line of 6 units is thin";
    // The clipped text stops at its box; blue would show beyond its right edge otherwise.
    int blueInside = 0, blueOutside = 0;
    for (int x = 0; x < image.width(); ++x)
        for (double y = 300; y < 340; y += 4) {
            const QPointF p = at(0, y) * dots;
            const QColor c = image.pixelColor(x, int(p.y()));
            if (c.blue() > 180 && c.red() < 160 && c.green() < 160)
                (x < at(660, 0).x() * dots + 1 ? blueInside : blueOutside)++;
        }
    EXPECT_GT(blueInside, 0);
    EXPECT_EQ(blueOutside, 0);
}

TEST(PdfSink, ANamedPrinterThatDoesNotExistAndAnUnfinishedPdfLeaveNothing)
{
    QTemporaryDir dir;
    try {
        PrinterSink sink({QString(), QStringLiteral("no such printer"), 0, QString()}, QStringLiteral("Report"));
        ADD_FAILURE() << "chose a printer that does not exist";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Report: there is no printer \"no such printer\"");
    }
    EXPECT_THROW(
        PrinterSink({dir.filePath(QStringLiteral("missing/a.pdf")), QString(), 0, QString()}, QStringLiteral("Report")),
        std::exception);
    {
        PrinterSink sink({dir.filePath(QStringLiteral("a.pdf")), QString(), 0, QString()}, QStringLiteral("Report"));
        sink.addPage(everyKind());
    }  // dropped without finishing, as when the layout fails half-way
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The screen's preview: the whole page stretched over the target, x and y each by its own scale.
TEST(PaintPage, ThePageIsStretchedOverItsTarget)
{
    Page page{QSizeF(100, 50), {}, {}};
    page.add(RectItem{QRectF(10, 10, 20, 10), QColor(0, 0, 255), QColor(), 1, 0});
    QImage image(500, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintPage(page, painter, QRectF(100, 0, 400, 100));
    }
    // x: 100 + 4 * (10 .. 30), y: 2 * (10 .. 20).
    EXPECT_EQ(image.pixelColor(141, 21), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(219, 39), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(139, 21), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(221, 21), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(141, 41), QColor(Qt::white));
}

TEST(TextGridSink, TextsAreWrittenAtTheirCellsAndRunOnPastTheirLine)
{
    Page page{QSizeF(200, 100), {}, {}};  // a grid of 20 columns and 5 lines: 10 x 20 units a cell
    TextItem placed;
    placed.gridCell = {0, 2};  // line 0, column 2
    placed.text = QStringLiteral("Invoice");
    page.add(placed);
    page.add(text(QRectF(155, 22, 50, 10), QStringLiteral("Total")));  // from its box: line 1, column 15
    TextItem longer;
    longer.gridCell = {2, 14};
    longer.text = QStringLiteral("0123456789");  // runs on into line 3
    page.add(longer);
    page.add(RectItem{QRectF(0, 0, 200, 100), QColor(Qt::gray), Qt::black, 1, 0});  // writes nothing
    FieldItem field;
    field.face.gridCell = {3, 8};
    field.face.text = QStringLiteral("a\r\nb");  // every further line one lower
    page.add(field);
    TextItem past;
    past.gridCell = {4, 18};
    past.text = QStringLiteral("cut here");  // the page ends after two characters
    page.add(past);

    TextGridSink sink(20, 5);
    sink.addPage(page);
    Page table{QSizeF(200, 100), {}, {}};
    TableItem cells;
    cells.box = QRectF(0, 40, 200, 40);
    cells.columnWidths = {100, 100};
    cells.rowHeights = {20, 20};
    cells.rows = {{QStringLiteral("Code"), QStringLiteral("Name")}, {QStringLiteral("C1"), QStringLiteral("Alpha")}};
    table.add(cells);
    sink.addPage(table);

    const QStringList expected{QStringLiteral("  Invoice"),
                               QStringLiteral("               Total"),
                               QStringLiteral("              012345"),
                               QStringLiteral("6789    a"),
                               QStringLiteral("        b         cu"),
                               QString(),
                               QString(),
                               QStringLiteral("Code      Name"),
                               QStringLiteral("C1        Alpha"),
                               QString()};
    EXPECT_EQ(sink.lines(), expected) << sink.lines().join(u'|').toStdString();
}

}  // namespace
}  // namespace zentra::printing
