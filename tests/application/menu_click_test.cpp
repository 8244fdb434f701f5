// The menu click dispatcher: a tool-bar button runs the item its tag names (only an item
// its owner owns), the clicked item is remembered, and the action-menu items of an agent
// window (tag 110) and of the mail form (tag 111) leave their window's value pending,
// cleared when the window cannot give it; an item on the top form's menu runs with that form
// as its calling form, though the form shows the hook through a view of its own.

#include "application/appl.h"
#include "application/menu_click.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "forms/hook_ports.h"
#include "platform/base/exception.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

class ActionWindow : public TComponent, public MenuItemOwnerPort {
public:
    using TComponent::TComponent;
    bool fails = false;
    QString AgentStepValue() override
    {
        if (fails)
            throw Exception(QStringLiteral("no agent"));
        return QStringLiteral("4711");
    }
    QString CurrentMailKey() override
    {
        if (fails)
            throw Exception(QStringLiteral("no message"));
        return QStringLiteral("88");
    }
};

// The hook's view of a run-time form: a port of its own, not the window that owns the menu.
class FormView : public HookFormPort {
public:
    explicit FormView(TForm& window) : window(window) {}
    TCustomForm* FormWindow() override { return &window; }
    TDForm* RunForm() override { return reinterpret_cast<TDForm*>(&window); }
    QString ResourceName() const override { return QStringLiteral("OV_INVOICE_E.FM"); }
    int Mode() const override { return 1; }
    bool DesignMode() const override { return false; }
    HookPanelPort* FirstGroupPanel() override { return nullptr; }
    HookFieldPort* CurrentField() override { return nullptr; }
    HookPanelPort* OpenSelectionList() override { return nullptr; }
    bool HasDataList() const override { return false; }
    QString FirstGroupSourceName() const override { return {}; }
    void SetKeywordHelp(const QString&) override {}
    void HandleKeyMessage(TAppMessage&, bool&) override {}
    TForm& window;
};

class MenuClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        appl.MainContext = &context;
        appl.Services.RunScript = [this](const QString& command, TZThread&, TDForm* form) {
            ran << command;
            callingForms.push_back(form);
        };
        appl.Services.HookTopForm = [] { return nullptr; };
    }
    TDAppl appl;
    TZThread context;
    QStringList ran;
    std::vector<TDForm*> callingForms;
};

TEST_F(MenuClicks, AToolButtonRunsTheItemItsTagNamesAmongItsOwnersItems)
{
    TComponent window(nullptr);
    auto* item = new TMenuItem1(&window);
    item->Command = QStringLiteral("call OpenForm(\"X\")");
    auto* button = new TToolButton(&window);
    button->SetTag(qint64(quintptr(item)));
    DispatchMenuClick(appl, button);
    EXPECT_EQ(ran, QStringList{"call OpenForm(\"X\")"});
    EXPECT_EQ(MenuClicksOf(appl).LastClicked.get(), item);

    // A tag that names no item of the owner runs nothing.
    TMenuItem1 stranger(nullptr);
    stranger.Command = QStringLiteral("call Terminate()");
    button->SetTag(qint64(quintptr(&stranger)));
    DispatchMenuClick(appl, button);
    button->SetTag(12345);
    DispatchMenuClick(appl, button);
    EXPECT_EQ(ran.size(), 1);

    // The remembered item clears itself when it goes.
    delete item;
    EXPECT_EQ(MenuClicksOf(appl).LastClicked.get(), nullptr);
}

TEST_F(MenuClicks, ActionMenuItemsLeaveTheirWindowsStepOrMessagePending)
{
    ActionWindow window(nullptr);
    TMenuItem1 step(&window), mail(&window);
    step.SetTag(kAgentStepItemTag);
    mail.SetTag(kMailItemTag);
    step.Command = mail.Command = QStringLiteral("call OpenForm(\"Y\")");
    MenuClickState& state = MenuClicksOf(appl);

    DispatchMenuClick(appl, &step);
    DispatchMenuClick(appl, &mail);
    EXPECT_TRUE(state.PendingStep);
    EXPECT_EQ(state.PendingStepText, "4711");
    EXPECT_TRUE(state.PendingMail);
    EXPECT_EQ(state.PendingMailText, "88");

    // A window that cannot tell clears the pending value; the command still runs.
    window.fails = true;
    DispatchMenuClick(appl, &step);
    DispatchMenuClick(appl, &mail);
    EXPECT_FALSE(state.PendingStep);
    EXPECT_TRUE(state.PendingStepText.isEmpty());
    EXPECT_FALSE(state.PendingMail);
    EXPECT_TRUE(state.PendingMailText.isEmpty());
    EXPECT_EQ(ran.size(), 4);
}

TEST_F(MenuClicks, AnItemOnTheTopFormsMenuRunsWithThatFormAsItsCallingForm)
{
    TForm top(nullptr), other(nullptr);
    FormView view(top);
    appl.Services.HookTopForm = [&view]() -> HookFormPort* { return &view; };
    TMenuItem1 own(&top), foreign(&other);
    own.Command = foreign.Command = QStringLiteral("call DeleteRecord()");
    DispatchMenuClick(appl, &own);
    DispatchMenuClick(appl, &foreign);
    ASSERT_EQ(callingForms.size(), 2U);
    EXPECT_EQ(callingForms[0], view.RunForm());  // the form's procedures are reached
    EXPECT_EQ(callingForms[1], nullptr);         // a form that is not on top is not guessed
}

}  // namespace
}  // namespace zentra
