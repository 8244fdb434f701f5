// Command buttons on run-time forms, shown: the record a form file keeps for them, the
// command a click or Enter runs with the button's form as the calling form (and nothing
// while the form is designed or without a windowed interface), the Enter-key order that
// reaches a button after the fields, and a cancel button answering Escape, typed through
// the window.

#include "core/context/gui_mode.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/keys.h"
#include "shell/appl_hook.h"
#include "storage/resources/res_stream.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/shown_forms.h"
#include "tests/support/form_keys.h"

#include <optional>

namespace zentra::test {
namespace {

class CommandButtons : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        shown.emplace(app);
        // The button runs its command on its form's engine and session, its form calling.
        engine->commands().add(QStringLiteral("Note"), [this](CommandCall& call) {
            auto* form = static_cast<TDForm*>(call.form);
            const bool formsSession = form && call.session && call.session == form->Session();
            ran << QStringLiteral("call Note(\"%1\") @%2")
                       .arg(call.args.at(0), formsSession ? form->Desc.FormTitle : QStringLiteral("another session"));
        });
    }
    void TearDown() override
    {
        // The shown forms go while their widgets may: before the shown state ends.
        for (TDForm* form : opened)
            runtime->CloseForm(form, {});
        ui::ProcessReleases();
        shown.reset();
        FormFixture::TearDown();
    }
    // The customer form with two buttons after its three fields (tab numbers 0 to 2).
    TDForm* openWithButtons()
    {
        FormSpec spec = customerForm(TTask::ptEdit, {});
        spec.Groups[0].Buttons = {
            {QStringLiteral("Save it"), QStringLiteral("call Note(\"save\")"), QStringLiteral("SaveButton"), 320, 10,
             90, 25, 3},
            {QStringLiteral("Cancel"), QStringLiteral("call Note(\"cancel\")"), QStringLiteral("CancelButton"), 320, 40,
             90, 25, 4},
        };
        writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
        TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
        if (form && showFormWindow(form))
            opened << form;
        return opened.isEmpty() ? nullptr : form;
    }
    static TCommandBtn* button(TDForm& form, const QString& name)
    {
        return dynamic_cast<TCommandBtn*>(form.FindComponent(name));
    }
    // The country field (the last by tab number) clicked, Enter to reach the first button,
    // then `code` pressed on it.
    void pressOnButton(TDForm& form, Qt::Key code)
    {
        TEdit1* country = nullptr;
        for (TEdit1* f : form.DataFields())
            if (f->TabNumber == 2)
                country = f;
        ASSERT_TRUE(country);
        ASSERT_NO_FATAL_FAILURE(screen::Click(editorOf(country)));
        ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Return));
        ASSERT_EQ(ran, QStringList()) << "reaching the button runs nothing";
        ASSERT_NO_FATAL_FAILURE(test::key(code));
    }
    QStringList ran;
    QList<TDForm*> opened;
    std::optional<ShownForms> shown;
};

TEST_F(CommandButtons, TheFormFileKeepsTheButtonAndItsFont)
{
    TDForm* form = openWithButtons();
    ASSERT_TRUE(form);
    TCommandBtn* save = button(*form, QStringLiteral("SaveButton"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->ComStr, "call Note(\"save\")");
    EXPECT_EQ(save->Caption(), "Save it");
    EXPECT_EQ(save->TabNumber, 3);
    EXPECT_EQ((QList<int>{save->Left(), save->Top(), save->Width(), save->Height()}), (QList<int>{320, 10, 90, 25}));
    EXPECT_TRUE(save->Visible());
    EXPECT_FALSE(save->TabStop());

    // Every tag written comes back, the font style bit by bit.
    save->ShortcutText = QStringLiteral("Ctrl+S");
    save->BitmapName = QStringLiteral("missing.bmp");
    save->Font()->SetName(QStringLiteral("Arial"));
    save->Font()->SetStyle(FontStyle(fsItalic) | FontStyle(fsStrikeOut));
    TRes res;
    save->SaveToRes(res);
    res.SetPosition(0);
    ASSERT_EQ(res.ReadKindWord(), 10002);
    TCommandBtn copy(form);
    copy.LoadFromRes(res);
    EXPECT_EQ(copy.ComStr, save->ComStr);
    EXPECT_EQ(copy.DesignCaption(), "Save it");
    EXPECT_EQ(copy.ShortcutText, "Ctrl+S");
    EXPECT_EQ(copy.BitmapName, "missing.bmp");
    EXPECT_TRUE(copy.Icon().isNull()) << "a picture that does not load leaves none";
    EXPECT_EQ(copy.Font()->Name(), "Arial");
    EXPECT_EQ(copy.Font()->Style(), FontStyle(fsItalic) | FontStyle(fsStrikeOut));
    EXPECT_EQ(copy.TabNumber, 3);
    EXPECT_EQ(res.Position(), res.Size()) << "the reader stops after the end tag";
}

TEST_F(CommandButtons, ClickAndEnterRunTheCommandOnceWithTheButtonsForm)
{
    TDForm* form = openWithButtons();
    ASSERT_TRUE(form);
    TCommandBtn* save = button(*form, QStringLiteral("SaveButton"));
    ASSERT_TRUE(save);
    const QString once = QStringLiteral("call Note(\"save\") @Customer");

    const struct {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    } cases[] = {
        {"a click", [&] { SendClick(save); }, {once}},
        {"Enter on the button", [&] { pressOnButton(*form, Qt::Key_Return); }, {once}},
        {"another key", [&] { pressOnButton(*form, Qt::Key_F12); }, {}},
        {"a click while designing",
         [&] {
             save->SetDesigning(true);
             SendClick(save);
             save->SetDesigning(false);
         },
         {}},
        {"a click without a windowed interface",
         [&] {
             SetGuiMode(false);
             SendClick(save);
             SetGuiMode(true);
         },
         {}},
    };
    for (const auto& c : cases) {
        ran.clear();
        c.act();
        EXPECT_EQ(ran, c.expected) << c.what;
    }
}

TEST_F(CommandButtons, EnterStepsFromTheLastFieldToTheButtonsAndEscapeFindsTheCancelButton)
{
    TDForm* form = openWithButtons();
    ASSERT_TRUE(form);
    TCommandBtn* save = button(*form, QStringLiteral("SaveButton"));
    TCommandBtn* cancel = button(*form, QStringLiteral("CancelButton"));
    ASSERT_TRUE(save && cancel);
    TEdit1* country = nullptr;
    for (TEdit1* f : form->DataFields())
        if (f->TabNumber == 2)
            country = f;
    ASSERT_TRUE(country);
    ASSERT_NO_FATAL_FAILURE(screen::Click(editorOf(country)));

    // The application's hook steps by tab number: the country field, then the first button.
    ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Return));
    EXPECT_EQ(form->ActiveControl(), save);
    EXPECT_TRUE(ran.isEmpty()) << "reaching the button runs nothing";
    ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Return));
    EXPECT_EQ(ran, QStringList{"call Note(\"save\") @Customer"});

    // A button marked as the form's cancel button answers Escape from a field.
    ran.clear();
    cancel->SetCancel(true);
    ASSERT_NO_FATAL_FAILURE(screen::Click(editorOf(country)));
    ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Escape));
    EXPECT_EQ(ran, QStringList{"call Note(\"cancel\") @Customer"});
}

}  // namespace
}  // namespace zentra::test
