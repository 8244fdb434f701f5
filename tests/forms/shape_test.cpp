// Shape elements on their own: record 10007 read back as written for every kind of
// shape, the figures filled exactly over their paths, the bar code's bars and the reasons
// it gives for a value it cannot carry, the inner controls each type makes, and the
// inspector rows.

#include "forms/form_elements.h"
#include "forms/shape.h"
#include "forms/shape_barcode.h"
#include "forms/shape_chart.h"
#include "forms/shape_inspector.h"
#include "forms/shape_instrument.h"
#include "platform/base/exception.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/graphics.h"
#include "storage/resources/res_stream.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace zentra::test {
namespace {

// A panel for the shapes to stand on; it owns them and their inner controls.
struct Stage {
    std::unique_ptr<TPanel> panel = std::make_unique<TPanel>(nullptr);
    Stage() { panel->SetBounds(0, 0, 400, 300); }
    // The panel is both owner and parent, so the returned pointer is valid for as long as the
    // Stage lives. Setting ShapeType makes no inner control by itself; the tests call
    // MakeInnerControls or go through the inspector for that.
    TShape1* shape(int type, int width = 100, int height = 40)
    {
        auto* s = new TShape1(panel.get());
        s->SetParent(panel.get());
        s->SetBounds(0, 0, width, height);
        s->ShapeType = type;
        return s;
    }
};

// The caller takes the kind word 10007 and LoadFromRes reads the items after it, up to the end
// tag. The target starts as Nothing, so the type it ends with can only have come from the record.
TShape1* readBack(Stage& stage, const TShape1& written)
{
    TRes res;
    written.SaveToRes(res);
    res.SetPosition(0);
    EXPECT_EQ(res.ReadWord(), 10007);
    TShape1* read = stage.shape(shape_type::Nothing);
    read->LoadFromRes(res);
    EXPECT_EQ(res.Position(), res.Size()) << "the record ends where its end tag is";
    return read;
}

struct RecordCase {
    int type;
    const char* name;
    const char* text;
    const char* topText;
};

TEST(ShapeRecord, EveryKindReadsBackAsWritten)
{
    const RecordCase cases[] = {
        {shape_type::Rectangle, "", "Total", ""},   {shape_type::RoundSquare, "Badge", "", "Top line"},
        {shape_type::LineDiagonalDown, "", "", ""}, {shape_type::Picture, "LOGO", "", ""},
        {shape_type::BarCode, "CODE", "", ""},      {shape_type::Meter, "SPEED", "", "Speed"},
        {shape_type::ChartGantt, "PLAN", "", ""},   {shape_type::Document, "CONTRACT", "", ""},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(ShapeTypeNames().value(c.type).toStdString());
        Stage stage;
        TShape1* s = stage.shape(c.type, 180, 90);
        // Four different numbers, so that two bounds swapped in writing or reading would be
        // noticed. The same holds below for the pen, bevel and border widths, 3, 2 and 4, and for
        // the two bevels.
        s->SetBounds(12, 34, 180, 90);
        s->ElementName = QString::fromLatin1(c.name);
        s->SetText(QString::fromLatin1(c.text));
        s->TopText = QString::fromLatin1(c.topText);
        s->PenWidth = 3;
        s->PenColor = clNavy;
        s->FillColor = clYellow;
        s->SetColor(clSilver);
        s->Stretched = true;
        s->PictureFile = QStringLiteral("logo.png");
        s->SetBevelInner(bvLowered);
        s->SetBevelOuter(bvSpace);
        s->SetBevelWidth(2);
        s->SetBorderWidth(4);
        s->Font()->SetName(QStringLiteral("DejaVu Sans"));
        s->Font()->SetSize(11);
        s->Font()->SetColor(clMaroon);
        s->Font()->SetStyle(FontStyle(fsBold) | FontStyle(fsUnderline));

        const TShape1* r = readBack(stage, *s);
        EXPECT_EQ(r->ShapeType, c.type);
        EXPECT_EQ(r->ElementName, s->ElementName);
        EXPECT_EQ(r->Text(), s->Text());
        EXPECT_EQ(r->TopText, s->TopText);
        EXPECT_EQ(r->PenWidth, 3);
        EXPECT_EQ(r->PenColor, clNavy);
        EXPECT_EQ(r->FillColor, clYellow);
        EXPECT_EQ(r->Color(), clSilver);
        EXPECT_TRUE(r->Stretched);
        EXPECT_EQ(r->PictureFile, QStringLiteral("logo.png"));
        EXPECT_EQ(r->BevelInner(), bvLowered);
        EXPECT_EQ(r->BevelOuter(), bvSpace);
        EXPECT_EQ(r->BevelWidth(), 2);
        EXPECT_EQ(r->BorderWidth(), 4);
        EXPECT_EQ(r->Font()->Name(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(r->Font()->Size(), 11);
        EXPECT_EQ(r->Font()->Color(), clMaroon);
        EXPECT_EQ(r->Font()->Style(), FontStyle(fsBold) | FontStyle(fsUnderline));
        // A chart is aligned to its panel, so its size follows the 400 by 300 stage and not the
        // record; only the alignment can be compared.
        if (c.type == shape_type::ChartGantt) {
            EXPECT_EQ(r->Align(), alClient) << "a chart fills its panel, whatever its stored bounds";
        } else {
            EXPECT_EQ(r->Left(), 12);
            EXPECT_EQ(r->Top(), 34);
            EXPECT_EQ(r->Width(), 180);
            EXPECT_EQ(r->Height(), 90);
        }
    }
}

TEST(ShapeRecord, ABevelWidthBelowOneStopsTheElementButNotTheStream)
{
    TRes res;
    // The record is built by hand without the word 10007, because LoadFromRes starts behind it.
    // Tag 24 is the bevel width, whose 0 is the fault, and tag 7 the shape type.
    res.WriteInt(3, 50);
    res.WriteInt(24, 0);
    res.WriteByte(7, quint8(shape_type::Circle));  // after the fault: not applied
    res.WriteEndTag();
    res.WriteInt(1, 77);  // what the panel reads next
    res.SetPosition(0);
    Stage stage;
    TShape1* read = stage.shape(shape_type::Nothing);
    // The error is raised only once the stream stands behind the end tag. Were it thrown at tag 24
    // itself, the next word read would be tag 7 of this element and not tag 1 of the panel.
    EXPECT_THROW(read->LoadFromRes(res), EReadError);
    EXPECT_EQ(read->ShapeType, shape_type::Nothing);
    EXPECT_EQ(res.ReadWord(), 1) << "the reader stopped after the element's end tag";

    // A panel reading its children logs the fault and reads on.
    FormElementKinds kinds;
    AddShapeElements(kinds);
    // The checks above moved the stream past the record, so it is wound back and the same bytes go
    // through the registered loader, into a new shape.
    res.SetPosition(0);
    TShape1* onPanel = stage.shape(shape_type::Nothing);
    EXPECT_NO_THROW(kinds.Find(form_kind::Shape)->load(*onPanel, res));
    EXPECT_EQ(res.ReadWord(), 1);
}

// --- Figures ---

QImage painted(TShape1& shape)
{
    // White differs from the yellow fill that isFill looks for, and it lets a test hide the
    // outline by choosing a white pen.
    shape.SetColor(clWhite);
    return shape.RenderImage();
}

bool isFill(const QImage& image, int x, int y)
{
    // The match is exact, so an edge pixel that mixes the fill with another colour does not count
    // as filled.
    return image.pixelColor(x, y) == ToQColor(clYellow);
}

TEST(ShapeFigure, ASquareOnAWideElementIsTheSmallerSideAtTheTopLeftAndFilledWhole)
{
    Stage stage;
    TShape1* s = stage.shape(shape_type::Square, 100, 40);
    s->FillColor = clYellow;
    s->PenColor = clBlack;
    // The side is the smaller of 100 and 40, so the square spans 0 to 40 both ways and the point
    // at x = 60 below lies outside it.
    EXPECT_EQ(ShapeFigurePath(shape_type::Square, 100, 40, 1).boundingRect(), QRectF(0, 0, 40, 40));
    const QImage image = painted(*s);
    EXPECT_TRUE(isFill(image, 20, 20));  // its own centre
    EXPECT_TRUE(isFill(image, 2, 37));   // a corner, just inside the pen
    EXPECT_FALSE(isFill(image, 60, 20)) << "the element right of the square stays unfilled";
}

TEST(ShapeFigure, TheFillFollowsThePathNotWhatLiesUnderIt)
{
    // A flood fill would stop at a line crossing the figure, or leak where the outline has
    // the pen's colour in the background; the path fill covers the figure exactly.
    struct Case {
        int type;
        // A negative outside point means there is none to test: the rectangle takes up the whole
        // element and leaves no background.
        QPoint inside, outside;
    } cases[] = {
        {shape_type::Rectangle, {95, 35}, {-1, -1}},
        {shape_type::Ellipse, {50, 20}, {2, 2}},
        {shape_type::Circle, {20, 20}, {3, 3}},
        {shape_type::RoundRect, {50, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ShapeTypeNames().value(c.type).toStdString());
        Stage stage;
        TShape1* s = stage.shape(c.type, 100, 40);
        s->PenWidth = 2;
        s->FillColor = clYellow;
        s->PenColor = clWhite;  // the outline in the background's colour
        const QImage image = painted(*s);
        EXPECT_TRUE(isFill(image, c.inside.x(), c.inside.y()));
        if (c.outside.x() >= 0) {
            EXPECT_FALSE(isFill(image, c.outside.x(), c.outside.y()));
        }
        // Single points could miss a gap in the fill, so the filled pixels are also counted over
        // the whole image.
        int filled = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                filled += isFill(image, x, y);
        const double area = ShapeFigurePath(c.type, 100, 40, 2).boundingRect().width()
                            * ShapeFigurePath(c.type, 100, 40, 2).boundingRect().height();
        // An ellipse covers pi/4 of its bounding box, about 0.785, hence the lower share for round
        // figures; the remaining margin is for the pen, which is white and not counted. A 100 by
        // 40 box needs more than 3400 filled pixels for a rectangle, and a 40 by 40 box more than
        // 880 for a circle.
        EXPECT_GT(filled, area * (c.type == shape_type::Ellipse || c.type == shape_type::Circle ? 0.55 : 0.85));
    }
}

TEST(ShapeFigure, CornersAndLines)
{
    // Pen width 0 gives rounded figures square corners; width 4 rounds them by 20 x 20.
    EXPECT_TRUE(ShapeFigurePath(shape_type::RoundRect, 100, 40, 0).contains(QPointF(0.2, 0.2)));
    EXPECT_FALSE(ShapeFigurePath(shape_type::RoundRect, 100, 40, 4).contains(QPointF(1, 1)));
    EXPECT_EQ(ShapeLine(shape_type::LineDiagonalUp, 100, 40), ShapeLine(shape_type::LineUp, 100, 40));
    // Lines end on the last pixel and not on the size: for 100 by 40 the far ends are x = 99 and y
    // = 39, so a line along the bottom or right edge is still inside the element.
    EXPECT_EQ(ShapeLine(shape_type::LineDown, 100, 40), QLineF(0, 39, 99, 39));
    EXPECT_EQ(ShapeLine(shape_type::LineRight, 100, 40), QLineF(99, 0, 99, 39));
    EXPECT_EQ(ShapeLine(shape_type::LineDiagonalDown, 100, 40), QLineF(0, 0, 99, 39));
    // A type that is not a line gives a null line, and a line type gives an empty figure path, so
    // either function can be asked about the other's types without drawing anything.
    EXPECT_TRUE(ShapeLine(shape_type::Picture, 100, 40).isNull());
    EXPECT_TRUE(ShapeFigurePath(shape_type::LineUp, 100, 40, 1).isEmpty());
}

// --- Bar codes ---

TEST(ShapeBarCode, InterleavedTwoOfFiveBarsOfAKnownNumber)
{
    // "12": start 1010; the digits' bars (1 = wide-narrow-narrow-narrow-wide) interleaved
    // with the spaces of 2 (narrow-wide-narrow-narrow-wide), a wide element three modules;
    // stop 11101.
    EXPECT_EQ(BarCodeModules(QStringLiteral("12"), barcode::Interleaved2of5),
              QStringLiteral("1010") + QStringLiteral("111010001010111000") + QStringLiteral("11101"));
}

TEST(ShapeBarCode, AValueTheSymbologyCannotCarrySaysWhy)
{
    // The reason is only a word the message must contain, in any case, so the wording may change
    // around it. The last value has fourteen digits, one more than EAN-13 holds.
    struct Case {
        const char* value;
        int symbology;
        const char* reason;
    } cases[] = {
        {"12a", barcode::Interleaved2of5, "digits"},
        {"", barcode::Interleaved2of5, "no value"},
        {"12345678901234", barcode::Ean13, "long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QString error;
        // The empty result is what marks a refused value; the error text only explains it, and the
        // argument can be left out.
        EXPECT_TRUE(BarCodeModules(QString::fromLatin1(c.value), c.symbology, &error).isEmpty());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive)) << error.toStdString();
    }
    // The control draws the reason in place of bars, and keeps going.
    TBarCode1 code(nullptr);
    code.SetBounds(0, 0, 160, 60);
    code.SetText(QStringLiteral("ABC"));
    // The problem can be asked for before anything has been drawn, and with the symbology left at
    // its default, which does not take letters.
    EXPECT_FALSE(code.Problem().isEmpty());
    const QImage image = code.RenderImage();
    EXPECT_EQ(image.size(), QSize(160, 60));
}

TEST(ShapeBarCode, TheControlDrawsItsBarsAcrossItsWidth)
{
    TBarCode1 code(nullptr);
    code.SetBounds(0, 0, 200, 60);
    code.SetText(QStringLiteral("1234567890"));
    // With the text shown, its digits could add dark pixels to the scanned row and upset the count
    // of edges.
    code.SetShowText(false);
    const QImage image = code.RenderImage();
    int edges = 0;
    // Counts the changes between dark and light along row 30, half way down. A bar touching the
    // first or last column would show one edge less, so the exact 58 also requires a light margin
    // on both sides.
    for (int x = 1; x < image.width(); ++x)
        edges += (image.pixelColor(x, 30).lightness() < 128) != (image.pixelColor(x - 1, 30).lightness() < 128);
    // Every bar has two edges: ten digits are 5 pairs of 5 bars, plus 2 start and 2 stop bars.
    EXPECT_EQ(edges, 2 * (25 + 4));
}

// --- Inner controls ---

TEST(ShapeInner, EachTypeMakesItsControlOnceNamedAfterTheElement)
{
    Stage stage;
    TShape1* meter = stage.shape(shape_type::Meter, 120, 80);
    // The name is set before MakeInnerControls because the inner control takes its own name from
    // it when it is made.
    meter->ElementName = QStringLiteral("SPEED");
    meter->MakeInnerControls();
    auto* gauge = dynamic_cast<TInstrument1*>(meter->InnerControl());
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->Name(), QStringLiteral("SPEED"));
    EXPECT_EQ(gauge->BoundsRect().Left, 1);
    // The gauge is inset by one pixel on each side: 120 - 2 = 118.
    EXPECT_EQ(gauge->Width(), 118);
    meter->ShapeType = shape_type::ChartPie;  // a later type change keeps the control
    // A second call finds the control already made and leaves it, so the shape still holds the
    // gauge although its type now says pie chart.
    meter->MakeInnerControls();
    EXPECT_EQ(meter->InnerControl(), gauge);

    TShape1* chart = stage.shape(shape_type::ChartPie, 120, 80);
    chart->ElementName = QStringLiteral("SALES");
    chart->MakeInnerControls();
    auto* pie = dynamic_cast<TChart1*>(chart->InnerControl());
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->SeriesName, QStringLiteral("SALES_PIE"));
    EXPECT_EQ(chart->Align(), alClient);

    TShape1* code = stage.shape(shape_type::BarCode, 120, 80);
    code->ElementName = QStringLiteral("CODE");
    code->MakeInnerControls();
    ASSERT_TRUE(code->InnerControl());
    // The inner names differ by kind: the gauge has the element's name as it is, the bar code adds
    // _BARCODE, and the pie chart's series adds _PIE.
    EXPECT_EQ(code->InnerControl()->Name(), QStringLiteral("CODE_BARCODE"));
    EXPECT_EQ(code->InnerControl()->Text(), QStringLiteral("123456"));
}

TEST(ShapeInner, InstrumentNeedlesAndChartPoints)
{
    TInstrument1 meter(nullptr, TInstrumentKind::Meter);
    // The scale runs from 0 to 100 and the needle turns 1.2 degrees for each unit, so 50 gives 150
    // - 60 = 90, straight up. Values beyond either end stop there, as 250 does at 30 and -5 at
    // 150, and text that is not a number counts as 0.
    for (const auto& [value, angle] : std::vector<std::pair<const char*, double>>{
             {"0", 150}, {"50", 90}, {"100", 30}, {"250", 30}, {"-5", 150}, {"x", 150}}) {
        meter.SetText(QString::fromLatin1(value));
        EXPECT_DOUBLE_EQ(meter.NeedleAngle(), angle) << value;
    }
    TInstrument1 compass(nullptr, TInstrumentKind::Compass);
    compass.SetText(QStringLiteral("90"));  // east
    EXPECT_DOUBLE_EQ(compass.NeedleAngle(), 0);

    // Blanks around the label and the number are dropped. Three of the five entries are skipped:
    // one without an equals sign, one without a label and one whose value is not a number.
    const auto points = ChartPointsOf(QStringLiteral("North=12; South = 3.5;bad;=4;West=x"), TChartKind::Pie);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].label, QStringLiteral("South"));
    EXPECT_DOUBLE_EQ(points[1].value, 3.5);
    // A Gantt entry is label=start:end, and value holds the end, not the length: Build starts at 5
    // and has value 12, not 7. Test has no end and is skipped.
    const auto tasks = ChartPointsOf(QStringLiteral("Design=0:5;Build=5:12;Test=12"), TChartKind::Gantt);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_DOUBLE_EQ(tasks[1].start, 5);
    EXPECT_DOUBLE_EQ(tasks[1].value, 12);
}

