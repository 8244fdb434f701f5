// What the developers' tools find in compiled code before a run: calls nothing answers,
// built-ins given a count their signature does not take, calls whose list the enclosing
// list cuts, and text a call's argument list swallows.

#include "script/builtin_signature_up_to.h"
#include "script/code_checks.h"
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace builtin_kinds;
using test::ScriptFixture;

// The problems of a one-procedure text, each as "LINE: message" (lines from 1).
QStringList problems(ScriptFixture& f, const QString& text, bool dropped = false)
{
    auto p = f.compile(text);
    QStringList out;
    for (const CodeProblem& problem : dropped ? FindDroppedText(*p) : CheckCalls(*p, nullptr))
        out << QStringLiteral("%1: %2").arg(problem.line + 1).arg(problem.message);
    return out;
}

TEST(CodeChecks, CallsOfUnknownNamesAndWrongCounts)
{
    struct Case {
        const char* text;
        const char* expected;  // the problems joined by "|"
    };
    const Case cases[] = {
        {"call Pair(1, \"a\")\ncall Pair(1, \"a\", 1)\nx = Cell(1, 2)", ""},
        {"call Pair(1)", "1: \"Pair\" takes whole, text[, flag]: 1 argument given"},
        {"call Pair(1, 2, 3, 4)", "1: \"Pair\" takes whole, text[, flag]: 4 arguments given"},
        {"call Pair()\ncall Pair", "1: \"Pair\" takes whole, text[, flag]: 0 arguments given|"
                                   "2: \"Pair\" takes whole, text[, flag]: 0 arguments given"},
        {"x = Cell(1)", "1: \"Cell\" takes whole, whole: 1 argument given"},
        // Separators split an argument list at any depth: the inner call gets one argument,
        // the outer one the rest, and the message says so (a form's start that configured a
        // control with such a line silently configured nothing).
        {"call message(Cell(1, 2))",
         "1: \"Cell\" takes whole, whole: 1 argument given (inside the arguments of \"message\" its list ends at "
         "the first separator and the arguments after it go to \"message\": give the call's value to a variable "
         "first)"},
        {"call Pair(Cell(1, 2), \"a\")\nc = Cell(1, 2)\ncall Pair(c, \"a\")",
         "1: \"Cell\" takes whole, whole: 1 argument given (inside the arguments of \"Pair\" its list ends at the "
         "first separator and the arguments after it go to \"Pair\": give the call's value to a variable first)"},
        {"if Cell(1) then call Pair(1, 2)", "1: \"Cell\" takes whole, whole: 1 argument given"},
        {"x = 1\ncall mesage(x)\ny = Twise(2)", "2: unknown command \"mesage\"|3: unknown function \"Twise\""},
        // Commands and functions are separate tables.
        {"call Cell(1, 2)\nx = Pair(1, 2)", "1: unknown command \"Cell\"|2: unknown function \"Pair\""},
        // Script procedures, library routines and members of objects answer for themselves.
        {"call Helper(1)\nx = Helper(2)\ncall CheckAFM(1)\nx = obj.Method(1, 2, 3)\ncall _app.Refresh()", ""},
        {"// call Nothing(1)\nstart_sql \"Q\"\nSELECT Nothing(1) FROM T\nend_sql", ""},
        // A cut list gives the outer call the inner one's other arguments: its count is
        // no finding of its own. An inner call whose count its signature takes is still
        // found, for its list lost what was written in it.
        {"x = Cell(1, Cell(2, 3))",
         "1: \"Cell\" takes whole, whole: 1 argument given (inside the arguments of \"Cell\" its list ends at the "
         "first separator and the arguments after it go to \"Cell\": give the call's value to a variable first)"},
        {"x = Cell(1, Head(\"abc\", 1))",
         "1: \"Head\" is given 1 argument (inside the arguments of \"Cell\" its list ends at the first separator and "
         "the arguments after it go to \"Cell\": give the call's value to a variable first)"},
        {"x = Cell(1, Head(\"abc\"))\ny = Head(\"abc\")\nz = Head(\"abc\", 1, 2)",
         "3: \"Head\" takes text[, whole]: 3 arguments given"},
        {"call Pair(1, Helper(2, 3))",
         "1: \"Helper\" is given 1 argument (inside the arguments of \"Pair\" its list ends at the first separator "
         "and the arguments after it go to \"Pair\": give the call's value to a variable first)"},
        // A library routine that declares its signature is checked like a built-in.
        {"x = GetUnitLast(1)\ny = GetUnitLast(1, 2)\ncall GetUnitLast()",
         "2: \"GetUnitLast\" takes text: 2 arguments given|3: \"GetUnitLast\" takes text: 0 arguments given"},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        f.engine.commands().add(QStringLiteral("Pair"), Takes(Whole, Text).Optional({Flag}), [](CommandCall&) {});
        f.engine.functions().add(QStringLiteral("Cell"), Takes(Whole, Whole).Returns(Text), [](FunctionCall&) {});
        f.engine.functions().add(QStringLiteral("Head"), Takes(Text).Optional({Whole}), [](FunctionCall&) {});
        f.engine.libRoutines().add(QStringLiteral("GetUnitLast"), Takes(Text).Returns(Number), [](FunctionCall&) {});
        f.host.files[QStringLiteral("helper")] = {QStringLiteral("proc Helper(v)"), QStringLiteral("end")};
        EXPECT_EQ(problems(f, QString::fromUtf8(c.text)).join(u'|').toStdString(), c.expected) << c.text;
    }
}

