/*
 * Plays the user of the shared dialogs from code and checks what each dialog showed and answered.
 * For the message boxes and input dialogs, a handler set with ui::SetModalHandler takes the place
 * of the modal wait: it receives the form, reads or edits its controls, clicks a button and
 * returns the form's modal result, from which the call under test makes its answer. So the handler
 * has to be installed before the call. The box tests also need GUI mode and record what they saw
 * in the fixture's list. The query form, the combo box and the open dialog are driven directly,
 * without that handler.
 */
#include "shell/shared_dialogs.h"
#include "shell/shared_dialogs_flat_combo.h"

#include "core/context/gui_mode.h"
#include "platform/base/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/shell/ui_fixtures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace zentra {
namespace {

// Each row is a code, its English text and its Greek text. A_USERS_MESSAGE is just a placeholder,
// so the caller's argument becomes the whole body. EMPTY_BODY is present but has no words in
// either language, which is a different case from a code that the table lacks.
const QList<QStringList> kRows{
    {"DLG_ATTENTION", "Attention", "Προσοχή"},
    {"DLG_YES", "Yes", "Ναι"},
    {"DLG_NO", "No", "Όχι"},
    {"DLG_CONTINUE", "Continue", "Συνέχεια"},
    {"A_USERS_MESSAGE", "%s", "%s"},
    {"QUESTION_TO_SAVE_DATA", "Save the data?", "Αποθήκευση;"},
    {"EMPTY_BODY", "", ""},
};

// Holds copies of the texts and button states, so a test can compare them after the call has
// returned and the box may be gone. The fields yes and no are the captions of Button1 and Button2.
struct SeenBox {
    QString caption, body, yes, no;
    bool yesVisible = false, noVisible = false;
};

// Turns GUI mode on for the test and takes both the mode and the modal handler back afterwards.
// The handler is process-wide and captures this fixture, so leaving it installed would let a later
// test call into a destroyed object.
class SharedDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { SetGuiMode(true); }
    void TearDown() override
    {
        ui::SetModalHandler(nullptr);
        SetGuiMode(false);
    }

    // Plays the user of the boxes with `answer`, recording what each box showed.
    void answerWith(std::function<void(TYesNoForm*)> answer)
    {
        // The answer is captured by value because the handler outlives this call. A second call
        // replaces the handler but keeps the boxes already recorded, so a test that loops either
        // clears the list or looks at its last entry.
        ui::SetModalHandler([this, answer](TCustomForm* f) -> TModalResult {
            // Another kind of form is cancelled and not recorded, which keeps the counts in the
            // tests to message boxes.
            auto* box = dynamic_cast<TYesNoForm*>(f);
            if (!box)
                return mrCancel;
            // Recorded before the answer runs, so the entry shows the box as the user first sees
            // it and not as a click leaves it.
            seen.push_back({box->Caption(), box->lab->Caption(), box->Button1->Caption(), box->Button2->Caption(),
                            box->Button1->Visible(), box->Button2->Visible()});
            answer(box);
            // An answer that presses nothing leaves mrNone. It is turned into mrCancel, which is
            // how the "window closed" case below gets its false.
            return box->ModalResult() == mrNone ? mrCancel : box->ModalResult();
        });
    }

    std::vector<SeenBox> seen;
};

