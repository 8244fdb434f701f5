/*
 * Builds the main window's menu and answers the calls that go through it. SetMainMenu drops the
 * old menu, loads the file's items, sets the system menu around them and only then feeds the
 * navigation bar and the web menu from the result. The action map lives in the menu object: it
 * words the system entries while they are made and later gives the command of a code to
 * LookupMenuAction and RunMenuAction. RegisterMainMenu hooks this into the application's services,
 * where each call looks the main window up afresh.
 */
#include "shell/menu_main.h"

#include "application/appl.h"
#include "application/menu_click.h"
#include "builtins/builtin_ports.h"
#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/user_rights.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/ui/ext_controls.h"
#include "shell/main_form.h"
#include "shell/main_pagers.h"
#include "shell/menu_system.h"
#include "storage/resources/menu_file.h"
#include "storage/resources/project_resources.h"
#include "storage/resources/res_stream.h"

namespace zentra {

namespace {

// The rights and switches are copied at this moment, so a later change of them shows in the menu
// only when it is built again.
SystemMenuSession sessionOf(TDAppl& appl, const TZThread& context)
{
    SystemMenuSession s;
    s.Gui = IsGuiMode();
    // A context without an application counts as not hosted here and without ERP.
    s.HostedHere = context.Application && context.Application->HostedHere;
    s.UseErp = context.Application && context.Application->State<ErpSwitches>().UseVudovud;
    s.Administrator = context.State<UserRights>().Administrator;
    s.Developer = context.State<UserRights>().Developer;
    s.DepartmentHead = context.State<UserRights>().DepartmentHead;
    s.CeoDashboard = context.State<UserRights>().CeoDashboard;
    s.DemoApplication = appl.DemoApplication;
    // A menu built again keeps the tool bar as the user left it.
    if (const auto* window = dynamic_cast<const TZMainForm*>(appl.MainForm.get()); window && window->Toolbar)
        s.ToolBarShown = window->Toolbar->Visible();
    return s;
}

void addSystemMenu(TDAppl& appl, TZThread& context, TMainMenu1& menu)
{
    try {
        // The map must be filled before AddSystemMenu runs, because each entry takes its caption
        // and command from it when it is made.
        LoadActionMap(appl, context, menu.Actions);
    } catch (...) {
        // Without its action map the system menu still stands, with empty action entries.
        LogNotice(QStringLiteral("The action map could not be read: ") + CurrentExceptionMessage());
    }
    AddSystemMenu(
        menu, &menu, sessionOf(appl, context), menu.Actions,
        [&context](const QString& text) { return TranslateText(&context, text); }, MenuClickEvent(appl));
}

}  // namespace

void LoadActionMap(TDAppl& appl, TZThread& context, ActionMap& map)
{
    // Cleared before the service is tested, so without a row service the map ends up empty and
    // keeps no earlier entries.
    map.Clear();
    if (!appl.Services.SelectRows)
        return;
    for (const ResultRow& row : appl.Services.SelectRows(context, ActionMap::Sql()))
        map.Add({row.value(QStringLiteral("ACODE")), row.value(QStringLiteral("ACOMMAND")),
                 row.value(QStringLiteral("ACOMMAND1")), row.value(QStringLiteral("ADESCR"))});
}

bool LoadMenuFile(TDAppl& appl, TZThread& context, TMainMenu1& menu, const QString& fileName)
{
    QString name = fileName;
    if (name.isEmpty() || !ResourceFileExists(name, context))
        return false;
    // Both kinds of failure end in Problem. Damage that ReadMenuFile reports itself comes with the
    // items read so far, while an exception leaves the content at its defaults, without items.
    // Either way the function returns true and the caller still adds the system menu.
    MenuFileContent content;
    try {
        bool created = false;
        std::unique_ptr<TRes> res = OpenResourceFile(name, false, created, context);
        res->Handle = -1;  // read only: the stream is never written back
        content = ReadMenuFile(*res);
    } catch (...) {
        content.Problem = CurrentExceptionMessage();
    }
    if (!content.Problem.isEmpty())
        LogNotice(QStringLiteral("The menu file %1 is damaged; its menu holds the items before the damage: %2")
                      .arg(name, content.Problem));
    // Kept on the menu so that SaveMenuFile can write it back with the items.
    menu.ToolbarFlag = content.Menu.Toolbar;
    AddMenuNodes(&menu, menu.Items(), content.Menu.Items, MenuClickEvent(appl));
    return true;
}

void SaveMenuFile(TZThread& context, const TMainMenu1& menu)
{
    if (menu.FileName.isEmpty())
        return;
    std::unique_ptr<TRes> res = CreateResourceFile(menu.FileName, false, context);
    WriteMenuFile(*res, MenuTreeOf(&menu, menu.ToolbarFlag));
    res->Close();
}

TMainMenu1* SetMainMenu(TDAppl& appl, TZMainForm& window, const QString& fileName)
{
    TZThread* context = appl.MainContext;
    TMainMenu* old = window.Menu();
    // The window lets go of the old menu before it is deleted, so it never points to a dead one.
    window.SetMenu(nullptr);
    delete old;
    auto* menu = new TMainMenu1(&window);
    menu->SetName(QStringLiteral("TMainMenu1"));
    window.SetMenu(menu);
    // Set even when the file turns out not to exist, so SaveMenuFile can later create it under
    // this name.
    menu->FileName = fileName;
    if (context) {
        // The file's items go in first: the system menu inserts its workspace before them and
        // appends its other items after them.
        if (fileName.isEmpty()) {
            addSystemMenu(appl, *context, *menu);
        } else if (LoadMenuFile(appl, *context, *menu, fileName)) {
            addSystemMenu(appl, *context, *menu);
        }
    }
    // Asks the window for its menu at each call instead of keeping the pointer, which the next
    // SetMainMenu would leave dangling.
    window.LookupMenuAction = [&window](const QString& code) {
        auto* current = dynamic_cast<TMainMenu1*>(window.Menu());
        if (!current)
            return MenuAction{};
        return MenuAction{current->Actions.Description(code), current->Actions.Command(code)};
    };
    if (window.Pagers())
        window.Pagers()->RefreshWindowList();
    // Without a user interface the bar is rebuilt only if the window already has one.
    if (IsGuiMode() || window.NavBar)
        window.BuildNavBar();
    // Published last, from the finished tree; the window's WebMenu must exist by now.
    window.WebMenu->Publish(WebMenuOf(*menu));
    return menu;
}

void RegisterMainMenu(TDAppl& appl)
{
    appl.State<BuiltinPorts>().SetMainMenu = [&appl](const QString& fileName) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        if (!window)
            return;
        SetMainMenu(appl, *window, fileName);
    };
    appl.Services.BuildMainMenu = [](TDAppl& owner) {
        if (auto* window = dynamic_cast<TZMainForm*>(owner.MainForm.get()))
            SetMainMenu(owner, *window, owner.UserMenuFileName);
    };
    appl.Services.RunMenuAction = [](TDAppl& owner, const QString& code) {
        auto* window = dynamic_cast<TZMainForm*>(owner.MainForm.get());
        auto* menu = window ? dynamic_cast<TMainMenu1*>(window->Menu()) : nullptr;
        const QString command = menu ? menu->Actions.Command(code) : QString();
        // An empty command covers a missing window or menu as well as a code without a command.
        if (command.isEmpty() || !owner.MainContext || !owner.Services.RunScript)
            return;
        owner.Services.RunScript(command, *owner.MainContext, nullptr);
    };
}

}  // namespace zentra
