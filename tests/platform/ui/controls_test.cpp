/*
 * Drives the controls, dialogs and menus as a user would and checks the resulting state and
 * events. Most tests build a form in memory and send clicks and keys straight to the model; the
 * wheel test turns on interactive mode and uses real widgets. Modal forms, message boxes and
 * common dialogs are answered by handlers installed through the ui functions. Those handlers are
 * shared by the whole program, so each test that installs one resets it before it ends.
 */
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/screen_input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <QSet>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace zentra;

TEST(Controls, ComboSelectsByIndexAndByText)
{
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->Items()->SetText("Red\nGreen\nBlue");
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "Green");
    EXPECT_EQ(changes, 0);  // set by code
    // Text set by code is matched to the items without regard to case, so "blue" selects "Blue" at
    // index 2.
    combo->SetText("blue");
    EXPECT_EQ(combo->ItemIndex(), 2);
    form.Show();
    combo->SetFocus();
    // The key is sent to the form and reaches the focused combo, which is why the form is shown
    // and the focus set first. Up moves from index 2 to 1.
    SendKey(&form, VK_UP);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Green");
    combo->Items()->Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(Controls, CheckBoxAndRadioButtons)
{
    TForm form(nullptr);
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    SendClick(check);
    EXPECT_TRUE(check->Checked());
    check->SetAllowGrayed(true);
    // With the grayed state allowed, a click on a checked box goes to grayed instead of unchecked.
    SendClick(check);
    EXPECT_EQ(check->State(), cbGrayed);
    // A change made by code also fires OnClick: two mouse clicks and this call make the 3 counted
    // below.
    check->SetChecked(false);
    EXPECT_EQ(clicks, 3);

    auto* a = new TRadioButton(&form);
    auto* b = new TRadioButton(&form);
    a->SetParent(&form);
    b->SetParent(&form);
    a->SetChecked(true);
    // The two buttons share a parent, which makes them one group, so checking b clears a.
    SendClick(b);
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
}

TEST(Controls, ListBoxSelection)
{
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->Items()->SetText("a\nb\nc\nd");
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    // Skips two whole rows and lands just inside the third. With rows 16 pixels high, y is 2 + 32
    // + 1 = 35, which is index 2.
    SendClick(list, 5, 2 + list->ItemHeight() * 2 + 1);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_GE(clicks, 1);
    list->SetMultiSelect(true);
    // The row picked by the click, index 2, no longer counts after the switch to multiple
    // selection: SelCount sees just 0 and 3.
    list->SetSelected(0, true);
    list->SetSelected(3, true);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_THROW(list->Selected(9), EPropertyError);
}

