/*
 * Checks that the model's controls and the Qt widgets that show them, reached through each
 * control's peer, agree in both directions. A test shows a form, which gives its controls their
 * peers, then changes the model and looks at the widget, or clicks and types at the widget and
 * looks at the model's events, focus and text. Keys need a widget that already has the focus, so
 * the tests click before they type. Hooks and the application's exception handler are not tied to
 * a form, so the test that sets one takes it back. The last part registers control classes of its
 * own with a peer factory.
 */
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/qt_peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The edit sits in the panel at the top; `second`, the button, the check box and the combo sit
// directly on the form. Several tests rely on these places, for example to click the panel at a
// point the edit does not cover.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form lives wholly within interactive mode: it is built after the mode goes on and
        // destroyed before TearDown turns it off.
        ui::SetInteractive(true);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(10, 10, 400, 300);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 400, 60);
        // Owner and parent differ here: the form owns the edit and frees it, while the panel shows
        // it and gives the origin of its coordinates.
        edit = new TEdit(form.get());
        edit->SetParent(panel);
        edit->SetBounds(10, 10, 120, 21);
        second = new TEdit(form.get());
        second->SetParent(form.get());
        second->SetBounds(10, 80, 120, 21);
        button = new TButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 120, 75, 25);
        check = new TCheckBox(form.get());
        check->SetParent(form.get());
        check->SetBounds(10, 160, 100, 17);
        combo = new TComboBox(form.get());
        combo->SetParent(form.get());
        combo->SetBounds(150, 80, 120, 21);
        combo->Items()->SetText("one\ntwo\nthree");
    }
    void TearDown() override
    {
        // Frees the controls along with their owner, while interactive mode is still on.
        form.reset();
        ui::SetInteractive(false);
    }
    // A main menu of the form with one top-level item holding one item, given in `inner`.
    TMainMenu* oneItemMenu(const QString& top, const QString& item, TMenuItem*& inner)
    {
        // The form owns the menu and its items, but the menu is not attached yet: the caller
        // passes it to SetMenu, and can first give `inner` a handler or a shortcut.
        auto* menu = new TMainMenu(form.get());
        auto* topItem = new TMenuItem(form.get());
        topItem->SetCaption(top);
        inner = new TMenuItem(form.get());
        inner->SetCaption(item);
        topItem->Add(inner);
        menu->Items()->Add(topItem);
        return menu;
    }
    // Gives null both for a control without a peer and for a peer whose widget is of another
    // class, so a null check covers both. Before the form is shown there is no peer to ask.
    template <class W>
    W* widget(TControl* c)
    {
        return c->Peer() ? qobject_cast<W*>(c->Peer()->Widget()) : nullptr;
    }
    // A key typed in the window of `w`, which holds its focus.
    static void key(QWidget* w, int k, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // A failed ASSERT leaves just this helper, which must therefore return void. The failure
        // still counts against the running test, which goes on unless it wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(QApplication::focusWidget(), w) << "the key would go to another widget";
        test::screen::Key(w, k, m, text);
    }
    // The one owning pointer of the fixture; the raw pointers below are valid as long as this form
    // and the control itself live.
    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TEdit *edit = nullptr, *second = nullptr;
    TButton* button = nullptr;
    TCheckBox* check = nullptr;
    TComboBox* combo = nullptr;
};

}  // namespace

