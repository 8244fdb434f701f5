#pragma once
// The interactive mark: set by the program body before the start routine; routines that
// show forms or dialogs skip them while it is clear (servers, the web front end's start).

namespace zentra {

bool IsGuiMode();
void SetGuiMode(bool interactive);

}  // namespace zentra
