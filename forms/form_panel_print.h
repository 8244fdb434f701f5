#pragma once
// A form panel printed scaled to the page (the script built-in "PrintPageFit": the panel
// of the top form's first data group on the default printer). The reference size is the
// largest right and bottom edge of the panel's children; each field and the title bar is
// drawn at its bounds scaled to the page, its font scaled with the height, on white. A
// field whose "Printed" flag is 0, and a control whose tag is the form's component index
// of such a field, are left out; prompts, shapes, buttons and nested panels are not
// printed. The control's bounds, font and colour are given back after it is drawn.
//
// The page is laid out in the shared page model, one picture per printed control, and
// handed to the painter or the printer sink.

#include "printing/print_page.h"

#include <optional>

class QPainter;

namespace zentra {

class FormRuntime;
class TDPanel;

// The panel laid out on a page of that size (in the device's units); none when the panel
// has nothing to measure the page against (a reference width or height of 0).
std::optional<printing::Page> PanelPrintPage(TDPanel& panel, int pageWidth, int pageHeight);

// Draws the panel's page with an active painter; false when there is no page.
bool PrintPanelOn(TDPanel& panel, QPainter& page, int pageWidth, int pageHeight);

// Registers "PrintPageFit", which prints on the default printer; raises when there is none.
void RegisterPanelPrintBuiltin(FormRuntime& runtime);

}  // namespace zentra
