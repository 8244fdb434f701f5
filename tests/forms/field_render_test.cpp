// Every editor kind of a data-entry field drawn on a form, kept as a picture in the test
// output folder.

#include "forms/edit_field.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "tests/platform/format/settings_fixtures.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

// Every kind on one form, with Greek values, drawn the way a form renders to a picture.
TEST(FieldRender, EveryKindDrawsItsValue)
{
    test::AppSettingsGuard greek(test::commaDayFirst());
    TForm window(nullptr);
    window.SetBorderStyle(bsNone);  // the picture is the client area: editors lie where they say
    window.SetBounds(0, 0, 420, 430);
    const std::pair<TEdType, QString> kinds[] = {
        {TEdType::etEdit, u"Καλημέρα"_s}, {TEdType::etCombo, u"Αθήνα"_s}, {TEdType::etCheck, u"1"_s},
        {TEdType::etList, u"1 1"_s},      {TEdType::etMemo, u"Α\r\nΒ"_s}, {TEdType::etDate, u"25/12/2026"_s},
        {TEdType::etImage, {}},           {TEdType::etTime, u"14.30"_s},  {TEdType::etCode, u"if x = 1 then"_s},
    };
    int top = 10;
    std::vector<TEdit1*> fields;
    for (const auto& [kind, value] : kinds) {
        auto* field = new TEdit1(&window);
        field->SetParent(&window);
        field->SetBounds(130, top, 200, kind == TEdType::etMemo || kind == TEdType::etCode ? 42 : 21);
        field->SetEditKind(kind);
        if (TListBox* list = field->ListEditor())
            list->Items()->SetText(u"πρώτο\r\nδεύτερο\r\nτρίτο"_s);
        if (TImage* image = field->ImageEditor()) {
            QImage picture(40, 20, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            image->Picture()->SetImage(picture);
        }
        field->SetPrompt(QString::fromLatin1(EditKindCaption(kind)));
        field->FinishLoading();
        field->SetEditorText(value);
        fields.push_back(field);
        top += field->EditorControl()->Height() + 8;
    }
    const QImage picture = window.RenderImage();
    EXPECT_TRUE(picture.save(test::outputFolder() + u"/field_editors.png"_s));
    for (TEdit1* field : fields) {
        const TControl* editor = field->EditorControl();
        int dark = 0;
        for (int y = editor->Top() + 2; y < editor->Top() + editor->Height() - 2; ++y)
            for (int x = editor->Left() + 2; x < editor->Left() + editor->Width() - 2; ++x)
                dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 5) << EditKindCaption(field->Typ);
    }
}

}  // namespace
}  // namespace zentra
