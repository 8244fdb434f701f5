#pragma once
// What a session's end gives back of the application it worked on: the tables of the
// application's schema left open are closed, and the session lets go of the application's
// parameters and of its translations. Readers on other threads keep the lists they took;
// the next start loads both again.

namespace zentra {

class TZServer;
class TZThread;

// Closes every table of the application's schema that is open (a table bound to a
// session's data or a client query); entries without one are left as they are.
void CloseSchemaTables(TZServer& application);

// The application's parameters are dropped; the next login loads them again.
void FreeParameters(TZServer& application);

// The session's reference to its translations is cleared; other sessions sharing the
// table keep it.
void FreeTranslations(TZThread& session);

}  // namespace zentra