TEST_F(PeerTest, PeersAppearWhenTheFormIsShownAndFollowTheModel)
{
    // Creating a control and giving it a parent makes no widget yet; Show does that for the whole
    // tree.
    EXPECT_FALSE(edit->HandleAllocated());
    form->Show();
    ASSERT_TRUE(edit->HandleAllocated());
    auto* line = widget<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);
    // Widgets nest as the controls do, so the geometry checked next is relative to the panel, just
    // as the model's bounds are.
    EXPECT_EQ(line->parentWidget(), panel->Peer()->Widget());
    EXPECT_EQ(line->geometry(), QRect(10, 10, 120, 21));
    edit->SetText("model text");
    EXPECT_EQ(line->text(), "model text");
    edit->SetEnabled(false);
    EXPECT_FALSE(line->isEnabled());
    panel->Hide();
    // isVisibleTo follows the parents up to the form, so hiding the panel is enough to hide the
    // line in it, with the edit's own visibility untouched.
    EXPECT_FALSE(line->isVisibleTo(form->Peer()->Widget()));
    // A control added later to a shown form gets its peer at once.
    auto* late = new TLabel(form.get());
    late->SetParent(form.get());
    EXPECT_TRUE(late->HandleAllocated());
    // Without a parent there is nowhere to show the edit, so its peer goes. The edit itself lives
    // on, owned by the form.
    edit->SetParent(nullptr);
    EXPECT_FALSE(edit->HandleAllocated());
    // The calls nest by count: after two disables the first enable leaves updates off, and the
    // second turns them on again.
    form->DisableRedraw();
    form->DisableRedraw();
    form->EnableRedraw();
    EXPECT_FALSE(form->Peer()->Widget()->updatesEnabled());
    form->EnableRedraw();
    EXPECT_TRUE(form->Peer()->Widget()->updatesEnabled());
}

TEST_F(PeerTest, TypingInThePeerReachesTheModel)
{
    form->Show();
    auto* line = widget<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);
    QStringList changes;
    edit->OnChange = [&](TObject*) { changes << edit->Text(); };
    QList<quint16> downs;
    edit->OnKeyDown = [&](TObject*, quint16& k, TShiftState) { downs << k; };
    // Clearing the character stops it before it gets into the text, so "x" causes no OnChange
    // either: the recorded changes go from "a" straight to "ab".
    edit->OnKeyPress = [](TObject*, QChar& ch) {
        if (ch == u'x')
            ch = QChar();  // refused
    };
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(line));
    key(line, Qt::Key_A, "a");
    key(line, Qt::Key_X, "x");
    key(line, Qt::Key_B, "b");
    EXPECT_EQ(line->text(), "ab");
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(changes, (QStringList{"a", "ab"}));
    // OnKeyDown gets key codes, which for letters are the capitals, whatever text was typed. It
    // runs ahead of the refusal in OnKeyPress, so X is listed here though its character went
    // nowhere.
    EXPECT_EQ(downs, (QList<quint16>{'A', 'X', 'B'}));
}

TEST_F(PeerTest, ClicksAndChoicesInPeersFireModelEvents)
{
    form->Show();
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // click() makes the button emit its signal without any mouse event, so this checks the way
    // from the widget's signal to OnClick.
    widget<QPushButton>(button)->click();
    EXPECT_EQ(clicks, 1);

    int checkClicks = 0;
    check->OnClick = [&](TObject*) { ++checkClicks; };
    widget<QCheckBox>(check)->click();
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(checkClicks, 1);
    // The opposite way: a change made in the model must show in the widget.
    check->SetChecked(false);
    EXPECT_FALSE(widget<QCheckBox>(check)->isChecked());

    auto* box = widget<QComboBox>(combo);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 3);
    int selects = 0;
    combo->OnSelect = [&](TObject*) { ++selects; };
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test emits it by hand to stand for that choice.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "three");
    EXPECT_EQ(selects, 1);

    // A panel is painted by the model; its click comes from press and release.
    int panelClicks = 0;
    panel->OnClick = [&](TObject*) { ++panelClicks; };
    // The edit covers x 10 to 130 and y 10 to 31 of the panel, so (200, 40) hits the bare panel.
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(panel->Peer()->Widget(), QPoint(200, 40)));
    EXPECT_EQ(panelClicks, 1);
}

TEST_F(PeerTest, HookRewritesEnterToTabForPeerInput)
{
    form->Show();
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(edit->Peer()->Widget()));
    // The hook gets the message by reference before the control acts on it, so the new key is what
    // the model handles: Enter in the edit moves the focus on as Tab would.
    int id = AppHook::Install([](TAppMessage& m, bool&) {
        if (m.Kind == TAppMessageKind::KeyDown && m.Key == VK_RETURN)
            m.Key = VK_TAB;
    });
    key(widget<QLineEdit>(edit), Qt::Key_Return);
    // The hook belongs to the application and not to this form, so it is removed by its id; the
    // Tab typed further down must arrive without its help.
    AppHook::Remove(id);
    EXPECT_EQ(form->ActiveControl(), second);
    // Tab in the peer follows the model's tab order.
    second->SetTabOrder(0);
    // With `second` moved to the front, the panel comes next in the order, and entering the panel
    // puts the focus on the edit inside it. In the order of creation the button would have
    // followed.
    key(widget<QLineEdit>(second), Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), edit);
}

