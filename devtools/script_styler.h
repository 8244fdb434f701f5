#pragma once
// The colours of OrvoScript in every code editor, and the blocks that fold. The words are
// the lexer's own keyword table (script/tokens.h), so the editor and the engine cannot
// disagree on what a keyword is. The styler works a line at a time: a brace comment open
// at a line's end is the only thing the next line inherits, so typing restyles the lines
// it touches and no more.

#include <QSyntaxHighlighter>
#include <QTextBlockUserData>

#include <functional>
#include <vector>

namespace zentra {

enum class ScriptStyle { Keyword, Comment, String, Number, Symbol };

struct StyledSpan {
    int start = 0;
    int length = 0;
    ScriptStyle style = ScriptStyle::Symbol;
    bool operator==(const StyledSpan&) const = default;
};

// The pairs of words that fold, in the order the editor knows them ("proc" … "end",
// "for" … "next", "{$region" … "{$endregion", …). Activity sections, the agent-info,
// action and events blocks, menus and "else" do not fold.
struct FoldPair {
    const char* start;
    const char* end;
};
extern const FoldPair kFoldPairs[14];

struct StyledLine {
    std::vector<StyledSpan> spans;
    // A brace comment runs on into the next line.
    bool openComment = false;
    // The fold pair the line opens by its first word, or -1.
    int opens = -1;
    // A fold pair whose end word the line starts with (pairs sharing "end" answer the
    // first), or -1.
    int closesWord = -1;
};

// One line, starting inside a brace comment or not.
StyledLine StyleScriptLine(const QString& line, bool inComment);

// A folding region: the opening and closing line and the pair.
struct FoldRegion {
    int first = 0;
    int last = 0;
    int pair = 0;
    bool operator==(const FoldRegion&) const = default;
};

// Where the region a line opens ends: the first later line that closes the pair's end
// word with every region opened in between closed; -1 when it never does. `line(i)` gives
// the styled line i of `count`.
int FoldEnd(int first, int count, const std::function<const StyledLine&(int)>& line);

// Every folding region of a text.
std::vector<FoldRegion> FoldRegions(const QStringList& lines);

// What the styler keeps on each block of the document: the line's fold role, and whether
// the editor shows it folded.
struct ScriptBlockData : QTextBlockUserData {
    StyledLine styled;
    bool folded = false;
};

class ScriptStyler : public QSyntaxHighlighter {
public:
    explicit ScriptStyler(QTextDocument* document);
    static QTextCharFormat FormatOf(ScriptStyle style);

protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace zentra