TEST_F(SharedDialogsTest, AskUserMessageTakesEveryTextFromTheTable)
{
    test::ScopedMessages messages(kRows, "ENGLISH");
    answerWith([](TYesNoForm* box) { box->Button1->Click(); });
    // Five texts are looked up by code here. The caption gets the "zentra/" prefix and the body is
    // wrapped in centred markup, whose exact spacing, including the two blanks after FONT, is part
    // of the comparison.
    EXPECT_TRUE(AskUserMessage("DLG_ATTENTION", "QUESTION_TO_SAVE_DATA", {}, "DLG_YES", "DLG_NO"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "zentra/Attention");
    EXPECT_EQ(seen[0].body, "<P align=\"center\"><FONT  size=\"12\" face=\"Verdana\">Save the data?</FONT></P>");
    EXPECT_EQ(seen[0].yes, "Yes");
    EXPECT_EQ(seen[0].no, "No");
    EXPECT_TRUE(seen[0].yesVisible && seen[0].noVisible);
}

TEST_F(SharedDialogsTest, OnlyTheYesButtonAnswersTrue)
{
    test::ScopedMessages messages(kRows, "GREEK");
    struct Case {
        const char* name;
        std::function<void(TYesNoForm*)> answer;
        bool expected;
    };
    // Five ways to leave the box: the End key counts as Button1 and Escape as Button2. The key
    // handler is called directly, so the test needs neither focus nor a real key event.
    const Case cases[] = {
        {"Button1", [](TYesNoForm* b) { b->Button1->Click(); }, true},
        {"Button2", [](TYesNoForm* b) { b->Button2->Click(); }, false},
        {"End key",
         [](TYesNoForm* b) {
             quint16 k = VK_END;
             b->OnKeyDown(b, k, 0);
         },
         true},
        {"Escape key",
         [](TYesNoForm* b) {
             quint16 k = VK_ESCAPE;
             b->OnKeyDown(b, k, 0);
         },
         false},
        {"window closed", [](TYesNoForm*) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.answer);
        EXPECT_EQ(AskUserMessage("DLG_ATTENTION", "A_USERS_MESSAGE", {"x"}, "DLG_YES", "DLG_NO"), c.expected);
    }
    // The list has grown by one box per case, so the last entry belongs to the closed window. Its
    // Greek texts show that the language of the table is used for the caption and the buttons
    // alike.
    EXPECT_EQ(seen.back().caption, QString::fromUtf8("zentra/Προσοχή"));
    EXPECT_EQ(seen.back().yes, QString::fromUtf8("Ναι"));
}

TEST_F(SharedDialogsTest, UserMessageShowsTheTextWithTheContinueButtonOnly)
{
    test::ScopedMessages messages(kRows, "ENGLISH");
    answerWith([](TYesNoForm* box) { box->Button2->Click(); });
    ShowUserMessage("A_USERS_MESSAGE", "Document does not found!");
    ASSERT_EQ(seen.size(), 1u);
    // The angle brackets on both sides pin the text as the full content of the FONT element, with
    // no code or placeholder left around it.
    EXPECT_TRUE(seen[0].body.contains(">Document does not found!<"));
    EXPECT_FALSE(seen[0].yesVisible);
    // The single button is Button2, the one that otherwise answers no, here captioned from
    // DLG_CONTINUE. A handler for these messages therefore has to click Button2.
    EXPECT_TRUE(seen[0].noVisible);
    EXPECT_EQ(seen[0].no, "Continue");
}

TEST_F(SharedDialogsTest, ABodyWithAnEmptyTranslationIsReportedFirst)
{
    test::ScopedMessages messages(kRows, "ENGLISH");
    answerWith([](TYesNoForm* box) { box->Button1->Click(); });
    EXPECT_TRUE(AskUserMessage("DLG_ATTENTION", "EMPTY_BODY", {}, "DLG_YES", "DLG_NO"));
    // One call gives two boxes: first the report that names the code, then the question itself
    // with an empty body. The handler clicks Button1 on both, and the call still answers true.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].body.contains("message : EMPTY_BODY is not found !\r\n report to zentra VEL"));
    EXPECT_EQ(seen[1].body, "<P align=\"center\"><FONT  size=\"12\" face=\"Verdana\"></FONT></P>");
}

// Without a messages table (the project manager runs before any login) a box still says
// what it has to say: a message's own words, English captions and buttons, never codes
// (a message box "DLG_ATTENTION" with a blank button was all a user saw).
TEST_F(SharedDialogsTest, WithoutATableTheTextAndEnglishCaptionsAreShown)
{
    // No ScopedMessages is created in this test, so the texts cannot come from a table. The
    // question reads "Save the changes?" here, while the table of the other tests says "Save the
    // data?", which tells the two sources apart.
    answerWith([](TYesNoForm* box) { box->Button2->Click(); });
    EXPECT_FALSE(AskUserMessage("DLG_ATTENTION", "QUESTION_TO_SAVE_DATA", {}, "DLG_YES", "DLG_NO"));
    ShowUserMessage("A_USERS_MESSAGE", "Cannot create the INI file <base>/ORVORESOURCES/DEVELOPER.INI");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "zentra/Attention");
    EXPECT_TRUE(seen[0].body.contains(">Save the changes?<")) << "the platform's question in its own words";
    EXPECT_EQ(seen[0].yes, "Yes");
    EXPECT_EQ(seen[1].caption, "zentra/Attention");
    // The body is markup, so the angle brackets of the message have to arrive escaped. Unescaped,
    // <base> would be taken for a tag and vanish from the path the user reads.
    EXPECT_TRUE(seen[1].body.contains(">Cannot create the INI file &lt;base&gt;/ORVORESOURCES/DEVELOPER.INI<"))
        << seen[1].body.toStdString();
    EXPECT_EQ(seen[1].no, "Continue");
}

