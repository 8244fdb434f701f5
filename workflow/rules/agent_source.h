#pragma once
// The expert agent's script source generated from its rules: the agent-info block (name
// and description from the expert record), then the action block in which the expert's
// inputs are read from __params, each rule's condition phrases become one
// "when ( … ) do" line, its command phrases the lines inside it, its explanations lines
// that add to _because, and a deeper rule's block nests inside the one above. A rule line
// becomes script through the phrases of the agent language (SplitRuleText): the phrase
// whose words and placeholders match it gives its script, with the words in place of the
// placeholders; a line no phrase matches stays as written.

#include <QString>
#include <QStringList>

namespace zentra {

class AgentLanguage;
class ExpertRules;
class ScriptEngine;

struct GeneratedSource {
    QStringList lines;
    QStringList phraseTokens;  // each listed phrase's tokens, each followed by ";"
    QString Text() const { return lines.join(u'\n'); }
};

GeneratedSource GenerateAgentSource(ScriptEngine& engine, const ExpertRules& expert, const AgentLanguage& language);

// Writes the tokens to "tok_temp.txt" and the source to "<code>.cd" in the folder
// (nothing without one); raises when a file cannot be written.
void KeepGeneratedSource(const GeneratedSource& source, const QString& code, const QString& folder);

}  // namespace zentra
