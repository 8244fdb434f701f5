// The application's message hook on a small form shown with Qt peers: keys, clicks and the
// wheel go in through the window system's path, as a user's do, and pass the hook.

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/ui/application.h"
#include "shell/appl_hook.h"
#include "shell/shared_dialogs.h"
#include "tests/application/hook_fixtures.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::HookCommandButton;
using test::HookField;
using test::HookForm;
using test::HookGrid;
using test::HookList;
using test::HookPanel;

class ApplHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetInteractive(true);
        form = std::make_unique<HookForm>(nullptr);
        form->SetTag(-111);
        form->SetBounds(0, 0, 500, 400);
        panel = new HookPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 500, 400);
        for (int i = 0; i < 3; ++i)
            fields[i] = addField(i, false);
        memo = addField(3, true);
        grid = new HookGrid(form.get());
        grid->SetParent(panel);
        grid->SetBounds(150, 10, 300, 200);
        grid->SetRowCount(30);
        list = std::make_unique<HookList>(panel, grid);
        grid->list = list.get();
        panel->list = list.get();
        form->firstPanel = panel;
        form->Show();
        form->Activate();
        clickInto(fields[0]);

        TZServer* server = appl.AddServer("demo");
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        server->ResourceFolder = "C:\\Apps\\DEMO\\RESOURCES";
        appl.MainContext = server->ServerContext.get();
        appl.FormsRunning = true;
        appl.Services.HookTopForm = [this]() -> HookFormPort* { return form.get(); };
        appl.Services.HookCurrentPanel = [this]() -> HookPanelPort* { return panel; };
        hookId = BindAppMessageHook(appl);
    }
    void TearDown() override
    {
        AppHook::Remove(hookId);
        form.reset();
        ui::SetInteractive(false);
    }

    HookField* addField(int tabNumber, bool memoEditor)
    {
        auto* f = new HookField(form.get(), tabNumber, memoEditor);
        f->SetParent(panel);
        f->SetBounds(10, 10 + 30 * tabNumber, 120, 21);
        return f;
    }
    static QWidget* widgetOf(const TControl* control) { return control->Peer()->Widget(); }
    // A click into the control: it takes the focus as the mouse gives it.
    void clickInto(TWinControl* control)
    {
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(widgetOf(control), QPoint(4, 4)));
        ASSERT_EQ(form->ActiveControl(), control) << "the click gave the control no focus";
    }
    // A key pressed and released on the keyboard: the widget with the focus takes it.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        test::screen::Key(widgetOf(form.get()), Qt::Key(key), mods);
    }
    // A key coming up whose going down this window never saw (it went down in a box that
    // closed on it, say): the keyboard's release alone, through the window system.
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWindow* window = test::screen::nativeWindowOf(widgetOf(form.get()));
        ASSERT_NE(window, nullptr);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), QString(), mods);
        QCoreApplication::processEvents();
    }
    // The wheel turned over the control: a notch is 120, towards the user when negative.
    void wheel(TControl* over, int delta)
    {
        test::screen::Wheel(widgetOf(over), delta / 120, Qt::NoModifier, QPoint(5, 5));
    }

    TDAppl appl;
    std::unique_ptr<HookForm> form;
    HookPanel* panel = nullptr;
    HookField* fields[3] = {};
    HookField* memo = nullptr;
    HookGrid* grid = nullptr;
    std::unique_ptr<HookList> list;
    int hookId = -1;
};

TEST_F(ApplHookTest, TabEnterAndArrowsMoveBetweenFieldsInTabOrder)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        HookField* from;
        QList<int> asked;  // tab numbers handed to the panel's FocusNextField
        HookField* to;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, fields[0], {1}, fields[1]},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, fields[1], {2}, fields[2]},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, fields[2], {1}, fields[1]},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, fields[1], {0}, fields[0]},
        {"Down", Qt::Key_Down, Qt::NoModifier, fields[0], {1}, fields[1]},
        {"Up", Qt::Key_Up, Qt::NoModifier, fields[1], {0}, fields[0]},
        {"Up from the first field", Qt::Key_Up, Qt::NoModifier, fields[0], {-1}, fields[0]},
        {"Enter in a memo", Qt::Key_Return, Qt::NoModifier, memo, {}, memo},
        {"Down in a memo", Qt::Key_Down, Qt::NoModifier, memo, {}, memo},
        {"Tab in a memo", Qt::Key_Tab, Qt::NoModifier, memo, {4}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickInto(c.from);
        panel->asked.clear();
        press(c.key, c.mods);
        // As vectors: Qt's comparison of two empty lists trips the sanitizers.
        EXPECT_EQ(std::vector<int>(panel->asked.begin(), panel->asked.end()),
                  std::vector<int>(c.asked.begin(), c.asked.end()));
        if (c.to) {
            EXPECT_EQ(form->ActiveControl(), c.to);
        }
    }
}

