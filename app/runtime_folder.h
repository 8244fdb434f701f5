#pragma once
// The per-user runtime folder ($XDG_RUNTIME_DIR) that holds the instance's lock files and
// activation socket.

namespace zentra {

// A session without $XDG_RUNTIME_DIR (a login over ssh, a container, a service) gets the
// folder Qt would fall back to, made private to the user and named in the environment,
// so that Qt does not warn about it at every look-up. Does nothing when the variable is
// set, or when that folder exists but is not the user's own private folder (Qt then
// decides, and says why).
void ProvideRuntimeFolder();

}  // namespace zentra
