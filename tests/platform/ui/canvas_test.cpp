/*
 * Draws into QImage buffers and checks the result by pixel. The first tests drive a TCanvas
 * directly between Begin and End, covering edges, clipping, text measuring and images. The Render
 * tests build forms with controls and take one picture with RenderImage, which goes through the
 * controls' own painting. Checks look at chosen points or count coloured pixels in a rectangle,
 * and avoid exact glyph shapes so that font rendering may vary. Some pictures are also saved for
 * viewing.
 */
#include "platform/ui/canvas.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The white fill is needed: a new QImage has undefined contents, and the tests treat each pixel
// that is not white as drawn.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

TColor at(const QImage& img, int x, int y)
{
    return FromQColor(img.pixelColor(x, y));
}

// Counts exact matches in r, whose right and bottom edges are excluded. ColorToRGB turns a system
// colour such as clBtnFace into the actual colour that a pixel can hold. The rectangle must lie
// inside the image.
int countColor(const QImage& img, const TRect& r, TColor color)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += at(img, x, y) == ColorToRGB(color);
    return n;
}

// The area less the white pixels. Antialiased edge pixels count too, as they are not pure white.
int countNotWhite(const QImage& img, const TRect& r)
{
    return r.Width() * r.Height() - countColor(img, r, clWhite);
}

// Writes for example ui_form.png to the tests' output folder. The pictures are for a person to
// look at; no test here reads one back.
void save(const QImage& img, const char* name)
{
    img.save(test::outputFolder() + "/ui_" + name + ".png");
}

}  // namespace

TEST(Canvas, RectangleExcludesRightAndBottomEdges)
{
    QImage img = blank(20, 20);
    TCanvas c;
    c.Begin(&img);
    c.Pen()->SetColor(clBlue);
    c.Brush()->SetColor(clRed);
    // With the far edges excluded the shape covers columns 2 to 11 and rows 3 to 9, and the pen
    // runs inside that area.
    c.Rectangle(2, 3, 12, 10);
    c.End();
    EXPECT_EQ(at(img, 2, 3), clBlue);     // pen on the top-left corner
    EXPECT_EQ(at(img, 11, 9), clBlue);    // last pixel inside
    EXPECT_EQ(at(img, 12, 9), clWhite);   // right edge excluded
    EXPECT_EQ(at(img, 11, 10), clWhite);  // bottom edge excluded
    EXPECT_EQ(at(img, 6, 6), clRed);      // brush inside
}

TEST(Canvas, ShapesLinesAndClipping)
{
    QImage img = blank(60, 40);
    TCanvas c;
    c.Begin(&img);
    c.Pen()->SetColor(clGreen);
    c.MoveTo(0, 0);
    c.LineTo(10, 0);
    // The pen position moves to the end point although that pixel is left unpainted, so a
    // following line would start there.
    EXPECT_EQ(c.PenPos(), (TPoint{10, 0}));
    c.Brush()->SetColor(clYellow);
    c.Ellipse(20, 0, 40, 20);
    TPoint tri[] = {{45, 5}, {55, 5}, {50, 15}};
    c.Polygon(tri);
    // The clip box is 10 by 10 and lies within the 60 by 20 area filled next, so exactly 100 navy
    // pixels may appear. Without the clip there would be 1200.
    c.SetClipRect(Rect(0, 25, 10, 35));
    c.Brush()->SetColor(clNavy);
    c.FillRect(Rect(0, 20, 60, 40));
    c.ClearClip();
    c.End();
    EXPECT_EQ(at(img, 5, 0), clGreen);
    EXPECT_EQ(at(img, 10, 0), clWhite);  // the end point is not drawn
    EXPECT_EQ(at(img, 30, 10), clYellow);
    EXPECT_EQ(at(img, 20, 0), clWhite);  // outside the ellipse's curve
    EXPECT_EQ(at(img, 50, 8), clYellow);
    EXPECT_EQ(countColor(img, Rect(0, 20, 60, 40), clNavy), 100);  // only the clip box
}

TEST(Canvas, TextOutMeasuresAndDraws)
{
    QImage img = blank(200, 40);
    TCanvas c;
    c.Begin(&img);
    c.Font()->SetName("DejaVu Sans");
    c.Font()->SetSize(10);
    c.Font()->SetColor(clBlack);
    // With a clear brush no background is painted behind the letters, so the count below sees only
    // the text itself.
    c.Brush()->SetStyle(bsClear);
    int w = c.TextWidth("Hello");
    int h = c.TextHeight("Hello");
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 8);
    EXPECT_GT(c.TextWidth("Hello, world"), w);
    c.TextOut(5, 5, "Hello");
    c.End();
    EXPECT_GT(countNotWhite(img, Bounds(5, 5, w, h)), 20);
    // Nothing may be drawn to the right of the measured width; two pixels of slack allow for soft
    // glyph edges.
    EXPECT_EQ(countNotWhite(img, Rect(5 + w + 2, 0, 200, 40)), 0);
}