// A table without the platform's own codes (a project made with the wizard's defaults, a
// client before its login loads the table) still shows the message and English captions.
TEST_F(SharedDialogsTest, ATableWithoutThePlatformsCodesShowsTheMessageInEnglish)
{
    // The table has one row, and none of the codes this call needs is in it: not A_USERS_MESSAGE,
    // not the caption and not the Continue button.
    test::ScopedMessages messages({{"QUESTION_TO_SAVE_DATA", "Save the data?", "Αποθήκευση;"}}, "ENGLISH");
    answerWith([](TYesNoForm* box) { box->Button2->Click(); });
    ShowUserMessage("A_USERS_MESSAGE", "no such table: OV_USER");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "zentra/Attention");
    EXPECT_TRUE(seen[0].body.contains(">no such table: OV_USER<")) << seen[0].body.toStdString();
    EXPECT_EQ(seen[0].no, "Continue");
    // An empty message is no box at all.
    ShowUserMessage("A_USERS_MESSAGE", "  ");
    // The message is two blanks, so blank text counts as empty too. The one box counted is still
    // the earlier one.
    EXPECT_EQ(seen.size(), 1u);
}

// Every box says what its key stands for: the platform's codes their own words where the
// table lacks them, a text asked as a key itself (plain, never markup), a code without any
// words the "not found" report first. Captions and buttons likewise.
TEST_F(SharedDialogsTest, EveryBoxCarriesTheTextOfItsKey)
{
    const QString draft = QStringLiteral("The message was a draft one! Do you realy want to SEND the message?");
    struct Case {
        const char* name;
        bool table;  // a table without the platform's codes, else none at all
        QString body;
        QString shown;       // inside the box's markup
        bool reportedFirst;  // the "is not found" box comes before it
    };
    const Case cases[] = {
        {"a text as the key, no table", false, draft, draft, false},
        {"a text as the key, a table without it", true, draft, draft, false},
        {"a text with markup characters", true, QStringLiteral("Delete <all>?"), QStringLiteral("Delete &lt;all&gt;?"),
         false},
        {"a platform code the table lacks", true, QStringLiteral("QUESTION_TO_PROCEED_DELETION"),
         QStringLiteral("Delete this record?"), false},
        {"a code nobody has words for", true, QStringLiteral("NO_SUCH_CODE"), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional lets a case run with no table at all. It is destroyed at the end of each
        // pass, so the table of one case does not last into the next.
        std::optional<test::ScopedMessages> messages;
        if (c.table)
            messages.emplace(QList<QStringList>{{"QUESTION_TO_SAVE_DATA", "Save the data?", ""}}, "ENGLISH");
        // Without this the boxes of earlier cases would be counted in the size check below.
        seen.clear();
        answerWith([](TYesNoForm* box) { box->Button1->Click(); });
        EXPECT_TRUE(AskUserMessage("DLG_ATTENTION", c.body, {}, "DLG_YES", "DLG_NO"));
        ASSERT_EQ(seen.size(), c.reportedFirst ? 2u : 1u);
        // The question is the last box in either case; when a report comes first, it is entry 0.
        // For the code without words, the question then shows an empty body.
        const SeenBox& box = seen.back();
        if (c.reportedFirst) {
            EXPECT_TRUE(seen[0].body.contains("message : NO_SUCH_CODE is not found !\r\n report to zentra VEL"));
        }
        EXPECT_EQ(box.body, "<P align=\"center\"><FONT  size=\"12\" face=\"Verdana\">" + c.shown + "</FONT></P>");
        EXPECT_EQ(box.caption, "zentra/Attention");
        EXPECT_EQ(box.yes, "Yes");
        EXPECT_EQ(box.no, "No");
    }
}

TEST_F(SharedDialogsTest, NothingIsShownWithoutInteractiveMode)
{
    // Undoes what SetUp switched on. The handler would click yes, so the false answer and the
    // empty list together show that it was not even asked.
    SetGuiMode(false);
    answerWith([](TYesNoForm* box) { box->Button1->Click(); });
    EXPECT_FALSE(AskUserMessage("DLG_ATTENTION", "A_USERS_MESSAGE", {"x"}, "DLG_YES", "DLG_NO"));
    EXPECT_TRUE(seen.empty());
}

TEST_F(SharedDialogsTest, WithNeitherButtonTheBoxStaysOpenUntilOkFreesIt)
{
    // This handler would record a box if it were called. The list staying empty is the proof that
    // the call did not go through the modal wait.
    answerWith([](TYesNoForm*) {});
    // Counted before the call so that forms left on the screen by others do not matter; the test
    // compares with before + 1 and later with before.
    const int before = Screen()->FormCount();
    EXPECT_FALSE(AskUserMessage("DLG_ATTENTION", "A_USERS_MESSAGE", {"x"}, "", ""));
    EXPECT_TRUE(seen.empty());  // returned without waiting
    ASSERT_EQ(Screen()->FormCount(), before + 1);
    // Relies on the newest form being at index 0 of the screen's list.
    auto* box = dynamic_cast<TYesNoForm*>(Screen()->Forms(0));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->Button1->Caption(), "OK");
    box->Button1->Click();
    QCoreApplication::processEvents();  // the released box is freed by the event loop
    ui::ProcessReleases();
    EXPECT_EQ(Screen()->FormCount(), before);
}