TEST_F(PeerTest, ClosingThePeerWindowAsksTheModel)
{
    form->Show();
    bool allow = false;
    form->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    // Qt's close request is passed to OnCloseQuery. While that answers false the form stays
    // visible; the second attempt, with `allow` set, hides it.
    form->Peer()->Widget()->close();
    EXPECT_TRUE(form->Visible());
    allow = true;
    form->Peer()->Widget()->close();
    EXPECT_FALSE(form->Visible());
}

TEST_F(PeerTest, MainMenuShowsInAMenuBarAndRunsTheItems)
{
    TMenuItem* open = nullptr;
    auto* menu = oneItemMenu("&File", "Open", open);
    // The shortcut is set before the bar is built and turns up in the action's text after a tab,
    // which Qt draws in the shortcut column of the menu.
    open->SetShortCut(ShortCut('O', ShiftBit(ssCtrl)));
    int opened = 0;
    open->OnClick = [&](TObject*) { ++opened; };
    form->SetMenu(menu);
    form->Show();
    auto* bar = form->Peer()->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* fileMenu = bar->actions().at(0)->menu();
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_EQ(fileMenu->actions().size(), 1);
    EXPECT_EQ(fileMenu->actions().at(0)->text(), "Open\tCtrl+O");
    fileMenu->actions().at(0)->trigger();
    EXPECT_EQ(opened, 1);
    // Children sit below the menu bar, where the model puts its client area.
    EXPECT_EQ(panel->Peer()->Widget()->y(), 19);
    // A change of the model's items rebuilds the bar.
    auto* help = new TMenuItem(form.get());
    help->SetCaption("Help");
    menu->Items()->Add(help);
    // Looked up again and not reused, because the rebuild may have replaced the widget that `bar`
    // pointed to.
    bar = form->Peer()->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().size(), 2);
    // A menu may go before the form that owns and shows it; the form must then forget it and not
    // keep a dangling pointer.
    delete menu;
    EXPECT_EQ(form->Menu(), nullptr);
}

// The menu bar and its pop-ups are widgets of no control of their own: a click there
// reaches the form, at the point where it happened in the form's own frame.
TEST_F(PeerTest, ClicksOnTheMenuBarAndItsPopupReachTheFormAtTheirPoint)
{
    TMenuItem* open = nullptr;
    auto* menu = oneItemMenu("&File", "Open", open);
    form->SetMenu(menu);
    form->Show();
    QWidget* w = form->Peer()->Widget();
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QList<QPoint> downs;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { downs << QPoint(x, y); };
    // The form is 400 wide and the bar has one short title at its left, so x 300 hits the bare bar
    // and opens no pop-up.
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(bar, QPoint(300, 5)));
    QMenu* popup = bar->actions().at(0)->menu();
    ASSERT_NE(popup, nullptr);
    // popup() returns at once, unlike exec(), so the test keeps control and can click in the open
    // menu after the events are processed.
    popup->popup(w->mapToGlobal(QPoint(40, 60)));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(popup, QPoint(3, 4)));
    popup->hide();
    ASSERT_EQ(downs.size(), 2);
    // The expected points are mapped by Qt and not written as numbers. With the pop-up at (40, 60)
    // of the form, its point (3, 4) becomes (43, 64), and the mapping still holds if Qt places the
    // pop-up elsewhere.
    EXPECT_EQ(downs[0], bar->mapTo(w, QPoint(300, 5)));
    EXPECT_EQ(downs[1], w->mapFromGlobal(popup->mapToGlobal(QPoint(3, 4))));
}

