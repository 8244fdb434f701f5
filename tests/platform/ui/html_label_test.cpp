// The HTML label: markup is laid out, never shown as written; plain texts stay plain.

#include "platform/ui/forms.h"
#include "platform/ui/html_label.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Columns of the picture where anything darker than the background was drawn.
int inkColumns(const QImage& image)
{
    int columns = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                ++columns;
                break;
            }
    return columns;
}

QImage render(TLabel& label, const QString& caption)
{
    label.SetCaption(caption);
    return label.RenderImage();
}

TEST(HtmlLabel, LaysOutMarkupAndKeepsPlainTextsPlain)
{
    TForm form(nullptr);
    THtmlLabel html(&form);
    TLabel plain(&form);
    for (TLabel* label : {static_cast<TLabel*>(&html), &plain}) {
        label->SetParent(&form);
        label->SetAutoSize(false);
        label->SetWordWrap(true);
        label->SetBounds(0, 0, 600, 60);
        label->SetColor(clWhite);
        label->Font()->SetColor(clBlack);
    }
    // The message box's markup: only the words are drawn, so they take less room than
    // the markup drawn as text.
    const QString markup = QStringLiteral("<P align=\"center\"><FONT size=\"3\">Invalid user name</FONT></P>");
    const QImage laidOut = render(html, markup);
    const QImage asText = render(plain, markup);
    const QImage words = render(plain, QStringLiteral("Invalid user name"));
    EXPECT_TRUE(html.IsRichText());
    EXPECT_LT(inkColumns(laidOut), inkColumns(asText) / 2);
    EXPECT_NEAR(inkColumns(laidOut), inkColumns(words), inkColumns(words) / 4);
    EXPECT_TRUE(laidOut.save(test::outputFolder() + "/html_label.png"));

    // A plain text with a "<" in it is drawn exactly as the plain label draws it.
    const QString text = QStringLiteral("a < b and c > d, <name>");
    EXPECT_EQ(render(html, text), render(plain, text));
    EXPECT_FALSE(html.IsRichText());
}

TEST(HtmlLabel, FontSizesAboveSevenArePoints)
{
    const struct {
        const char* caption;
        const char* markup;
    } cases[] = {
        {"<FONT  size=\"12\" face=\"Verdana\">x</FONT>", "<FONT  style=\"font-size:12pt\" face=\"Verdana\">x</FONT>"},
        {"<font size=3>x</font>", "<font size=3>x</font>"},
        {"<P>size=\"12\"</P>", "<P>size=\"12\"</P>"},  // not an attribute of FONT
        {"<FONT face=\"Arial\" size=\"9\">a</FONT><FONT size=\"10\">b</FONT>",
         "<FONT face=\"Arial\" style=\"font-size:9pt\">a</FONT><FONT style=\"font-size:10pt\">b</FONT>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlLabelMarkup(QString::fromLatin1(c.caption)), QString::fromLatin1(c.markup)) << c.caption;
}

}  // namespace
}  // namespace zentra