TEST_F(ApplHookTest, KeyFiltersRunFormThenPanelThenFieldAndStopAtTheFirstThatHandles)
{
    press(Qt::Key_F5);
    EXPECT_EQ(form->formKeys, QList<quint16>{0x74});
    EXPECT_EQ(panel->keys, QList<quint16>{0x74});
    EXPECT_EQ(fields[0]->editKeys, QList<quint16>{0x74});
    EXPECT_EQ(fields[0]->keyUps, QList<quint16>{0x74});

    panel->swallow = {VK_DOWN};
    press(Qt::Key_Down);
    EXPECT_EQ(fields[0]->editKeys, QList<quint16>{0x74});  // the panel took it
    EXPECT_TRUE(panel->asked.isEmpty());                   // and it moved nothing
    EXPECT_EQ(form->ActiveControl(), fields[0]);
}

TEST_F(ApplHookTest, BrowseFormsSwallowTabAndEnterReleasesUnlessCtrlIsHeld)
{
    form->mode = hook_mode::Browse;
    int controlKeyUps = 0;
    fields[0]->OnKeyUp = [&](TObject*, quint16&, TShiftState) { ++controlKeyUps; };
    release(Qt::Key_Return);
    release(Qt::Key_Tab);
    EXPECT_TRUE(fields[0]->keyUps.isEmpty());
    EXPECT_EQ(controlKeyUps, 0);
    // Enter let go with Ctrl held reaches the field; Ctrl, let go after it, comes up as any
    // key other than Tab and Enter does.
    release(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(fields[0]->keyUps, (QList<quint16>{VK_RETURN, VK_CONTROL}));
    EXPECT_EQ(controlKeyUps, 1);
    release(Qt::Key_A);
    EXPECT_EQ(fields[0]->keyUps, (QList<quint16>{VK_RETURN, VK_CONTROL, 'A'}));
    EXPECT_EQ(controlKeyUps, 2);
}

TEST_F(ApplHookTest, WheelOverAListGridPostsAThirdOfItsRowsAsArrowPresses)
{
    clickInto(grid);
    int gridWheels = 0;
    grid->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { ++gridWheels; };

    wheel(grid, -120);  // towards the user
    EXPECT_EQ(panel->keys, QList<quint16>(10, VK_DOWN));
    EXPECT_EQ(panel->targets, QList<TControl*>(10, static_cast<TControl*>(panel)));
    panel->keys.clear();
    wheel(grid, 120);
    EXPECT_EQ(panel->keys, QList<quint16>(10, VK_UP));

    // Without a list the wheel is still swallowed and nothing is posted.
    panel->keys.clear();
    panel->list = nullptr;
    grid->list = nullptr;
    wheel(grid, -120);
    EXPECT_TRUE(panel->keys.isEmpty());
    EXPECT_EQ(gridWheels, 0);
}

TEST_F(ApplHookTest, MiddleButtonAndCommandButtonAndSelectionList)
{
    int downs = 0;
    fields[1]->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    // The middle button, pressed and let go over the field through the window system.
    QWindow* window = test::screen::nativeWindowOf(widgetOf(fields[1]));
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::MiddleButton, {}, widgetOf(fields[1])->mapTo(widgetOf(form.get()), QPoint(2, 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(downs, 0);
    test::screen::Click(widgetOf(fields[1]), QPoint(2, 2));
    EXPECT_EQ(downs, 1);

    // Enter on a command button is left to the button.
    auto* button = new HookCommandButton(form.get());
    button->SetParent(panel);
    button->SetBounds(10, 300, 75, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    clickInto(button);
    EXPECT_EQ(clicks, 1);
    clicks = 0;
    panel->asked.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(panel->asked.isEmpty());
    EXPECT_TRUE(panel->keys.isEmpty());

    // A double click with an open selection list edits the grid's current cell.
    form->selectionList = panel;
    clickInto(grid);
    test::screen::DoubleClick(widgetOf(grid), QPoint(20, 20));
    EXPECT_EQ(list->preparedEditors, 1);
}

TEST_F(ApplHookTest, BrowseEditListsPrepareTheCellEditorForKeysOnTheGrid)
{
    panel->mode = hook_mode::BrowseEdit;
    panel->showType = 1;
    list->cellEditor = fields[2];
    form->currentField = fields[0];  // the field that last had the focus
    clickInto(grid);
    list->preparedEditors = 0;  // the click's own
    press(Qt::Key_Right);
    EXPECT_EQ(list->preparedEditors, 2);  // key down and key up
    // Once the cell editor is the form's current field it is not prepared again.
    form->currentField = fields[2];
    press(Qt::Key_Right);
    EXPECT_EQ(list->preparedEditors, 2);
}

TEST_F(ApplHookTest, F1ShowsKeywordHelpUnlessASearchBoxHasTheFocus)
{
    QStringList shown;
    appl.Services.ShowHelpKeyword = [&](const QString& file, const QString& keyword) { shown << file + "|" + keyword; };
    press(Qt::Key_F1);
    EXPECT_EQ(shown, QStringList{"C:/Apps/DEMO/RESOURCES/help.hlp|ORDERS.FM"});
    EXPECT_EQ(form->helpFile, "C:/Apps/DEMO/RESOURCES/help.hlp");
    EXPECT_TRUE(form->formKeys.isEmpty());  // handled: no filter saw it

    auto* search = new TEdit(form.get());
    search->SetName("edit_doc_search");
    search->SetParent(form.get());
    search->SetBounds(10, 350, 100, 21);
    clickInto(search);
    press(Qt::Key_F1);
    press(Qt::Key_Return);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(panel->asked.isEmpty());
}

TEST_F(ApplHookTest, NothingHappensBeforeTheFirstFormOrOnOtherForms)
{
    appl.FormsRunning = false;
    press(Qt::Key_Return);
    EXPECT_TRUE(panel->asked.isEmpty());
    EXPECT_TRUE(form->formKeys.isEmpty());

    appl.FormsRunning = true;
    form->SetTag(0);  // not opened by OpenForm
    press(Qt::Key_Return);
    EXPECT_TRUE(panel->asked.isEmpty());
    form->SetTag(-111);
    press(Qt::Key_Return);
    EXPECT_EQ(panel->asked, QList<int>{1});
}

// A box shown modally over the form keeps its keys, though the form stays the top form:
// Tab steps from its default, Cancel, round to Save and Enter presses it; the form's
// fields see neither key.
TEST_F(ApplHookTest, AModalBoxOverTheFormKeepsItsTabAndEnter)
{
    SetGuiMode(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { SetGuiMode(false); });
    clickInto(fields[0]);
    panel->asked.clear();
    const auto key = [](Qt::Key code) {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr) << "no box is up";
        ASSERT_NE(box->focusWidget(), nullptr) << "no button of the box has the focus";
        test::screen::Key(box, code);
    };
    QTimer::singleShot(0, [&] {
        key(Qt::Key_Tab);
        key(Qt::Key_Return);
        // A box the keys did not reach is put away, so the test ends.
        QTimer::singleShot(500, [] {
            for (int i = 0; i < Screen()->FormCount(); ++i)
                if (auto* box = dynamic_cast<TYesNoForm*>(Screen()->Forms(i)); box && box->Visible()) {
                    ADD_FAILURE() << "the box is still up after Enter";
                    box->SetModalResult(mrCancel);
                }
        });
    });
    EXPECT_EQ(AskSaveChangesBox(QStringLiteral("Customer")), UnsavedChanges::Save);
    EXPECT_TRUE(panel->asked.isEmpty());
    EXPECT_TRUE(form->formKeys.isEmpty());
    EXPECT_EQ(form->ActiveControl(), fields[0]);
}

TEST_F(ApplHookTest, TheRecorderGetsEveryKeyAndMouseMessage)
{
    appl.Macro.Start(800, 600);
    press(Qt::Key_A);
    // The key's character ("a") comes between its going down and coming up.
    EXPECT_EQ(
        appl.Macro.Lines(),
        (QStringList{"WIDTH=800,HEIGHT=600", "KEYDOWN=256,ParamL=A,ParamH=65,Time=2000,hwnd=0",
                     "CHAR=258,ParamL=1,ParamH=97,Time=2000,hwnd=0", "KEYUP=257,ParamL=A,ParamH=65,Time=2000,hwnd=0"}))
        << appl.Macro.Lines().join(u'\n').toStdString();

    // The designer takes the keys of a form in design mode.
    form->designing = true;
    int designerKeys = 0;
    appl.Services.DesignKeyDown = [&](HookFormPort&, TAppMessage&) { return ++designerKeys > 0; };
    press(Qt::Key_Return);
    EXPECT_EQ(designerKeys, 2);
    EXPECT_TRUE(panel->asked.isEmpty());
}

}  // namespace
}  // namespace zentra
