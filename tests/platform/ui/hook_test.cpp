/*
 * Follows input messages from the Send, Post and Deliver functions through the installed hooks,
 * which may rewrite a message or mark it handled, to the forms, menus and controls that act on it.
 * HookTest gives its tests a shown form with three edits and a memo, the first edit focused, and
 * ScopedHook keeps a hook installed for one scope. The last test needs no form: it checks the
 * numbers that MessageWords makes from a message.
 */
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// Installs a hook for the length of a test.
struct ScopedHook {
    explicit ScopedHook(TAppHookHandler h) : id(AppHook::Install(std::move(h))) {}
    ~ScopedHook() { AppHook::Remove(id); }
    int id;
};

class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        for (int i = 0; i < 3; ++i) {
            // The form owns the edits and the memo, so these raw pointers live as long as the form
            // unless a test deletes one itself.
            edits[i] = new TEdit(form.get());
            edits[i]->SetParent(form.get());
        }
        memo = new TMemo(form.get());
        memo->SetParent(form.get());
        form->Show();
        edits[0]->SetFocus();
    }
    std::unique_ptr<TForm> form;
    TEdit* edits[3] = {};
    TMemo* memo = nullptr;
};

}  // namespace

TEST_F(HookTest, EnterRewrittenToTabMovesToTheNextField)
{
    // The hook changes the key in the message itself and leaves the shift state alone, so
    // Shift+Enter becomes Shift+Tab and walks back from edits[1] to edits[0].
    ScopedHook hook([](TAppMessage& m, bool&) {
        if (m.Kind == TAppMessageKind::KeyDown && m.Key == VK_RETURN && !dynamic_cast<TMemo*>(m.Target))
            m.Key = VK_TAB;
    });
    SendKey(form.get(), VK_RETURN);
    EXPECT_EQ(form->ActiveControl(), edits[1]);
    SendKey(form.get(), VK_RETURN, ShiftBit(ssShift));
    EXPECT_EQ(form->ActiveControl(), edits[0]);
    // In the memo Enter stays Enter: a new line.
    memo->SetFocus();
    SendChars(form.get(), "a");
    SendKey(form.get(), VK_RETURN);
    SendChars(form.get(), "b");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(form->ActiveControl(), memo);
}

TEST_F(HookTest, HandledMessagesNeverReachTheControl)
{
    int keyDowns = 0;
    edits[0]->OnKeyDown = [&](TObject*, quint16&, TShiftState) { ++keyDowns; };
    ScopedHook hook([](TAppMessage& m, bool& handled) {
        if (m.Key == VK_UP || m.Key == VK_DOWN)
            handled = true;
    });
    SendKey(form.get(), VK_DOWN);
    EXPECT_EQ(keyDowns, 0);
    // A key the hook lets through must still arrive, which proves that the zero above came from
    // the hook and not from an unconnected handler.
    SendKey(form.get(), 'X');
    EXPECT_EQ(keyDowns, 1);
}

TEST_F(HookTest, ChainRunsInInstallOrderAndStopsAtTheFirstHandler)
{
    QStringList order;
    // Both hooks write to order, which is declared before them so that they are removed before the
    // list is destroyed.
    ScopedHook first([&](TAppMessage& m, bool& handled) {
        order << "first";
        if (m.Kind == TAppMessageKind::MouseDown && m.Button == mbMiddle)
            handled = true;
    });
    ScopedHook second([&](TAppMessage&, bool&) { order << "second"; });
    int downs = 0;
    edits[1]->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    SendClick(edits[1], 3, 3, mbMiddle);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(order, (QStringList{"first", "first", "second"}));  // down stopped at first; up went on
    // Neither hook handles the left button, so this time the press reaches the edit.
    SendClick(edits[1], 3, 3, mbLeft);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(form->ActiveControl(), edits[1]);  // a click focuses
}

TEST_F(HookTest, WheelTurnedIntoArrowPresses)
{
    // A later layer scrolls a list by posting arrow keys for the wheel.
    QList<quint16> keys;
    edits[0]->OnKeyDown = [&](TObject*, quint16& key, TShiftState) { keys << key; };
    ScopedHook hook([&](TAppMessage& m, bool& handled) {
        // Only wheel messages are translated, so the arrow presses sent from inside the hook
        // cannot start the loop again.
        if (m.Kind != TAppMessageKind::MouseWheel)
            return;
        for (int i = 0; i < 3; ++i)
            SendKey(m.Target, m.WheelDelta < 0 ? VK_DOWN : VK_UP);
        handled = true;
    });
    TAppMessage wheel;
    wheel.Kind = TAppMessageKind::MouseWheel;
    wheel.WheelDelta = -120;
    wheel.Target = edits[0];
    EXPECT_TRUE(DeliverInput(wheel));  // no screen test: the hook chain's own test of the message it is handed
    EXPECT_EQ(keys, (QList<quint16>{VK_DOWN, VK_DOWN, VK_DOWN}));
}

TEST_F(HookTest, KeyPreviewAndMenuShortcuts)
{
    auto* menu = new TMainMenu(form.get());
    auto* save = new TMenuItem(form.get());
    save->SetCaption("Save");
    save->SetShortCut(ShortCut('S', ShiftBit(ssCtrl)));
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    menu->Items()->Add(save);
    form->SetMenu(menu);
    SendKey(form.get(), 'S', ShiftBit(ssCtrl));
    EXPECT_EQ(saves, 1);
    // A disabled item must ignore its shortcut too, so the count stays at 1.
    save->SetEnabled(false);
    SendKey(form.get(), 'S', ShiftBit(ssCtrl));
    EXPECT_EQ(saves, 1);

    form->SetKeyPreview(true);
    // With key preview on, the form's handler gets each character before the focused edit does,
    // and since the key is passed by reference the edit inserts the changed one.
    form->OnKeyPress = [](TObject*, QChar& key) { key = key.toUpper(); };
    SendChars(form.get(), "abc");
    EXPECT_EQ(edits[0]->Text(), "ABC");
}

