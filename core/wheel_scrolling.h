#pragma once
// While a modal dialog is up the panels behind it must not scroll on the mouse wheel: the
// application object's flag is off for the lifetime of this guard.

#include "core/appl.h"

namespace zentra {

struct WheelScrollingOff {
    WheelScrollingOff()
    {
        if (TDAppl* appl = TDAppl::Instance())
            appl->WheelScrolling = false;
    }
    ~WheelScrollingOff()
    {
        if (TDAppl* appl = TDAppl::Instance())
            appl->WheelScrolling = true;
    }
    WheelScrollingOff(const WheelScrollingOff&) = delete;
    WheelScrollingOff& operator=(const WheelScrollingOff&) = delete;
};

}  // namespace zentra
