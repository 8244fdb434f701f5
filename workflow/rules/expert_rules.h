#pragma once
// An expert's rules in memory: the expert record (OV_EXPRT) and its rules (OV_EXPRT_RULE)
// in list order. A rule says when it applies (condition phrases, one a line), what to do
// then (command phrases) and why (explanation lines); its level nests it in the rule
// above. The editor's list shows line i as rule i, indented two blanks a level.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace zentra {

struct RulesData;

struct ExpertRule {
    int order = 0;  // nesting level, 0 the top
    int link = -1;  // the rule it was added under; kept and sent, used nowhere else
    QString name;
    QString condition;
    QString commands;
    QString explanation;
    int index = -1;  // its row when loaded; -1 for a rule added since (only these are deleted)
};

struct ExpertRecord {
    QString key;
    QString code;  // also the name of the expert's agent
    QString description;
    std::array<QString, 10> inputs;  // PARAM1 … PARAM10; empty: no input
    std::array<QString, 10> inputDescriptions;
};

class ExpertRules {
public:
    ExpertRecord expert;
    std::vector<ExpertRule> rules;

    // The expert of `code` and its rules by key; nothing of either when there is no row.
    void Load(const RulesData& data, const QString& code);
    // The list line of a rule.
    static QString ListLine(const ExpertRule& rule);
    QStringList ListLines() const;

    // The toolbar's operations on the selected line s (-1: none); each returns whether the
    // list changed. A new rule under a top-level rule is its child, under a deeper one its
    // sibling; with no selection it takes the first slot.
    bool NewRule(int s);
    // Only a rule added since loading goes.
    bool DeleteRule(int s);
    // Up only between rules of one level; down whatever their levels.
    bool RuleUp(int s);
    bool RuleDown(int s);

    // Each rule as "insert_rule" to the server, in list order (the server stores them so
    // that loading reads them back in this order); the answer of the first refusal, or
    // empty when every rule was stored.
    QString Save(const RulesData& data) const;
};

// The phrase picker's tree from the names of the phrases of one kind: a text holding
// "_γινεται_" (cut before it) is a child of the current node; one holding "_συνθετη_" a
// child of the last top-level node and the new current node; any other a new top-level
// node and the current one. Each item is its text and the item it hangs under (-1: top).
struct PhraseTreeItem {
    QString text;
    int parent = -1;
    bool operator==(const PhraseTreeItem&) const = default;
};
std::vector<PhraseTreeItem> PhrasePickerTree(const QStringList& names);

}  // namespace zentra
