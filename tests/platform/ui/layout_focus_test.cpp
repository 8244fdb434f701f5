/*
 * Checks how controls get their bounds, focus, fonts and colors from the tree they sit in:
 * alignment, anchors, frames, tab order, scrolling, docking, inheritance and loading. The tests
 * change one property of a form or control and compare the resulting rectangles, active control or
 * event log with values worked out by hand. The helpers build borderless forms, so that client
 * coordinates start from a known size, and TabOrderTest adds a panel with nested edits that record
 * enter and exit events. Only the wheel test switches to interactive mode, because it needs a real
 * widget to turn the wheel over.
 */
#include "platform/ui/app_hook.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/screen_input.h"

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// A control whose SetBounds keeps its height a multiple of 10.
class SnappingPanel : public TPanel {
public:
    using TPanel::TPanel;
    // Integer division drops the remainder, so a height of 37 becomes 30.
    void SetBounds(int l, int t, int w, int h) override { TPanel::SetBounds(l, t, w, h / 10 * 10); }
};

// Without a border the client area equals the bounds, so the sizes passed in are the ones children
// are aligned to. The form has no owner, and the caller must delete it.
TForm* makeForm(int clientW, int clientH)
{
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, clientW, clientH);
    return form;
}

// The alignment is set last, when the panel already has its parent and the size it should keep:
// the height for alTop and alBottom, the width for alLeft and alRight.
TPanel* panel(TForm* form, TAlign align, int l, int t, int w, int h)
{
    auto* p = new TPanel(form);
    p->SetBounds(l, t, w, h);
    p->SetParent(form);
    p->SetAlign(align);
    return p;
}

}  // namespace

TEST(Align, SidesTakeTheirShareInFrameworkOrder)
{
    std::unique_ptr<TForm> form(makeForm(400, 300));
    // Created in an order that differs from the alignment order.
    TPanel* client = panel(form.get(), alClient, 0, 0, 10, 10);
    TPanel* left = panel(form.get(), alLeft, 0, 0, 50, 10);
    TPanel* bottom = panel(form.get(), alBottom, 0, 0, 10, 20);
    TPanel* top = panel(form.get(), alTop, 0, 0, 10, 30);
    TPanel* right = panel(form.get(), alRight, 0, 0, 60, 10);
    // Top and bottom take the full width first, leaving 30 to 280. Left and right share that
    // height, and the client gets what remains between 50 and 340, although it was created first.
    struct Case {
        TPanel* p;
        TRect expected;
    } cases[] = {
        {top, Rect(0, 0, 400, 30)},       {bottom, Rect(0, 280, 400, 300)}, {left, Rect(0, 30, 50, 280)},
        {right, Rect(340, 30, 400, 280)}, {client, Rect(50, 30, 340, 280)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.p->BoundsRect(), c.expected) << c.p->ClassName().toStdString();
    // A resize of the parent re-aligns; hiding a control gives its room away.
    form->SetBounds(0, 0, 500, 300);
    // The right panel keeps its width of 60 and moves to 440, so the client alone absorbs the
    // extra 100.
    EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 440, 280));
    top->Hide();
    EXPECT_EQ(left->BoundsRect(), Rect(0, 0, 50, 280));
    EXPECT_EQ(client->BoundsRect(), Rect(50, 0, 440, 280));
}

TEST(Align, TwoTopControlsStackByTheirTop)
{
    std::unique_ptr<TForm> form(makeForm(200, 200));
    // As a form file loads: placed first, aligned together once loading ends.
    form->DisableAlign();
    // The panel created first is placed lower, at 100 against 5, so the result shows whether
    // stacking goes by position or by creation.
    TPanel* second = panel(form.get(), alTop, 0, 100, 10, 20);
    TPanel* first = panel(form.get(), alTop, 0, 5, 10, 30);
    // While alignment is disabled, setting alTop moves nothing.
    EXPECT_EQ(second->Top(), 100);
    form->EnableAlign();
    EXPECT_EQ(first->Top(), 0);
    EXPECT_EQ(second->Top(), 30);
    // Growing the first pushes the second down.
    first->SetHeight(50);
    EXPECT_EQ(second->Top(), 50);
}

