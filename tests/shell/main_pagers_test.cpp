// Forms docked in the main window's pagers: pages, tabs, the right pager, closing pages,
// menu panels, button colours and the redraw lock.

#include "application/appl.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "shell/main_pagers.h"

#include <QCoreApplication>

#include <functional>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A run-time form as the form layer makes it: it undocks itself when it goes.
class RunForm : public TForm, public TDockedForm {
public:
    RunForm(TZPagers& pagers, QString resource = {}) : TForm(nullptr), m_pagers(pagers), m_resource(std::move(resource))
    {}
    // Undocking in the destructor body means virtual calls made on the way, such as DockCaller,
    // still reach this class's overrides.
    ~RunForm() override { m_pagers.UndockForm(this); }
    bool IsBuiltinForm() const override { return builtin; }
    void Docking() override { ++dockings; }
    TCustomForm* DockCaller() const override { return caller; }
    QString DockResourceName() const override { return m_resource; }
    // Notes whether the page was in front at the moment of asking, runs the test's hook, then
    // either refuses with false or destroys the form. After true the caller must not touch the
    // form again.
    bool CloseFromPage() override
    {
        ++closeAsks;
        TTabSheet* page = TZPagers::PageOf(this);
        shownWhenAsked = page && page->Visible() && page->TabVisible();
        if (onAsked)
            onAsked(*this);
        if (keepOpen)
            return false;
        // Runs the destructor and so undocks the form. It needs a form made with new, and no
        // member may be used afterwards.
        delete this;
        return true;
    }
    void DockedShow() override { ++ownShows; }
    bool HasUnsavedChanges() const override { return unsaved; }

    bool builtin = false, keepOpen = false, unsaved = false, shownWhenAsked = false;
    std::function<void(RunForm&)> onAsked;
    int dockings = 0, closeAsks = 0, ownShows = 0;
    TCustomForm* caller = nullptr;

private:
    TZPagers& m_pagers;
    QString m_resource;
};

class PagersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hooked up before the window is built, so redraw brackets opened during construction are
        // counted too.
        appl.Services.ScreenUpdate = [this](TDAppl&, bool begin) {
            depth += begin ? 1 : -1;
            brackets << (begin ? "(" : ")");
            // Catches an end without a begin as it happens; a later extra begin could bring the
            // depth back to 0 and hide it from a check at the end of a test.
            ASSERT_GE(depth, 0);
        };
        window = std::make_unique<TZMainForm>(appl);
        pagers = window->Pagers();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use pagers without checking it.
        ASSERT_NE(pagers, nullptr);
    }
    // Runs while the window and appl still exist, since the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { freeReleased(); }
    // Released forms are freed by the event loop.
    static void freeReleased()
    {
        QCoreApplication::processEvents();
        ui::ProcessReleases();
    }

    // A plain form docked in `pager`.
    TForm* dockPlain(TPageControl* pager, const QString& caption)
    {
        auto* form = new TForm(nullptr);
        form->SetCaption(caption);
        // Has to be set before every DockForm, which clears it again; without it a plain form
        // would stay a window of its own.
        pagers->SetDockPager(pager);
        // The handler runs when the form is shown and holds the bare form pointer, so it must not
        // be called once the form is gone.
        pagers->DockForm(form, [this, form](TObject*) { pagers->TabbedFormShow(form); });
        return form;
    }
    // Same steps as dockPlain, but returns the RunForm type so that a test can set flags such as
    // keepOpen or caller after docking. The test deletes the form unless closing its page already
    // did.
    RunForm* dockRun(TPageControl* pager, const QString& caption)
    {
        auto* form = new RunForm(*pagers);
        form->SetCaption(caption);
        pagers->SetDockPager(pager);
        pagers->DockForm(form, [this, form](TObject*) { pagers->TabbedFormShow(form); });
        return form;
    }
    TTabSheet* pageOf(const TCustomForm* form) { return TZPagers::PageOf(form); }

    // Declared before window, which is built on it, so it is destroyed after it.
    TDAppl appl;
    std::unique_ptr<TZMainForm> window;
    TZPagers* pagers = nullptr;
    // Begins minus ends of the screen update; 0 means that every bracket has been closed.
    int depth = 0;
    QStringList brackets;
};

