/*
 * Keeps the phrase table in memory as one flat list, whose order and levels alone determine the
 * tree. Load fills the list, InsertPhrase and the caller's own edits of the public list change it,
 * and Save writes it back row by row. The key ties an entry to its row: while it is empty or "0"
 * the next Save inserts the phrase, afterwards it updates it.
 */
#include "workflow/rules/agent_language.h"

#include "workflow/rules/rules_data.h"

#include <algorithm>
#include <array>

namespace zentra {

void AgentLanguage::Load(const RulesData& data)
{
    phrases.clear();
    for (const ServiceRow& row : data.rows(QStringLiteral("SELECT * FROM OV_SEXPRESSION"), {})) {
        AgentPhrase phrase;
        phrase.key = row.value(QStringLiteral("OV_SEXPRESSION")).trimmed();
        // Text that is not a number reads as 0, which makes the phrase a top-level one.
        phrase.level = row.value(QStringLiteral("EORDER")).trimmed().toInt();
        phrase.text = row.value(QStringLiteral("EXPR"));
        phrase.script = row.value(QStringLiteral("ESCRIPT"));
        phrase.kind = row.value(QStringLiteral("ETYPE")).trimmed().toInt();
        phrase.language = row.value(QStringLiteral("OV_LANGUAGE"));
        phrases.push_back(phrase);
    }
}

QStringList AgentLanguage::ListPhrases(int kind, bool namesOnly) const
{
    QStringList listed;
    for (const AgentPhrase& phrase : phrases) {
        if (kind != kEveryPhraseKind && phrase.kind != kind)
            continue;
        if (namesOnly) {
            if (phrase.level > 0)
                listed << phrase.text;
        } else if (phrase.level == 0) {
            listed << phrase.text;
        } else if (!phrase.text.isEmpty() && !phrase.text.startsWith(u'*')) {
            listed << phrase.text + QString::fromUtf16(kPhraseIs) + phrase.script;
        }
    }
    return listed;
}

int AgentLanguage::InsertPhrase(int position, int level)
{
    AgentPhrase phrase;
    phrase.text = QStringLiteral("New Expression");
    phrase.level = level;
    // With 5 phrases, position -1 gives 0 (the front), 4 gives 5 (the end), and 9 is held at 5
    // too.
    const int at = std::clamp(position + 1, 0, static_cast<int>(phrases.size()));
    phrases.insert(phrases.begin() + at, phrase);
    return at;
}

void AgentLanguage::Save(const RulesData& data)
{
    for (AgentPhrase& phrase : phrases) {
        // One list serves both statements, so its order must follow :E, :S, :O, :T, :L in each;
        // the update adds :K at the end.
        const QStringList values{phrase.text, phrase.script, QString::number(phrase.level),
                                 QString::number(phrase.kind), phrase.language};
        if (phrase.key.isEmpty() || phrase.key == u"0") {
            data.execute(QStringLiteral("INSERT INTO OV_SEXPRESSION (EXPR, ESCRIPT, EORDER, ETYPE, OV_LANGUAGE) "
                                        "VALUES (:E, :S, :O, :T, :L)"),
                         values);
            phrase.key = data.rows(QStringLiteral("SELECT MAX(OV_SEXPRESSION) AS K FROM OV_SEXPRESSION"), {})
                             .value(0)
                             .value(QStringLiteral("K"));
        } else {
            data.execute(QStringLiteral("UPDATE OV_SEXPRESSION SET EXPR = :E, ESCRIPT = :S, EORDER = :O, ETYPE = :T, "
                                        "OV_LANGUAGE = :L WHERE (OV_SEXPRESSION = :K)"),
                         values + QStringList{phrase.key});
        }
    }
}

std::vector<int> PhraseTreeParents(const std::vector<AgentPhrase>& phrases)
{
    // Levels 0, 1, 2, 1, 0 give the parents -1, 0, 1, 0, -1; a level-1 phrase at the very start
    // gives -2.
    std::vector<int> parents;
    // The last node made at each level; a deeper phrase hangs under the one above it.
    std::array<int, 3> last{-2, -2, -2};
    for (int i = 0; i < static_cast<int>(phrases.size()); ++i) {
        const int level = phrases[static_cast<std::size_t>(i)].level;
        int parent = -2;
        if (level == 0)
            parent = -1;
        else if (level >= 1 && level <= 3)
            parent = last[static_cast<std::size_t>(level - 1)];
        parents.push_back(parent);
        // Level 3 takes no children and has no slot in `last`; skipping it and the phrases without
        // a node keeps the index below within 0 to 2.
        if (parent == -2 || level > 2)
            continue;
        last[static_cast<std::size_t>(level)] = i;
    }
    return parents;
}

}  // namespace zentra