TEST(Align, PanelBordersAndTitleShrinkTheAlignArea)
{
    std::unique_ptr<TForm> form(makeForm(300, 200));
    TPanel* host = panel(form.get(), alClient, 0, 0, 0, 0);
    host->SetBevelOuter(bvRaised);
    host->SetBevelWidth(2);
    host->SetBorderWidth(3);
    host->SetTitleVisible(true);
    auto* inner = new TPanel(form.get());
    inner->SetParent(host);
    inner->SetAlign(alClient);
    // Bevel 2 and border 3 take 5 from each side, giving 5, 295 and 195. The top edge is at 25
    // because the title takes another 20.
    EXPECT_EQ(inner->BoundsRect(), Rect(5, 25, 295, 195));
}

TEST(Align, SetBoundsOverrideIsHonouredByTheLayout)
{
    std::unique_ptr<TForm> form(makeForm(200, 200));
    auto* snap = new SnappingPanel(form.get());
    snap->SetParent(form.get());
    snap->SetBounds(0, 0, 10, 37);
    EXPECT_EQ(snap->Height(), 30);
    snap->SetAlign(alTop);
    // The client must start at the height the override really gave the panel, 30, and not at the
    // 37 asked for, or a gap of 7 would remain.
    TPanel* client = panel(form.get(), alClient, 0, 0, 0, 0);
    EXPECT_EQ(client->Top(), 30);
}

TEST(Align, AnchorsFollowTheParentsSize)
{
    std::unique_ptr<TForm> form(makeForm(200, 100));
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 21);
    edit->SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(120, 70, 75, 25);
    button->SetAnchors(AnchorBit(akRight) | AnchorBit(akBottom));
    // The form grows by 100 and 50. The edit is tied to both sides, so its right edge goes from
    // 110 to 210, while the button is tied to the right and bottom only, so it moves by the whole
    // growth and keeps its size of 75 by 25.
    form->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(edit->BoundsRect(), Rect(10, 10, 210, 31));
    EXPECT_EQ(button->BoundsRect(), Rect(220, 120, 295, 145));
}

TEST(Align, ResizeEventAfterChildrenAligned)
{
    std::unique_ptr<TForm> form(makeForm(200, 200));
    TPanel* client = panel(form.get(), alClient, 0, 0, 0, 0);
    int seenWidth = -1;
    // The handler reads the width of an aligned child, which is 321 only if the children were laid
    // out before the event fired.
    form->OnResize = [&](TObject*) { seenWidth = client->Width(); };
    form->SetBounds(0, 0, 321, 200);
    EXPECT_EQ(seenWidth, 321);
}

TEST(Align, FormClientSizeExcludesTheFrame)
{
    TForm form(nullptr);
    // The client size is what is set here. The outer size follows by adding the frame, and so
    // shrinks to exactly 300 by 200 once the border is gone.
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_GT(form.Width(), 300);
    EXPECT_GT(form.Height(), 200);
    form.SetBorderStyle(bsNone);  // keeps the client size
    EXPECT_EQ(form.Width(), 300);
    EXPECT_EQ(form.Height(), 200);
}

// The tree is First, box with Inner1 and Inner2, then Last, all shown. Tests read the log to see
// which controls were entered and left, and in what order.
class TabOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.reset(makeForm(300, 300));
        first = edit(form.get(), "First");
        box = new TPanel(form.get());
        box->SetParent(form.get());
        inner1 = edit(box, "Inner1");
        inner2 = edit(box, "Inner2");
        last = edit(form.get(), "Last");
        form->Show();
        // The handlers are attached after Show, so focus changes made by showing the form are not
        // logged. Each closure needs its own copy of e, since the loop variable changes.
        for (auto* e : {first, inner1, inner2, last}) {
            e->OnEnter = [this, e](TObject*) { log << "enter " + e->Name(); };
            e->OnExit = [this, e](TObject*) { log << "exit " + e->Name(); };
        }
        box->OnEnter = [this](TObject*) { log << QStringLiteral("enter box"); };
        box->OnExit = [this](TObject*) { log << QStringLiteral("exit box"); };
    }
    TEdit* edit(TWinControl* parent, const char* name)
    {
        // The form owns every edit, whichever control is its parent, so ownership and the tab tree
        // are separate here.
        auto* e = new TEdit(form.get());
        e->SetName(name);
        e->SetParent(parent);
        return e;
    }
    std::unique_ptr<TForm> form;
    TPanel* box = nullptr;
    TEdit *first = nullptr, *inner1 = nullptr, *inner2 = nullptr, *last = nullptr;
    QStringList log;
};

