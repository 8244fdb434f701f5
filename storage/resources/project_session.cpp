/*
 * Reads and resets one context's ProjectSession through the typed state slots of that context.
 */
#include "storage/resources/project_session.h"

#include "core/context/zthread.h"

namespace zentra {

ProjectSession& ProjectSessionOf(const TZThread& context)
{
    return context.State<ProjectSession>();
}

void EndProjectSession(const TZThread& context)
{
    context.Slots().Reset<ProjectSession>();
}

}  // namespace zentra
