#include "devtools/script_styler.h"

#include "script/keywords.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QStringList fixtureLines()
{
    QFile file(QStringLiteral(DEVTOOLS_FIXTURES "/styled.cd"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "K:call" for each span: the style's letter and the text it covers.
QStringList describe(const QString& line, const StyledLine& styled)
{
    static const char letters[] = {'K', 'C', 'S', 'N', 'Y'};
    QStringList out;
    for (const StyledSpan& s : styled.spans)
        out << QString(QChar(letters[static_cast<int>(s.style)])) + u':' + line.mid(s.start, s.length);
    return out;
}

TEST(ScriptStyler, TokensOfTheFixture)
{
    const QStringList lines = fixtureLines();
    // The golden: what each line of the fixture is coloured as, line by line.
    const std::vector<QStringList> golden = {
        {"C:{ a brace comment"},
        {"C:  over two lines }"},
        {"K:proc", "Y:(", "Y:)"},
        {"K:Call", "Y:(", "S:\"call inside a string\"", "Y:)"},
        {"K:callwait", "Y:(", "S:'x'", "Y:,", "N:12", "Y:)"},
        {"K:if", "Y:>", "N:$1F", "K:then"},
        {"Y:=", "Y:*", "N:2", "C:// halve later"},
        {"K:endif"},
        {"K:if", "Y:=", "N:0", "K:then", "K:call", "Y:(", "S:\"one-line if\"", "Y:)"},
        {"K:for", "Y:=", "N:1", "K:to", "N:10"},
        {"K:next"},
        {"K:split_for", "Y:=", "N:1", "K:to", "N:3"},
        {"K:next_branch"},
        {"K:end"},
        {"K:start_bpm_activity", "S:\"Not folded\""},
        {"K:end_bpm_activity"},
        {"C:{$region helpers}"},
        {"K:fun", "Y:(", "Y:)"},
        {"K:end"},
        {"C:{$endregion}"},
    };
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(golden.size()));
    bool inComment = false;
    for (int i = 0; i < lines.size(); ++i) {
        const StyledLine styled = StyleScriptLine(lines[i], inComment);
        EXPECT_EQ(describe(lines[i], styled), golden[static_cast<std::size_t>(i)]) << "line " << i;
        inComment = styled.openComment;
    }
}

TEST(ScriptStyler, FoldingRegionsOfTheFixture)
{
    // proc…end holds if…endif, for…next and split_for…next_branch; the one-line if and the
    // activity section fold nothing; the region marker folds the function.
    const std::vector<FoldRegion> expected = {
        {2, 13, 0}, {5, 7, 7}, {9, 10, 8}, {11, 12, 9}, {16, 19, 13}, {17, 18, 1},
    };
    EXPECT_EQ(FoldRegions(fixtureLines()), expected);
}

TEST(ScriptStyler, EveryKeywordOfTheLexerIsColouredInAnyCase)
{
    for (const KeywordEntry& k : ScriptKeywords()) {
        const QString word = QString::fromLatin1(k.word);
        for (const QString& written : {word, word.toUpper()}) {
            const StyledLine styled = StyleScriptLine(written, false);
            ASSERT_EQ(styled.spans.size(), 1u) << written.toStdString();
            EXPECT_EQ(styled.spans[0].style, ScriptStyle::Keyword) << written.toStdString();
            EXPECT_EQ(styled.spans[0].length, written.size());
        }
    }
    // A word that only begins with a keyword is no keyword.
    EXPECT_TRUE(StyleScriptLine(QStringLiteral("callme"), false).spans.empty());
}

// In an editor the styler colours the document: a brace comment opened on one line turns
// the next line into comment, and closing it gives the words their colour back.
TEST(ScriptStyler, EditingRestylesFollowingLines)
{
    QPlainTextEdit editor;
    ScriptStyler styler(editor.document());
    editor.setPlainText(QStringLiteral("x = 1\ncall message(x)"));
    auto formatAt = [&](int block, int column) {
        const QTextBlock b = editor.document()->findBlockByNumber(block);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (column >= r.start && column < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(1, 0).foreground().color(), QColor(Qt::darkGreen));
    QTextCursor cursor(editor.document());
    cursor.insertText(QStringLiteral("{ "));
    EXPECT_TRUE(formatAt(1, 0).fontItalic());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" }"));
    EXPECT_TRUE(formatAt(1, 0).fontItalic());
    cursor.movePosition(QTextCursor::Start);
    cursor.deleteChar();
    EXPECT_EQ(formatAt(1, 0).foreground().color(), QColor(Qt::darkGreen));
}

}  // namespace
}  // namespace zentra
