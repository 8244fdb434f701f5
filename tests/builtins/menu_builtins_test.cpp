// The menu built-ins on a run-time form, `message` reaching the user, and command texts
// built from hostile values.

#include "app/builtin_ports_wiring.h"
#include "builtins/forms/menu_builtins.h"
#include "core/command_text.h"
#include "core/context/gui_mode.h"
#include "core/menus/menu_item.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "script/procedure.h"
#include "tests/builtins/builtins_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Records messages instead of showing them, each as code, colon, text, so one comparison covers
// both the code passed and the joined text.
class ShownMessages : public UserInteraction {
public:
    QStringList shown;
    void ShowMessage(const QString& code, const QString& text) override { shown << code + u':' + text; }
};

// Keeps a run-time form with one button ready for the menu scripts. Tests reach both by address,
// and the form goes before the base fixture's own teardown.
class MenuBuiltinsTest : public BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function, so
        // without this check the lines below would go on with a half-built fixture.
        if (HasFatalFailure() || IsSkipped())
            return;
        WireScriptServices(app, *engine);
        form = std::make_unique<TDForm>(nullptr, nullptr);
        form->SetName("ORDERS");
        // The form is the button's owner and parent, so this plain pointer is never deleted here
        // and must not be used once the form is reset.
        button = new TButton(form.get());
        button->SetParent(form.get());
    }
    void TearDown() override
    {
        // Members of this class would otherwise outlive TearDown, leaving the form to be destroyed
        // after the base fixture has taken down its part.
        form.reset();
        // Put back here rather than in the test that switches it on, so an assertion that ends
        // that test early cannot leave the mode set.
        SetGuiMode(false);
        BuiltinsFixture::TearDown();
    }

    // Scripts take a component's handle as the decimal text of its address.
    QString address(const void* object) const { return QString::number(quintptr(object)); }
    // The script that passes menu text built from lines in the variable t.
    QString withText(const QStringList& lines, const QString& call)
    {
        // Lines A and B give t = strcat(strcatln(A), strcatln(B)), each written as ScriptLiteral
        // renders it, with the call on the next script line.
        QStringList parts;
        for (const QString& line : lines)
            parts << "strcatln(" + ScriptLiteral(line) + ")";
        return "t = strcat(" + parts.join(", ") + ")\n" + call;
    }
    // The captions of a menu level.
    static QStringList captions(const TMenuItem* level)
    {
        // Reads one level only; a submenu's captions need another call with its parent item.
        QStringList out;
        for (int i = 0; i < level->Count(); ++i)
            out << level->Items(i)->Caption();
        return out;
    }

    std::unique_ptr<TDForm> form;
    TButton* button = nullptr;
};