// Measures are kept by font, text and wrapping width: a text measured again in another
// size, weight or wrapping is measured anew, and the first measure is given back after.
TEST(Canvas, ATextKeepsItsMeasureInEachFont)
{
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetSize(9);
    const QString text = QStringLiteral("Customers of the north");
    const TPoint small = MeasureText(font, text);
    font.SetSize(18);
    const TPoint large = MeasureText(font, text);
    // Twice the font size must give clearly more than one and a half times the width. An exact
    // factor of two is not expected, because glyph widths are rounded and hinted.
    EXPECT_GT(large.X, small.X + small.X / 2);
    EXPECT_GT(large.Y, small.Y);
    font.SetStyle(FontStyle(fsBold));
    EXPECT_GT(MeasureText(font, text).X, large.X);
    font.SetStyle(0);
    // Compared for equality: the bold measure taken in between must not have replaced the one for
    // the normal weight.
    EXPECT_EQ(MeasureText(font, text), large);
    // The width limit is the one measured at size 9. At size 18 the text is much wider, so it has
    // to break and grow taller than one line.
    EXPECT_GT(MeasureText(font, text, small.X).Y, large.Y);  // wrapped onto more lines
    font.SetSize(9);
    EXPECT_EQ(MeasureText(font, text), small);
    EXPECT_GT(MeasureText(font, text + QStringLiteral(" and east")).X, small.X);
}

TEST(Canvas, DrawTextWrapsAndCalculates)
{
    TCanvas c;  // measuring needs no device
    c.Font()->SetName("DejaVu Sans");
    QString text = "one two three four five six seven eight nine ten";
    TRect single = Rect(0, 0, 1000, 0);
    // dtCalcRect draws nothing and writes the needed size back into the rectangle, which is why
    // the rectangles are variables and start with height 0.
    c.DrawText(text, single, dtCalcRect | dtSingleLine);
    TRect wrapped = Rect(0, 0, 80, 0);
    c.DrawText(text, wrapped, dtCalcRect | dtWordBreak);
    EXPECT_LE(wrapped.Width(), 80);
    // Ten words in 80 pixels must take more than three lines, with the single line's height as the
    // measure.
    EXPECT_GT(wrapped.Height(), 3 * single.Height());

    QImage img = blank(100, 100);
    c.Begin(&img);
    c.Font()->SetColor(clBlack);
    // The box is only 20 pixels high, too little for the wrapped text, so lines must be cut off at
    // its bottom.
    TRect box = Rect(10, 10, 90, 30);
    c.DrawText(text, box, dtWordBreak);  // clipped to the box
    c.End();
    EXPECT_GT(countNotWhite(img, box), 0);
    EXPECT_EQ(countNotWhite(img, Rect(0, 31, 100, 100)), 0);
}

TEST(Canvas, TextRectFillsAndClips)
{
    QImage img = blank(100, 30);
    TCanvas c;
    c.Begin(&img);
    c.Brush()->SetColor(clAqua);
    // Fills the rectangle with the brush and then draws the text from (2, 2), cut at the
    // rectangle's edges. The text is longer than 30 pixels, so the check to the right of it would
    // see any overflow.
    c.TextRect(Rect(0, 0, 30, 20), 2, 2, "A rather long text");
    c.End();
    EXPECT_EQ(at(img, 28, 18), clAqua);
    EXPECT_EQ(countNotWhite(img, Rect(30, 0, 100, 30)), 0);
}

TEST(Canvas, DrawsImagesStretched)
{
    QImage src(2, 2, QImage::Format_RGB32);
    src.fill(Qt::red);
    QImage img = blank(20, 20);
    TCanvas c;
    c.Begin(&img);
    c.Draw(0, 0, src);
    // The 2 by 2 source is spread over 10 by 10 pixels, and (19, 19) is the last of them. The
    // unstretched copy ends at (1, 1), which is why (2, 2) must stay white.
    c.StretchDraw(Rect(10, 10, 20, 20), src);
    c.End();
    EXPECT_EQ(at(img, 1, 1), clRed);
    EXPECT_EQ(at(img, 2, 2), clWhite);
    EXPECT_EQ(at(img, 19, 19), clRed);
}

