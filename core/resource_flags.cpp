/*
 * Reads two flags and records a resource handle on the application object; without a TDAppl
 * instance the flags read false and the handle is dropped.
 */
#include "core/resource_flags.h"

#include "core/appl.h"

namespace zentra {

bool ResourceSavePermitted()
{
    const TDAppl* appl = TDAppl::Instance();
    return appl && appl->ResourceSavePermission.load();
}

bool ResourcesFromFolder()
{
    const TDAppl* appl = TDAppl::Instance();
    return appl && appl->HelpMode.load();
}

void NoteOpenResourceHandle(int handle)
{
    if (TDAppl* appl = TDAppl::Instance())
        appl->OpenResourceHandle.store(handle);
}

}  // namespace zentra