// A press the grid's widget leaves unaccepted climbs to the panel's widget as a copy of
// the event: the model sees the press once, on the grid, and the grid keeps the focus.
TEST_F(PeerTest, APressClimbingToAParentWidgetReachesTheModelOnce)
{
    auto* box = new TPanel(form.get());
    box->SetParent(form.get());
    // As a tab stop the panel could take the focus itself, so a press handled there a second time
    // would show in the check of ActiveControl, not just in the count.
    box->SetTabStop(true);
    box->SetBounds(150, 120, 240, 150);
    auto* grid = new TStringGrid(form.get());
    grid->SetParent(box);
    grid->SetBounds(10, 10, 200, 120);
    form->Show();
    int gridDowns = 0, boxDowns = 0;
    grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++gridDowns; };
    box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++boxDowns; };
    // The point (30, 40) of the grid is (40, 50) of the panel, so the press lies within both
    // widgets.
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(grid->Peer()->Widget(), QPoint(30, 40)));
    EXPECT_EQ(gridDowns, 1);
    EXPECT_EQ(boxDowns, 0);
    EXPECT_EQ(form->ActiveControl(), grid);
}

// Keys pressed together (a modifier and its key, a scanner's burst) come in the same
// millisecond: each is a key of its own for the model, none is taken for another's climb.
TEST_F(PeerTest, EveryKeyOfAChordReachesTheModel)
{
    form->Show();
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(edit->Peer()->Widget()));
    struct Chord {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint16 modifierKey, modelKey;
    };
    // A chord must give two key-down messages in order, the modifier first: Ctrl+A gives
    // VK_CONTROL, then 'A'.
    for (const Chord& chord : {Chord{Qt::Key_A, Qt::ControlModifier, VK_CONTROL, 'A'},
                               Chord{Qt::Key_Tab, Qt::ShiftModifier, VK_SHIFT, VK_TAB}}) {
        std::vector<quint16> downs;
        // Recording in a hook and not in the edit's OnKeyDown catches the key even when, as with
        // Shift+Tab, the model uses it to move the focus.
        const int id = AppHook::Install([&](TAppMessage& m, bool&) {
            if (m.Kind == TAppMessageKind::KeyDown)
                downs.push_back(m.Key);
        });
        key(widget<QLineEdit>(edit), chord.key, QString(), chord.modifiers);
        // The hook holds a reference to `downs`, which ends with this pass of the loop, so it must
        // be gone by then.
        AppHook::Remove(id);
        EXPECT_EQ(downs, (std::vector<quint16>{chord.modifierKey, chord.modelKey})) << "key " << chord.modelKey;
        // Shift+Tab takes the focus away from the edit, and key() insists on it, so a click brings
        // it back for the next chord.
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(edit->Peer()->Widget()));
    }
}

// An item whose click changes the menu (a "Windows" list that names the form it opened)
// rebuilds the bar while the pop-up is still delivering that click: the pop-up must
// outlive its own event, and the new bar holds the new item.
TEST_F(PeerTest, AMenuItemThatChangesTheMenuRebuildsTheBarAfterItsClick)
{
    TMenuItem* open = nullptr;
    auto* menu = oneItemMenu("&File", "Open", open);
    int opened = 0;
    // Adds a sibling of the clicked item, so the menu that is delivering the click is the one that
    // changes.
    open->OnClick = [&](TObject*) {
        ++opened;
        auto* added = new TMenuItem(form.get());
        added->SetCaption("Window 1");
        open->Parent()->Add(added);
    };
    form->SetMenu(menu);
    form->Show();
    QWidget* w = form->Peer()->Widget();
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // A QPointer turns null when its object is deleted, which lets the test watch the old pop-up's
    // end without touching freed memory.
    QPointer<QMenu> popup = bar->actions().at(0)->menu();
    ASSERT_FALSE(popup.isNull());
    popup->popup(w->mapToGlobal(QPoint(40, 60)));
    QApplication::processEvents();
    const QPoint at = popup->actionGeometry(popup->actions().at(0)).center();
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(popup, at));
    EXPECT_EQ(opened, 1);
    // Qt holds deferred deletes back until control returns to an event loop, which does not happen
    // inside this test, so they are sent by hand. The old pop-up may go now, but not during its
    // click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    const QList<QMenuBar*> bars = w->findChildren<QMenuBar*>();
    // One bar means the rebuild replaced the old one and did not add a second beside it; its menu
    // holds "Open" and "Window 1".
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->actions().at(0)->menu()->actions().size(), 2);
}

