#pragma once
// Token splitting of texts, and expert-rule sentences written in words turned into script
// lines through a list of sentence patterns.

#include <QStringList>

namespace zentra {

class ScriptEngine;

// The token texts of a text up to the end of its first line (at most 1000). Stops also
// after a token whose text is empty (an empty string literal).
QStringList SplitTokens(ScriptEngine& engine, const QString& text);
// As SplitTokens without the stop at an empty token text.
QStringList SplitLineTokens(ScriptEngine& engine, const QString& text);

struct RuleTextResult {
    QString normalised;
    QStringList lines;
    int lineCount = 0;
};

// One rule sentence through the patterns: lines "word;x1;word;_is_;replacement". The
// replacement is read from the same line of replacementSource.
RuleTextResult SplitRuleText(ScriptEngine& engine, const QString& text, const QStringList& patterns,
                             const QStringList& replacementSource, bool keepTrailingAnd);

}  // namespace zentra
