#pragma once
// A control that helps another (a field's side button): a click on it leaves the keyboard's
// focus with the control it helps, which goes on taking the keys, where Qt would hand the
// focus to the helper's parent. Holds for the peers both have now; nothing without peers.

namespace zentra {

class TControl;

// `holder` none: a click on the helper takes no focus at all.
void LeaveFocusWith(TControl& helper, TControl* holder);

}  // namespace zentra
