#include "shell/main_form_menu_item.h"

#include "core/appl.h"
#include "core/zthread.h"

namespace zentra {

TNotifyEvent CommandItemClick(TDAppl& appl)
{
    return [&appl](TObject* sender) {
        auto* item = dynamic_cast<TCommandMenuItem*>(sender);
        if (!item || item->Command.isEmpty() || !appl.MainContext)
            return;
        if (!appl.Services.RunScript) {
            appl.WriteTrace(QStringLiteral("CommandItemClick: the script engine is not available"));
            return;
        }
        appl.Services.RunScript(item->Command, *appl.MainContext, nullptr);
    };
}

}  // namespace zentra
