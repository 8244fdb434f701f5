/*
 * Splits text into tokens with the script lexer and rewrites a sentence by the first pattern that
 * fits it. A pattern line holds the words to find, separated by semicolons, then "_is_" and the
 * replacement. SplitRuleText tidies the text, tries each pattern at each word, puts the captured
 * words into the replacement and joins it with the words around it. The first match ends the
 * search, so the order of the patterns decides.
 */
#include "script/rule_text.h"

#include "script/engine.h"
#include "script/lexer.h"

#include <array>

namespace zentra {

namespace {

constexpr int kMaxTokens = 1000;

QStringList split(ScriptEngine& engine, const QString& text, bool stopAtEmpty)
{
    QStringList tokens;
    TComp lex(engine);
    lex.SetText(text);
    while (tokens.size() < kMaxTokens) {
        lex.GetToken();
        // A tkEol token is appended before it ends the loop, whereas tkEnd adds nothing. An empty
        // token is also kept as the last entry when stopAtEmpty ends the loop.
        if (lex.tokenCode != 0 && lex.tokenCode != tkEnd)
            tokens.append(lex.tokenText());
        if (lex.tokenCode == tkEnd || lex.tokenCode == tkEol)
            break;
        if (stopAtEmpty && !tokens.isEmpty() && tokens.last().isEmpty())
            break;
    }
    return tokens;
}

bool isNumber(const QString& word)
{
    double v = 0;
    return TryStrToFloat(word, v, AppFormatSettings());
}

}  // namespace

QStringList SplitTokens(ScriptEngine& engine, const QString& text)
{
    return split(engine, text, true);
}

QStringList SplitLineTokens(ScriptEngine& engine, const QString& text)
{
    return split(engine, text, false);
}

RuleTextResult SplitRuleText(ScriptEngine& engine, const QString& text, const QStringList& patterns,
                             const QStringList& replacementSource, bool keepTrailingAnd)
{
    RuleTextResult r;
    QString s = text.trimmed();
    r.lines = QStringList{s};
    r.lineCount = 1;
    // Longest runs first, so that what remains is caught by a later pass: 40 spaces become 12 at n
    // = 15 and a single one at n = 12.
    for (int n = 15; n >= 2; --n)
        s.replace(QString(n, u' '), QStringLiteral(" "));
    if (!keepTrailingAnd) {
        const QString tail = QStringLiteral(" και");
        const qsizetype at = s.indexOf(tail);
        // Only the three letters of the word go; the space before it stays.
        if (at >= 0 && at + tail.size() == s.size())
            s.chop(3);
    }
    r.normalised = s;
    QStringList words = SplitTokens(engine, s);
    const qsizetype firstEmpty = words.indexOf(QString());
    if (firstEmpty >= 0)
        words = words.mid(0, firstEmpty);
    const int wordCount = static_cast<int>(words.size());
    // Counts from 1 and gives an empty text outside the sentence, so a literal item beyond the
    // last word cannot match.
    const auto word = [&](int i) { return i >= 1 && i <= wordCount ? words[i - 1] : QString(); };

    std::array<QString, 11> captures{};
    for (int p = 0; p < patterns.size(); ++p) {
        const QString& line = patterns[p];
        if (!line.contains(QLatin1String("_is_")))
            continue;
        QStringList items;
        for (const QString& item : line.split(u';')) {
            if (item.isEmpty() || item == u"_is_")
                break;
            items.append(item);
        }
        if (items.isEmpty())
            continue;
        for (int start = 1; start <= wordCount; ++start) {
            if (items[0] != word(start))
                continue;
            bool matched = true;
            for (int k = 1; k < items.size(); ++k) {
                const QString& item = items[k];
                const QString w = word(start + k);
                // x1 to x6 take whatever word stands there; other items must equal it exactly,
                // case included. The first item was already compared literally.
                if (item.size() == 2 && item[0] == u'x' && item[1] >= u'1' && item[1] <= u'6') {
                    captures[static_cast<std::size_t>(item[1].digitValue())] = w;
                } else if (item != w) {
                    matched = false;
                    break;
                }
            }
            if (!matched)
                continue;
            QString result;
            for (int i = 1; i < start; ++i)
                result += word(i) + u' ';
            // Both lists go by the same index: patterns supplies the words to find,
            // replacementSource the text to insert, with the pattern line itself used where that
            // list is shorter.
            const QString source = p < replacementSource.size() ? replacementSource[p] : line;
            const qsizetype is = source.indexOf(QLatin1String("_is_"));
            // Skips the four characters of "_is_" and the separator after it.
            QString replacement = is >= 0 ? source.mid(is + 5) : QString();
            replacement.remove(u'\t');
            for (int n = 1; n <= 10; ++n) {
                const QString& captured = captures[static_cast<std::size_t>(n)];
                if (captured.isEmpty())
                    continue;
                // Numbers and words starting with an underscore or a quote go in bare, others in
                // quotes: "set;x1;_is_;put x1" turns the words set, abc into put "abc".
                const bool plain = captured.startsWith(u'_') || captured.startsWith(u'"') || isNumber(captured);
                replacement.replace(QStringLiteral("x%1").arg(n), plain ? captured : u'"' + captured + u'"');
            }
            result += replacement;
            for (int i = start + static_cast<int>(items.size()); i <= wordCount; ++i)
                result += word(i) + u' ';
            r.lines.clear();
            r.lineCount = 0;
            bool counting = true;
            for (const QString& l : result.split(QStringLiteral("\r\n"))) {
                const QString t = l.trimmed();
                r.lines.append(t);
                // All lines are kept, but the count stops at the first empty one: "a", "", "b"
                // gives three lines and a count of 1.
                if (t.isEmpty())
                    counting = false;
                if (counting)
                    ++r.lineCount;
            }
            r.normalised = result;
            return r;
        }
    }
    // Without a match, lines still holds the trimmed text with its original spacing, and
    // normalised the tidied one.
    return r;
}

}  // namespace zentra
