#pragma once
// The moment the program first shows a window, for the start-up benchmark: with
// ZENTRA_FIRST_WINDOW_PROBE set, the first top-level window shown writes "first window: "
// and its title as a line on standard output. Nothing changes without the variable.

namespace zentra {

// Whether the variable is set: the program then makes its windows even on the offscreen
// platform, where it otherwise runs without them.
bool FirstWindowProbeAsked();

// Call once the application object exists.
void ReportFirstWindowWhenAsked();

}  // namespace zentra
