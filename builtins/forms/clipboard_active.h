#pragma once
// The text clipboard of the screen's active control, as the menus' "Copy" and "Paste" of a
// running form (and of a form in design) reach it: an edit control copies its selection or
// pastes the clipboard's text; the property inspector's grid copies its current cell's
// text or replaces it by the clipboard's. Any other control: nothing.

namespace zentra {

void CopyToClipboardActive();
void PasteFromClipboardActive();

}  // namespace zentra
