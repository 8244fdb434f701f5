#pragma once
// While a modal dialog is up the panels behind it must not scroll on the mouse wheel: the
// process context's flag is off while the dialog is active, or for the lifetime of
// this guard.

namespace zentra {

// Sets the process context's flag (nothing without one).
void AllowWheelScrolling(bool allowed);

struct WheelScrollingOff {
    WheelScrollingOff() { AllowWheelScrolling(false); }
    ~WheelScrollingOff() { AllowWheelScrolling(true); }
    WheelScrollingOff(const WheelScrollingOff&) = delete;
    WheelScrollingOff& operator=(const WheelScrollingOff&) = delete;
};

}  // namespace zentra