TEST_F(TabOrderTest, TabWalksTheTreeInTabOrderAndWraps)
{
    first->SetFocus();
    QList<TWinControl*> seen;
    for (int i = 0; i < 5; ++i) {
        SendKey(form.get(), VK_TAB);
        seen << form->ActiveControl();
    }
    // Five steps from First go through the panel's edits, wrap after Last and reach Inner1 again.
    // The panel itself is never a stop.
    EXPECT_EQ(seen, (QList<TWinControl*>{inner1, inner2, last, first, inner1}));
    SendKey(form.get(), VK_TAB, ShiftBit(ssShift));
    EXPECT_EQ(form->ActiveControl(), first);
}

TEST_F(TabOrderTest, TabOrderSkipsHiddenDisabledAndNonStops)
{
    // Moving Inner2 to the front pushes Inner1 to position 1, and from here each step takes away
    // the candidate found before it.
    inner2->SetTabOrder(0);
    EXPECT_EQ(inner2->TabOrder(), 0);
    EXPECT_EQ(inner1->TabOrder(), 1);
    first->SetFocus();
    EXPECT_EQ(form->FindNextControl(first, true, true, false), inner2);
    inner2->SetEnabled(false);
    EXPECT_EQ(form->FindNextControl(first, true, true, false), inner1);
    // Hiding the container rules out both inner edits, even though Inner1 itself is still visible
    // and enabled.
    box->Hide();
    EXPECT_EQ(form->FindNextControl(first, true, true, false), last);
    last->SetTabStop(false);
    // Nothing but the starting control is left, and the search answers null instead of returning
    // that control.
    EXPECT_EQ(form->FindNextControl(first, true, true, false), nullptr);
    EXPECT_THROW(inner1->SetFocus(), EComponentError);
}

TEST_F(TabOrderTest, EnterAndExitFireAlongTheContainerChain)
{
    first->SetFocus();
    // Drops the entry for First, so that the log starts with leaving it.
    log.clear();
    inner1->SetFocus();
    inner2->SetFocus();
    last->SetFocus();
    // Exits run from the inner control outwards and enters from the container inwards. Going from
    // Inner1 to Inner2 stays inside the box, so the box logs nothing.
    EXPECT_EQ(log, (QStringList{"exit First", "enter box", "enter Inner1", "exit Inner1", "enter Inner2", "exit Inner2",
                                "exit box", "enter Last"}));
}

TEST_F(TabOrderTest, DestroyingTheFocusedControlLeavesNoDanglingFocus)
{
    inner2->SetFocus();
    delete box;  // takes inner1 and inner2 with it
    EXPECT_EQ(form->ActiveControl(), nullptr);
    last->SetFocus();
    EXPECT_EQ(form->ActiveControl(), last);
    // Taking a control out of the tree must clear the focus just as deleting it does.
    last->SetParent(nullptr);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    delete last;
}

TEST_F(TabOrderTest, ADestroyedChildLeavesItsParentsListsAndTabOrder)
{
    auto* label = new TLabel(form.get());
    label->SetParent(box);
    ASSERT_EQ(box->ControlCount(), 3);
    delete inner1;
    // Neither the z-order nor the tab walk may still hold the freed edit.
    ASSERT_EQ(box->ControlCount(), 2);
    // The label was added last but comes first, because windowless controls are kept below
    // windowed ones.
    EXPECT_EQ(box->Controls(0), label);
    EXPECT_EQ(box->Controls(1), inner2);
    EXPECT_EQ(inner2->TabOrder(), 0);
    const std::vector<TWinControl*> tabs = form->GetTabOrderList();
    // The list holds the containers too, so box appears in it although Tab goes straight from
    // First to Inner2.
    EXPECT_EQ(tabs, (std::vector<TWinControl*>{first, box, inner2, last}));
    first->SetFocus();
    SendKey(form.get(), VK_TAB);
    EXPECT_EQ(form->ActiveControl(), inner2);
    // Windowless controls still go below the windowed ones.
    auto* second = new TLabel(form.get());
    second->SetParent(box);
    EXPECT_EQ(box->IndexOfControl(second), 1);
    EXPECT_EQ(box->IndexOfControl(inner2), 2);
}