// An item whose command fails ("not available until the designer exists") reports the
// failure through the application; it must not escape into Qt's event loop, which ends
// the program.
TEST_F(PeerTest, AFailingMenuItemIsReportedAndTheProgramGoesOn)
{
    TMenuItem* design = nullptr;
    auto* menu = oneItemMenu("Tools", "Designer", design);
    design->OnClick = [](TObject*) { throw std::runtime_error("the designer is not available"); };
    form->SetMenu(menu);
    form->Show();
    QStringList reported;
    // The handler refers to the local `reported`, so it has to be reset before the test ends.
    Application()->OnException = [&](TObject*, const std::exception& e) { reported << QString::fromUtf8(e.what()); };
    auto* bar = form->Peer()->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // trigger() runs the handler within this very call, so an exception that got past the peer
    // would surface here.
    EXPECT_NO_THROW(bar->actions().at(0)->menu()->actions().at(0)->trigger());
    TPopupMenu popup(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption("Design");
    item->OnClick = design->OnClick;
    popup.Items()->Add(item);
    // Popup() below does not return until the menu closes, so the rest is scheduled first and runs
    // inside its event loop. The second step closes the menu if it is still open, as trigger()
    // alone does not close it and the test would hang.
    QTimer::singleShot(0, [] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            shown->actions().at(0)->trigger();
        if (QWidget* still = QApplication::activePopupWidget())
            still->close();
    });
    EXPECT_NO_THROW(popup.Popup(20, 20));
    Application()->OnException = nullptr;
    // One report comes from the menu bar's item and one from the pop-up's, which shares the same
    // handler.
    EXPECT_EQ(reported, (QStringList{"the designer is not available", "the designer is not available"}));
}

// A click or a typed key whose handler fails (a request the server refuses) is reported
// through the application; the program goes on, and what was typed stays where it was.
TEST_F(PeerTest, AFailingClickOrKeyIsReportedAndWhatWasTypedStays)
{
    form->Show();
    QStringList reported;
    Application()->OnException = [&](TObject*, const std::exception& e) { reported << QString::fromUtf8(e.what()); };
    button->OnClick = [](TObject*) { throw std::runtime_error("the session has ended"); };
    // OnChange runs when the character is already in the text, so its failure must not undo the
    // typing.
    edit->OnChange = [](TObject*) { throw std::runtime_error("the check failed"); };
    EXPECT_NO_THROW(test::screen::Click(button->Peer()->Widget(), QPoint(5, 5)));
    auto* line = widget<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(line));
    EXPECT_NO_THROW(key(line, Qt::Key_A, "a"));
    Application()->OnException = nullptr;
    EXPECT_EQ(reported, (QStringList{"the session has ended", "the check failed"}));
    // Comparing just the end keeps the check independent of any text the edit held before the key.
    EXPECT_TRUE(line->text().endsWith("a")) << line->text().toStdString();
    EXPECT_TRUE(edit->Text().endsWith("a")) << edit->Text().toStdString();
}

TEST_F(PeerTest, FocusMovedInTheWidgetsReachesTheModel)
{
    form->Show();
    // The focus is first put on the edit, before OnEnter is set, so that the click on `second` is
    // a real move and counts exactly once.
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(edit->Peer()->Widget()));
    int entered = 0;
    second->OnEnter = [&](TObject*) { ++entered; };
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(second->Peer()->Widget()));
    if (QApplication::focusWidget() != second->Peer()->Widget())
        GTEST_SKIP() << "the offscreen platform gave no focus";
    EXPECT_EQ(form->ActiveControl(), second);
    EXPECT_EQ(entered, 1);
}