TEST(Controls, ButtonHandsItsModalResultToTheForm)
{
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    // The handler takes the place of the modal loop: ShowModal calls it with the form and returns
    // what it returns. The click copies the button's modal result to the form, where the handler
    // reads it.
    ui::SetModalHandler([ok](TCustomForm* f) {
        SendClick(ok);
        return f->ModalResult();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Visible());
    ui::SetModalHandler(nullptr);
    // With no handler nobody could answer, so ShowModal returns mrCancel at once. The mrOk of the
    // first run must not carry over.
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(Controls, CloseQueryCanRefuseAndCloseActionDecides)
{
    TForm form(nullptr);
    form.Show();
    bool allow = false;
    // The flag is captured by reference, so changing it later changes the answer without a new
    // handler.
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form.Close();
    EXPECT_TRUE(form.Visible());
    allow = true;
    // The query now passes, so the close action decides: caNone keeps the form open. Without an
    // OnClose handler the default action hides it.
    form.OnClose = [](TObject*, TCloseAction& action) { action = caNone; };
    form.Close();
    EXPECT_TRUE(form.Visible());
    form.OnClose = nullptr;
    form.Close();
    EXPECT_FALSE(form.Visible());
}

TEST(Controls, ReleasedFormIsFreedLater)
{
    // The form must be on the heap, because caFree has it deleted later; a form on the stack would
    // be destroyed a second time at the end of its scope.
    auto* form = new TForm(nullptr);
    TRef<TForm> ref(form);
    form->Show();
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    form->Close();
    EXPECT_TRUE(ref);  // still there while the handler's caller runs
    QCoreApplication::processEvents();
    // Runs the pending releases by hand, so the form is gone by now even if the event loop did not
    // free it.
    ui::ProcessReleases();
    EXPECT_FALSE(ref);
}

// A row keeps its cells' texts together: a cell written in any order, rewritten longer,
// shorter or empty, or cut off by fewer columns must leave its neighbours as they were.
TEST(Controls, StringGridRowKeepsEachCellWhateverTheOrderOfWrites)
{
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetColCount(4);
    grid->SetRowCount(2);
    struct Write {
        int col;
        const char* text;
    };
    // Each case lists its writes in order and the four cells expected afterwards. In "a middle
    // cell shorter", column 1 first gets "long" and then "s", and the row must read a, s, c and an
    // empty cell.
    const struct {
        const char* what;
        std::vector<Write> writes;
        QStringList row;
    } cases[] = {
        {"left to right", {{0, "a"}, {1, "bb"}, {2, "ccc"}, {3, "d"}}, {"a", "bb", "ccc", "d"}},
        {"a gap left empty", {{1, "x"}, {3, "z"}}, {"", "x", "", "z"}},
        {"the gap filled later", {{1, "x"}, {3, "z"}, {2, "yy"}, {0, "w"}}, {"w", "x", "yy", "z"}},
        {"a middle cell longer", {{0, "a"}, {1, "b"}, {2, "c"}, {1, "longer text"}}, {"a", "longer text", "c", ""}},
        {"a middle cell shorter", {{0, "a"}, {1, "long"}, {2, "c"}, {1, "s"}}, {"a", "s", "c", ""}},
        {"a cell emptied", {{0, "a"}, {1, "b"}, {2, "c"}, {1, ""}, {2, "c2"}}, {"a", "", "c2", ""}},
        {"out of range ignored", {{0, "a"}, {4, "no"}, {-1, "no"}}, {"a", "", "", ""}},
    };
    for (const auto& c : cases) {
        grid->SetRowCount(1);  // drops the row the case before wrote
        grid->SetRowCount(2);
        for (const Write& w : c.writes)
            grid->SetCells(w.col, 1, QString::fromUtf8(w.text));
        EXPECT_EQ(grid->Rows(1), c.row) << c.what;
        // Row 0 is never written, so a text here would mean a write had landed in the wrong row.
        EXPECT_EQ(grid->Rows(0), QStringList({"", "", "", ""})) << c.what;
    }
    // Fewer columns cut the row's texts; the cells come back empty when widened again.
    for (const auto& [col, text] : {std::pair{1, "x"}, std::pair{0, "w"}, std::pair{2, "yy"}})
        grid->SetCells(col, 1, QString::fromUtf8(text));
    grid->SetColCount(2);
    EXPECT_EQ(grid->Rows(1), QStringList({"w", "x"}));
    grid->SetColCount(4);
    EXPECT_EQ(grid->Rows(1), QStringList({"w", "x", "", ""}));
    // Writes past the empty column 2 after the cut, so the new text must land in column 3 and not
    // move up into the gap.
    grid->SetCells(3, 1, "z");
    EXPECT_EQ(grid->Rows(1), QStringList({"w", "x", "", "z"}));
}

// A cell written from UTF-8 bytes reads as the decoded text, whether it is ASCII (copied
// into the row as it stands) or not, and leaves its neighbours as they were.
TEST(Controls, StringGridCellFromUtf8ReadsAsItsDecodedText)
{
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    // Some byte strings are split in two because a hex escape takes in all hex digits that follow:
    // "\xFF" directly followed by b would be read as one escape. The case with a NUL gives its
    // length, 3, since a string built from a plain literal would end at the NUL.
    const struct {
        const char* what;
        std::string bytes;
        QString text;
    } cases[] = {
        {"ascii", "Value 1 of 17", QStringLiteral("Value 1 of 17")},
        {"empty", "", QString()},
        {"accented", "Caf\xC3\xA9 M\xC3\xBCller", QStringLiteral(u"Caf\u00E9 M\u00FCller")},
        {"outside the basic plane",
         "a\xF0\x9F\x98\x80"
         "b",
         QStringLiteral(u"a\U0001F600b")},
        {"a leading byte-order mark dropped",
         "\xEF\xBB\xBF"
         "abc",
         QStringLiteral("abc")},
        {"an invalid byte replaced",
         "a\xFF"
         "b",
         QStringLiteral(u"a\uFFFDb")},
        {"a NUL kept", std::string("a\0b", 3), QStringView(u"a\0b", 3).toString()},
    };
    for (const auto& c : cases) {
        grid->SetRowCount(1);
        grid->SetRowCount(2);
        grid->SetCells(0, 1, "left");
        grid->SetCellFromUtf8(1, 1, c.bytes);
        grid->SetCells(2, 1, "right");
        EXPECT_EQ(grid->Rows(1), QStringList({"left", c.text, "right"})) << c.what;
        // Written again over a filled row, and past the columns (ignored).
        grid->SetCellFromUtf8(1, 1, "x");
        // The short "x" in between makes the cell shrink and grow again while both neighbours hold
        // text.
        grid->SetCellFromUtf8(1, 1, c.bytes);
        grid->SetCellFromUtf8(3, 1, "no");
        EXPECT_EQ(grid->Rows(1), QStringList({"left", c.text, "right"})) << c.what << " rewritten";
    }
}

TEST(Controls, StringGridCellsEditorAndSelection)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    grid->SetOptions(grid->Options() | GridOption(goEditing));
    form.Show();
    grid->SetFocus();
    EXPECT_EQ(grid->Cells(5, 5), "");  // out of range reads empty
    grid->SetCells(9, 9, "ignored");
    bool refuse = false;
    grid->OnSelectCell = [&](TObject*, int, int, bool& can) { can = !refuse; };
    // The current cell starts at column 1, row 1, past the fixed column and row, so one step down
    // gives row 2.
    SendKey(&form, VK_DOWN);
    EXPECT_EQ(grid->Row(), 2);
    refuse = true;
    SendKey(&form, VK_DOWN);
    EXPECT_EQ(grid->Row(), 2);
    refuse = false;
    // Typing opens the in-place editor; Enter stores the cell.
    QString stored;
    grid->OnSetEditText = [&](TObject*, int, int, const QString& v) { stored = v; };
    // The first character both opens the editor and goes into it; if it were used up by the
    // opening, the cell would hold just "2".
    SendChars(&form, "42");
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(form.ActiveControl(), grid->InplaceEditor());
    SendKey(&form, VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 2), "42");
    EXPECT_EQ(stored, "42");
    // The focus has to return to the grid, or the characters sent next would not reach it and open
    // the editor again.
    EXPECT_EQ(form.ActiveControl(), grid);
    // Escape drops the edit.
    SendChars(&form, "7");
    SendKey(&form, VK_ESCAPE);
    EXPECT_EQ(grid->Cells(1, 2), "42");
    // Shrinking the grid moves the current cell inside.
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Row(), 1);
    // Left unset here; they are read after MouseToCell has returned true, which the fatal
    // assertion ensures.
    int col, row;
    TRect r = grid->CellRect(2, 1);
    ASSERT_TRUE(grid->MouseToCell(r.Left + 2, r.Top + 2, col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    // A fixed column and row hidden at size 0 (a drop-down list shows neither) still let a
    // point find its cell.
    grid->SetColWidths(0, 0);
    grid->SetRowHeights(0, 0);
    // Read again because hiding the fixed column and row moves the cell; the old rectangle would
    // point at another place.
    r = grid->CellRect(2, 1);
    ASSERT_TRUE(grid->MouseToCell(r.Left + 2, r.Top + 2, col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
}

// A wheel notch over the grid moves its current row; a handler of the grid can take the wheel
// first. Shown with its widgets: the wheel turns over the window as the window system gives it.
TEST(Controls, StringGridWheelMovesTheRow)
{
    ui::SetInteractive(true);
    // Turns interactive mode off when the test ends, also when a fatal assertion returns early.
    // The deleter runs even though the pointer is null. Being declared before the form, it is
    // destroyed after it, so the mode lasts as long as the widgets.
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(alClient);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    form.Show();
    grid->SetRow(2);
    QWidget* widget = grid->Peer()->Widget();
    // A fatal failure inside the helper would return from the helper alone; the wrapper stops the
    // test as well. A notch of 1 moves up, from row 2 to 1, and -1 moves down.
    ASSERT_NO_FATAL_FAILURE(test::screen::Wheel(widget, 1));
    EXPECT_EQ(grid->Row(), 1);
    // Marking the wheel as handled keeps the grid from moving, so the row stays at 1 until the
    // handler is removed.
    grid->OnMouseWheel = [](TObject*, TShiftState, int, TPoint, bool& handled) { handled = true; };
    ASSERT_NO_FATAL_FAILURE(test::screen::Wheel(widget, -1));
    EXPECT_EQ(grid->Row(), 1);
    grid->OnMouseWheel = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::screen::Wheel(widget, -1));
    EXPECT_EQ(grid->Row(), 2);
}

TEST(Controls, PageControlPagesAndNextPage)
{
    TForm form(nullptr);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(&form);
        sheets[i]->SetCaption(QStringLiteral("Page %1").arg(i));
        sheets[i]->SetPageControl(pc);
    }
    EXPECT_EQ(pc->PageCount(), 3);
    // The first page added becomes the active one and the later ones stay hidden behind it.
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    EXPECT_TRUE(sheets[0]->Visible());
    EXPECT_FALSE(sheets[1]->Visible());
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    QStringList shows;
    // Attached after the pages are in place, so the events of the setup are not recorded.
    for (auto* sheet : sheets) {
        sheet->OnShow = [&shows, sheet](TObject*) { shows << "show " + sheet->Caption(); };
        sheet->OnHide = [&shows, sheet](TObject*) { shows << "hide " + sheet->Caption(); };
    }
    sheets[1]->SetTabVisible(false);
    // Page 1 is skipped because its tab is hidden. Going back from page 0 wraps round to the end,
    // so both directions find page 2.
    EXPECT_EQ(pc->FindNextPage(sheets[0], true, true), sheets[2]);
    EXPECT_EQ(pc->FindNextPage(sheets[0], false, true), sheets[2]);
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePage(), sheets[2]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shows, (QStringList{"hide Page 0", "show Page 2"}));
    // A click on a tab changes the page.
    TRect tab = pc->TabRect(0);
    SendClick(pc, tab.Left + 3, tab.Top + 3);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // OnChanging is asked before the page changes, and a refusal leaves the active page as it was.
    pc->OnChanging = [](TObject*, bool& allow) { allow = false; };
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Freeing the active page activates another; freeing the control frees no page twice.
    delete sheets[0];
    EXPECT_EQ(pc->ActivePage(), sheets[2]);
    EXPECT_EQ(sheets[2]->BoundsRect(), pc->AdjustClientRect());
}

