#pragma once
// A list form docked on a page: its list fills the page and follows the window when it is
// resized, instead of keeping the size it was drawn at in a mostly empty page.

namespace zentra {

class TCustomForm;

// Stretches the list of a form in browse mode to the form, keeping the list's left and top
// margins at the right and bottom too (never below the size it was drawn at), and anchors
// it on every side. A form with anything
// beside or below its list (a record form with lines, buttons) keeps its layout.
void FitListToForm(TCustomForm& form);

}  // namespace zentra