TEST(ShapeInner, AChartDrawsItsSeries)
{
    Stage stage;
    TShape1* shape = stage.shape(shape_type::ChartBar, 200, 150);
    shape->MakeInnerControls();
    shape->InnerControl()->SetText(QStringLiteral("A=1;B=5;C=3"));
    // The reference picture comes from a second stage set up the same way but without the text, so
    // a difference between the two can only come from the series.
    const QImage empty = [&] {
        Stage other;
        TShape1* s = other.shape(shape_type::ChartBar, 200, 150);
        s->MakeInnerControls();
        return other.panel->RenderImage();
    }();
    EXPECT_NE(stage.panel->RenderImage(), empty) << "the bars show";
}

// --- Inspector ---

TEST(ShapeInspector, RowsFillAndApplyToTheSelection)
{
    Stage stage;
    TShape1* a = stage.shape(shape_type::Rectangle);
    TShape1* b = stage.shape(shape_type::Rectangle);
    ASSERT_EQ(ShapeInspectorRows().size(), 20u);
    // Row numbers are fixed and separate from the display order. ShapeInspectorOrder lists them as
    // they are shown, with Type in front, while the calls below address it as row 4, the top as
    // row 0 and the alignment as row 19.
    EXPECT_EQ(ShapeInspectorRows()[size_t(ShapeInspectorOrder().front())].caption, QStringLiteral("Type"));
    // The first argument is the whole selection and the second the shape being inspected. A type
    // goes to every selected shape, whereas the alignment further down changes only the inspected
    // one.
    SetShapeInspectorValue({a, b}, *a, 4, QStringLiteral("Circle"));
    EXPECT_EQ(a->ShapeType, shape_type::Circle);
    EXPECT_EQ(b->ShapeType, shape_type::Circle);
    SetShapeInspectorValue({a, b}, *a, 0, QStringLiteral("not a number"));
    EXPECT_EQ(a->Top(), 0) << "an entry that is not a number keeps the value";
    SetShapeInspectorValue({a, b}, *a, 19, QStringLiteral("Client"));
    EXPECT_EQ(a->Align(), alClient);
    EXPECT_EQ(b->Align(), alNone) << "the position changes the inspected shape only";
    EXPECT_EQ(FillShapeInspector(*a).value(4), QStringLiteral("Circle"));
    // Switching to a bar code makes its control at the redraw; a meter waits for the record.
    SetShapeInspectorValue({b}, *b, 4, QStringLiteral("Bar Code"));
    ASSERT_TRUE(b->InnerControl());
    // A bar code made through the inspector starts with ten digits, unlike the 123456 that
    // MakeInnerControls gives it.
    EXPECT_EQ(b->InnerControl()->Text(), QStringLiteral("1234567890"));
    SetShapeInspectorValue({a}, *a, 4, QStringLiteral("Meter"));
    EXPECT_FALSE(a->InnerControl());
}

}  // namespace
}  // namespace zentra::test