TEST_F(HookTest, TypingFiresChangeAndHonoursMaxLength)
{
    int changes = 0;
    edits[0]->OnChange = [&](TObject*) { ++changes; };
    edits[0]->SetMaxLength(4);
    SendChars(form.get(), "hello");
    EXPECT_EQ(edits[0]->Text(), "hell");
    SendKey(form.get(), VK_HOME);
    SendKey(form.get(), VK_DELETE);
    SendChars(form.get(), QString(QChar(VK_BACK)));  // nothing before the cursor
    EXPECT_EQ(edits[0]->Text(), "ell");
    // Four inserted characters and one deletion make five changes. The "o" beyond the maximum
    // length and the backspace at the start of the text alter nothing.
    EXPECT_GE(changes, 5);
    // A null character swallows the key: "1" is dropped, while "x" goes in at the cursor, still at
    // the start, and brings "ell" back to the limit of 4.
    edits[0]->OnKeyPress = [](TObject*, QChar& key) {
        if (key.isDigit())
            key = QChar();
    };
    SendChars(form.get(), "1x");
    EXPECT_EQ(edits[0]->Text(), "xell");
}

TEST_F(HookTest, PostedInputArrivesLaterAndNeverAtADeadTarget)
{
    QList<quint16> keys;
    edits[1]->OnKeyDown = [&](TObject*, quint16& key, TShiftState) { keys << key; };
    TAppMessage m;
    m.Kind = TAppMessageKind::KeyDown;
    m.Key = VK_DOWN;
    m.Target = edits[1];
    PostInput(m);
    PostInput(m);
    // The same variable is reused for another target, so the two messages posted before must have
    // kept edits[1] as theirs.
    m.Target = edits[2];
    PostInput(m);
    EXPECT_TRUE(keys.isEmpty());
    // The third message is still waiting when its target dies. It has to be dropped during
    // processEvents, not delivered through the stale pointer.
    delete edits[2];
    QCoreApplication::processEvents();
    EXPECT_EQ(keys, (QList<quint16>{VK_DOWN, VK_DOWN}));
}

TEST_F(HookTest, AltAcceleratorsFocusClickAndToggle)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("&Name");
    // The label's accelerator moves the focus to this edit instead of to the label.
    label->SetFocusControl(edits[2]);
    auto* save = new TButton(form.get());
    save->SetParent(form.get());
    save->SetCaption("&Save");
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    auto* check = new TCheckBox(form.get());
    check->SetParent(form.get());
    check->SetCaption("Fish && &Chips");
    SendKey(form.get(), 'N', ShiftBit(ssAlt));
    EXPECT_EQ(form->ActiveControl(), edits[2]);
    SendKey(form.get(), 'S', ShiftBit(ssAlt));
    EXPECT_EQ(saves, 1);
    SendKey(form.get(), 'C', ShiftBit(ssAlt));
    EXPECT_TRUE(check->Checked());
    SendKey(form.get(), 'F', ShiftBit(ssAlt));  // "&&" marks no accelerator
    // Alt+C focused the check box as well as toggling it, and Alt+F must leave that focus where it
    // is.
    EXPECT_EQ(form->ActiveControl(), check);
    EXPECT_EQ(saves, 1);
}

TEST(MessageWordsTest, AsTheFrameworkNumbersThem)
{
    struct Case {
        TAppMessageKind kind;
        TMouseButton button;
        quint32 msg;
    } cases[] = {
        {TAppMessageKind::KeyDown, mbLeft, 0x100},     {TAppMessageKind::KeyUp, mbLeft, 0x101},
        {TAppMessageKind::MouseMove, mbLeft, 0x200},   {TAppMessageKind::MouseDown, mbLeft, 0x201},
        {TAppMessageKind::MouseUp, mbRight, 0x205},    {TAppMessageKind::MouseDblClick, mbLeft, 0x203},
        {TAppMessageKind::MouseDown, mbMiddle, 0x207}, {TAppMessageKind::MouseDblClick, mbMiddle, 0x209},
        {TAppMessageKind::MouseWheel, mbLeft, 0x20A},
    };
    for (const auto& c : cases) {
        // The button selects the number for mouse messages: a press is 0x201 for the left button
        // and 0x207 for the middle one. In the key, move and wheel rows it is only a placeholder.
        TAppMessage m;
        m.Kind = c.kind;
        m.Button = c.button;
        EXPECT_EQ(MessageWords(m).Msg, c.msg);
    }
    TAppMessage key;
    key.Key = VK_TAB;
    EXPECT_EQ(MessageWords(key).WParam, 9u);
    TAppMessage wheel;
    wheel.Kind = TAppMessageKind::MouseWheel;
    wheel.WheelDelta = -120;
    wheel.X = 10;
    wheel.Y = 20;
    wheel.Shift = ShiftBit(ssCtrl);
    TMessageWords w = MessageWords(wheel);
    // The upper half of WParam holds the wheel delta as a signed 16-bit value: -120 is stored as
    // 0xFF88, and without the cast to qint16 it would read as 65416. The lower half holds the key
    // flags, 0x08 for Ctrl, and LParam has Y above X.
    EXPECT_EQ(qint16(w.WParam >> 16), -120);  // negative: turned towards the user
    EXPECT_EQ(w.WParam & 0xFFFF, 0x08u);
    EXPECT_EQ(w.LParam, (20 << 16) | 10);
}