TEST(CodeChecks, SiblingsOfALibraryAreKnown)
{
    ScriptFixture f;
    auto lib = f.compile(QStringLiteral("lib\nproc A()\ncall B(1)\nx = C(2)\ncall D(3)\nend\nproc B(v)\nend\n"
                                        "fun C(n)\nresult = n\nend"));
    ASSERT_EQ(lib->subProcedures().size(), 3u);
    std::vector<QString> found;
    for (const CodeProblem& problem : CheckCalls(*lib->subProcedures()[0], nullptr))
        found.push_back(problem.message);
    EXPECT_EQ(found, std::vector<QString>{QStringLiteral("unknown command \"D\"")});
}

// A procedure that only the procedure cache knows, after the run loaded the script file
// it comes from, is no unknown name.
TEST(CodeChecks, ProceduresCachedFromScriptFilesAreKnown)
{
    struct Case {
        const char* text;
        const char* names;  // sorted, joined by ","
    };
    const Case cases[] = {
        {"// renamed\n// by its header\nproc Alias(a)\nend", "alias"},
        {"x = 1", ""},
        {"lib\nproc A()\nend\nfun B()\nend", ""},
        {"lib\npublic\nproc A()\nend\n  fun B(n)\nend", "a,b"},
    };
    for (const Case& c : cases) {
        QStringList names = ProceduresCachedFrom(QString::fromUtf8(c.text).split(u'\n')).values();
        names.sort();
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.names)) << c.text;
    }
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("call Alias(1)\nx = Alias(2)\ncall Other()"));
    std::vector<QString> found;
    for (const CodeProblem& problem : CheckCalls(*p, nullptr, {QStringLiteral("alias")}))
        found.push_back(problem.message);
    EXPECT_EQ(found, std::vector<QString>{QStringLiteral("unknown command \"Other\"")});
}

// A signature given with a later registration replaces the earlier one; a handler
// registered again without one leaves the name undeclared.
TEST(CodeChecks, SignaturesFollowTheirHandler)
{
    ScriptFixture f;
    auto& c = f.engine.commands();
    c.add(QStringLiteral("Step"), Takes(Whole), [](CommandCall&) {});
    c.add(
        QStringLiteral("step"), Takes(Whole, Whole), [](CommandCall&) {}, false);
    ASSERT_TRUE(c.signature(QStringLiteral("STEP")));
    EXPECT_EQ(c.signature(QStringLiteral("STEP"))->Describe(), QStringLiteral("whole"));
    c.add(QStringLiteral("Step"), Takes(Text).Rest(Number), [](CommandCall&) {});
    EXPECT_EQ(c.signature(QStringLiteral("step"))->Describe(), QStringLiteral("text[, number...]"));
    EXPECT_TRUE(c.signature(QStringLiteral("step"))->Accepts(9));
    EXPECT_FALSE(c.signature(QStringLiteral("step"))->Accepts(0));
    c.add(QStringLiteral("Step"), [](CommandCall&) {});
    EXPECT_FALSE(c.signature(QStringLiteral("step")));
    EXPECT_EQ(Takes().Describe(), QStringLiteral("nothing"));
    EXPECT_EQ(UpTo(Takes(Text), Text, 14).Describe(), QStringLiteral("text[, up to 14 texts]"));
    EXPECT_EQ(UpTo(Takes(Text).Optional({Whole}), Text, 2).Describe(), QStringLiteral("text[, whole][, text][, text]"));
    EXPECT_EQ(UpTo(Takes(), Whole, 8).MaxCount(), 8);
}

TEST(CodeChecks, TextAfterACallIsFoundWhereItIsLost)
{
    ScriptFixture f;
    EXPECT_EQ(
        problems(f,
                 QStringLiteral("x = len(\"a\") + 1\ny = len(\"a\")\ncall message(len(\"a\"), len(\"b\"))\n"
                                "a[len(\"a\")] = 2\nif len(\"a\") = 1 then call message(len(\"c\"))\n"
                                "z = (len(\"a\"))\nfor i = len(\"ab\") to 3\nnext"),
                 true),
        (QStringList{
            "1: the text after the call of \"len\" is dropped: an argument list runs to the end of its expression",
            "4: the text after the call of \"len\" is dropped: an argument list runs to the end of its expression",
            "5: the text after the call of \"len\" is dropped: an argument list runs to the end of its expression",
            "7: the text after the call of \"len\" is dropped: an argument list runs to the end of its expression",
        }));
}

}  // namespace
}  // namespace zentra
