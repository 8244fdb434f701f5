#include "app/designer_wiring.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "designer/design_tools.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "forms/form_task.h"
#include "forms/hook_ports.h"
#include "platform/base/log_sink.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/control.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/qt_peer.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "shell/application_parameters_window.h"
#include "shell/main_form.h"
#include "shell/menu_design.h"
#include "shell/menu_main.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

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

// The form's own menus too, unless it was closed meanwhile.
void showRunningMenus(TDAppl& appl, FormRuntime& forms, TDForm* form)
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
    if (form && forms.FormMenus)
        forms.FormMenus(*form);
}

// The inspector's place on its page: a control whose widget takes its clicks and keys as
// Qt gives them, for the inspector is a plain Qt widget.
class TInspectorPlace : public TWinControl {
    ZENTRA_CLASS
public:
    using TWinControl::TWinControl;
    ~TInspectorPlace() override { DestroyPeerTree(); }
};

class InspectorPlacePeer final : public QtPeer {
public:
    InspectorPlacePeer(TControl* place, QWidget* parent) : QtPeer(place, new QWidget(parent), true) { syncAll(); }
    // The model follows the focus into the inspector and gives it to its place: a cell's
    // editor that has it keeps it.
    void SetFocus() override
    {
        if (QWidget* w = Widget(); w && !w->isAncestorOf(QApplication::focusWidget()))
            QtPeer::SetFocus();
    }
};

const TClassInfo* TInspectorPlace::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TInspectorPlace, TWinControl>("TInspectorPlace", [](PropBuilder<TInspectorPlace>& b) {
            b.Peer([](TControl* control, QWidget* parent) -> std::unique_ptr<TControlPeer> {
                if (!parent)
                    return nullptr;
                return std::make_unique<InspectorPlacePeer>(control, parent);
            });
        });
    return info;
}

// The inspector takes a page of its own in the main window's right pager while a form is
// designed; the page goes when the design ends, and the pager closes again unless a form
// stands in it.
bool dockInspector(TDAppl& appl, TRef<TTabSheet>& page, QWidget& inspector, bool show)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TPageControl* pager = window ? window->RightPager : nullptr;
    if (!pager)
        return false;
    if (!show) {
        inspector.hide();
        inspector.setParent(nullptr);
        delete page.get();
        bool formShown = false;
        for (int i = 0; i < pager->PageCount(); ++i)
            formShown = formShown || pager->Pages(i)->TabVisible();
        if (!formShown) {
            pager->SetWidth(0);
            pager->SetVisible(false);
            window->RightSplitter->SetVisible(false);
        }
        return true;
    }
    if (!page.get()) {
        auto* sheet = new TTabSheet(pager);
        sheet->SetPageControl(pager);
        sheet->SetCaption(QStringLiteral("Properties"));
        sheet->SetAlign(alClient);
        auto* place = new TInspectorPlace(sheet);
        place->SetParent(sheet);
        place->SetAlign(alClient);
        page = sheet;
    }
    TTabSheet* sheet = page.get();
    sheet->SetTabVisible(true);
    sheet->SetVisible(true);
    pager->SetActivePage(sheet);
    if (!pager->Visible() || pager->Width() < 300) {
        pager->SetVisible(true);
        pager->SetWidth(300);
        window->RightSplitter->SetVisible(true);
    }
    TControl* place = sheet->ControlCount() > 0 ? sheet->Controls(0) : nullptr;
    QWidget* host = place && place->Peer() ? place->Peer()->Widget() : nullptr;
    if (!host)
        return false;
    if (inspector.parentWidget() != host) {
        inspector.setParent(host);
        if (!host->layout()) {
            auto* layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        host->layout()->addWidget(&inspector);
    }
    inspector.show();
    return true;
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
        ports.imageLibraryMenus = [&a](bool editing) {
            QTimer::singleShot(0, qApp, [&a, editing] {
                auto* window = dynamic_cast<TZMainForm*>(a.MainForm.get());
                TMainMenu* menu = window ? window->Menu() : nullptr;
                if (!menu)
                    return;
                if (!editing) {
                    if (a.Services.BuildMainMenu)
                        a.Services.BuildMainMenu(a);
                    return;
                }
                menu->Items()->Clear();
                AddDesignMainMenu(a, *menu, window, QStringLiteral("Edit"), {11011});
            });
        };
        ports.runningMenus = [&a, &forms](TDForm& form) {
            QTimer::singleShot(0, qApp, [&a, &forms, ref = TRef<TDForm>(&form)] {
                if (TDForm* f = ref.get(); !f || !f->Designing())
                    showRunningMenus(a, forms, f);
            });
        };
        ports.dockInspector = [&a, page = std::make_shared<TRef<TTabSheet>>()](QWidget& inspector, bool show) {
            return dockInspector(a, *page, inspector, show);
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
    forms.EndDesign = [](TDForm& form) {
        if (tools())
            tools()->EndForm(form);
    };
    s.FreeDesignTools = [](TDAppl&) {
        if (tools())
            tools()->End();
        tools().reset();
    };
    // The application settings are edited in their own window; the designer only keeps
    // its inspector out of the way meanwhile.
    s.BeginApplicationDesign = [](TDAppl& a) {
        if (tools() && tools()->Inspector())
            tools()->Inspector()->hide();
        OpenApplicationParameters(a);
    };
    s.EndApplicationDesign = [](TDAppl&) {
        const ApplicationParametersWindow* window = OpenedApplicationParameters();
        return window && window->Changed();
    };
    s.DesignKeyDown = [](HookFormPort& form, TAppMessage& message) {
        return tools() && tools()->Key(form.RunForm(), message);
    };
    design::RegisterDesignerCommands(
        engine, [] { return tools().get(); }, [&appl] { return topForm(appl); });
    // The application's settings are its configuration: developers and administrators
    // design them.
    engine.commands().add(QStringLiteral("design_appl"), [&appl](CommandCall& call) {
        const TZThread* session = call.session ? call.session : appl.MainContext;
        if (!session || !(session->State<UserRights>().Developer || session->State<UserRights>().Administrator))
            throw EScriptError(
                QStringLiteral("design_appl: only developers and administrators design the application"));
        if (IsGuiMode())
            appl.DesignApplication(true);
    });
}

}  // namespace zentra