TEST_F(PeerTest, PageControlTabsWorkThroughThePaintedPeer)
{
    auto* pc = new TPageControl(form.get());
    pc->SetParent(form.get());
    pc->SetBounds(150, 120, 240, 150);
    auto* a = new TTabSheet(form.get());
    a->SetCaption("General");
    a->SetPageControl(pc);
    auto* b = new TTabSheet(form.get());
    b->SetCaption("Details");
    b->SetPageControl(pc);
    form->Show();
    // Both pages have peers from the start; the one not on top is merely hidden, and a change of
    // page swaps which of them is visible.
    ASSERT_TRUE(b->HandleAllocated());
    EXPECT_FALSE(b->Peer()->Widget()->isVisibleTo(pc->Peer()->Widget()));
    // Tabs count from 0, so this is "Details". The offset of 4 in each direction lands inside the
    // tab and not on its edge.
    TRect tab = pc->TabRect(1);
    QWidget* w = pc->Peer()->Widget();
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(w, QPoint(tab.Left + 4, tab.Top + 4)));
    EXPECT_EQ(pc->ActivePage(), b);
    EXPECT_TRUE(b->Peer()->Widget()->isVisibleTo(w));
    EXPECT_FALSE(a->Peer()->Widget()->isVisibleTo(w));
}

TEST_F(PeerTest, ShownWindowMatchesTheModelsPicture)
{
    edit->SetText("Alpha");
    check->SetCaption("Active");
    button->SetCaption("OK");
    panel->SetCaption("Header");
    form->Show();
    QWidget* w = form->Peer()->Widget();
    // The widget stands for the client area alone, without the frame that the model draws around
    // it in RenderImage.
    EXPECT_EQ(w->size(), QSize(form->ClientWidth(), form->ClientHeight()));
    QImage shot = w->grab().toImage();
    // Both pictures go to the output folder so that they can be compared by eye; the check itself
    // looks at a single pixel.
    shot.save(test::outputFolder() + "/ui_peer_form.png");
    form->RenderImage().save(test::outputFolder() + "/ui_model_form.png");
    // Panel face in both pictures at the same client point.
    TRect nc = form->NonClientInsets();
    QImage model = form->RenderImage();
    // The point (300, 50) lies on the panel, 400 by 60, well to the right of the edit. The model's
    // picture starts at the frame, so its insets are added there.
    EXPECT_EQ(FromQColor(shot.pixelColor(300, 50)), FromQColor(model.pixelColor(nc.Left + 300, nc.Top + 50)));
}

TEST_F(PeerTest, WheelOverAPeerBecomesPostedArrowKeys)
{
    form->Show();
    QList<quint16> keys;
    second->OnKeyDown = [&](TObject*, quint16& k, TShiftState) { keys << k; };
    // Swaps one wheel message for two key messages. Setting `handled` stops the wheel itself, so
    // the control sees just the keys.
    int id = AppHook::Install([](TAppMessage& m, bool& handled) {
        if (m.Kind != TAppMessageKind::MouseWheel)
            return;
        for (int i = 0; i < 2; ++i) {
            TAppMessage key;
            key.Kind = TAppMessageKind::KeyDown;
            key.Key = m.WheelDelta < 0 ? VK_DOWN : VK_UP;
            // Keeping the wheel's target sends the keys to the control under the pointer,
            // whichever control has the focus.
            key.Target = m.Target;
            PostInput(key);
        }
        handled = true;
    });
    ASSERT_NO_FATAL_FAILURE(test::screen::Wheel(second->Peer()->Widget(), -1, {}, QPoint(5, 5)));
    // PostInput queues the keys and does not deliver them, so without this step the list would
    // still be empty. The delta of -1 is below zero and gives VK_DOWN twice.
    QApplication::processEvents();
    AppHook::Remove(id);
    EXPECT_EQ(keys, (QList<quint16>{VK_DOWN, VK_DOWN}));
}

// A QLineEdit has no clicked signal, so its click has to come from the mouse events, whereas a
// QPushButton gives both. The count of one shows that the two sources do not add up.
TEST_F(PeerTest, MouseClicksFireOnClickOnce)
{
    form->Show();
    int editClicks = 0, buttonClicks = 0;
    edit->OnClick = [&](TObject*) { ++editClicks; };
    button->OnClick = [&](TObject*) { ++buttonClicks; };
    auto click = [](QWidget* w) { test::screen::Click(w, QPoint(5, 5)); };
    click(edit->Peer()->Widget());
    click(button->Peer()->Widget());
    EXPECT_EQ(editClicks, 1);
    EXPECT_EQ(buttonClicks, 1);
}

