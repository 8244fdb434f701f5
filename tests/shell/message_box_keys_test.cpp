// The message box as a keyboard user meets it, on the real widgets (offscreen): Enter
// presses the default button, which is "no" where "yes" throws something away; text typed
// while the box is up reaches the field under it once the box is gone; the box is as high
// as its text with its buttons in a row at the bottom right.

#include "shell/shared_dialogs.h"

#include "core/context/gui_mode.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/shell/key_presses.h"
#include "tests/shell/ui_fixtures.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

const QList<QStringList> kRows{
    {"DLG_ATTENTION", "Attention", "Προσοχή"},
    {"DLG_YES", "Yes", "Ναι"},
    {"DLG_NO", "No", "Όχι"},
    {"DLG_CONTINUE", "Continue", "Συνέχεια"},
    {"A_USERS_MESSAGE", "%s", "%s"},
    {"QUESTION_TO_SAVE_DATA", "Save the changes?", "Αποθήκευση;"},
    {"QUESTION_TO_CLOSE_FORM", "Close the form without saving its changes?", "Κλείσιμο;"},
    {"QUESTION_TO_PROCEED_DELETION", "Delete this record?", "Διαγραφή;"},
};

using test::press;
using test::type;

class MessageBoxKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGuiMode(true);
        ui::SetInteractive(true);
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        ui::ProcessReleases();
        ui::SetInteractive(false);
        SetGuiMode(false);
    }

    // Runs `user` once the box is up and has taken the focus; the box it saw.
    void whenTheBoxIsUp(std::function<void(TYesNoForm*)> user)
    {
        QTimer::singleShot(0, [this, user] {
            auto* box = dynamic_cast<TYesNoForm*>(Screen()->ActiveForm());
            if (!box) {
                ADD_FAILURE() << "no message box is the active window";
                return;
            }
            seen = box;
            user(box);
        });
    }

    test::ScopedMessages messages{kRows, "ENGLISH"};
    TRef<TYesNoForm> seen;
};

