/*
 * Scans a panel's direct children in order and returns the first that implements the list
 * interface, or null.
 */
#include "forms/data_list_port.h"

#include "forms/dpanel.h"

namespace zentra {

TDataListPort* FindGroupList(TDPanel& panel)
{
    for (int i = 0; i < panel.ControlCount(); ++i)
        if (auto* list = dynamic_cast<TDataListPort*>(panel.Controls(i)))
            return list;
    return nullptr;
}

}  // namespace zentra
