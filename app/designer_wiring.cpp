#include "app/designer_wiring.h"

#include "application/appl.h"
#include "designer/design_tools.h"
#include "forms/dform.h"
#include "forms/hook_ports.h"
#include "platform/ui/control.h"
#include "platform/ui/peer.h"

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

}  // namespace

void RegisterDesignerWiring(TDAppl& appl, ScriptEngine& engine)
{
    ApplServices& s = appl.Services;
    s.CreateDesignTools = [](TDAppl& a) {
        tools() = std::make_unique<design::DesignTools>();
        if (auto* window = dynamic_cast<TControl*>(a.MainForm.get()); window && window->Peer())
            tools()->SetMainWindow(window->Peer()->Widget());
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
