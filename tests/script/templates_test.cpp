/*
 * Runs HTML templates with embedded script blocks through a real engine and checks the page they
 * produce, then checks the splitting of script text into tokens and of rule sentences into script
 * lines. The template tests write their files into a temporary folder, which the host reports as
 * the resources folder, and call ProcessHtmlTemplate on a bare file name. The tokenising and rule
 * tests need no files and use the shared in-memory fixture.
 */
#include "script_fixture.h"

#include "platform/base/exception.h"
#include "script/html_template.h"
#include "script/rule_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

class FolderHost : public test::TestHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
};

// A failed assertion here only returns from this helper, so the calling test goes on without the
// file. The text reaches the disk when f is destroyed on return, before the template is read.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

TEST(Templates, BlocksShareVariablesAndDollarTokensTakeValues)
{
    QTemporaryDir dir;
    FolderHost host;
    host.folder = dir.path();
    ScriptEngine engine(&host);
    QDir(dir.path()).mkdir(QStringLiteral("HTML"));
    // The first $total comes before any assignment and yields empty text. The blocks share one set
    // of variables: total is 5 after the first and 6 after the last, whose closing mark shares a
    // line with its statement. The one-line block adds no line to the page.
    writeFile(dir.path() + QStringLiteral("/HTML/page.html"),
              QStringLiteral("<html> $total\n"
                             "<?zcode\n"
                             "total = 5\n"
                             "call message(\"<p>\", __params[2], \"</p>\")\n"
                             "?>\n"
                             "<b>$total</b>\n"
                             "<?zcode x = 1 ?>\n"
                             "<?zcode\n"
                             "total = total + 1 ?>\n"
                             "<i>$total</i> plain\n"));
    QStringList page;
    ProcessHtmlTemplate(engine, nullptr, QStringLiteral("page.html"), {QStringLiteral("a"), QStringLiteral("b")},
                        nullptr, &page, nullptr);
    EXPECT_EQ(page, (QStringList{QStringLiteral("<html> "), QStringLiteral("<p>b</p>"), QStringLiteral("<b>5</b>"),
                                 QStringLiteral("<i>6</i> plain")}));
}

TEST(Templates, PageWrittenToFileAndMissingTemplateFails)
{
    QTemporaryDir dir;
    FolderHost host;
    host.folder = dir.path();
    ScriptEngine engine(&host);
    QDir(dir.path()).mkdir(QStringLiteral("HTML"));
    writeFile(dir.path() + QStringLiteral("/t.html"), QStringLiteral("<p>static</p>\n"));
    // With no list to receive the page, the result goes to HTML/_t.html, with CRLF line ends.
    ProcessHtmlTemplate(engine, nullptr, QStringLiteral("t.html"), {}, nullptr, nullptr, nullptr);
    QFile out(dir.path() + QStringLiteral("/HTML/_t.html"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("<p>static</p>\r\n"));
    QStringList page;
    EXPECT_THROW(ProcessHtmlTemplate(engine, nullptr, QStringLiteral("none.html"), {}, nullptr, &page, nullptr),
                 Exception);
    // Taken from the HTML folder, this path would reach the existing t.html, yet it must still
    // throw.
    EXPECT_THROW(ProcessHtmlTemplate(engine, nullptr, QStringLiteral("../t.html"), {}, nullptr, &page, nullptr),
                 Exception);
}

TEST(Templates, UnclosedBlockFails)
{
    QTemporaryDir dir;
    FolderHost host;
    host.folder = dir.path();
    ScriptEngine engine(&host);
    writeFile(dir.path() + QStringLiteral("/u.html"), QStringLiteral("<?zcode\nx = 1\n"));
    QStringList page;
    EXPECT_THROW(ProcessHtmlTemplate(engine, nullptr, QStringLiteral("u.html"), {}, nullptr, &page, nullptr),
                 Exception);
}

TEST(TokenSplitting, SplitTokensAndLineTokens)
{
    ScriptFixture f;
    EXPECT_EQ(SplitTokens(f.engine, QStringLiteral("a, b")),
              (QStringList{QStringLiteral("a"), QStringLiteral(","), QStringLiteral("b")}));
    // An empty quoted text ends SplitTokens after its own empty token, so b is lost;
    // SplitLineTokens carries on to b.
    EXPECT_EQ(SplitTokens(f.engine, QStringLiteral("a \"\" b")), (QStringList{QStringLiteral("a"), QString()}));
    EXPECT_EQ(SplitLineTokens(f.engine, QStringLiteral("a \"\" b")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(RuleText, PatternsCaptureAndQuote)
{
    ScriptFixture f;
    const QStringList patterns = {
        QStringLiteral("no pattern here"),
        QStringLiteral("αν;x1;μεγαλύτερο;x2;_is_;if x1 > x2 then\r\ncall message(x1)"),
    };
    // x1 captures ποσό, which is quoted as text, while x2 captures 12, which stays a bare number.
    // The CRLF in the pattern splits the result into two lines.
    auto r =
        SplitRuleText(f.engine, QString::fromUtf8("  τότε  αν   ποσό μεγαλύτερο 12 και"), patterns, patterns, false);
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_EQ(r.lines.value(0), QString::fromUtf8("τότε if \"ποσό\" > 12 then"));
    EXPECT_EQ(r.lines.value(1), QString::fromUtf8("call message(\"ποσό\")"));

    auto keep = SplitRuleText(f.engine, QString::fromUtf8("x και"), patterns, patterns, true);
    EXPECT_EQ(keep.normalised, QString::fromUtf8("x και"));
    // Without a match the line keeps its inner double space and loses only the outer ones; the
    // normalised text collapses both.
    auto none = SplitRuleText(f.engine, QString::fromUtf8(" x  y "), patterns, patterns, false);
    EXPECT_EQ(none.lines, QStringList{QStringLiteral("x  y")});
    EXPECT_EQ(none.lineCount, 1);
    EXPECT_EQ(none.normalised, QStringLiteral("x y"));
    // A captured word with a leading underscore stays unquoted, unlike abc.
    auto underscore = SplitRuleText(f.engine, QString::fromUtf8("αν _v μεγαλύτερο abc"), patterns, patterns, false);
    EXPECT_EQ(underscore.lines.value(0), QStringLiteral("if _v > \"abc\" then"));
}

}  // namespace
}  // namespace zentra
