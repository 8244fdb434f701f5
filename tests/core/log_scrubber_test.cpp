/*
 * Checks that ScrubLogText replaces secrets in log text by *** and leaves other text alone. It
 * finds them in two ways: by a password word used as a key before = or :, and by the exact texts
 * given to RegisterLogSecret. Registered texts are kept between calls, so registering has to come
 * before scrubbing.
 */
#include "core/users/log_scrubber.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct ScrubCase {
    const char* text;
    const char* expected;
};

TEST(ScrubLogText, MasksPasswordItems)
{
    // A bare value runs up to the next semicolon, blanks included; a quoted or braced one runs to
    // its closing mark, so a semicolon inside does not end it.
    const ScrubCase cases[] = {
        {"Provider=SQLOLEDB;User ID=sa;PWD=s3cr3t;Data Source=db",
         "Provider=SQLOLEDB;User ID=sa;PWD=***;Data Source=db"},
        {"Jet OLEDB:Database Password=abc def;Mode=Share", "Jet OLEDB:Database Password=***;Mode=Share"},
        {"login failed, password: hunter2", "login failed, password: ***"},
        {"UPDATE OV_USER SET PASSWORD='x;y' WHERE ID=1", "UPDATE OV_USER SET PASSWORD=*** WHERE ID=1"},
        {"SERVER_SMTP_PASS=mail", "SERVER_SMTP_PASS=***"},
        // SQL literals of a column whose name ends in a password word, doubled quotes included
        {"UPDATE OV_USER SET UPASSWORD = 'O''Brien;x' WHERE UNAME = 'a'",
         "UPDATE OV_USER SET UPASSWORD = *** WHERE UNAME = 'a'"},
        {"SELECT 1 FROM OV_USER WHERE (UPASSWORD='s3') AND (NEW_PASSWD = 'q')",
         "SELECT 1 FROM OV_USER WHERE (UPASSWORD=***) AND (NEW_PASSWD = ***)"},
        {"Password={a;b};x=1", "Password=***;x=1"},
        {"bypass=on; compass: north", "bypass=on; compass: north"},  // not password keys
        {"no secrets here", "no secrets here"},
    };
    for (const ScrubCase& c : cases)
        EXPECT_EQ(ScrubLogText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ScrubLogText, MasksRegisteredSecretsWherePresent)
{
    RegisterLogSecret("Driver={SQLite3};Database=/srv/demo.db;");
    // Masking "ab" would turn "tab b" into "t*** b".
    RegisterLogSecret("ab");  // too short to mask safely
    EXPECT_EQ(ScrubLogText("open Driver={SQLite3};Database=/srv/demo.db; failed"), "open *** failed");
    EXPECT_EQ(ScrubLogText("tab b"), "tab b");
}

}  // namespace
}  // namespace zentra