TEST_F(PagersTest, EachFormGetsItsOwnPageAndTheTabShowsItsCaption)
{
    TForm* a = dockPlain(window->Pager, "Customers");
    TForm* b = dockPlain(window->Pager, "Orders");
    ASSERT_EQ(window->Pager->PageCount(), 2);
    for (TForm* form : {a, b}) {
        TTabSheet* page = pageOf(form);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TZPagers::FormOf(page), form);
        EXPECT_TRUE(page->TabVisible());
        EXPECT_EQ(form->Align(), alClient);
        EXPECT_EQ(form->BorderStyle(), bsNone);
        EXPECT_EQ(form->WindowState(), wsMaximized);
    }
    // The form docked last comes to the front.
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(b));
    EXPECT_EQ(pagers->DockPager(), nullptr);  // cleared by every call

    // Runs the handler given to DockForm, which calls TabbedFormShow, before the caption and tab
    // settings are checked.
    b->Show();  // the show event docking bound
    EXPECT_EQ(pageOf(b)->Caption(), "Orders");
    EXPECT_EQ(window->Pager->TabShape(), tsLeftRightRamp);
    EXPECT_EQ(window->Pager->TabWidth(), 0);
    EXPECT_FALSE(pagers->Realigning());
    delete a;
    delete b;
}

TEST_F(PagersTest, WithoutADockPagerOnlyBuiltinFormsAreDockedInTheMainPager)
{
    auto* plain = new TForm(nullptr);
    pagers->DockForm(plain, nullptr);
    EXPECT_EQ(plain->Parent(), nullptr);  // a window of its own
    delete plain;

    auto* custom = new RunForm(*pagers);
    pagers->DockForm(custom, nullptr);
    EXPECT_EQ(custom->Parent(), nullptr);
    // Docking is called even though the form ends up without a page.
    EXPECT_EQ(custom->dockings, 1);
    delete custom;

    auto* builtin = new RunForm(*pagers);
    builtin->builtin = true;
    pagers->DockForm(builtin, nullptr);
    ASSERT_NE(pageOf(builtin), nullptr);
    // With no pager chosen, a builtin form falls back to the main one.
    EXPECT_EQ(pageOf(builtin)->PageControl(), window->Pager);
    delete builtin;
}

TEST_F(PagersTest, AGoingFormActivatesItsCallersPageElseThePrecedingVisibleOne)
{
    RunForm* first = dockRun(window->Pager, "First");
    RunForm* second = dockRun(window->Pager, "Second");
    RunForm* third = dockRun(window->Pager, "Third");
    RunForm* child = dockRun(window->Pager, "Child of first");
    // Set after docking, as the caller only matters when the child goes.
    child->caller = first;
    // Fetched while the form is alive, because the page can't be looked up through a deleted form.
    TTabSheet* childPage = pageOf(child);

    // The child sits at index 3 and its nearest visible neighbour is Third at 2, so landing on
    // First at 0 shows that the caller takes precedence.
    delete child;
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(first));
    // The page stays, hidden and empty, until the user closes it.
    EXPECT_EQ(window->Pager->PageCount(), 4);
    EXPECT_FALSE(childPage->TabVisible());
    EXPECT_EQ(TZPagers::FormOf(childPage), nullptr);

    // Third has no caller, so removing it from index 2 falls back to Second at index 1.
    window->Pager->SetActivePage(pageOf(third));
    delete third;
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(second));
    delete first;  // backwards past the hidden pages, wrapping round
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(second));
    delete second;
    // With all four pages hidden there is none left to activate.
    EXPECT_EQ(window->Pager->ActivePage(), nullptr);
    EXPECT_EQ(depth, 0);
}

