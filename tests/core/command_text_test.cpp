// Command texts built from values: a value is one literal whatever it holds.

#include "core/command_text.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(CommandText, ValuesBecomeLiteralsThatCannotCloseOrBreakTheLine)
{
    // Quotes are doubled and each line end character becomes one blank, so a carriage return with
    // a line feed leaves two; the text stays one literal on one line.
    const struct {
        QString value, literal;
    } cases[] = {
        {"Sales", "\"Sales\""},         {"", "\"\""},
        {"a\"b", "\"a\"\"b\""},         {"x\")\ncall Evil(\"", "\"x\"\") call Evil(\"\"\""},
        {"one\r\ntwo", "\"one  two\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptLiteral(c.value), c.literal) << c.value.toStdString();
}

TEST(CommandText, CallsSeparateTheirArgumentsAsAsked)
{
    EXPECT_EQ(CallCommandText("SupportUser", {"eleni"}), "call SupportUser(\"eleni\")");
    // The separators are used up from the left: two semicolons serve the first two gaps, and the
    // third falls back to a comma.
    EXPECT_EQ(CallCommandText("OpenFormTop", {"ptEdit", "F.FM", "WORK.T", "1"}, {";", ";"}),
              "call OpenFormTop(\"ptEdit\";\"F.FM\";\"WORK.T\",\"1\")");
    EXPECT_EQ(SqlTextLiteral("O'Brien"), "'O''Brien'");
}

}  // namespace
}  // namespace zentra