// --- The input dialogs ---

class InputDialogTest : public SharedDialogsTest {};

TEST_F(InputDialogTest, ConfirmedFieldsTakeTheEditedTextsCancelledKeepTheDefaults)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        // Starts a new set of fields, with "Customer" as the form's caption. The second pass
        // depends on this reset, because the first one left "Patras" in the City field.
        InputClear("Customer");
        InputItem("Name", "Alpha");
        InputItem("City", "Athens");
        InputItem("Phone", "");
        QString caption;
        ui::SetModalHandler([&](TCustomForm* f) -> TModalResult {
            caption = f->Caption();
            // The edits are numbered from 0 in the order of the InputItem calls, so InputEdit1 is
            // the City field.
            auto* edit = dynamic_cast<TEdit*>(f->FindComponent(u"InputEdit1"));
            EXPECT_NE(edit, nullptr);
            if (edit) {
                EXPECT_EQ(edit->Text(), "Athens");
                EXPECT_EQ(edit->Top(), 35);
                edit->SetText("Patras");
            }
            if (confirm)
                dynamic_cast<TInputForm*>(f)->Button1->Click();
            return f->ModalResult();
        });
        // The edit is changed to "Patras" in both passes. When cancelled, InputGet still returns
        // "Athens", so the edited texts are taken over on confirmation and not while typing. A
        // name that was not added, such as "Fax", reads as empty.
        EXPECT_EQ(InputShow(), confirm);
        EXPECT_EQ(caption, "Customer");
        EXPECT_EQ(InputGet("City"), confirm ? "Patras" : "Athens");
        EXPECT_EQ(InputGet("Name"), "Alpha");
        EXPECT_EQ(InputGet("Fax"), "");
    }
}

TEST_F(InputDialogTest, MoreThanTwentyOneFieldsFailBeforeTheFormIsShown)
{
    InputClear("Too many");
    // The loop includes its upper bound and so adds one field more than MaxInputFields. Adding
    // them must not throw; the limit is checked by InputShow.
    for (int i = 0; i <= MaxInputFields; ++i)
        InputItem(QString::number(i), "");
    bool shown = false;
    ui::SetModalHandler([&](TCustomForm*) {
        shown = true;
        return mrOk;
    });
    EXPECT_THROW(InputShow(), Exception);
    EXPECT_FALSE(shown);
}

TEST_F(InputDialogTest, QueryTextReturnsTheEnteredTextOrEmptyWhenCancelled)
{
    for (const bool confirm : {true, false}) {
        ui::SetModalHandler([&](TCustomForm* f) -> TModalResult {
            auto* input = dynamic_cast<TInputForm*>(f);
            EXPECT_EQ(input->Label1->Caption(), "Note");
            EXPECT_EQ(input->Memo1->Text(), "first");
            input->Memo1->SetText("line 1\nline 2");
            if (confirm)
                input->Button1->Click();
            return f->ModalResult();
        });
        // A cancelled query gives the empty string and not the starting text "first", so a caller
        // must not write the result back unchecked if it wants to keep the old text.
        EXPECT_EQ(InputQueryText("Remarks", "Note", "first"), confirm ? "line 1\nline 2" : "");
    }
}

TEST(QueryFormTest, ListsAboveTheGridAndAScreenshot)
{
    TQForm form(nullptr);
    form.ListBox1->Items()->Add("FIELD_A");
    form.ListBox2->Items()->Add("row");
    EXPECT_EQ(form.ListGrid->FixedCols(), 0);
    EXPECT_EQ(form.ListGrid->DefaultRowHeight(), 15);
    // The bottom edge of the table panel may touch the top of the list panel but not overlap it.
    // The form is not shown in this test, and RenderImage still has to give a picture.
    EXPECT_LE(form.TablePanel->Top() + form.TablePanel->Height(), form.ListPanel->Top());
    EXPECT_FALSE(form.RenderImage().isNull());
}