TEST_F(PagersTest, PlainFormsUndockWhenDestroyed)
{
    TForm* a = dockPlain(window->Pager, "A");
    TForm* b = dockPlain(window->Pager, "B");
    TTabSheet* page = pageOf(b);
    // TForm has no destructor here that calls UndockForm, unlike RunForm, so the docking itself
    // must notice the form's end.
    delete b;
    EXPECT_EQ(TZPagers::FormOf(page), nullptr);
    EXPECT_FALSE(page->TabVisible());
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(a));
    pagers->UndockForm(a);
    // A repeated undock must do no harm, and neither must deleting the form after it.
    pagers->UndockForm(a);  // once only
    delete a;
}

TEST_F(PagersTest, RightPagerShowsForItsFormAndHidesWhenItGoes)
{
    EXPECT_FALSE(window->RightPager->Visible());
    RunForm* side = dockRun(window->RightPager, "Activity");
    EXPECT_TRUE(window->RightPager->Visible());
    EXPECT_EQ(window->RightPager->Width(), 500);
    EXPECT_TRUE(window->RightSplitter->Visible());
    EXPECT_EQ(window->RightPager->PageCount(), 1);  // the one page, reused
    EXPECT_EQ(TZPagers::FormOf(window->RightPager->Pages(0)), side);

    // Drops what docking recorded, so the list below holds only the removal's brackets: exactly
    // one pair.
    brackets.clear();
    delete side;
    EXPECT_FALSE(window->RightPager->Visible());
    EXPECT_EQ(window->RightPager->Width(), 0);
    EXPECT_FALSE(window->RightSplitter->Visible());
    EXPECT_EQ(TZPagers::FormOf(window->RightPager->Pages(0)), nullptr);
    EXPECT_EQ(brackets, QStringList({"(", ")"}));

    RunForm* again = dockRun(window->RightPager, "Inspector");
    EXPECT_EQ(window->RightPager->PageCount(), 1);
    // The width went to 0 when the first form left, so docking again must bring back the 500 as
    // well as the page.
    EXPECT_EQ(window->RightPager->Width(), 500);
    delete again;
}

TEST_F(PagersTest, ClosingAMainPageClosesItsFormAndFreesThePage)
{
    TForm* plain = dockPlain(window->Pager, "Plain");
    // The reference turns false once the form is destroyed, so it can be tested where a bare
    // pointer would dangle.
    TRef<TForm> plainAlive(plain);
    RunForm* run = dockRun(window->Pager, "Run");
    TRef<RunForm> runAlive(run);
    RunForm* keeps = dockRun(window->Pager, "Unsaved");
    keeps->keepOpen = true;

    // Closes index 2, whose form refuses: the call returns false and the page count stays at 3.
    EXPECT_FALSE(window->Pager->ClosePage(window->Pager->PageCount() - 1));  // the form stays
    EXPECT_EQ(keeps->closeAsks, 1);
    EXPECT_EQ(window->Pager->PageCount(), 3);
    EXPECT_TRUE(pageOf(keeps)->TabVisible());
    EXPECT_EQ(window->Pager->ActivePage(), pageOf(keeps));

    // Run deletes itself inside the call, so its reference is already empty on return, with no
    // release to wait for.
    EXPECT_TRUE(window->Pager->ClosePage(1));
    EXPECT_FALSE(runAlive);
    EXPECT_EQ(window->Pager->PageCount(), 2);

    EXPECT_TRUE(window->Pager->ClosePage(0));
    // The page is gone at once, while the plain form's end is checked only after the pending
    // releases have run.
    EXPECT_EQ(window->Pager->PageCount(), 1);
    freeReleased();  // a plain form is closed and released
    EXPECT_FALSE(plainAlive);
    EXPECT_EQ(depth, 0);  // every bracket closed
    // Deleting directly bypasses CloseFromPage, so keepOpen has no say here.
    delete keeps;
}