TEST(Render, FormWithControlsRendersToAnImage)
{
    // The controls are created with the form as owner, so it deletes them. SetParent is a separate
    // step that decides where each one is shown.
    TForm form(nullptr);
    form.SetCaption("Customer");
    form.SetClientWidth(360);
    form.SetClientHeight(240);
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("File");
    menu->Items()->Add(file);
    form.SetMenu(menu);
    auto* top = new TPanel(&form);
    top->SetParent(&form);
    top->SetAlign(alTop);
    top->SetHeight(40);
    top->SetCaption("Header");
    top->SetColor(clSkyBlue);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(10, 50, 0, 0);
    label->SetCaption("Name");
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(80, 48, 150, 21);
    edit->SetText("Alpha Ltd");
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    check->SetBounds(80, 80, 120, 17);
    check->SetCaption("Active");
    check->SetChecked(true);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(270, 200, 75, 25);
    button->SetCaption("OK");
    auto* status = new TStatusBar(&form);
    status->SetParent(&form);
    status->SetSimpleText("Ready");
    form.Show();

    QImage img = form.RenderImage();
    save(img, "form");
    ASSERT_EQ(img.width(), form.Width());
    // Control positions count from the client area, while the image includes the frame, caption
    // and menu. These insets convert one into the other.
    TRect nc = form.NonClientInsets();
    // Caption bar, the header panel's colour, the edit's white face, its text.
    EXPECT_EQ(at(img, form.Width() / 2, 8), ColorToRGB(clActiveCaption));
    // The header is 40 high, so 20 is its middle, and x = 5 keeps clear of the caption text and
    // the edge.
    EXPECT_EQ(at(img, nc.Left + 5, nc.Top + 20), clSkyBlue);
    // The edit covers client columns 80 to 229 and rows 48 to 68. Column 225 is inside it but
    // beyond the short text, so the bare face shows.
    EXPECT_EQ(at(img, nc.Left + 225, nc.Top + 60), clWhite);
    EXPECT_GT(countNotWhite(img, Bounds(nc.Left + 82, nc.Top + 50, 100, 17)), 10);
    // The status bar sits at the bottom of the client area.
    EXPECT_EQ(status->Top(), form.ClientHeight() - status->Height());
}

TEST(Render, HiddenControlsAreNotDrawn)
{
    TForm form(nullptr);
    // Without a border the image has no frame, so client positions can be used as image positions
    // unchanged.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 100, 100);
    form.SetColor(clWhite);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 50, 50);
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvNone);
    EXPECT_EQ(at(form.RenderImage(), 30, 30), clRed);
    panel->Hide();
    // Each RenderImage paints afresh, so with the panel hidden the form's white shows at the same
    // point.
    EXPECT_EQ(at(form.RenderImage(), 30, 30), clWhite);
}

TEST(Render, GridPaintsCellsThroughOnDrawCell)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetColCount(4);
    grid->SetRowCount(6);
    grid->SetCells(0, 0, "Code");
    grid->SetCells(1, 1, "A-100");
    std::vector<std::pair<int, int>> painted;
    grid->OnDrawCell = [&](TObject*, int col, int row, TRect r, TGridDrawState state) {
        painted.push_back({col, row});
        if (col == 2 && row == 3) {
            // During rendering the grid's own canvas points at the picture, so the handler paints
            // through it into the cell's rectangle.
            grid->Canvas()->Brush()->SetColor(clLime);
            grid->Canvas()->FillRect(r);
        }
    };
    QImage img = form.RenderImage();
    save(img, "grid");
    // Four columns by six rows: the handler is called for fixed cells as well as for normal ones.
    EXPECT_EQ(painted.size(), 24u);
    // The cell rectangle is relative to the grid. It fits the image directly because the form has
    // no border and the grid fills it.
    TRect cell = grid->CellRect(2, 3);
    EXPECT_EQ(at(img, cell.Left + 3, cell.Top + 3), clLime);
    TRect fixed = grid->CellRect(1, 0);
    EXPECT_EQ(at(img, fixed.Left + fixed.Width() / 2, fixed.Top + 3), ColorToRGB(clBtnFace));
}