TEST(FlatComboTest, ChoosingAnItemShowsItsTextThenClickChangeAndChoose)
{
    TVexaFlatComboBox combo(nullptr);
    combo.Items()->Add("Alpha");
    combo.Items()->Add("Beta");
    QStringList events;
    // Records the text as well, to prove that it is already the new item's when the first event
    // fires.
    combo.OnClick = [&](TObject*) { events << "click:" + combo.Text(); };
    combo.OnChange = [&](TObject*) { events << "change"; };
    combo.OnChooseItem = [&](TObject*) { events << "choose"; };
    combo.OnCloseUp = [&](TObject*) { events << "closeup"; };
    combo.SetDroppedDown(true);
    // Stands for a choice made in the native list. Choosing fires click, change and choose; the
    // close-up comes from closing the list afterwards, and opening it records nothing.
    combo.ItemIndexFromPeer(1);
    combo.SetDroppedDown(false);
    EXPECT_EQ(events, QStringList({"click:Beta", "change", "choose", "closeup"}));
    EXPECT_EQ(combo.ItemIndex(), 1);
}

// --- The open dialog ---

TEST(OpenDialogTest, TheDialogWindowBelongsToTheWindowedControlThatOwnsIt)
{
    // Switched on for this test and off again at the end. The inner block makes the form and both
    // dialogs go before that.
    ui::SetInteractive(true);
    {
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        form.Show();
        TZOpenDialog owned(edit);
        TZOpenDialog loose(nullptr);
        EXPECT_EQ(owned.OwnerWindowControl(), edit);
        EXPECT_EQ(loose.OwnerWindowControl(), nullptr);

        // A marker that is neither null nor a real widget and is never dereferenced. If the timer
        // did not run, the comparison at the end would fail instead of passing by chance.
        QWidget* parent = reinterpret_cast<QWidget*>(1);
        // Queued before Execute because Execute does not return until the dialog closes. The timer
        // fires inside the dialog's own event loop, notes the parent and closes the dialog, which
        // makes Execute return false.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            parent = dialog ? dialog->parentWidget() : nullptr;
            if (dialog)
                dialog->close();
        });
        EXPECT_FALSE(owned.Execute());
        // The owner is the edit, but the dialog's parent widget is that of the form the edit sits
        // on.
        EXPECT_EQ(parent, form.Peer()->Widget());
    }
    ui::SetInteractive(false);
}

TEST(FlatComboTest, FlatLookDrawsAFrameAndTheButtonByItsState)
{
    TForm form(nullptr);
    auto* combo = new TVexaFlatComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(0, 0, 120, 21);
    combo->SetColor(clWhite);
    // Renders the control anew for each pixel, so a property set just before is already in the
    // picture. The colour is compared as RGB, which is why the expected system colours go through
    // ColorToRGB.
    auto at = [&](int x, int y) { return FromQColor(combo->RenderImage().pixelColor(x, y)); };
    const int button = combo->ButtonRect().Left;
    EXPECT_EQ(combo->ButtonRect().Width(), TVexaCustomFlatComboBox::ScrollBarWidth + 2);

    // The 3-D look: drawn as any combo box, sunken.
    EXPECT_EQ(at(0, 0), ColorToRGB(clBtnShadow));
    combo->SetCtl3D(false);
    EXPECT_EQ(at(0, 0), ColorToRGB(clWindowFrame));
    EXPECT_EQ(at(3, 10), ColorToRGB(clWhite));

    struct Case {
        const char* name;
        bool flat, dropped;
        TComboBoxStyle style;
        int x, y;
        TColor expected;
    };
    const Case cases[] = {
        {"normal: raised, one pixel lower", false, false, csDropDown, button + 2, 1, clBtnHighlight},
        {"flat: no edge", true, false, csDropDown, button + 2, 2, clBtnFace},
        {"dropped down: pushed", true, true, csDropDown, button + 1, 1, clBtnShadow},
        {"simple: no button", false, false, csSimple, button + 2, 10, clWhite},
    };
    // One combo box serves all cases, so each pass sets all three properties. The list is closed
    // again at the end of the pass, so that the next case does not change the look or style with
    // it still open.
    for (const Case& c : cases) {
        combo->SetFlatButton(c.flat);
        combo->SetStyle(c.style);
        combo->SetDroppedDown(c.dropped);
        EXPECT_EQ(at(c.x, c.y), ColorToRGB(c.expected)) << c.name;
        combo->SetDroppedDown(false);
    }
}

}  // namespace
}  // namespace zentra