// A form that counts its frees and, as a run-time form may, closes itself from its page by
// releasing itself while it is still docked.
class CountedForm : public TForm, public TDockedForm {
public:
    // Keeps a reference to the caller's counter, which must outlive the form because the
    // destructor writes to it.
    explicit CountedForm(int& frees) : TForm(nullptr), m_frees(frees) {}
    ~CountedForm() override { ++m_frees; }
    bool CloseFromPage() override
    {
        // Only asks for a later free, so on return the form still exists and sits in its page.
        // RunForm, by contrast, is already destroyed when it returns true.
        Release();
        return true;
    }

private:
    int& m_frees;
};

TEST_F(PagersTest, APageAndItsFormFreeEachOtherExactlyOnce)
{
    // Takes the counter by reference, so each of the three rounds can reset it to 0 and expect
    // exactly 1.
    const auto dockCounted = [this](int& frees) {
        auto* form = new CountedForm(frees);
        pagers->SetDockPager(window->Pager);
        pagers->DockForm(form, nullptr);
        return form;
    };

    int frees = 0;
    CountedForm* gone = dockCounted(frees);
    TRef<TTabSheet> page = pageOf(gone);
    // First order: the form goes before its page. Freeing the emptied page afterwards must not
    // free the form again, so the count stays at 1.
    delete gone;  // the page lets go of it
    EXPECT_EQ(TZPagers::FormOf(page), nullptr);
    window->FreeFirstMainPage();
    EXPECT_FALSE(page);
    EXPECT_EQ(frees, 1);

    frees = 0;
    // Second order: the page is freed while the form is still docked in it.
    CountedForm* freed = dockCounted(frees);
    page = pageOf(freed);
    window->FreeFirstMainPage();  // "Close All Forms": the page goes with its form
    freeReleased();
    EXPECT_FALSE(page);
    EXPECT_EQ(frees, 1);

    frees = 0;
    dockCounted(frees);
    EXPECT_TRUE(window->Pager->ClosePage(0));  // released by itself, freed with its page
    // Checked before the pending releases run: the count is already 1, so it was closing the page
    // that freed the form.
    EXPECT_EQ(frees, 1);
    freeReleased();  // the release finds nothing left to free
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(window->Pager->PageCount(), 0);
    EXPECT_EQ(depth, 0);
}

TEST_F(PagersTest, ClosingTheWindowAsksEveryFormWithChangesAndAKeptOneKeepsItOpen)
{
    RunForm* clean = dockRun(window->Pager, "Clean");
    RunForm* kept = dockRun(window->Pager, "Kept");
    // Having changes gets the form asked, and keepOpen makes it refuse.
    kept->unsaved = kept->keepOpen = true;
    RunForm* dropped = dockRun(window->Pager, "Dropped");
    dropped->unsaved = true;
    TRef<RunForm> droppedAlive(dropped);
    // A local copy is needed because the form deletes itself right after being asked, taking its
    // own flag with it.
    bool droppedShownWhenAsked = false;
    dropped->onAsked = [&](RunForm& f) { droppedShownWhenAsked = f.shownWhenAsked; };
    // Puts a form that won't be asked in front, so the others pass the check only if each is
    // brought forward first.
    window->Pager->SetActivePage(pageOf(clean));
    TTabSheet* keptPage = pageOf(kept);

    window->Show();
    window->Close();                 // as the window manager's close does
    EXPECT_TRUE(window->Visible());  // the kept changes keep the window
    // It has no unsaved changes, so closing the window passes it by.
    EXPECT_EQ(clean->closeAsks, 0);
    EXPECT_FALSE(droppedAlive);  // asked first (the last page), and let go
    EXPECT_EQ(kept->closeAsks, 1);
    EXPECT_TRUE(kept->shownWhenAsked && droppedShownWhenAsked);  // each asked in front
    EXPECT_EQ(window->Pager->ActivePage(), keptPage);
    // Clean and Kept remain; only Dropped at index 2 lost its page.
    EXPECT_EQ(window->Pager->PageCount(), 2);

    kept->keepOpen = false;
    kept->unsaved = false;
    delete kept;
    delete clean;
    EXPECT_EQ(depth, 0);
}

