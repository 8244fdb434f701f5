#pragma once
// Case tables of the script engine tests, shared with the test that runs them both ways
// (compiled instructions and the walk of the tokens) and compares what the runs leave.

namespace zentra::test {

struct ExpressionCase {
    const char* expr;
    const char* value;
};

// Expressions and the text they evaluate to.
inline constexpr ExpressionCase kExpressionCases[] = {
    {"2 + 3 * 4", "14"},
    {"2 ^ 3 ^ 2", "512"},
    {"(2 + 3) * 4", "20"},
    {"1 / 0", "0"},
    {"7 / 2", "3.5"},
    {"7 % 3", "1"},
    {"7.5 % 2", "1.5"},
    {"1 and 1", "1"},
    {"1 and 2", "0"},
    {"2 or 1", "1"},
    {"1 = 1 and 2 = 2", "0"},  // (1 = (1 and 2)) = 2
    {"3 < 4", "1"},
    {"3 <> 3", "0"},
    {"10 - 2 - 3", "5"},
    {"-5 + 2", "-3"},
    {"\"abc\" < \"abd\"", "1"},
    {"\"abc\" = \"abd\"", "0"},
    {"\"01/02/2024\" > \"31/01/2024\"", "1"},
    {"\"10:00:00\" < \"9:00:00\"", "0"},
    // "<=" and ">=" hold on equality and on one side only, for numbers, texts and dates.
    {"3 <= 3", "1"},
    {"4 <= 3", "0"},
    {"3 >= 3", "1"},
    {"3 >= 4", "0"},
    {"-2 >= -10", "1"},
    {"\"abc\" <= \"abc\"", "1"},
    {"\"abd\" <= \"abc\"", "0"},
    {"\"abc\" >= \"abd\"", "0"},
    {"\"01/02/2024\" >= \"31/01/2024\"", "1"},  // as texts it would be less
    {"\"01/02/2024\" <= \"31/01/2024\"", "0"},
    {"\"01/02/2024\" <= \"01/02/2024\"", "1"},
    // Values of text type compare as texts, even when they read as numbers (but as
    // times when both read as times: "10" and "9" are 10:00 and 9:00).
    {"\"10.5\" < \"9.5\"", "1"},
    {"\"10.5\" >= \"9.5\"", "0"},
    {"10.5 < 9.5", "0"},
    {"\"10\" < \"9\"", "0"},
    // The remainder takes the sign of the dividend.
    {"-7 % 3", "-1"},
    {"7 % -3", "1"},
    {"-7 % -3", "-1"},
    {"-7.5 % 2", "-1.5"},
    // A leading minus negates a number and leaves a text that is no number as it is.
    {"-\"abc\"", "abc"},
    {"-\"5\"", "-5"},
    {"-(2 - 5)", "3"},
    {"\"x\"", "x"},
    {"0.1 + 0.2", "0.3"},
    {"1000000 * 1000000 * 100000000", "1E20"},
    {"2 ^ -1", "0.5"},
    {"True + 1", "2"},
    {"", ""},
};

// Texts whose blocks do not close as they should: every run ends (under a step budget).
inline constexpr const char* kUnbalancedTexts[] = {
    "next\nnext\ncall message(\"a\")",
    "for i = 1 to 3\ncall message(i)",
    "if 1 then\nelse\nelse\nelseif 0 then\ncall message(\"x\")",
    "endif\nendwhen\nnext_branch\njoin_branches\nand_branch",
    "split_for i = 1 to 3\ncall message(i)",
    "when 1 do\nwhen 0 do\ncall message(\"w\")",
    "split_in_branch\ncall message(\"s\")",
    "for i = 3 to 1 step 0\nnext",
    "for i = 1 to 3 step 0\nnext",
};

// Programs of the executor and branch tests: blocks, loops, branches, assignments.
inline constexpr const char* kProgramTexts[] = {
    "x = 2\nif x = 1 then\ncall message(\"one\")\nelseif x = 2 then\ncall message(\"two\")\nelse\n"
    "call message(\"other\")\nendif\ncall message(\"end\")",
    "if e then\ncall message(\"t\")\nendif\nif 0 then\ncall message(\"f\")\nendif",
    "if 1 then\nif 0 then call message(\"a\")\ncall message(\"b\")\nelse\ncall message(\"c\")\nendif\n"
    "call message(\"d\")",
    "if 1 then\nif 1 then call message(\"a\")\ncall message(\"b\")\nelse\ncall message(\"c\")\nendif\n"
    "call message(\"d\")",
    "if 0 then call message(\"a\")\ncall message(\"b\")\nif 1 then call message(\"c\")",
    "for i = 1 to 3\ncall message(i)\nnext\nfor j = 5 to 1\nfor k = 1 to 2\ncall message(\"no\")\nnext\nnext\n"
    "for m = 3 to 1 step -1\ncall message(m)\nnext",
    "a[2] = 7\nx = a[2] + a[5]\ny = missing\nt = True\nn = 0 - 5\nm = -3 * 4\ns = \"007\"\nu = s\nv = s + 0\n"
    "w = strcat(s, \"x\")\ni = 1\nb = a[i + 1]\nSum = 4\nz = SUM\nbig = 999999999999999 + 0\n"
    "huge = 1000000000000000 + 0\nneg = 0 - 999999999999999\nq = 2 + 3 * 4\npw = 2 ^ 3 ^ 2\nr = 10 - 2 - 3\n"
    "c = \"abc\" < \"abd\"\ne = i + 1 * 2 ^ 2\nn5 = 5[1]",
    "for i = 1 to 10\ncall message(i)\nk = i\na[i] = i\ni = i * 2\nnext\nfor j = 1 to 3\ns = strcat(s, j)\n"
    "last = j\nnext\nfor x = 0.5 to 2 step 0.5\ncall message(x)\nnext",
    "for x = 0.5 to 2 step 0.5\nnext\nfor j = 1 to 3\nnext\nfor k = 3 to 1 step -1\nnext\ncall message(\"done\")",
    "when 1 do\ncall message(\"w\")\nendwhen\nwhen 0 do\ncall message(\"x\")\nendwhen\ncall message(\"e\")",
    "a = 1\nb = 2\nc = 7 % 0\nd = 4\ncall message(d)",
    "if 1 then\nfor i = 1 to 3\nend\nnext\nendif\ncall message(\"no\")",
    "proc C()\ncancel\ncall message(\"no\")",
    "* call message(\"no\")\ncall message(\"a\") call message(\"b\")",
    "start_sql \"Q\" SPECIAL\n  SELECT A\n  FROM T\nend_sql\nx = 1",
    "a[2] = \"two\"\ni = 2\nb = a[i]\nc = a[5]",
    "a = \"hello\"\nn = len(a) + 1\nm = 1 + len(\"ab\")",
    "call message(\"start\")\nsplit_in_branch\ncall message(\"A\")\nand_branch\ncall message(\"B\")\n"
    "join_branches\ncall message(\"C\")",
    "split_for i = 1 to 3\ncall message(i)\nnext_branch\ncall message(\"after\", i)\nsplit_for j = 3 to 1\n"
    "split_for k = 1 to 2\ncall message(\"no\")\nnext_branch\nnext_branch\ncall message(\"end\")",
};

}  // namespace zentra::test
