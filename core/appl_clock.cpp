/*
 * Reads the application object's clock, or the system clock without one.
 */
#include "core/appl_clock.h"

#include "core/appl.h"

namespace zentra {

QDateTime ApplicationNow()
{
    const TDAppl* appl = TDAppl::Instance();
    return appl && appl->Clock ? appl->Clock() : QDateTime::currentDateTime();
}

}  // namespace zentra
