#pragma once
// A client whose session the host ended (logged out from elsewhere, lapsed, the host
// restarted) learns it from the host's answer to its next request. Its user is told and
// offered to log in again as himself; his windows and what he typed in them stay as they
// are, and the request is sent once more with the new session (remote/remote_ports.h).

namespace zentra {

class TDAppl;
class TZThread;

// What the renewal keeps of the process: whether its own session is ending (then nothing
// is asked) and whether the user is being asked now (asked once at a time).
struct SessionRenewal {
    bool ending = false;
    bool asking = false;
};

// True when the user logged in again as himself and a new session is there.
bool RenewSession(TDAppl& appl, TZThread& context);

// While it lives the process's session ends: an ended session is not renewed.
class SessionEndingScope {
public:
    explicit SessionEndingScope(TDAppl& appl);
    ~SessionEndingScope();
    SessionEndingScope(const SessionEndingScope&) = delete;
    SessionEndingScope& operator=(const SessionEndingScope&) = delete;

private:
    SessionRenewal& m_renewal;
};

}  // namespace zentra