TEST_F(MessageBoxKeysTest, EnterPressesTheDefaultButtonWhichIsTheSafeAnswer)
{
    struct Case {
        const char* body;
        Qt::Key key;
        bool yes;
    };
    const Case cases[] = {
        {"QUESTION_TO_SAVE_DATA", Qt::Key_Return, true},
        {"QUESTION_TO_SAVE_DATA", Qt::Key_Escape, false},
        // Enter keeps the unsaved changes and the record.
        {"QUESTION_TO_CLOSE_FORM", Qt::Key_Return, false},
        {"QUESTION_TO_CLOSE_FORM", Qt::Key_Enter, false},
        {"QUESTION_TO_PROCEED_DELETION", Qt::Key_Return, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        bool defaultFocused = false;
        whenTheBoxIsUp([&](TYesNoForm* box) {
            const bool safe = YesLosesData(c.body);
            defaultFocused = (safe ? box->Button2 : box->Button1)->Focused();
            press(c.key);
        });
        EXPECT_EQ(AskUserMessage("DLG_ATTENTION", c.body, {}, "DLG_YES", "DLG_NO"), c.yes);
        EXPECT_TRUE(defaultFocused);
    }
    // The unsafe answer is still there for whoever means it.
    whenTheBoxIsUp([](TYesNoForm*) {
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
    });
    EXPECT_TRUE(AskUserMessage("DLG_ATTENTION", "QUESTION_TO_CLOSE_FORM", {}, "DLG_YES", "DLG_NO"));
}

// The close question of a form with edits is one box, Save / Don't save / Cancel in that
// order at the bottom right: Enter and Esc keep the form (Cancel), Tab reaches the others.
TEST_F(MessageBoxKeysTest, TheCloseQuestionIsOneBoxWhoseEnterAndEscKeepTheForm)
{
    struct Case {
        const char* name;
        QList<Qt::Key> keys;
        UnsavedChanges answer;
    };
    const Case cases[] = {
        {"Enter", {Qt::Key_Return}, UnsavedChanges::Cancel},
        {"keypad Enter", {Qt::Key_Enter}, UnsavedChanges::Cancel},
        {"Esc", {Qt::Key_Escape}, UnsavedChanges::Cancel},
        {"Tab, Enter", {Qt::Key_Tab, Qt::Key_Return}, UnsavedChanges::Save},
        {"Tab twice, Enter", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, UnsavedChanges::Discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList captions;
        bool cancelFocused = false, inOrder = false;
        whenTheBoxIsUp([&](TYesNoForm* box) {
            captions << box->Caption() << box->lab->Caption();
            for (TButton* button : {box->Button1, box->Button3, box->Button2})
                captions << button->Caption();
            cancelFocused = box->Button2->Focused();
            inOrder = box->Button1->Left() < box->Button3->Left() && box->Button3->Left() < box->Button2->Left()
                      && box->Button2->Left() + box->Button2->Width() <= box->ClientWidth();
            if (c.keys.size() == 1 && c.keys[0] == Qt::Key_Return) {
                EXPECT_TRUE(box->RenderImage().save(test::outputFolder() + "/message_box_save_question.png"));
            }
            for (Qt::Key key : c.keys)
                press(key);
        });
        EXPECT_EQ(AskSaveChangesBox("Customer card"), c.answer);
        ASSERT_EQ(captions.size(), 5);
        EXPECT_EQ(captions[0], "zentra/Attention");
        EXPECT_TRUE(captions[1].contains("Customer card") && captions[1].contains("Save the changes?"))
            << captions[1].toStdString();
        EXPECT_EQ(captions.mid(2), (QStringList{"Save", "Don't save", "Cancel"}));
        EXPECT_TRUE(cancelFocused) << "Cancel is not the default";
        EXPECT_TRUE(inOrder) << "the buttons are not Save, Don't save, Cancel from the left";
    }
}

TEST_F(MessageBoxKeysTest, TextTypedWhileTheBoxIsUpReachesTheFieldAfterIt)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 120);
    auto* name = new TEdit(&form);
    name->SetParent(&form);
    name->SetBounds(10, 10, 200, 22);
    form.Show();
    form.FocusControl(name);
    QCoreApplication::processEvents();
    type("Ab");
    ASSERT_EQ(name->Text(), "Ab");

    // The user goes on typing as the box comes up, then answers it with Enter.
    whenTheBoxIsUp([](TYesNoForm*) {
        type("Epsilon Mu");
        press(Qt::Key_Return);
    });
    ShowUserMessage("A_USERS_MESSAGE", "The code is taken");
    QCoreApplication::processEvents();
    EXPECT_EQ(name->Text(), "AbEpsilon Mu");

    // A space on its own presses the box's button, as it always has.
    whenTheBoxIsUp([](TYesNoForm*) { press(Qt::Key_Space, " "); });
    EXPECT_TRUE(AskUserMessage("DLG_ATTENTION", "QUESTION_TO_SAVE_DATA", {}, "DLG_YES", "DLG_NO"));
    QCoreApplication::processEvents();
    EXPECT_EQ(name->Text(), "AbEpsilon Mu");
}

TEST_F(MessageBoxKeysTest, TheBoxFitsItsTextWithTheButtonsAtTheBottomRight)
{
    struct Case {
        const char* name;
        QString body;
        bool twoButtons;
    };
    const Case cases[] = {
        {"one line, two buttons", "Save the changes?", true},
        {"a long text, one button", QString("The record could not be saved. ").repeated(12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int lastBottom = 0;
        whenTheBoxIsUp([&](TYesNoForm* box) {
            const int width = box->ClientWidth(), height = box->ClientHeight();
            for (TButton* button : {box->Button1, box->Button2}) {
                if (!button->Visible())
                    continue;
                EXPECT_LE(box->lab->Top() + box->lab->Height(), button->Top());  // below the text
                EXPECT_GE(button->Left(), width / 2);                            // on the right
                EXPECT_LE(button->Left() + button->Width(), width);
                EXPECT_GE(button->Top() + button->Height(), height - 14);  // at the bottom
            }
            if (box->Button1->Visible() && box->Button2->Visible()) {
                EXPECT_LT(box->Button1->Left(), box->Button2->Left());  // yes, then no
            }
            lastBottom = height;
            EXPECT_TRUE(box->RenderImage().save(test::outputFolder() + "/message_box_"
                                                + QString(c.name).replace(' ', '_').remove(',') + ".png"));
            press(Qt::Key_Escape);
        });
        if (c.twoButtons)
            AskUserMessage("DLG_ATTENTION", "A_USERS_MESSAGE", {c.body}, "DLG_YES", "DLG_NO");
        else
            ShowUserMessage("A_USERS_MESSAGE", c.body);
        // A line of text leaves no large empty box; a long text gets the room it needs.
        if (c.twoButtons) {
            EXPECT_LT(lastBottom, 130);
        } else {
            EXPECT_GT(lastBottom, 130);
        }
    }
}

}  // namespace
}  // namespace zentra
