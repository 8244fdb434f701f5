// The label and caption commands join their last arguments into one text: the cap on built
// texts applies to the joined text, not to each piece, so two pieces under the cap each
// can still be refused together.

#include "general_fixture.h"

#include "script/builtin_args.h"
#include "script/engine.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::GeneralFixture;

// Runs `line` with a and b holding `a` and `b`; the error it left, empty when none.
QString errorOf(const QString& line, const QString& a, const QString& b)
{
    GeneralFixture f;
    auto p = f.compile(line);
    p->SetVar(QStringLiteral("a"), a, 1, 0);
    p->SetVar(QStringLiteral("b"), b, 1, 0);
    p->ExecLine(nullptr);
    return RunState().LastError;
}

TEST(CaptionTextCap, TheJoinedTextIsCappedAtItsExactSize)
{
    static_assert(kMaxBuiltText % 2 == 0, "the pieces below split the cap in halves");
    const QString half(kMaxBuiltText / 2, u'a');
    const QString halfAndOne = half + u'b';
    const char* lines[] = {
        "call SetLabelCap(\"PANEL\", \"LABEL\", a, b)",
        "call SetLabelCap(\"PANEL\", \"LABEL\", \"\", a, b)",
        "call SetLabelCap1(0, \"PANEL\", \"LABEL\", a, b)",
        "call message_cap(a, b)",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(errorOf(QString::fromLatin1(line), half, half).toStdString(), "") << "at the cap";
        // Each piece is far under the cap: only the joined text is one past it.
        EXPECT_TRUE(errorOf(QString::fromLatin1(line), half, halfAndOne).contains(QStringLiteral("Range check error")))
            << "one past the cap";
    }
}

}  // namespace
}  // namespace zentra