TEST(Render, GalleryOfControls)
{
    TForm form(nullptr);
    form.SetCaption("Gallery");
    form.SetClientWidth(480);
    form.SetClientHeight(300);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    bar->SetShowCaptions(true);
    for (const char* caption : {"New", "Open", "-", "Save"}) {
        auto* b = new TToolButton(&form);
        b->SetParent(bar);
        // In this list "-" is not a caption but asks for a divider.
        if (QString(caption) == "-")
            b->SetStyle(tbsDivider);
        else
            b->SetCaption(caption);
    }
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    pc->SetBounds(5, 35, 230, 200);
    for (const char* caption : {"General", "Notes"}) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetCaption(caption);
        // A sheet joins through SetPageControl and not SetParent; only then does Pages(0) return
        // it as the parent for the tree below.
        sheet->SetPageControl(pc);
    }
    auto* tree = new TTreeView(&form);
    tree->SetParent(pc->Pages(0));
    tree->SetAlign(alClient);
    TTreeNode* root = tree->Items()->Add(nullptr, "Customers");
    tree->Items()->AddChild(root, "Alpha");
    tree->Items()->AddChild(root, "Beta");
    tree->Items()->Add(nullptr, "Suppliers");
    // Children stay hidden in a collapsed node, so it is opened after they are added and the
    // selected "Beta" can be seen.
    root->Expand();
    tree->SetSelected(root->Item(1));
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(245, 35, 110, 90);
    list->Items()->SetText("Athens\nPatras\nVolos");
    // Index 1 is the second item, so its highlight is looked for one item height further down.
    list->SetItemIndex(1);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(365, 35, 110, 21);
    combo->Items()->SetText("EUR\nUSD");
    combo->SetItemIndex(0);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(245, 135, 230, 60);
    memo->Lines()->SetText("A memo wraps its long lines at the edge of the box.\nSecond line");
    auto* progress = new TProgressBar(&form);
    progress->SetParent(&form);
    progress->SetBounds(245, 205, 230, 17);
    progress->SetPosition(50);
    auto* radio = new TRadioButton(&form);
    radio->SetParent(&form);
    radio->SetBounds(365, 65, 110, 17);
    radio->SetCaption("Retail");
    radio->SetChecked(true);
    auto* status = new TStatusBar(&form);
    status->SetParent(&form);
    status->AddPanel().Text = "Ready";
    status->AddPanel().Text = "3 records";
    form.Show();
    QImage img = form.RenderImage();
    save(img, "gallery");
    TRect nc = form.NonClientInsets();
    // Half of the progress bar's inside is filled with the highlight colour.
    int y = nc.Top + 205 + 8;
    // The bar is 230 wide and stands at 50, so the fill ends about 115 pixels in. The point at 60
    // lies in the filled half and the one at 200 in the empty half.
    EXPECT_EQ(at(img, nc.Left + 245 + 60, y), ColorToRGB(clHighlight));
    EXPECT_EQ(at(img, nc.Left + 245 + 200, y), ColorToRGB(clBtnFace));
    // The selected list item is highlighted.
    EXPECT_EQ(at(img, nc.Left + 245 + 100, nc.Top + 35 + 2 + list->ItemHeight() + 3), ColorToRGB(clHighlight));
}

TEST(Canvas, BoldTreeNodesDrawHeavierTextThanTheirNormalTwins)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 240, 120);
    auto* tree = new TTreeView(&form);
    tree->SetParent(&form);
    tree->SetAlign(alClient);
    tree->SetColor(clWhite);
    // Both nodes carry the same text at the same level, so any difference in the pixel count comes
    // from the weight.
    TTreeNode* normal = tree->Items()->Add(nullptr, "Activities (3)");
    TTreeNode* bold = tree->Items()->Add(nullptr, "Activities (3)");
    bold->SetBold(true);
    EXPECT_TRUE(bold->Bold());
    EXPECT_FALSE(normal->Bold());
    // Only the tree is rendered, not the form, so rows are measured from the top of the tree.
    QImage img = tree->RenderImage();
    save(img, "tree_bold");
    const int h = tree->ItemHeight();
    // Counts the drawn pixels of one row. The image is captured by reference, so after a new
    // rendering is assigned to img the same lambda measures the new picture.
    auto ink = [&](int row) { return countNotWhite(img, Rect(20, 2 + row * h, 200, 2 + (row + 1) * h)); };
    // At least a tenth more is asked for, in whole numbers: with 200 pixels in the normal row the
    // bold one needs more than 220.
    EXPECT_GT(ink(1), ink(0) * 11 / 10);
    // Back to normal: both rows alike again.
    bold->SetBold(false);
    img = tree->RenderImage();
    EXPECT_EQ(ink(0), ink(1));
}
