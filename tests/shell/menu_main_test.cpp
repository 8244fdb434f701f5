// The main window's main menu: the system menu for each kind of session, the user's menu
// file inside it, a missing or damaged file, the navigation bar fed from the menu, the
// action map's captions and commands reaching the "new" drop-down, and clicks that run
// the items' commands.

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/user_rights.h"
#include "forms/hook_ports.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/main_pagers.h"
#include "shell/menu_main.h"
#include "shell/nav_bar.h"
#include "storage/resources/menu_file.h"
#include "tests/application/appl_fakes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace zentra::test {
namespace {

// Starts the application with faked services, then makes the main window's menu through
// SetMainMenu and checks the item tree, the navigation bar, the copy for the web pages and the
// file written back. Scripts that items run are only recorded in `commands`, and the action map
// comes from fixed rows. The tests share one pattern: set the rights and flags on the session
// context, write a menu file if one is needed, call SetMainMenu, then read the result through
// menu(). The flags and the file have to be in place before that call, because the menu is checked
// as that call left it.
QStringList captions(const TMenuItem* parent)
{
    QStringList out;
    for (int i = 0; i < parent->Count(); ++i)
        out << parent->Items(i)->Caption();
    return out;
}

class MainMenuTest : public ApplStartFixture {
protected:
    void SetUp() override
    {
        // The base goes first: `appl` and the `resources` folder used below come from it.
        ApplStartFixture::SetUp();
        // Both pictures are written as PNG data whatever their extension says. The format is named
        // because QImage would otherwise choose one from the file suffix.
        for (const char* file : {"/zentra.ico", "/ZENTRA.BMP"}) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            ASSERT_TRUE(image.save(resources + file, "PNG"));
        }
        fakeServices();
        // Registered before Start, since RunMessageLoop below expects MainForm to be a TZMainForm
        // by then.
        RegisterMainForm(*appl);
        // Any query that mentions SYSTEM_FLAG is answered with the action map, and every other one
        // with no rows. OV_MN_MYSEC_NEWTASK appears twice, and its first row has two commands, so
        // that the lookup rules can be tested: the expected answer is "Start Process" with "call
        // NewProcess()", while "call Old()" and "call Never()" must not turn up.
        appl->Services.SelectRows = [this](TZThread&, const QStringList& sql) -> QList<ResultRow> {
            const QString text = sql.join('\n');
            if (text.contains("SYSTEM_FLAG")) {
                ++actionMapLoads;
                return {{{"ACODE", "OV_MN_MYSEC_TASKS"}, {"ADESCR", "My Tasks"}, {"ACOMMAND", "call Tasks()"}},
                        {{"ACODE", "OV_MN_MYSEC_NEWTASK"},
                         {"ADESCR", "Start Process"},
                         {"ACOMMAND", "call Old()"},
                         {"ACOMMAND1", "call NewProcess()"}},
                        {{"ACODE", "OV_MN_MYSEC_NEWTASK"}, {"ADESCR", "Second row"}, {"ACOMMAND", "call Never()"}},
                        {{"ACODE", "OV_MN_SYS_PARAM"}, {"ADESCR", "Parameters"}, {"ACOMMAND", "call Params()"}}};
            }
            return {};
        };
        appl->Services.RunScript = [this](const QString& command, TZThread&, TDForm*) { commands << command; };
        // Returns at once instead of looping, so Start comes back to the test. The main form
        // exists at this point, which makes it the place to pick up `window`.
        appl->Services.RunMessageLoop = [this] {
            window = dynamic_cast<TZMainForm*>(appl->MainForm.get());
            return 0;
        };
        SetGuiMode(true);
        // The assertions from here on stop a test early if the start failed, since the tests use
        // `window` and `context` without checking them.
        ASSERT_EQ(appl->Start({"DEMO"}), 0);
        ASSERT_NE(window, nullptr);
        context = appl->MainContext;
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        SetGuiMode(false);
        ApplStartFixture::TearDown();
    }

