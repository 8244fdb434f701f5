// Every published property of every standard class, written with texts a script or a
// damaged form file might hand over: each write either works or fails with a clear error
// and leaves the object usable.

#include "platform/ui/application.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace zentra;

// Creates one instance of each listed class through its class info, and feeds every text to every
// property that the class info lists. An instance is not reset between writes, so each text meets
// the state left by the earlier ones. Controls are then put back to plain geometry and painted,
// which checks that they survive rather than what they draw.
TEST(Robustness, BadTextsForEveryPropertyOfEveryClass)
{
    const char* classes[] = {
        "TForm",       "TPanel",       "TScrollBox",  "TLabel",       "TEdit",      "TMemo",       "TButton",
        "TCheckBox",   "TRadioButton", "TComboBox",   "TListBox",     "TScrollBar", "TStringGrid", "TPageControl",
        "TTabSheet",   "TTreeView",    "TSplitter",   "TProgressBar", "TToolBar",   "TToolButton", "TStatusBar",
        "TImage",      "TPaintBox",    "TTimer",      "TMainMenu",    "TPopupMenu", "TMenuItem",   "TOpenDialog",
        "TSaveDialog", "TFontDialog",  "TColorDialog"};
    // "2147483648" is one past the largest 32-bit signed integer, and "$FFFFFFFFFF" needs 40 bits.
    // QString(QChar(0)) holds one NUL character, so it is not empty. "Host" and "Other" are the
    // names of components that exist below.
    const QString texts[] = {"",
                             " ",
                             "[",
                             "]",
                             "[,,]",
                             "[fsBold",
                             "$",
                             "$FFFFFFFFFF",
                             "-99999999999",
                             "2147483648",
                             "999999999",
                             "-1",
                             "0",
                             "clRed",
                             "True",
                             "alClient",
                             "a,b,c,d,e",
                             QString(QChar(0)),
                             QString(10000, u'x'),
                             "Host",
                             "Other",
                             "1e308",
                             "nan"};
    TForm host(nullptr);
    host.SetName("Host");
    host.SetBorderStyle(bsNone);
    host.SetBounds(0, 0, 200, 150);
    auto* other = new TEdit(&host);
    other->SetName("Other");
    other->SetParent(&host);
    for (const char* className : classes) {
        const TClassInfo* info = FindClass(QString::fromLatin1(className));
        ASSERT_NE(info, nullptr) << className;
        TComponent* c = info->Create(&host);
        ASSERT_NE(c, nullptr) << className;
        // A form is a control too, but it is left without a parent; classes that are not controls
        // skip this.
        if (auto* control = dynamic_cast<TControl*>(c); control && !dynamic_cast<TCustomForm*>(c))
            control->SetParent(&host);
        for (const TPropInfo* prop : info->Properties()) {
            for (const QString& text : texts) {
                // Only Exception counts as a refusal; anything else thrown escapes and fails the
                // test.
                try {
                    SetPropText(c, *prop, text);
                } catch (const Exception&) {
                    // a clear refusal is fine
                }
                // Read after refused writes as well, since a refusal must leave the property
                // readable.
                EXPECT_NO_THROW(GetPropText(c, *prop)) << className << "." << prop->name.toStdString();
            }
        }
        // Still usable: it lays out and paints at a sane size.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            // Alignment goes first, as a written "alClient" could otherwise override the bounds.
            control->SetAlign(alNone);
            control->SetBounds(0, 0, 50, 40);
            control->SetVisible(true);
            QImage img(60, 50, QImage::Format_ARGB32_Premultiplied);
            control->PaintTo(img);
        }
    }
}
