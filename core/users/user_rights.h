#pragma once
// The user's rights in one session, from the login reply (or, on a server's pooled
// session, from the identity its request carries). Kept on the session:
// `context.State<UserRights>()`.

namespace zentra {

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

}  // namespace zentra
