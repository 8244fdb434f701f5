#pragma once
// The user's rights in one session, from the login reply (or, on a server's pooled
// session, from the identity its request carries). Kept on the session:
// `context.State<UserRights>()`.

namespace zentra {

class TZThread;

struct UserRights {
    bool Administrator = false;
    bool Developer = false;
    bool DepartmentHead = false;
    bool CalendarUser = false;
    bool CalendarViewer = false;
    bool B2BInterface = false;
    bool CeoDashboard = false;
    bool CompanyScorecard = false;
};

// Whether the session's user is a developer or an administrator, who alone touch code,
// forms and configuration; false without a session.
bool MayDevelop(const TZThread* session);

}  // namespace zentra
