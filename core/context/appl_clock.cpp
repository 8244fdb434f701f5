/*
 * Reads the context's replaceable clock, or the system's local time when the context or its clock
 * function is missing.
 */
#include "core/context/appl_clock.h"

#include "core/context/process_context.h"

namespace zentra {

QDateTime ApplicationNow()
{
    const ProcessContext* process = ProcessContext::Instance();
    return process && process->Clock ? process->Clock() : QDateTime::currentDateTime();
}

}  // namespace zentra
