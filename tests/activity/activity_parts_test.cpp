// The parts of the agent windows that need no screen: which variables are masked, and the
// shades of the guide's extra lines.

#include "workflow/activity/activity_guide.h"
#include "workflow/activity/secret_values.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(SecretValues, PasswordsTokensSessionKeysAndHashesAreMaskedOtherValuesShown)
{
    const struct {
        const char* name;
        const char* value;
        bool masked;
    } cases[] = {
        {"UPASSWORD", "secret", true},
        {"smtp_pass", "hunter2", true},
        {"DB_PWD", "x", true},
        {"api_token", "abc", true},
        {"__caller", "admin;10.0.0.7", true},
        {"SESSIONKEY", "admin;10.0.0.7", true},
        {"client_secret", "s", true},
        {"stored", "pbkdf2-sha256$600000$c2FsdA==$aGFzaA==", true},
        {"note", "as planned", false},
        {"OV_STEP", "12", false},
        {"smtp_pass", "", false},  // nothing to hide: the empty value shows empty
    };
    for (const auto& c : cases) {
        const QString shown = ShownVariableValue(QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        EXPECT_EQ(shown == kMaskedValue, c.masked) << c.name;
        if (!c.masked) {
            EXPECT_EQ(shown, QString::fromLatin1(c.value)) << c.name;
        }
    }
}

TEST(ActivityGuide, ExtraLinesArePurpleLightenedByTheirPercentage)
{
    const TColor purple = 0x800080;
    EXPECT_EQ(TActivityGuide::LightenColor(purple, 0), purple);
    EXPECT_EQ(TActivityGuide::LightenColor(purple, 100), 0xFFFFFF);
    // 128 + 127 × 0.8 = 229.6 → 230 (0xE6); 0 + 255 × 0.8 = 204 (0xCC).
    EXPECT_EQ(TActivityGuide::LightenColor(purple, 80), 0xE6CCE6);
    // 128 + 127 × 0.6 = 204.2 → 204; 255 × 0.6 = 153.
    EXPECT_EQ(TActivityGuide::LightenColor(purple, 60), 0xCC99CC);
}

}  // namespace
}  // namespace zentra
