/*
 * Turns a phrase with placeholders into a line of script for the rule editor. LayoutPhraseRow
 * places a phrase's words and boxes; FillPhrase later puts the typed texts back, passing each
 * through PhraseValue, and JoinablePhrase or GroupPhrase dresses the result for its section before
 * InsertPhraseLine sets it at the caret. The functions share no state and hand back new values, so
 * the caller decides what reaches the editor.
 */
#include "workflow/rules/phrase_insertion.h"

#include "core/command_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "script/rule_text.h"
#include "workflow/rules/expert_rules.h"

#include <algorithm>

namespace zentra {

namespace {

constexpr int kMaxKeptAfterCaret = 60000;

bool placeholder(const QString& token)
{
    // The whole token must match: "x3" is a placeholder, while "x", "x0", "x9" and "x12" stay
    // ordinary words.
    return token.size() == 2 && token[0] == u'x' && token[1] >= u'1' && token[1] <= u'8';
}

bool variableName(const QString& text)
{
    if (text.size() < 2 || text[0] != u'_')
        return false;
    for (const QChar c : text)
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    return true;
}

// A text that is one literal of the script, its inner quotes doubled.
bool wholeLiteral(const QString& text)
{
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"' || text.contains(u'\n'))
        return false;
    const QString inner = text.mid(1, text.size() - 2);
    // Doubled quotes are taken out first; a quote that remains would end the literal early. "a""b"
    // passes, "a"b" does not.
    return !QString(inner).replace(QStringLiteral("\"\""), QString()).contains(u'"');
}

}  // namespace

// Words pile up until a placeholder, then go out as one label with the box after it. With x = 20
// and top = 25, "If x1" gives the words " If" (each token brings a leading blank), a label at 25
// that is 15 wide, a box at 45, 22 that is 120 wide, and x = 165 for what follows.
QList<PhraseRowItem> LayoutPhraseRow(ScriptEngine& engine, const QString& phrase, int top, int x,
                                     const std::function<int(const QString&)>& labelWidth)
{
    QList<PhraseRowItem> items;
    QString words;
    int boxes = 0;
    const auto label = [&] {
        const int width = std::max(5 * static_cast<int>(words.size()), labelWidth ? labelWidth(words) : 0);
        items.append({false, words, QRect(x + 5, top, width, 0), 0});
        return QRect(x + 5, top, width, 0);
    };
    for (const QString& token : SplitLineTokens(engine, phrase)) {
        if (!placeholder(token) || boxes == kMaxPhraseBoxes) {
            words += u' ' + token;
            continue;
        }
        // A label goes out even when no words are waiting, so a phrase that begins with a
        // placeholder still gets an item before its box.
        const QRect before = label();
        // QRect::right() is left + width - 1, hence the + 1 here and below.
        const QRect box(before.right() + 1 + 5, before.top() - 3, kPhraseBoxWidth, 0);
        items.append({true, token, box, ++boxes});
        x = box.right() + 1;
        words.clear();
    }
    if (!words.isEmpty())
        label();
    return items;
}

bool HasPlaceholder(ScriptEngine& engine, const QString& phrase)
{
    for (const QString& token : SplitLineTokens(engine, phrase))
        if (placeholder(token))
            return true;
    return false;
}

QStringList PhraseVariables(ScriptEngine& engine, const ExpertRules& rules)
{
    QStringList names;
    const auto offer = [&names](const QString& name) {
        if (variableName(name) && !name.startsWith(QLatin1String("__")) && !names.contains(name))
            names << name;
    };
    for (const QString& input : rules.expert.inputs)
        offer(input.trimmed());
    offer(QStringLiteral("_because"));
    for (const ExpertRule& rule : rules.rules)
        for (const QString* section : {&rule.condition, &rule.commands, &rule.explanation})
            for (const QString& line : section->split(u'\n'))
                for (const QString& token : SplitLineTokens(engine, QString(line).remove(u'\r')))
                    offer(token);
    return names;
}

QString PhraseValue(const QString& typed)
{
    if (typed.isEmpty())
        return typed;
    if (variableName(typed) || wholeLiteral(typed))
        return typed;
    double number = 0;
    // The number is read only to test the text; the typed form is what goes into the phrase.
    if (TryStrToFloat(typed, number, AppFormatSettings()))
        return typed;
    return ScriptLiteral(typed);
}

QString FillPhrase(const QString& phrase, const QStringList& typed)
{
    QString filled = phrase;
    // A list shorter than the placeholders is allowed: those past its end stay in the phrase as
    // they are.
    for (int n = 1; n <= kMaxPhraseBoxes && n <= typed.size(); ++n) {
        const QString placeholderName = QStringLiteral("x%1").arg(n);
        // A box left at its placeholder's name, as it starts, is a box not filled.
        const QString value = typed[n - 1] == placeholderName ? QString() : PhraseValue(typed[n - 1]);
        if (!value.isEmpty())
            filled.replace(placeholderName, value);
    }
    return filled;
}

QString JoinablePhrase(const QString& filled, RuleSection section)
{
    return section == RuleSection::Condition ? QStringLiteral("( ") + filled + QString::fromUtf8(" ) και")
                                             : filled + QString::fromUtf8(" και");
}

QString GroupPhrase(const QString& filled, RuleSection section)
{
    return section == RuleSection::Condition ? QStringLiteral("( ") + filled + QStringLiteral(" )") : filled;
}

EditorText InsertPhraseLine(const QString& text, int caret, const QString& inserted)
{
    // A caret outside the text is pulled to its nearest end. With text "ab", caret 1 and "z"
    // inserted, the result is "az", a line break and "b", with the caret at 3.
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    const QString line = inserted + u'\n';
    return {text.left(caret) + line + text.mid(caret, kMaxKeptAfterCaret), caret + static_cast<int>(line.size())};
}

}  // namespace zentra