TEST(Scrolling, FocusScrollsAControlIntoViewAndPositionMovesChildren)
{
    std::unique_ptr<TForm> form(makeForm(300, 200));
    auto* box = new TScrollBox(form.get());
    box->SetParent(form.get());
    box->SetBorderStyle(bsNone);
    box->SetAlign(alClient);
    TEdit* edits[10];
    for (int i = 0; i < 10; ++i) {
        edits[i] = new TEdit(form.get());
        edits[i]->SetParent(box);
        edits[i]->SetBounds(10, 10 + i * 50, 100, 21);
    }
    form->Show();
    TControlScrollBar* vert = box->VertScrollBar();
    box->UpdateScrollRange();
    // The range ends at the bottom of the last edit: 10 + 450 + 21 = 481.
    EXPECT_EQ(vert->Range(), 10 + 9 * 50 + 21);
    EXPECT_TRUE(vert->IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
    edits[9]->SetFocus();
    // Scrolling stops as soon as the whole edit is visible, with its bottom on the lower edge of
    // the box. As it is the last control, that is also the maximum position.
    EXPECT_EQ(edits[9]->Top() + edits[9]->Height(), box->ClientHeight());
    EXPECT_EQ(vert->Position(), vert->MaxPosition());
    edits[0]->SetFocus();
    // Going up, the box scrolls only until the edit's top is at the edge. The edit lies 10 below
    // the start of the content, so the position is 10 and not 0.
    EXPECT_EQ(vert->Position(), 10);
    EXPECT_EQ(edits[0]->Top(), 0);
    vert->SetPosition(-50);  // clamped
    EXPECT_EQ(vert->Position(), 0);
    EXPECT_EQ(edits[0]->Top(), 10);
    SetPropTextByName(vert, u"Position", "100");
    // This edit lies at 10 + 2 * 50 = 110 in the content, so a position of 100 puts it at 10.
    EXPECT_EQ(edits[2]->Top(), 10);
}

TEST(Docking, AFormDockedIntoAPanelIsPartOfTheHostsTree)
{
    std::unique_ptr<TForm> host(makeForm(400, 300));
    auto* dock = new TPanel(host.get());
    dock->SetParent(host.get());
    dock->SetAlign(alClient);
    dock->SetBevelOuter(bvNone);
    auto* hostEdit = new TEdit(host.get());
    hostEdit->SetParent(host.get());
    hostEdit->SetAlign(alTop);
    std::unique_ptr<TForm> docked(new TForm(nullptr));
    docked->SetCaption("Docked");
    auto* inner = new TEdit(docked.get());
    inner->SetParent(docked.get());
    inner->SetBounds(10, 10, 100, 21);
    // Measured before docking, to compare with the frame that must come back after undocking.
    int framed = docked->Width() - docked->ClientWidth();
    EXPECT_GT(framed, 0);
    docked->SetParent(dock);
    docked->SetAlign(alClient);
    docked->Show();
    host->Show();
    EXPECT_EQ(docked->ClientWidth(), docked->Width());  // no frame inside a parent
    // The bounds are relative to the dock panel, which fills what the edit at the top of the host
    // leaves free.
    EXPECT_EQ(docked->BoundsRect(), Rect(0, 0, 400, 300 - hostEdit->Height()));
    EXPECT_TRUE(inner->Showing());
    EXPECT_EQ(inner->GetParentForm(), host.get());
    hostEdit->SetFocus();
    SendKey(host.get(), VK_TAB);
    // The host's tab walk goes into the docked form, and the host, not the docked form, holds the
    // active control.
    EXPECT_EQ(host->ActiveControl(), inner);
    // Undocking gives the form its own frame again and takes its controls out of the host.
    docked->SetParent(nullptr);
    EXPECT_EQ(host->ActiveControl(), nullptr);
    EXPECT_EQ(docked->Width() - docked->ClientWidth(), framed);
    EXPECT_EQ(inner->GetParentForm(), docked.get());
}

TEST(Appearance, ParentFontAndParentColorFollowTheParent)
{
    std::unique_ptr<TForm> form(makeForm(200, 200));
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetParentColor(true);
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    auto* own = new TLabel(form.get());
    own->SetParent(panel);
    // Changing any part of the font cuts the link to the parent, so the form's new font below must
    // reach the panel and the other label but not this one.
    own->Font()->SetSize(14);  // its own font from now on
    EXPECT_FALSE(own->ParentFont());
    form->Font()->FromText("DejaVu Sans,10,[fsBold],clNavy");
    EXPECT_EQ(panel->Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(label->Font()->Style(), FontStyle(fsBold));
    EXPECT_EQ(label->Font()->Color(), clNavy);
    EXPECT_EQ(own->Font()->Size(), 14);
    EXPECT_NE(own->Font()->Name(), "DejaVu Sans");
    form->SetColor(clCream);
    EXPECT_EQ(panel->Color(), clCream);
    EXPECT_EQ(label->Color(), clCream);
    // Setting a color directly switches ParentColor off, so the form's later change to white stops
    // here.
    panel->SetColor(clRed);
    EXPECT_FALSE(panel->ParentColor());
    form->SetColor(clWhite);
    EXPECT_EQ(panel->Color(), clRed);
}

TEST(Scrolling, WheelScrollsAContainerThatOverflows)
{
    // Shown with its widgets: the wheel turns over the window as the window system gives it.
    ui::SetInteractive(true);
    // Used as a scope guard: the deleter runs even for a null pointer, and also when an ASSERT
    // leaves the test early. It is declared before the form, so the form is destroyed while
    // interactive mode is still on.
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    std::unique_ptr<TForm> form(makeForm(200, 100));
    auto* box = new TScrollBox(form.get());
    box->SetParent(form.get());
    box->SetAlign(alClient);
    auto* tall = new TPanel(form.get());
    tall->SetParent(box);
    // At 400 high in a form of 100, the panel overflows the box and gives the wheel something to
    // scroll.
    tall->SetBounds(0, 0, 50, 400);
    form->Show();
    ASSERT_NO_FATAL_FAILURE(test::screen::Wheel(box->Peer()->Widget(), -1, {}, QPoint(10, 10)));
    EXPECT_GT(box->VertScrollBar()->Position(), 0);
    // The panel starts at 0 in the content, so its top is exactly the negative scroll position.
    EXPECT_EQ(tall->Top(), -box->VertScrollBar()->Position());
}

TEST(Loading, LayoutWaitsUntilTheFormIsLoaded)
{
    std::unique_ptr<TForm> form(makeForm(300, 200));
    form->SetLoading(true);
    // As a form file creates its controls: by class name, then property by property.
    auto* top = static_cast<TPanel*>(FindClass(u"TPanel")->Create(form.get()));
    SetPropTextByName(top, u"Name", "TopPanel");
    SetPropTextByName(top, u"Height", "40");
    SetPropTextByName(top, u"Align", "alTop");
    top->SetParent(form.get());
    auto* label = static_cast<TLabel*>(FindClass(u"TLabel")->Create(form.get()));
    label->SetParent(top);
    SetPropTextByName(label, u"Caption", "A longer caption than the default width");
    // The flag was set on the form only, yet the controls created inside it report loading as
    // well.
    EXPECT_TRUE(top->IsLoading());
    // With alTop and a parent already set, the width would be 300 if the layout did not wait for
    // SetLoading(false).
    EXPECT_EQ(top->Width(), 185);  // not aligned yet
    form->SetLoading(false);
    EXPECT_FALSE(label->IsLoading());
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 40));
    EXPECT_GT(label->Width(), 65);  // auto-sized once loaded
}
