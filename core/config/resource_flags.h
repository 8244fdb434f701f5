#pragma once
// The process context's switches the resource readers and writers obey, for the code
// that reads resource files and has no other business with the process context.
// Without a process context (a tool, a test of a lower layer) nothing is saved back
// and resources come from the server.

namespace zentra {

// Resource streams may be written back to their files (set at start-up, cleared at the
// login of a user who is not an administrator).
bool ResourceSavePermitted();
// Forms are built without their user interface and resources come from the resources
// folder, never from the server.
bool ResourcesFromFolder();
// The handle of the resource stream opened last; -1 once it is closed.
void NoteOpenResourceHandle(int handle);

}  // namespace zentra