    // Writes a menu file where the session looks for the user's resources.
    void writeMenuFile(const QString& name, const QByteArray& bytes)
    {
        // The folder is the resource folder plus the server address. The test that saves a menu
        // reads it back from the same path, so the two must change together.
        const QString folder =
            ResolvePath(JoinPath(context->Application->ResourceFolder, context->Application->ServerAddress));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The file is closed when it goes out of scope, so the bytes are on disk before the caller
        // goes on to SetMainMenu.
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // One top item with three children. The separator in the middle is there because the menu and
    // the web copy keep it while the navigation bar drops it, which shifts the index of "Cities"
    // between them.
    static MenuTree customersMenu()
    {
        MenuTree menu;
        MenuNode customers{.Caption = "Customers"};
        customers.Children.push_back(MenuNode{.Caption = "Customer list", .Command = "call OpenCustomers()"});
        customers.Children.push_back(MenuNode{.Caption = "-"});
        customers.Children.push_back(MenuNode{.Caption = "Cities", .Command = "call Cities()"});
        menu.Items.push_back(customers);
        return menu;
    }

    // Asks the window each time, because SetMainMenu can put a new menu in place. The result is
    // null if the window has no menu or one of another type.
    TMainMenu1* menu() const { return dynamic_cast<TMainMenu1*>(window->Menu()); }

    // Borrowed from appl->MainForm; the fixture does not delete it.
    TZMainForm* window = nullptr;
    TZThread* context = nullptr;
    QStringList commands;
    // Counts the queries for the action map, including those made during Start.
    int actionMapLoads = 0;
};

// With an empty file name only the system entries are made, so each row lists the complete top
// level. Administrator and hosting each bring in Views and System on their own. The last row sets
// developer and demonstration together, so it settles the pair and not either flag alone.
TEST_F(MainMenuTest, TheSystemMenuFollowsTheSession)
{
    const struct {
        const char* name;
        bool hosted, admin, developer, demo;
        QStringList top;
    } cases[] = {
        {"a plain user of a served application", false, false, false, false, {"My Workspace", "Windows", "Help"}},
        {"an administrator", false, true, false, false, {"My Workspace", "Views", "System", "Windows", "Help"}},
        {"the hosting process", true, false, false, false, {"My Workspace", "Views", "System", "Windows", "Help"}},
        {"a developer of a demonstration", false, false, true, true, {"My Workspace", "Windows", "Developer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four flags are written for each row, because the session is shared by the loop and a
        // value left from the row before would change the menu.
        context->Application->HostedHere = c.hosted;
        context->State<UserRights>().Administrator = c.admin;
        context->State<UserRights>().Developer = c.developer;
        appl->DemoApplication = c.demo;
        TMainMenu1* made = SetMainMenu(*appl, *window, QString());
        ASSERT_EQ(made, menu());
        EXPECT_EQ(captions(made->Items()), c.top);
        EXPECT_EQ(window->NavBar->PanelCount(), c.top.size()) << "one panel per top-level item";
    }
}

TEST_F(MainMenuTest, ActionEntriesTakeTheirCaptionAndCommandFromTheActionMap)
{
    context->State<UserRights>().Developer = false;
    SetMainMenu(*appl, *window, QString());
    TMenuItem* workspace = menu()->Items()->Items(0);
    EXPECT_EQ(workspace->Tag(), kSystemMenuTag);
    auto* tasks = dynamic_cast<TMenuItem1*>(workspace->Find("My Tasks"));
    ASSERT_NE(tasks, nullptr);
    // The name and the image belong to the menu entry itself: the action map rows hold only a
    // code, a caption and commands.
    EXPECT_EQ(tasks->Name(), "ACTIVITIES");
    EXPECT_EQ(tasks->Command, "call Tasks()");
    EXPECT_EQ(tasks->ImageIndex(), 2);
    // A code without a row: an entry without caption or command, left out of the bar.
    auto* old = dynamic_cast<TMenuItem1*>(workspace->Items(1));
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->Caption().isEmpty());
    EXPECT_TRUE(old->Command.isEmpty());
    // Panel 0 is the one for My Workspace, whose entry at index 1 has just been seen to have no
    // caption. No node may stand for it.
    TTreeView* tree = window->NavBar->Panels(0)->Tree();
    for (int i = 0; i < tree->Items()->Count(); ++i)
        EXPECT_FALSE(tree->Items()->Item(i)->Text().isEmpty());
    EXPECT_EQ(window->ActivitiesItem.get(), tasks);

    // The second command wins; the first row of a code wins over later ones.
    const MenuAction action = window->LookupMenuAction("OV_MN_MYSEC_NEWTASK");
    EXPECT_EQ(action.Caption, "Start Process");
    EXPECT_EQ(action.Command, "call NewProcess()");
    // An unknown code gives an empty action and no error.
    EXPECT_EQ(window->LookupMenuAction("UNKNOWN").Caption, "");
    // Running by code goes through the same map and ends in RunScript, so the command shows up in
    // `commands`.
    appl->Services.RunMenuAction(*appl, "OV_MN_MYSEC_TASKS");
    EXPECT_EQ(commands.last(), "call Tasks()");
}

// SetMainMenu is not called here on purpose: the menu and the drop-down are checked as Start left
// them.
TEST_F(MainMenuTest, TheStartBuildsTheUserMenuAndTheNewItemsGetTheirCaptions)
{
    // The start already built the menu from the user's (empty) menu name and the tool bars.
    ASSERT_NE(menu(), nullptr);
    // A lower bound only, so the map may be read more than once during the start.
    EXPECT_GE(actionMapLoads, 1);
    EXPECT_EQ(window->popup_new->Items()->Items(1)->Caption(), "Start Process");
    window->popup_new->Items()->Items(1)->Click();
    EXPECT_EQ(commands.last(), "call NewProcess()");
}

TEST_F(MainMenuTest, AMenuFileSitsBetweenMyWorkspaceAndTheSystemEntriesAndFeedsTheBar)
{
    // Without these two flags Views and System are absent, which gives exactly four top-level
    // items and four panels below.
    context->State<UserRights>().Administrator = false;
    context->Application->HostedHere = false;
    writeMenuFile("USER.MN", MenuFileBytes(customersMenu()));
    SetMainMenu(*appl, *window, "USER.MN");
    EXPECT_EQ(captions(menu()->Items()), (QStringList{"My Workspace", "Customers", "Windows", "Help"}));
    EXPECT_EQ(menu()->FileName, "USER.MN");

    // One panel per top-level item; the Customers tree leaves out the separator.
    ASSERT_EQ(window->NavBar->PanelCount(), 4);
    TNavBarPanel* panel = window->NavBar->Panels(1);
    EXPECT_EQ(panel->Caption(), "Customers");
    TTreeNodes* nodes = panel->Tree()->Items();
    // Three children less the separator leaves two nodes.
    ASSERT_EQ(nodes->Count(), 2);
    EXPECT_EQ(nodes->Item(0)->Text(), "Customer list");

    // A click on the node's item, and on the menu item itself, run the command.
    TZNavBar::ItemOf(nodes->Item(0))->Click();
    // The menu counts the separator, so "Cities" is item 2 here although it is node 1 in the tree.
    menu()->Items()->Items(1)->Items(2)->Click();
    // Only the last two entries are compared, so commands recorded earlier do not matter.
    EXPECT_EQ(commands.mid(commands.size() - 2), (QStringList{"call OpenCustomers()", "call Cities()"}));

    // Saving writes the file's own items back, with one added, but no system entry.
    auto* added = new TMenuItem1(menu());
    added->SetCaption("Added");
    added->Command = "call Added()";
    menu()->Items()->Add(added);
    appl->ResourceSavePermission = true;
    SaveMenuFile(*context, *menu());
    QFile saved(ResolvePath(
        JoinPath(JoinPath(context->Application->ResourceFolder, context->Application->ServerAddress), "USER.MN")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const MenuFileContent back = ReadMenuFile(saved.readAll());
    EXPECT_TRUE(back.Problem.isEmpty()) << back.Problem.toStdString();
    QStringList savedTop;
    for (const MenuNode& node : back.Menu.Items)
        savedTop << node.Caption;
    EXPECT_EQ(savedTop, (QStringList{"Customers", "Added"}));
    // Compares the node itself and not just its caption, so the file's content has to survive
    // reading and saving.
    EXPECT_EQ(back.Menu.Items[0], customersMenu().Items[0]);
}

TEST_F(MainMenuTest, EachMadeMenuIsHandedToTheWebPagesWithoutTheSystemEntries)
{
    context->Application->HostedHere = false;
    writeMenuFile("USER.MN", MenuFileBytes(customersMenu()));
    SetMainMenu(*appl, *window, "USER.MN");
    // Held across the second SetMainMenu below, the way a page would hold it.
    const auto published = window->WebMenu->Current();
    ASSERT_TRUE(published);
    ASSERT_EQ(published->size(), 1u);
    const TWebMenuItem& customers = published->front();
    EXPECT_EQ(customers.caption, "Customers");
    ASSERT_EQ(customers.items.size(), 3u);
    EXPECT_EQ(customers.items[0].command, "call OpenCustomers()");
    // The separator stays in this copy, unlike in the navigation bar, so "Cities" is the third
    // entry.
    EXPECT_EQ(customers.items[1].caption, "-");
    EXPECT_EQ(customers.items[2].number, 4);

    // A new menu replaces the copy; the copy the pages still hold stays whole.
    SetMainMenu(*appl, *window, QString());
    // With no menu file there is an empty list, not a null one, because the system entries are
    // never part of the copy.
    EXPECT_TRUE(window->WebMenu->Current()->empty());
    EXPECT_EQ(published->front().items.size(), 3u);
}

TEST_F(MainMenuTest, AMissingFileLeavesTheMenuEmptyAndADamagedOneGivesItsValidPart)
{
    // A named file that does not exist leaves out even the system entries, whereas an empty name
    // still gives the system menu.
    SetMainMenu(*appl, *window, "NOWHERE.MN");
    EXPECT_EQ(menu()->Items()->Count(), 0);
    EXPECT_EQ(window->NavBar->PanelCount(), 0);

    context->State<UserRights>().Administrator = false;
    context->Application->HostedHere = false;
    MenuTree two = customersMenu();
    two.Items.push_back(MenuNode{.Caption = "Reports", .Command = "call Reports()"});
    const QByteArray whole = MenuFileBytes(two);
    // Cuts two bytes into the first "Reports", so the second item breaks off part-way while
    // Customers before it is complete.
    writeMenuFile("CUT.MN", whole.left(whole.indexOf("Reports") + 2));
    SetMainMenu(*appl, *window, "CUT.MN");
    const QStringList top = captions(menu()->Items());
    EXPECT_EQ(top.mid(0, 2), (QStringList{"My Workspace", "Customers"}));
    // Only both ends of the list are checked, which leaves open whether something of the broken
    // item stands between them.
    EXPECT_EQ(top.mid(top.size() - 2), (QStringList{"Windows", "Help"})) << "the system menu is still built";
}

// The form on top whose focused field is a code field.
class CodeField : public TEdit, public HookFieldPort {
public:
    using TEdit::TEdit;
    TWinControl* FieldControl() override { return this; }
    int TabNumber() const override { return 0; }
    bool HasMemoEditor() const override { return false; }
    // The answer that makes this a code field; the other methods give neutral values or do
    // nothing.
    bool HasCodeEditor() const override { return true; }
    void HandleEditKey(TAppMessage&, bool&) override {}
    void HandleKeyPress(TAppMessage&, bool&) override {}
};

class CodeForm : public TForm, public HookFormPort {
public:
    CodeForm() : TForm(nullptr), field(this) {}
    TCustomForm* FormWindow() override { return this; }
    TDForm* RunForm() override { return nullptr; }
    QString ResourceName() const override { return {}; }
    int Mode() const override { return 0; }
    bool DesignMode() const override { return false; }
    HookPanelPort* FirstGroupPanel() override { return nullptr; }
    HookFieldPort* CurrentField() override { return &field; }
    HookPanelPort* OpenSelectionList() override { return nullptr; }
    bool HasDataList() const override { return false; }
    QString FirstGroupSourceName() const override { return {}; }
    void SetKeywordHelp(const QString&) override {}
    void HandleKeyMessage(TAppMessage&, bool&) override {}
    // A member and not a heap object, so it is destroyed before the TForm base that was passed to
    // it.
    CodeField field;
};

TEST_F(MainMenuTest, NothingRunsWhileTheFocusedFieldIsACodeField)
{
    SetMainMenu(*appl, *window, QString());
    TMenuItem* tasks = menu()->Items()->Items(0)->Find("My Tasks");
    ASSERT_NE(tasks, nullptr);
    CodeForm form;
    // The lambda refers to the local `form`, so it is replaced below before the form goes out of
    // scope.
    appl->Services.HookTopForm = [&form]() -> HookFormPort* { return &form; };
    // Counted from here, since the start may already have recorded commands.
    const qsizetype before = commands.size();
    tasks->Click();
    EXPECT_EQ(commands.size(), before);
    appl->Services.HookTopForm = []() -> HookFormPort* { return nullptr; };
    tasks->Click();
    EXPECT_EQ(commands.size(), before + 1);
}

TEST_F(MainMenuTest, ScreenshotsOfTheMainWindowWithItsMenuAndNavigationBar)
{
    context->State<UserRights>().Administrator = true;
    writeMenuFile("USER.MN", MenuFileBytes(customersMenu()));
    SetMainMenu(*appl, *window, "USER.MN");
    // Panel 1 is Customers, straight after My Workspace, so the picture shows the entries from the
    // file.
    window->NavBar->SetActivePanel(window->NavBar->Panels(1));
    const QImage shot = window->RenderImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(test::outputFolder() + "/main_menu_window.png"));
}

TEST_F(MainMenuTest, TheWindowsMenuListsTheDockedFormsAndAnEntryRunsShowSelectedForm)
{
    SetMainMenu(*appl, *window, QString());
    TMenuItem* windows = menu()->Items()->Find("Windows");
    ASSERT_NE(windows, nullptr);
    // Taken before any form is docked. The later checks add form captions to this list and so do
    // not depend on which fixed entries there are.
    const QStringList fixed = captions(windows);
    TZPagers* pagers = window->Pagers();
    const auto dock = [&](const QString& caption) {
        // Made without an owner, so the test has to undock and delete each form itself.
        auto* form = new TForm(nullptr);
        form->SetCaption(caption);
        pagers->SetDockPager(window->Pager);
        // The callback captures by value because it outlives this lambda's call.
        pagers->DockForm(form, [pagers, form](TObject*) { pagers->TabbedFormShow(form); });
        form->Show();
        return form;
    };
    TForm* orders = dock("Orders");
    TForm* customers = dock("Customers");
    EXPECT_EQ(captions(windows), fixed + QStringList({"Orders", "Customers"}));
    auto* entry = dynamic_cast<TMenuItem1*>(windows->Items(windows->Count() - 1));
    ASSERT_NE(entry, nullptr);
    // The command names no form. The entry tells which one it means by the form's address, written
    // as a decimal number in the hint.
    EXPECT_EQ(entry->Hint(), QString::number(quintptr(customers)));
    entry->Click();
    // value() gives an empty string if nothing was recorded, so the check fails cleanly instead of
    // reading outside the list.
    EXPECT_EQ(commands.value(commands.size() - 1), "call ShowSelectedForm()");

    // A form that goes leaves the list; a menu made anew lists the forms still open.
    pagers->UndockForm(orders);
    delete orders;
    EXPECT_EQ(captions(windows), fixed + QStringList({"Customers"}));
    SetMainMenu(*appl, *window, QString());
    // Looked up again, because `windows` belongs to the menu that was just replaced.
    EXPECT_EQ(captions(menu()->Items()->Find("Windows")), fixed + QStringList({"Customers"}));
    pagers->UndockForm(customers);
    delete customers;
}

}  // namespace
}  // namespace zentra::test
