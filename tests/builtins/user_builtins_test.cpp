// Who the session's user is, as scripts ask it: the name and key the login gave the
// session, its administrator and developer rights, the computer's name.

#include "core/user_rights.h"
#include "core/zthread.h"
#include "tests/builtins/builtins_fixture.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using UserBuiltinsTest = test::BuiltinsFixture;

TEST_F(UserBuiltinsTest, ScriptsReadTheSessionsUserAndRights)
{
    struct Case {
        const char* name;
        bool admin, developer;
        const char* isAdmin;
        const char* isDeveloper;
    };
    const Case cases[] = {
        {"clerk", false, false, "0", "0"},
        {"boss", true, false, "1", "0"},
        {"coder", false, true, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->UserName = QString::fromLatin1(c.name);
        ctx->UserKey = QStringLiteral("42");
        ctx->State<UserRights>().Administrator = c.admin;
        ctx->State<UserRights>().Developer = c.developer;
        run(QStringLiteral("u = GetUserName()\ni = GetUserId()\na = IsAdmin()\nd = IsDeveloper()\n"
                           "c = GetComputerName()"));
        EXPECT_EQ(var(QStringLiteral("u")), QString::fromLatin1(c.name));
        EXPECT_EQ(var(QStringLiteral("i")), QStringLiteral("42"));
        EXPECT_EQ(var(QStringLiteral("a")), QLatin1String(c.isAdmin));
        EXPECT_EQ(var(QStringLiteral("d")), QLatin1String(c.isDeveloper));
        EXPECT_EQ(var(QStringLiteral("c")), QSysInfo::machineHostName());
    }
}

}  // namespace
}  // namespace zentra
