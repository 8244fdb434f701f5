/*
 * Switches the process-wide wheel flag, looking the context up anew on each call.
 */
#include "core/config/wheel_scrolling.h"

#include "core/context/process_context.h"

namespace zentra {

void AllowWheelScrolling(bool allowed)
{
    if (ProcessContext* process = ProcessContext::Instance())
        process->WheelScrolling = allowed;
}

}  // namespace zentra