TEST(Controls, TreeViewNodesAndSelection)
{
    TForm form(nullptr);
    auto* tree = new TTreeView(&form);
    tree->SetParent(&form);
    TTreeNodes* nodes = tree->Items();
    TTreeNode* root = nodes->Add(nullptr, "Root");
    TTreeNode* a = nodes->AddChild(root, "A");
    nodes->AddChildFirst(root, "First");
    TTreeNode* a1 = nodes->AddChild(a, "A1");
    EXPECT_EQ(nodes->Count(), 4);
    EXPECT_EQ(root->Item(0)->Text(), "First");
    EXPECT_EQ(a1->Level(), 2);
    // Nodes are counted from the top down with children after their parent: Root 0, First 1, A 2,
    // A1 3.
    EXPECT_EQ(nodes->Item(3), a1);
    TTreeNode* changedTo = nullptr;
    tree->OnChange = [&](TObject*, TTreeNode* n) { changedTo = n; };
    tree->SetSelected(a1);  // expands its parents
    EXPECT_TRUE(root->Expanded());
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(changedTo, a1);
    EXPECT_EQ(tree->VisibleNodes().size(), 4u);
    // A1 is no longer visible once A is closed, so the selection moves up to A.
    a->Collapse();
    EXPECT_EQ(tree->Selected(), a);
    // A click on the plus box opens the node without selecting it.
    int row = 2;  // Root, First, A
    // A is at level 1, so the level term and the subtracted indent cancel out. With an indent of
    // 19 this is 2 + 19 + 19 - 19 + 5 + 4 = 30, which falls on the box of A. The y below skips the
    // two rows above it.
    int boxX = 2 + tree->Indent() + a->Level() * tree->Indent() - tree->Indent() + 5 + 4;
    tree->SetSelected(root);
    SendClick(tree, boxX, 2 + row * tree->ItemHeight() + 4);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(tree->Selected(), root);
    tree->SetSelected(a1);
    // Takes A1 along with A, leaving Root and First. Both pointers are invalid from here on.
    nodes->Delete(a);  // the selection goes with it
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(nodes->Count(), 2);
    TTreeView other(nullptr);
    // A node of another tree is not accepted, so the selection stays empty.
    tree->SetSelected(other.Items()->Add(nullptr, "foreign"));
    EXPECT_EQ(tree->Selected(), nullptr);
}

