#include "shell/main_form_menu_item.h"

#include "application/menu_click.h"

namespace zentra {

TNotifyEvent CommandItemClick(TDAppl& appl)
{
    return MenuClickEvent(appl);
}

}  // namespace zentra
