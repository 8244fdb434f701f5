#include "core/menu_click.h"

#include "core/appl.h"
#include "core/appl_hook_ports.h"
#include "core/menu_item.h"
#include "core/zthread.h"

namespace zentra {

namespace {

bool codeFieldFocused(TDAppl& appl)
{
    if (!appl.Services.HookTopForm)
        return false;
    HookFormPort* top = appl.Services.HookTopForm();
    HookFieldPort* field = top ? top->CurrentField() : nullptr;
    return field && field->HasCodeEditor();
}

}  // namespace

void DispatchMenuClick(TDAppl& appl, TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem1*>(sender);
    if (!item || codeFieldFocused(appl))
        return;
    if (item->Command.isEmpty() || !appl.MainContext)
        return;
    if (!appl.Services.RunScript) {
        appl.WriteTrace(QStringLiteral("DispatchMenuClick: the script engine is not available"));
        return;
    }
    // The player replays the click that follows this line.
    appl.Macro.RecordMenuClick();
    // A run-time form that owns the item is the calling form of its command.
    auto* owner = dynamic_cast<HookFormPort*>(item->Owner());
    appl.Services.RunScript(item->Command, *appl.MainContext, owner ? owner->RunForm() : nullptr);
}

TNotifyEvent MenuClickEvent(TDAppl& appl)
{
    return [&appl](TObject* sender) { DispatchMenuClick(appl, sender); };
}

}  // namespace zentra
