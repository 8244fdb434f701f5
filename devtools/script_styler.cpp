/*
 * Splits script lines into coloured spans and derives from each line's first word whether it opens
 * or closes a fold. StyleScriptLine does this for one line and needs to know whether the line
 * before ended inside a brace comment, so lines have to be styled in order. ScriptStyler carries
 * that fact in Qt's block state, FoldRegions in a local flag. FoldEnd works on the styled lines
 * alone and matches opening and closing words with a stack.
 */
#include "devtools/script_styler.h"

#include "script/tokens.h"

#include <QTextDocument>

namespace zentra {

// The order matters: StyleScriptLine tests for "if" by its index 7, and pairs are passed around as
// indexes into this table. The loops below also repeat the length 14.
const FoldPair kFoldPairs[14] = {
    {"proc", "end"},
    {"fun", "end"},
    {"start_bpm_subactivity", "end_bpm_subactivity"},
    {"start_bpm_validation", "end_bpm_validation"},
    {"start_bpm_instructions", "end_bpm_instructions"},
    {"start_orvoscript", "end_orvoscript"},
    {"start_bpm_beforeassign", "end_bpm_beforeassign"},
    {"if", "endif"},
    {"for", "next"},
    {"split_for", "next_branch"},
    {"split_in_branch", "join_branches"},
    {"start_sql", "end_sql"},
    {"when", "endwhen"},
    {"{$region", "{$endregion"},
};

namespace {

// The characters that separate words, coloured as symbols (the blank only separates).
bool isSymbol(QChar c)
{
    static const QString symbols = QStringLiteral(" ,;:.()[]=+-*/^%<>#\r\n");
    return symbols.contains(c);
}

// A "$" followed by at least one character counts whatever follows, so "$1F" is a number and "$"
// alone is not. Otherwise every character must be a digit. The point is a separator, so "3.14"
// arrives here as "3" and "14".
bool isNumber(const QString& word)
{
    if (word.startsWith(u'$'))
        return word.size() > 1;
    if (word.isEmpty() || !word.front().isDigit())
        return false;
    for (QChar c : word)
        if (!c.isDigit())
            return false;
    return true;
}

int pairStarting(const QString& word)
{
    for (int i = 0; i < 14; ++i)
        if (word.compare(QLatin1String(kFoldPairs[i].start), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// "proc" and "fun" share the end word "end", which therefore gives 0 for both. Callers have to
// compare end words, not indexes.
int pairEnding(const QString& word)
{
    for (int i = 0; i < 14; ++i)
        if (word.compare(QLatin1String(kFoldPairs[i].end), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// For ":=" at columns 4 and 5 the second call lengthens the first span to 2. A blank between two
// symbols gets no span, so the positions no longer touch and a new span starts.
void addSpan(std::vector<StyledSpan>& spans, int start, int length, ScriptStyle style)
{
    // Neighbouring symbols make one span.
    if (style == ScriptStyle::Symbol && !spans.empty() && spans.back().style == style
        && spans.back().start + spans.back().length == start) {
        spans.back().length += length;
        return;
    }
    spans.push_back({start, length, style});
}

}  // namespace

StyledLine StyleScriptLine(const QString& line, bool inComment)
{
    StyledLine out;
    const int n = static_cast<int>(line.size());
    int i = 0;
    if (inComment) {
        const int close = static_cast<int>(line.indexOf(u'}'));
        // The closing brace belongs to the comment. Without one the whole line does, and an empty
        // line adds no span but still passes the open comment on.
        const int end = close < 0 ? n : close + 1;
        if (end > 0)
            addSpan(out.spans, 0, end, ScriptStyle::Comment);
        if (close < 0) {
            out.openComment = true;
            return out;
        }
        i = end;
    }
    // The line's first word decides its fold role; one-line "if … then statement" opens
    // no block.
    QStringList words;
    // Stays -1 until "then" is met, and from there counts the words and strings that follow it.
    int wordsAfterThen = -1;
    const bool startedInComment = inComment;
    while (i < n) {
        const QChar c = line[i];
        if (c == u'{') {
            const int close = static_cast<int>(line.indexOf(u'}', i + 1));
            const int end = close < 0 ? n : close + 1;
            if (words.isEmpty() && !startedInComment && line.mid(i).startsWith(QLatin1String("{$"))) {
                // Cutting at the first blank and at the brace turns "{$region Totals}" into
                // "{$region" and "{$endregion}" into "{$endregion", the forms in the fold table.
                // This applies only while no word has been seen on the line.
                const QString marker = line.mid(i).section(u' ', 0, 0).section(u'}', 0, 0);
                words.append(marker);
            }
            addSpan(out.spans, i, end - i, ScriptStyle::Comment);
            out.openComment = close < 0;
            i = end;
            continue;
        }
        // Has to come before the symbol test, since "/" is a symbol too.
        if (c == u'/' && i + 1 < n && line[i + 1] == u'/') {
            addSpan(out.spans, i, n - i, ScriptStyle::Comment);
            break;
        }
        if (c == u'\'' || c == u'"') {
            const int close = static_cast<int>(line.indexOf(c, i + 1));
            const int end = close < 0 ? n : close + 1;
            addSpan(out.spans, i, end - i, ScriptStyle::String);
            // The quote stands in for the string's text, so a string that begins a line and
            // contains "end" or "for" gives no fold role. An unclosed string stops at the line's
            // end.
            words.append(QStringLiteral("\""));
            if (wordsAfterThen >= 0)
                ++wordsAfterThen;
            i = end;
            continue;
        }
        if (isSymbol(c) || c == u'}') {
            if (c != u' ' && c != u'\t')
                addSpan(out.spans, i, 1, ScriptStyle::Symbol);
            ++i;
            continue;
        }
        if (c == u'\t') {
            ++i;
            continue;
        }
        // The branches above have taken every separator, so at least one character is consumed
        // here and the loop moves on.
        int j = i;
        while (j < n && !isSymbol(line[j]) && line[j] != u'{' && line[j] != u'}' && line[j] != u'\'' && line[j] != u'"'
               && line[j] != u'\t')
            ++j;
        const QString word = line.mid(i, j - i);
        if (isNumber(word))
            addSpan(out.spans, i, j - i, ScriptStyle::Number);
        else if (LookupKeyword(word) != tkIdent)
            addSpan(out.spans, i, j - i, ScriptStyle::Keyword);
        // Counting comes before the test for "then", so that word itself is not counted. "if a
        // then b" ends with 1 and opens no fold; "if a then // note" stays at 0 and opens one.
        if (wordsAfterThen >= 0)
            ++wordsAfterThen;
        if (word.compare(u"then", Qt::CaseInsensitive) == 0 && wordsAfterThen < 0)
            wordsAfterThen = 0;
        words.append(word);
        i = j;
    }
    if (!words.isEmpty() && !startedInComment) {
        const QString& first = words.first();
        out.opens = pairStarting(first);
        if (out.opens == 7 && wordsAfterThen > 0)
            out.opens = -1;
        out.closesWord = pairEnding(first);
    }
    return out;
}

int FoldEnd(int first, int count, const std::function<const StyledLine&(int)>& line)
{
    const int pair = line(first).opens;
    if (pair < 0)
        return -1;
    const QLatin1String endWord(kFoldPairs[pair].end);
    std::vector<int> open;  // the pairs opened since, innermost last
    for (int i = first + 1; i < count; ++i) {
        const StyledLine& l = line(i);
        if (l.closesWord >= 0) {
            const QLatin1String closing(kFoldPairs[l.closesWord].end);
            if (!open.empty() && closing == QLatin1String(kFoldPairs[open.back()].end)) {
                open.pop_back();
                continue;
            }
            if (open.empty() && closing == endWord)
                return i;
        }
        if (l.opens >= 0)
            open.push_back(l.opens);
    }
    return -1;
}

std::vector<FoldRegion> FoldRegions(const QStringList& lines)
{
    std::vector<StyledLine> styled;
    bool inComment = false;
    for (const QString& text : lines) {
        styled.push_back(StyleScriptLine(text, inComment));
        inComment = styled.back().openComment;
    }
    const int count = static_cast<int>(styled.size());
    std::vector<FoldRegion> regions;
    for (int i = 0; i < count; ++i) {
        // The explicit reference return type is needed: a lambda returning a copy would leave
        // FoldEnd with a reference to a destroyed temporary.
        const int last = FoldEnd(i, count, [&](int k) -> const StyledLine& { return styled[k]; });
        if (last > i)
            regions.push_back({i, last, styled[i].opens});
    }
    return regions;
}

ScriptStyler::ScriptStyler(QTextDocument* document) : QSyntaxHighlighter(document) {}

QTextCharFormat ScriptStyler::FormatOf(ScriptStyle style)
{
    QTextCharFormat f;
    switch (style) {
    case ScriptStyle::Keyword:
        f.setForeground(Qt::darkGreen);
        f.setFontWeight(QFont::Bold);
        break;
    case ScriptStyle::Comment:
        f.setForeground(QColor(0x00, 0x00, 0x80));
        f.setFontItalic(true);
        break;
    case ScriptStyle::String: f.setForeground(Qt::blue); break;
    case ScriptStyle::Number:
        f.setForeground(QColor(0xFF, 0x00, 0xFF));
        f.setFontWeight(QFont::Bold);
        break;
    case ScriptStyle::Symbol: f.setForeground(Qt::red); break;
    }
    return f;
}

void ScriptStyler::highlightBlock(const QString& text)
{
    // Indexed by the numeric value of ScriptStyle, so the entries must keep the order of that
    // enum.
    static const QTextCharFormat formats[] = {FormatOf(ScriptStyle::Keyword), FormatOf(ScriptStyle::Comment),
                                              FormatOf(ScriptStyle::String), FormatOf(ScriptStyle::Number),
                                              FormatOf(ScriptStyle::Symbol)};
    StyledLine styled = StyleScriptLine(text, previousBlockState() == 1);
    for (const StyledSpan& span : styled.spans)
        setFormat(span.start, span.length, formats[static_cast<int>(span.style)]);
    // Qt restyles the following block when this state changes, which is how an opened or closed
    // brace comment spreads down. The first block sees -1 as its previous state, hence the
    // comparison with 1 above.
    setCurrentBlockState(styled.openComment ? 1 : 0);
    // The cast relies on blocks of this document carrying no other kind of user data. An existing
    // object is reused so that its folded flag survives restyling; a new one becomes the block's
    // property.
    auto* data = static_cast<ScriptBlockData*>(currentBlockUserData());
    if (!data) {
        data = new ScriptBlockData;
        setCurrentBlockUserData(data);
    }
    data->styled = std::move(styled);
}

}  // namespace zentra
