#include "app/designer_wiring.h"

#include "application/appl.h"
#include "designer/design_tools.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "forms/form_task.h"
#include "forms/hook_ports.h"
#include "platform/base/log_sink.h"
#include "platform/ui/control.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "shell/menu_design.h"
#include "shell/menu_main.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace zentra {

namespace {

// One designer per client; it lives from the main window's start to the session's end.
std::unique_ptr<design::DesignTools>& tools()
{
    static std::unique_ptr<design::DesignTools> instance;
    return instance;
}

TDForm* topForm(TDAppl& appl)
{
    HookFormPort* top = appl.Services.HookTopForm ? appl.Services.HookTopForm() : nullptr;
    return top ? top->RunForm() : nullptr;
}

// While a form is designed the main menu holds the designer's two menus, a report form's
// with the report's elements.
void showDesignMenus(TDAppl& appl, TDForm& form)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMainMenu* menu = window ? window->Menu() : nullptr;
    if (!menu)
        return;
    menu->Items()->Clear();
    if (form.Mode() == TTask::ptReport) {
        AddDesignMainMenu(appl, *menu, window, QStringLiteral("Edit"),
                          {11007, 11014, 11035, 11067, 11068, 11087, 11011});
        AddDesignMainMenu(appl, *menu, window, QStringLiteral("Insert"),
                          {11008, 11071, 11016, 11032, 11141, 11149, 11147, 11145, 11146, 11015});
    } else {
        AddDesignMainMenu(appl, *menu, window, QStringLiteral("Edit"),
                          {11007, 11022, 11035, 11085, 11086, 11014, 11067, 11068, 11017, 11069, 11087, 11011});
        AddDesignMainMenu(
            appl, *menu, window, QStringLiteral("Insert"),
            {11008, 11009, 11142, 11010, 11095, 11066, 11071, 11078, 11032, 11141, 11149, 11147, 11145, 11146, 11132});
    }
    AddDesignMenu(appl, form, {});
}

void showRunningMenus(TDAppl& appl, FormRuntime& forms, TDForm& form)
{
    // A menu or tool bar that cannot be made again leaves the design ended all the same.
    try {
        if (appl.MainForm && appl.Services.BuildMainMenu)
            appl.Services.BuildMainMenu(appl);
        if (appl.Services.PrepareToolbars)
            appl.Services.PrepareToolbars(appl);
    } catch (const std::exception& e) {
        LogError(e);
    }
    if (forms.FormMenus)
        forms.FormMenus(form);
}

}  // namespace

void RegisterDesignerWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    ApplServices& s = appl.Services;
    s.CreateDesignTools = [&forms](TDAppl& a) {
        tools() = std::make_unique<design::DesignTools>();
        if (auto* window = dynamic_cast<TControl*>(a.MainForm.get()); window && window->Peer())
            tools()->SetMainWindow(window->Peer()->Widget());
        design::DesignPorts ports;
        // The menus change once the click that asked for it has returned: its item goes
        // with the menu it belongs to.
        ports.designMenus = [&a](TDForm& form) {
            QTimer::singleShot(0, qApp, [&a, ref = TRef<TDForm>(&form)] {
                if (TDForm* f = ref.get(); f && f->Designing())
                    showDesignMenus(a, *f);
            });
        };
        ports.runningMenus = [&a, &forms](TDForm& form) {
            QTimer::singleShot(0, qApp, [&a, &forms, ref = TRef<TDForm>(&form)] {
                if (TDForm* f = ref.get(); f && !f->Designing())
                    showRunningMenus(a, forms, *f);
            });
        };
        // F1: the page of the developers' help, which the administrators' tools fill.
        ports.showHelp = [&a](const QString& keyword) {
            if (a.Services.ShowHelpKeyword)
                a.Services.ShowHelpKeyword(QStringLiteral("zentra_dev.hlp"), keyword);
        };
        ports.menus.runCommand = [&a](const QString& command) {
            if (a.MainContext && a.Services.RunScript)
                a.Services.RunScript(command, *a.MainContext, nullptr);
        };
        ports.menus.setMainMenu = [&a](const QString& file) {
            if (auto* window = dynamic_cast<TZMainForm*>(a.MainForm.get()))
                SetMainMenu(a, *window, file);
        };
        ports.menus.mainMenuName = [&a] {
            auto* window = dynamic_cast<TZMainForm*>(a.MainForm.get());
            auto* menu = window ? dynamic_cast<TMainMenu1*>(window->Menu()) : nullptr;
            return menu ? menu->FileName : a.UserMenuFileName;
        };
        tools()->SetPorts(std::move(ports));
    };
    s.FreeDesignTools = [](TDAppl&) {
        if (tools())
            tools()->End();
        tools().reset();
    };
    // The application settings are edited in their own window; the designer only keeps
    // its inspector out of the way meanwhile.
    s.BeginApplicationDesign = [](TDAppl&) {
        if (tools() && tools()->Inspector())
            tools()->Inspector()->hide();
    };
    s.EndApplicationDesign = [](TDAppl&) { return false; };
    s.DesignKeyDown = [](HookFormPort& form, TAppMessage& message) {
        return tools() && tools()->Key(form.RunForm(), message);
    };
    design::RegisterDesignerCommands(
        engine, [] { return tools().get(); }, [&appl] { return topForm(appl); });
}

}  // namespace zentra
