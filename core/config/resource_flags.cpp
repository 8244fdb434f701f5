/*
 * Reads and sets switches on the process context, which is looked up on each call and may be
 * absent: the two questions then answer false and the handle is dropped.
 */
#include "core/config/resource_flags.h"

#include "core/context/process_context.h"

namespace zentra {

bool ResourceSavePermitted()
{
    const ProcessContext* process = ProcessContext::Instance();
    return process && process->ResourceSavePermission.load();
}

bool ResourcesFromFolder()
{
    const ProcessContext* process = ProcessContext::Instance();
    return process && process->HelpMode.load();
}

void NoteOpenResourceHandle(int handle)
{
    if (ProcessContext* process = ProcessContext::Instance())
        process->OpenResourceHandle.store(handle);
}

}  // namespace zentra