TEST_F(PeerTest, DockedFormLivesInTheHostsWidgetUntilUndocked)
{
    form->Show();
    auto* docked = new TForm(nullptr);
    auto* inner = new TEdit(docked);
    inner->SetParent(docked);
    docked->Show();
    QWidget* own = docked->Peer()->Widget();
    EXPECT_TRUE(own->isWindow());
    // Setting a parent docks the form and may give it another peer, so from here on the widget is
    // fetched afresh and `own` is not used again.
    docked->SetParent(panel);
    ASSERT_TRUE(docked->HandleAllocated());
    EXPECT_EQ(docked->Peer()->Widget()->parentWidget(), panel->Peer()->Widget());
    EXPECT_EQ(inner->Peer()->Widget()->parentWidget(), docked->Peer()->Widget());
    // Undocking makes the form a window once more, and the controls on it must have peers again
    // too.
    docked->SetParent(nullptr);
    ASSERT_TRUE(docked->HandleAllocated());
    EXPECT_TRUE(docked->Peer()->Widget()->isWindow());
    EXPECT_TRUE(inner->HandleAllocated());
    // This form has no owner and, by now, no parent, so the test has to free it.
    delete docked;
}

TEST_F(PeerTest, AHandlerMayFreeTheFormWhileItsWidgetDeliversTheClick)
{
    auto* dialog = new TForm(nullptr);
    auto* close = new TButton(dialog);
    close->SetParent(dialog);
    auto* area = new TPanel(dialog);
    area->SetParent(dialog);
    area->SetBounds(0, 40, 100, 50);
    dialog->Show();
    // The reference empties itself when the form is destroyed, which lets the test check the
    // deletion without touching a dead pointer.
    TRef<TForm> ref(dialog);
    // The form takes the button and this very handler with it, so the handler must do nothing
    // after the delete. The widget is still inside click() at that moment and has to survive until
    // the call returns.
    close->OnClick = [&](TObject*) { delete ref.get(); };
    static_cast<QPushButton*>(close->Peer()->Widget())->click();
    EXPECT_FALSE(ref);
    // Lets whatever the deletion put off run now, while a use of the freed form would still show
    // in this test.
    QApplication::processEvents();

    // The same again by way of mouse events: a panel is painted by the model, so its click comes
    // from the release and not from a button's signal.
    dialog = new TForm(nullptr);
    area = new TPanel(dialog);
    area->SetParent(dialog);
    area->SetBounds(0, 0, 100, 50);
    dialog->Show();
    ref = dialog;
    area->OnClick = [&](TObject*) { delete ref.get(); };
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(area->Peer()->Widget(), QPoint(5, 5)));
    EXPECT_FALSE(ref);
    QApplication::processEvents();
}

TEST_F(PeerTest, ShowModalRunsUntilAButtonSetsTheResult)
{
    auto* dialog = new TForm(nullptr);
    std::unique_ptr<TForm> owner(dialog);
    dialog->SetBorderStyle(bsDialog);
    dialog->SetPosition(poScreenCenter);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetModalResult(mrOk);
    bool wasModal = false;
    // ShowModal blocks in an event loop of its own, so the click has to be scheduled beforehand.
    // Modality is noted inside the timer because it can be seen only while the dialog is up.
    QTimer::singleShot(50, [&] {
        wasModal = dialog->Peer() && dialog->Peer()->Widget()->isModal();
        static_cast<QPushButton*>(ok->Peer()->Widget())->click();
    });
    // The button has no OnClick: its modal result alone becomes the dialog's result and ends the
    // loop.
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(dialog->Peer()->Widget()->isVisible());
}