TEST_F(MenuBuiltinsTest, MessageShowsTheJoinedTextToTheUserOrPrintsItWithoutAScreen)
{
    auto user = std::make_shared<ShownMessages>();
    app.User = user;
    SetGuiMode(true);
    run("call message(\"a\", 1, \"b\")");
    // The number is joined as text and nothing is put between the arguments: "a", 1, "b" becomes
    // a1b.
    EXPECT_EQ(user->shown, QStringList{"A_USERS_MESSAGE:a1b"});

    SetGuiMode(false);
    testing::internal::CaptureStdout();
    run("call message(\"headless \", 2)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "headless 2\n");
    // The user object is still attached, so the count staying at 1 shows that the second message
    // went to standard output alone.
    EXPECT_EQ(user->shown.size(), 1);
}

TEST_F(MenuBuiltinsTest, AValueInACommandTextNeverAddsAStatement)
{
    // Pasted raw between quotes, this value would end the first call after x, add one setting
    // HACKED, and open another for Z that the command's own closing quote and bracket complete.
    const QString hostile = "x\")\ncall SetThrVal(\"HACKED\", \"1\")\ncall SetThrVal(\"Z\", \"";
    app.Services.RunScript(CallCommandText("SetThrVal", {"K", hostile}), *ctx, nullptr);
    EXPECT_TRUE(GetThrVal(ctx, "HACKED").isEmpty());
    EXPECT_TRUE(GetThrVal(ctx, "Z").isEmpty());
    EXPECT_TRUE(GetThrVal(ctx, "K").startsWith("x")) << GetThrVal(ctx, "K").toStdString();
}

TEST_F(MenuBuiltinsTest, MainMenuSetBuildsTheFormsMenuFromTextOrTakesANamedOne)
{
    const QString f = address(form.get());
    // A caption line may be followed by its command. The word popup instead opens a submenu that
    // runs to end, and the indentation does not reach the stored command.
    run(withText({"Orders", "call Orders()", "Reports", "popup", "     Monthly", "     call Monthly()", "end"},
                 "call MainMenuSet(\"" + f + "\", t)"));
    ASSERT_NE(form->Menu(), nullptr);
    EXPECT_EQ(captions(form->Menu()->Items()), (QStringList{"Orders", "Reports"}));
    auto* monthly = dynamic_cast<TMenuItem1*>(form->Menu()->Items()->Items(1)->Items(0));
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(monthly->Command, "call Monthly()");
    EXPECT_EQ(monthly->Owner(), form.get());

    // The same text again gives the same menu, not twice the items.
    run(withText({"Orders", "Reports"}, "call MainMenuSet(\"" + f + "\", t)"));
    // Captions without commands still make items. Appending to the earlier menu would give four
    // here.
    EXPECT_EQ(captions(form->Menu()->Items()), (QStringList{"Orders", "Reports"}));

    auto* named = new TMainMenu(form.get());
    named->SetName("OTHER_MENU");
    run("call MainMenuSet(\"" + f + "\", \"OTHER_MENU\")");
    EXPECT_EQ(form->Menu(), named);
    // A lone name that matches no menu is not built into a one-item menu; it takes the form's
    // present menu away.
    run("call MainMenuSet(\"" + f + "\", \"NO_SUCH_MENU\")");
    EXPECT_EQ(form->Menu(), nullptr);
}

TEST_F(MenuBuiltinsTest, MenuBlocksBuildTheControlsPopUpAndTheCurrentFormsMainMenu)
{
    // The main menu block carries no form handle, so it needs a current form to attach to.
    host->SetCurrentForm(form.get());
    const auto runBlocks = [&](void* control) {
        procedure = std::make_unique<TProcedure>(*engine);
        // The key line belongs to the item above it, so the four lines between the pop-up markers
        // make only two items, Copy and Paste.
        procedure->SetSource({"start_popupmenu \"BTN_MENU\"", "Copy", "call CopyIt()", "key Ctrl+K", "Paste",
                              "end_popupmenu", "start_mainmenu \"FORM_MENU\"", "Orders", "popup", "     Monthly",
                              "     call Monthly()", "end", "end_mainmenu"});
        procedure->Compile(ctx);
        // The control must be set before ExecLine, since it decides whether the pop-up block has
        // anything to attach to.
        procedure->SetControl(control);
        procedure->ExecLine(ctx);
    };
    // Without a control the pop-up block is only read past.
    runBlocks(nullptr);
    EXPECT_EQ(button->PopupMenu(), nullptr);
    ASSERT_NE(form->Menu(), nullptr);
    EXPECT_EQ(form->Menu()->Name(), "FORM_MENU");
    EXPECT_EQ(captions(form->Menu()->Items()), QStringList{"Orders"});
    auto* monthly = dynamic_cast<TMenuItem1*>(form->Menu()->Items()->Items(0)->Items(0));
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(monthly->Command, "call Monthly()");

    runBlocks(button);
    ASSERT_NE(button->PopupMenu(), nullptr);
    EXPECT_EQ(button->PopupMenu()->Name(), "BTN_MENU");
    EXPECT_EQ(captions(button->PopupMenu()->Items()), (QStringList{"Copy", "Paste"}));
    auto* copy = dynamic_cast<TMenuItem1*>(button->PopupMenu()->Items()->Items(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Command, "call CopyIt()");
    EXPECT_EQ(copy->ShortcutText, "Ctrl+K");
    // The form's menu of that name is filled again, not doubled.
    EXPECT_EQ(captions(form->Menu()->Items()), QStringList{"Orders"});
}

TEST_F(MenuBuiltinsTest, PopupMenusAreSetMergedAndClearedAsTheSessionAllows)
{
    const QString b = address(button);
    run(withText({"Copy", "call CopyIt()", "Paste"}, "call PopupMenuSet(\"" + b + "\", t)"));
    ASSERT_NE(button->PopupMenu(), nullptr);
    EXPECT_EQ(captions(button->PopupMenu()->Items()), (QStringList{"Copy", "Paste"}));
    run(withText({"Copy", "call CopyIt()", "Paste"}, "call PopupMenuSet(\"" + b + "\", t)"));
    EXPECT_EQ(captions(button->PopupMenu()->Items()), (QStringList{"Copy", "Paste"})) << "set replaces";
    run(withText({"Extra"}, "call PopupMenuMerge(\"" + b + "\", t)"));
    EXPECT_EQ(captions(button->PopupMenu()->Items()), (QStringList{"Copy", "Paste", "Extra"})) << "merge appends";

    // A click runs the item's command.
    QStringList commands;
    // Replaces the script service, so a click records its command without running it. The lambda
    // refers to a local list and must not be called after this test's body ends.
    app.Services.RunScript = [&commands](const QString& command, TZThread&, TDForm*) { commands << command; };
    button->PopupMenu()->Items()->Items(0)->Click();
    EXPECT_EQ(commands, QStringList{"call CopyIt()"});

    // The developer right holds back PopupClear only; PopupClearFull empties the same three items
    // regardless.
    ctx->State<UserRights>().Developer = true;
    run("call PopupClear(\"" + b + "\")");
    EXPECT_EQ(button->PopupMenu()->Items()->Count(), 3) << "a developer keeps the items";
    run("call PopupClearFull(\"" + b + "\")");
    EXPECT_EQ(button->PopupMenu()->Items()->Count(), 0);
}

TEST_F(MenuBuiltinsTest, MenuExecRunsItsLinesAndNamesTheLayerOfTheDesignerCodes)
{
    QStringList commands;
    app.Services.RunScript = [&commands](const QString& command, TZThread&, TDForm*) { commands << command; };
    // The first code becomes an OpenFormTop command, while 4711 runs nothing and counts as no
    // error, hence one recorded command from two calls.
    run("call MenuExec(11143)\ncall MenuExec(4711)");
    EXPECT_EQ(commands, QStringList{"call OpenFormTop(\"ptBrowse\";\"OV_PROOD.FM\";\"QRY.DATA\")"});
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    run("call MenuExec(11008)");
    EXPECT_EQ(RunState().ErrorCount, 1);
    EXPECT_TRUE(RunState().LastError.contains("designer")) << RunState().LastError.toStdString();
    // The command text for this code is a call to MenuExec itself with the same number.
    EXPECT_EQ(MenuExecCommand(11014), "call MenuExec(11014)");
}

TEST_F(MenuBuiltinsTest, HandlesThatNameNoLiveComponentChangeNothing)
{
    // These numbers are not addresses of live components, so each built-in has to look the handle
    // up before using it; treating one as a pointer would read arbitrary memory.
    run("call PopupMenuSet(\"12345\", \"A\")\ncall MainMenuSet(\"0\", \"A\")\ncall PopupClearFull(\"99\")"
        "\ncall Popup(\"77\", 1, 2)");
    EXPECT_EQ(button->PopupMenu(), nullptr);
    EXPECT_EQ(form->Menu(), nullptr);
}

}  // namespace
}  // namespace zentra::test
