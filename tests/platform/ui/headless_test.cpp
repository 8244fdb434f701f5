/*
 * Builds a form in a process without a QApplication, types into it and measures text, all of which
 * must work, then tries to paint it, which must throw.
 */
#include "platform/ui/app_hook.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace zentra;

TEST(WithoutGuiApplication, ModelLaysOutAndWorksButDoesNotDraw)
{
    ui::SetInteractive(true);  // asks for peers, but there is no QApplication
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("A caption of some length");
    EXPECT_GT(label->Width(), 50);  // estimated from the font
    EXPECT_GT(label->Height(), 5);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    EXPECT_FALSE(form.HandleAllocated());
    edit->SetFocus();
    SendChars(&form, "typed");
    EXPECT_EQ(edit->Text(), "typed");
    TCanvas canvas;
    EXPECT_GT(canvas.TextWidth("Hello"), 0);
    // The rectangle starts 40 wide with no height, so a height above one line can only come from
    // dtCalcRect growing r to hold the wrapped words.
    TRect r = Rect(0, 0, 40, 0);
    canvas.DrawText("words that wrap over lines", r, dtCalcRect | dtWordBreak);
    EXPECT_GT(r.Height(), canvas.TextHeight("x"));
    QImage image(10, 10, QImage::Format_ARGB32);
    EXPECT_THROW(form.PaintTo(image), Exception);
    ui::SetInteractive(false);
}