TEST(Controls, MenuItemsCheckMarksAndRadioGroups)
{
    TForm form(nullptr);
    auto* popup = new TPopupMenu(&form);
    auto* a = new TMenuItem(&form);
    auto* b = new TMenuItem(&form);
    auto* toggle = new TMenuItem(&form);
    // Both items are radio items of group 1, so clicking b clears a. The toggle is no radio item
    // and just flips, so two clicks bring it back to unchecked.
    for (auto* item : {a, b}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->SetAutoCheck(true);
        popup->Items()->Add(item);
    }
    toggle->SetAutoCheck(true);
    popup->Items()->Add(toggle);
    a->Click();
    b->Click();
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    toggle->Click();
    toggle->Click();
    EXPECT_FALSE(toggle->Checked());
    int popups = 0;
    popup->OnPopup = [&](TObject*) { ++popups; };
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetPopupMenu(popup);
    SendClick(edit, 2, 2, mbRight);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(popup->PopupComponent(), edit);
    delete a;  // an owned item leaves its parent item
    EXPECT_EQ(popup->Items()->Count(), 2);
    // The popup's root item already contains b; adding it under b would close a cycle, so it is
    // refused.
    EXPECT_THROW(b->Add(popup->Items()), EComponentError);
}

TEST(Controls, TimerTicksInAnEventLoopAndCanBeFiredByHand)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    timer.SetInterval(5);
    EXPECT_TRUE(timer.IsRunning());
    QElapsedTimer clock;
    clock.start();
    // The loop ends at the second tick. The 30 seconds are a limit for a timer that never fires,
    // not an expected time, so a slow machine does not fail the test.
    while (ticks < 2 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(ticks, 2);
    timer.SetEnabled(false);
    int before = ticks;
    timer.Fire();
    EXPECT_EQ(ticks, before);  // a disabled timer does not run its handler
}

