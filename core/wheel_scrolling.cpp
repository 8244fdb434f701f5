/*
 * Sets the application object's wheel flag; without such an object nothing happens.
 */
#include "core/wheel_scrolling.h"

#include "core/appl.h"

namespace zentra {

void AllowWheelScrolling(bool allowed)
{
    if (TDAppl* appl = TDAppl::Instance())
        appl->WheelScrolling = allowed;
}

}  // namespace zentra