TEST_F(PagersTest, RightPageRefusedByItsFormStaysAndBracketsBalance)
{
    RunForm* inspector = dockRun(window->RightPager, "Inspector");
    inspector->keepOpen = true;
    EXPECT_FALSE(window->RightPager->ClosePage(0));
    EXPECT_TRUE(window->RightPager->Visible());
    EXPECT_TRUE(window->RightPager->Pages(0)->TabVisible());
    EXPECT_EQ(depth, 0);
    // Empties the page but leaves it in the pager, so index 0 is still valid for the next close.
    delete inspector;
    // An empty right page closes without touching anything.
    EXPECT_TRUE(window->RightPager->ClosePage(0));
    EXPECT_EQ(depth, 0);

    TForm* plain = dockPlain(window->RightPager, "Side");
    TRef<TForm> alive(plain);
    window->RightPagerClosePage();  // as "Close All Forms" does
    freeReleased();
    EXPECT_FALSE(alive);
    EXPECT_FALSE(window->RightPager->Visible());
    EXPECT_EQ(depth, 0);
}

TEST_F(PagersTest, MenuPanelHasADropDownButtonPerVisibleTopItem)
{
    RunForm* form = dockRun(window->Pager, "Mail");
    auto* menu = new TMainMenu(form);
    TNotifyEvent click = CommandItemClick(appl);
    for (const char* caption : {"File", "Edit", "Hidden", "View"}) {
        auto* top = new TMenuItem(form);
        top->SetCaption(caption);
        // This top item gets a full submenu like the others, so only its visibility can keep it
        // from getting a button.
        top->SetVisible(QString(caption) != "Hidden");
        menu->Items()->Add(top);
        auto* sub = new TCommandMenuItem(form);
        sub->SetCaption(QStringLiteral("%1 item").arg(caption));
        sub->Command = QStringLiteral("call Do(\"%1\")").arg(caption);
        sub->SetTag(7);
        sub->OnClick = click;
        top->Add(sub);
        // A third level that must not be carried over into the button's menu.
        auto* deeper = new TMenuItem(form);
        deeper->SetCaption("deeper");
        sub->Add(deeper);
    }
    pagers->BuildMenuPanel(form, menu);
    auto* panel = dynamic_cast<TPanel*>(form->FindComponent(u"MainMenuPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Height(), 25);
    EXPECT_EQ(panel->Align(), alTop);
    // Four top items less the hidden one.
    ASSERT_EQ(panel->ControlCount(), 3);
    QStringList captions;
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<TGlowButton*>(panel->Controls(i));
        ASSERT_NE(button, nullptr);
        captions << button->Caption();
        EXPECT_EQ(button->Width(), 110);
        EXPECT_EQ(button->Appearance().ColorHot, TColor(0xEBFDFF));  // styled
        ASSERT_NE(button->DropDownMenu(), nullptr);
        TMenuItem* items = button->DropDownMenu()->Items();
        ASSERT_EQ(items->Count(), 1);
        auto* copy = dynamic_cast<TCommandMenuItem*>(items->Items(0));
        ASSERT_NE(copy, nullptr);
        // The button's own caption builds the expected command, which ties each copied item to the
        // right button: "Edit" must give call Do("Edit").
        EXPECT_EQ(copy->Command, QStringLiteral("call Do(\"%1\")").arg(captions.last()));
        EXPECT_EQ(copy->Tag(), 7);
        EXPECT_EQ(copy->Count(), 0);  // one level only
    }
    // Sorted so that the test doesn't depend on the order in which the panel lists its buttons.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Edit", "File", "View"}));

    // Built again: the old buttons are freed first.
    menu->Items()->Items(0)->SetVisible(false);
    pagers->BuildMenuPanel(form, menu);
    // File is now hidden too, leaving Edit and View. The same panel pointer is still used, as a
    // rebuild replaces the buttons and not the panel.
    EXPECT_EQ(panel->ControlCount(), 2);
    delete form;
}

TEST_F(PagersTest, NoMenuPanelForImageFormsUndockedFormsOrWithoutAMenu)
{
    TMainMenu menu(nullptr);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("File");
    menu.Items()->Add(item);

    auto* images = new RunForm(*pagers, "EMBR_IMAGES1.FM");
    pagers->SetDockPager(window->Pager);
    pagers->DockForm(images, nullptr);
    auto* loose = new TForm(nullptr);
    TForm* docked = dockPlain(window->Pager, "Docked");
    // Each form fails a single condition: images is docked and has a menu but carries an image
    // resource name, loose has a menu but no page, and docked has a page but no menu.
    pagers->BuildMenuPanel(images, &menu);
    pagers->BuildMenuPanel(loose, &menu);
    pagers->BuildMenuPanel(docked, nullptr);
    for (TCustomForm* form : std::initializer_list<TCustomForm*>{images, loose, docked})
        EXPECT_EQ(form->FindComponent(u"MainMenuPanel"), nullptr);
    delete images;
    delete loose;
    delete docked;
}

TEST_F(PagersTest, GlowButtonColoursReachNestedPanelsAndKeepTheButtonsOwnColour)
{
    // Owns the inner panel and both buttons, so they are freed with it at the end of the test.
    TPanel outer(nullptr);
    auto* inner = new TPanel(&outer);
    inner->SetParent(&outer);
    auto* nested = new TGlowButton(&outer);
    nested->SetParent(inner);
    // Set before styling so that an overwrite would show.
    nested->Appearance().Color = clRed;
    auto* direct = new TGlowButton(&outer);
    direct->SetParent(&outer);
    // Only the outer panel is passed in; the nested button is reached by descending through the
    // inner one.
    TZPagers::StyleGlowButtons(&outer);
    for (TGlowButton* b : {nested, direct}) {
        EXPECT_EQ(b->Appearance().BorderColorDown, TColor(0x45667B));
        EXPECT_EQ(b->Appearance().ColorDisabledTo, clNone);
        EXPECT_EQ(b->Appearance().ColorMirrorDownTo, TColor(0x4C9FFD));
        EXPECT_EQ(b->Appearance().GradientDown, ggVertical);
    }
    EXPECT_EQ(nested->Appearance().Color, clRed);
}

TEST_F(PagersTest, RedrawLocksNestAndHelpModeLeavesThemAlone)
{
    // Three locks in a row must count up to 3, and as many unlocks must bring the count back to 0.
    for (int i = 0; i < 3; ++i)
        pagers->LockMainFormRedraw(true);
    EXPECT_EQ(pagers->RedrawLockCount(), 3);
    EXPECT_FALSE(window->MPanel->RedrawDisabled());  // switched off and on at once
    for (int i = 0; i < 3; ++i)
        pagers->LockMainFormRedraw(false);
    EXPECT_EQ(pagers->RedrawLockCount(), 0);
    EXPECT_FALSE(window->MPanel->RedrawDisabled());

    appl.HelpMode = true;
    pagers->LockMainFormRedraw(true);
    // In help mode the lock isn't counted at all.
    EXPECT_EQ(pagers->RedrawLockCount(), 0);
    // Switched off before the unlock so that it is counted, taking the count from 0 to -1.
    appl.HelpMode = false;
    // An unmatched unlock goes below zero; the next lock does not repaint.
    pagers->LockMainFormRedraw(false);
    EXPECT_EQ(pagers->RedrawLockCount(), -1);
}

}  // namespace
}  // namespace zentra