TEST(Controls, ModelWorksOnAnotherThreadWithoutPeers)
{
    // Written by the worker and read after join, which orders the two accesses, so no lock is
    // needed.
    bool ok = false;
    std::thread worker([&] {
        TForm form(nullptr);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetText("from a worker");
        SetPropTextByName(edit, u"Color", "clRed");
        // No window handle may be created on this thread, yet the properties and the drawing into
        // an image have to work.
        ok = !edit->HandleAllocated() && edit->Color() == clRed && form.RenderImage().width() == form.Width();
    });
    worker.join();
    EXPECT_TRUE(ok);
}

TEST(Dialogs, HandlersPlayTheUserWithoutAUserInterface)
{
    EXPECT_EQ(MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrYes);  // first button
    ui::SetMessageHandler([](const TMessageRequest& r) {
        EXPECT_EQ(r.Text, "Delete it?");
        // The cast fixes the lambda's return type to int. MessageBox goes through the same handler
        // as MessageDlg, and the mrNo given here comes back as IDNO.
        return int(mrNo);
    });
    EXPECT_EQ(MessageBox("Delete it?", "Confirm", MB_YESNO | MB_ICONQUESTION), IDNO);
    ui::SetMessageHandler(nullptr);

    TOpenDialog open(nullptr);
    open.SetFilter("Forms (*.FM)|*.FM|All files|*.*");
    // Labels and masks come in pairs. The first label already names its mask and stays as it is;
    // the second does not, so "(*.*)" is added to it.
    EXPECT_EQ(open.QtFilter(), "Forms (*.FM);;All files (*.*)");
    // Without a handler the dialog counts as cancelled.
    EXPECT_FALSE(open.Execute());
    // One handler serves each kind of dialog, so the casts pick out the one being run. Returning
    // true makes Execute succeed.
    ui::SetDialogHandler([](TCommonDialog* d) {
        if (auto* o = dynamic_cast<TOpenDialog*>(d))
            o->SetFileName("/tmp/a.FM");
        if (auto* c = dynamic_cast<TColorDialog*>(d))
            c->SetColor(clTeal);
        return true;
    });
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), "/tmp/a.FM");
    TColorDialog color(nullptr);
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(color.Color(), clTeal);
    ui::SetDialogHandler(nullptr);
}

