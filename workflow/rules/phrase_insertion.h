#pragma once
// Filling a phrase's placeholders before it goes into a rule: the dialog's rows (the
// phrase's words as labels, a value box per placeholder x1 to x8), the value of a box
// as the script reads it, and the phrase as inserted into the rule editor, decorated so
// that phrases in a row join with "και" (which the source generator turns into "and").

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class ExpertRules;
class ScriptEngine;

inline constexpr int kPhraseBoxWidth = 120;
inline constexpr int kMaxPhraseRows = 20;
inline constexpr int kMaxPhraseBoxes = 10;

struct PhraseRowItem {
    bool box = false;  // a value box, else a label of words
    QString text;      // the words, or the placeholder's name the box starts with
    QRect geometry;    // a label's height is left to its font (0 here)
    int number = 0;    // a box's number in its row, from 1
};

// One row of the dialog for phrase `phrase` at top `top`, laid out from `x`. A label is 5
// pixels a character wide, or as wide as `labelWidth` measures its words when that is more
// (a screen's font needs it).
QList<PhraseRowItem> LayoutPhraseRow(ScriptEngine& engine, const QString& phrase, int top, int x,
                                     const std::function<int(const QString&)>& labelWidth = {});
// Whether the phrase has a placeholder the dialog asks for.
bool HasPlaceholder(ScriptEngine& engine, const QString& phrase);

// The variables a value box offers in its drop-down list: the expert's inputs (the values
// the calling process hands it), "_because" (which the generated agent keeps) and every
// variable its rules already use, each once and in that order. Only names of one leading
// "_" are offered: a "__" name is the engine's own.
QStringList PhraseVariables(ScriptEngine& engine, const ExpertRules& rules);

// A typed value as it goes into the phrase: a variable name or a number as typed, a
// quoted text as typed when it is one whole literal; anything else becomes a literal of
// the script (inner quotes doubled, line breaks blanks). Empty stays empty.
QString PhraseValue(const QString& typed);
// The phrase with "x<n>" replaced by the value of box n (n = 1 … 10) wherever a box has
// one; a box still showing its placeholder's name has none.
QString FillPhrase(const QString& phrase, const QStringList& typed);

enum class RuleSection { Condition, Commands, Explanation };
// A single phrase as inserted: "( … ) και" in a condition, "… και" elsewhere.
QString JoinablePhrase(const QString& filled, RuleSection section);
// A phrase of a group as inserted: "( … )" in a condition, as it is elsewhere.
QString GroupPhrase(const QString& filled, RuleSection section);

struct EditorText {
    QString text;
    int caret = 0;
};
// `inserted` and a line break put at the caret; the caret goes past the line break, so
// phrases inserted one after another stand one a line. At most 60000 characters after
// the caret are kept.
EditorText InsertPhraseLine(const QString& text, int caret, const QString& inserted);

}  // namespace zentra
