#pragma once
// "PrintGrid": a named string grid of the top form, or the list of its first data group,
// printed through controls/grid_print.h after the print dialog (interactive only) chose
// the printer or PDF file and the pages.

namespace zentra {

class ScriptEngine;

void RegisterPrintGridBuiltins(ScriptEngine& engine);

}  // namespace zentra