TEST(Controls, EnterAndEscapeClickTheDialogButtons)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // Each case gives the focused control, the key and the expected result. From the edit, Enter
    // goes to the default button and Escape to the cancel button.
    struct Case {
        TWinControl* focus;
        quint16 key;
        TModalResult expected;
    } cases[] = {
        {edit, VK_RETURN, mrOk},
        {edit, VK_ESCAPE, mrCancel},
        {cancel, VK_RETURN, mrCancel},  // a focused button takes Enter itself
    };
    for (const auto& c : cases) {
        ui::SetModalHandler([&](TCustomForm* f) {
            c.focus->SetFocus();
            SendKey(f, c.key);
            return f->ModalResult();
        });
        EXPECT_EQ(form.ShowModal(), c.expected) << c.key;
    }
    // The memo keeps Enter as a new line; the dialog stays open.
    ui::SetModalHandler([&](TCustomForm* f) {
        memo->SetFocus();
        SendKey(f, VK_RETURN);
        EXPECT_EQ(f->ModalResult(), mrNone);
        // A value no button here carries, so getting it back shows that the result came from the
        // handler and not from a button click.
        return mrAbort;
    });
    EXPECT_EQ(form.ShowModal(), mrAbort);
    // The memo stores the new line as carriage return and line feed.
    EXPECT_EQ(memo->Text(), "\r\n");
    ui::SetModalHandler(nullptr);
}

TEST(Controls, PageCloseButtonsAskThenFreeOrHideThePage)
{
    TForm form(nullptr);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    pc->SetBounds(0, 0, 400, 200);
    pc->SetCloseButton(true);
    // References that empty themselves, so a page freed by the control can be told from one that
    // is just hidden.
    TRef<TTabSheet> sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(pc);
        sheets[i]->SetCaption(QStringLiteral("Page %1").arg(i));
        sheets[i]->SetPageControl(pc);
    }
    QStringList events;
    bool refuse = true;
    pc->OnClosePage = [&](TObject*, int index, bool& allow) {
        events << QStringLiteral("close %1").arg(index);
        allow = !refuse;
    };
    pc->OnClosedPage = [&](TObject*, int index) { events << QStringLiteral("closed %1").arg(index); };

    // A click on the tab's cross closes that page; a refusal keeps it.
    TRect cross = pc->CloseButtonRect(1);
    ASSERT_FALSE(cross.IsEmpty());
    EXPECT_TRUE(pc->TabRect(1).Contains({cross.Left, cross.Top}));
    SendClick(pc, cross.Left + 4, cross.Top + 4);
    EXPECT_EQ(pc->PageCount(), 3);
    refuse = false;
    // The refused close changed nothing, so the same rectangle still hits the cross of page 1.
    SendClick(pc, cross.Left + 4, cross.Top + 4);
    EXPECT_EQ(pc->PageCount(), 3);  // not freed: hidden with its tab
    EXPECT_FALSE(sheets[1]->TabVisible());
    EXPECT_FALSE(sheets[1]->Visible());
    pc->SetFreeOnClose(true);
    // Closing by code asks and reports through the same events as a click. With free on close set,
    // the page is deleted, so its reference empties.
    EXPECT_TRUE(pc->ClosePage(0));
    EXPECT_FALSE(sheets[0]);
    EXPECT_EQ(pc->PageCount(), 2);
    // An index past the last page returns false and fires no event, so the list below ends with
    // page 0.
    EXPECT_FALSE(pc->ClosePage(5));
    EXPECT_EQ(events, QStringList({"close 1", "close 1", "closed 1", "close 0", "closed 0"}));
    // A fixed tab width; ramped sides leave the tab's top corners to the background.
    pc->SetTabWidth(100);
    EXPECT_EQ(pc->TabRect(1).Width(), 100);
    pc->SetColor(clWhite);
    // Page 0 is gone, so the hidden page 1 now has index 0 and the former page 2 has index 1.
    ASSERT_EQ(pc->ActivePageIndex(), 1);
    const TRect tab = pc->TabRect(1).Inflated(2, 2);  // the active tab stands out
    // Draws a new image on each call, so a change of shape or colour shows in the next pixel read.
    auto at = [&](int x, int y) { return FromQColor(pc->RenderImage().pixelColor(x, y)); };
    EXPECT_EQ(at(tab.Left + 1, tab.Top + 1), ColorToRGB(clBtnFace));
    pc->SetTabShape(tsLeftRightRamp);
    EXPECT_EQ(at(tab.Left + 1, tab.Top + 1), clWhite);
    EXPECT_EQ(at(tab.Right - 2, tab.Top + 1), clWhite);
    EXPECT_EQ(at(tab.Left + tab.Width() / 2, tab.Top + 8), ColorToRGB(clBtnFace));
}

