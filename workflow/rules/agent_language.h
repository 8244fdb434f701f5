#pragma once
// The agent language: the application's phrases (table OV_SEXPRESSION) in which expert
// rules are written. A phrase is a text in the user's words with placeholders x1, x2, …
// and the script fragment it stands for, in which the same placeholders appear. Condition
// phrases (kind 1) and command phrases (kind 2) form a tree of up to four levels, kept in
// table order: phrase i is the i-th node counted from the top through all levels.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

struct RulesData;

enum PhraseKind { kPhraseNeither = 0, kConditionPhrase = 1, kCommandPhrase = 2, kEveryPhraseKind = 3 };

struct AgentPhrase {
    QString key;  // empty for a phrase not stored yet
    int level = 0;
    QString text;
    QString script;
    int kind = kPhraseNeither;
    QString language;  // kept and written back as read
};

// What separates a phrase's text from its script in the listed form.
inline constexpr char16_t kPhraseIs[] = u"   _is_   ";

class AgentLanguage {
public:
    std::vector<AgentPhrase> phrases;

    // Every phrase, in the order the database gives them.
    void Load(const RulesData& data);
    // The texts of the phrases of `kind` (kEveryPhraseKind: all). `namesOnly`: the text of
    // every phrase above level 0. Otherwise a level-0 phrase gives its text, a deeper one
    // its text, kPhraseIs and its script, unless its text is empty or begins with "*"
    // (a group's heading).
    QStringList ListPhrases(int kind, bool namesOnly) const;
    // A new phrase "New Expression" with an empty script right after `position` at
    // `level` (the whole phrase is inserted: later phrases keep their keys, kinds and
    // languages, so a save updates them in place); its position.
    int InsertPhrase(int position, int level);
    // Inserts the new phrases and updates the others, in order; a new phrase takes the
    // key the database gave it, so a second save updates it.
    void Save(const RulesData& data);
};

// The tree node each phrase hangs under, by its level and the phrases before it: -1 a
// top-level node, -2 no node (a level the tree has no place for).
std::vector<int> PhraseTreeParents(const std::vector<AgentPhrase>& phrases);

}  // namespace zentra