TEST_F(PeerTest, TreeNodeTurningBoldRepaintsThePeer)
{
    auto* tree = new TTreeView(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(150, 120, 200, 80);
    TTreeNode* node = tree->Items()->Add(nullptr, "Warnings (2)");
    form->Show();
    QWidget* w = tree->Peer()->Widget();
    const QImage before = w->grab().toImage();
    node->SetBold(true);
    QApplication::processEvents();
    const QImage after = w->grab().toImage();
    // The caption stays the same, so a difference proves that the change of style by itself causes
    // a repaint.
    EXPECT_NE(before, after);
    // Qt treats images of different pixel formats as unequal, so the model's picture is converted
    // before the two are compared.
    EXPECT_EQ(after, tree->RenderImage().convertToFormat(after.format()));
}

namespace {

// A control as a later layer adds one: its class names its own peer factory.
class TTestSlider : public TCustomControl {
    ZENTRA_CLASS
public:
    using TCustomControl::TCustomControl;
};

// A subclass that names no factory shows with its parent class's peer.
class TTestWideSlider : public TTestSlider {
    ZENTRA_CLASS
public:
    using TTestSlider::TTestSlider;
};

// Wraps a QSlider for any control. The base gets the widget first; syncAll can then bring it in
// line with the control.
class SliderPeer : public QtPeer {
public:
    SliderPeer(TControl* control, QWidget* parent) : QtPeer(control, new QSlider(parent), true) { syncAll(); }
};

// Without a parent widget it returns no peer, so a slider does not become a window of its own.
std::unique_ptr<TControlPeer> makeSliderPeer(TControl* control, QWidget* parent)
{
    return parent ? std::make_unique<SliderPeer>(control, parent) : nullptr;
}

}  // namespace

// The local static makes the first call define the class and later calls return the same record.
// The definition names the factory that gives controls of this class their peer.
const TClassInfo* TTestSlider::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTestSlider, TCustomControl>(
        "TTestSlider", [](PropBuilder<TTestSlider>& b) { b.Peer(makeSliderPeer); });
    return info;
}

// Names no factory, so the lookup falls back to the one of TTestSlider.
const TClassInfo* TTestWideSlider::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTestWideSlider, TTestSlider>("TTestWideSlider", [](auto&) {});
    return info;
}

TEST_F(PeerTest, EachClassGetsThePeerItsClassNames)
{
    struct Case {
        const char* className;
        const char* widgetClass;  // "QWidget": the painted peer
    } cases[] = {
        {"TEdit", "QLineEdit"},         {"TMemo", "QPlainTextEdit"},
        {"TButton", "QPushButton"},     {"TGlowButton", "QWidget"},
        {"TCheckBox", "QCheckBox"},     {"TRadioButton", "QRadioButton"},
        {"TComboBox", "QComboBox"},     {"TListBox", "QListWidget"},
        {"TScrollBar", "QScrollBar"},   {"TProgressBar", "QProgressBar"},
        {"TPanel", "QWidget"},          {"TLabel", "QWidget"},
        {"TForm", "QWidget"},           {"TTestSlider", "QSlider"},
        {"TTestWideSlider", "QSlider"},
    };
    // The first call is what defines each class, so both calls come before FindClass looks for the
    // names.
    TTestSlider::StaticClassInfo();
    TTestWideSlider::StaticClassInfo();
    form->Show();
    for (const Case& c : cases) {
        const TClassInfo* info = FindClass(QString::fromLatin1(c.className));
        ASSERT_NE(info, nullptr) << c.className;
        auto* control = dynamic_cast<TControl*>(info->Create(form.get()));
        ASSERT_NE(control, nullptr) << c.className;
        control->SetParent(form.get());  // a form with a parent is docked: painted too
        ASSERT_TRUE(control->HandleAllocated()) << c.className;
        QWidget* w = control->Peer()->Widget();
        // Compares the exact class name, so a control that should be painted fails if it gets any
        // subclass of QWidget instead.
        EXPECT_STREQ(w->metaObject()->className(), c.widgetClass) << c.className;
        EXPECT_EQ(w->parentWidget(), form->Peer()->Widget()) << c.className;
        // The way back from widget to control must work for each peer, native or painted.
        EXPECT_EQ(ControlOfWidget(w), control) << c.className;
    }
    // The radio buttons of a group are exclusive through the model, not the widgets.
    auto* radio = new TRadioButton(form.get());
    radio->SetParent(form.get());
    // Qt makes radio buttons exclusive among siblings by default, so the peer has to turn that off
    // or the widgets would change each other behind the model's back.
    EXPECT_FALSE(widget<QRadioButton>(radio)->autoExclusive());
}