// Ten tabs of one kind on a crowded row: cut short at their ends they would all read
// "Customers …"; they are cut in the middle, each shows what tells it apart. A tab of
// another kind is still cut at its end.
TEST(Controls, CrowdedTabsOfOneKindStayTellableApart)
{
    TForm form(nullptr);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    pc->SetBounds(0, 0, 900, 200);
    // These captions start and end alike, "Customers: " and " Trading", so the name in between is
    // what a shortened caption has to keep.
    const QStringList names{"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota"};
    for (const QString& name : names) {
        auto* sheet = new TTabSheet(pc);
        sheet->SetCaption(QStringLiteral("Customers: ") + name + QStringLiteral(" Trading"));
        sheet->SetPageControl(pc);
    }
    auto* other = new TTabSheet(pc);
    other->SetCaption(QStringLiteral("Product categories and their prices"));
    other->SetPageControl(pc);
    QStringList shown;
    // A tab with an empty rectangle has no place on the row and is left out of the comparison.
    for (int i = 0; i < pc->PageCount(); ++i)
        if (!pc->TabRect(i).IsEmpty())
            shown << pc->TabCaption(i);
    ASSERT_GE(shown.size(), 4);
    // A set drops duplicates, so equal sizes mean that no two shown captions read the same.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << shown.join(" | ").toStdString();
    for (const QString& caption : shown)
        EXPECT_TRUE(caption.contains(u'…')) << caption.toStdString();
    // The tab of the other kind comes last and may have no room on the row, so it is checked just
    // when it is shown.
    if (!pc->TabRect(pc->PageCount() - 1).IsEmpty()) {
        EXPECT_TRUE(pc->TabCaption(pc->PageCount() - 1).endsWith(u'…'));
    }
}

TEST(Controls, GlowButtonOpensItsMenuFromTheButtonOrFromItsArrow)
{
    TForm form(nullptr);
    auto* button = new TGlowButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 110, 25);
    auto* menu = new TPopupMenu(&form);
    int popups = 0, clicks = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    button->OnClick = [&](TObject*) { ++clicks; };
    button->SetDropDownMenu(menu);
    button->SetDropDownButton(true);

    // Split: the arrow part alone opens the menu, the rest clicks.
    SendClick(button, 105, 12);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(clicks, 0);
    SendClick(button, 20, 12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->PopupComponent(), button);
    // Not split: a click also opens it.
    button->SetDropDownSplit(false);
    // Now one click does both: it fires OnClick and opens the menu, so each count goes up by one.
    button->Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(popups, 2);
    // A freed menu is no longer opened.
    delete menu;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    // The click still fires OnClick; with the menu reference cleared there is just nothing left to
    // open.
    button->Click();
    EXPECT_EQ(clicks, 3);
}

TEST(Controls, GlowButtonPaintsItsStateColours)
{
    TForm form(nullptr);
    auto* button = new TGlowButton(&form);
    button->SetParent(&form);
    button->SetBounds(0, 0, 80, 24);
    TGlowButtonAppearance& a = button->Appearance();
    // Start and end colours are equal, so no gradient blurs the pixels and they can be compared
    // exactly.
    a.Color = a.ColorTo = clRed;
    a.ColorMirror = a.ColorMirrorTo = clBlue;
    a.ColorDisabled = a.ColorMirrorDisabled = clGray;
    // With no end colour the disabled halves are filled evenly, so both pixels read below are
    // plain gray.
    a.ColorDisabledTo = a.ColorMirrorDisabledTo = clNone;
    auto at = [&](int x, int y) { return FromQColor(button->RenderImage().pixelColor(x, y)); };
    // The button is 24 high: y = 3 lies in the upper half and y = 20 in the lower one.
    EXPECT_EQ(at(5, 3), clRed);    // upper half
    EXPECT_EQ(at(5, 20), clBlue);  // its mirror below
    button->SetEnabled(false);
    EXPECT_EQ(at(5, 3), clGray);
    EXPECT_EQ(at(5, 20), clGray);
    button->SetEnabled(true);
    // A button at rest that is not opaque does not paint its own face, so the red is gone.
    button->SetOpaque(false);
    EXPECT_NE(at(5, 3), clRed);
}
