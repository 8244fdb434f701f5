/*
 * Loads an expert with its rules, edits the rule list in memory and sends it back rule by rule. A
 * rule's place in the vector is both its list line and the number it is saved under, while its
 * index keeps the place it was loaded from and moves along with it. That index also separates
 * loaded rules from added ones, which deletion depends on. The phrase picker's tree is built
 * separately, from names alone.
 */
#include "workflow/rules/expert_rules.h"

#include "workflow/rules/rules_data.h"

#include <utility>

namespace zentra {

void ExpertRules::Load(const RulesData& data, const QString& code)
{
    // Both parts are emptied first, so an unknown code leaves no trace of the expert loaded
    // before.
    expert = {};
    rules.clear();
    const QList<ServiceRow> found = data.rows(QStringLiteral("SELECT * FROM OV_EXPRT WHERE (EXCODE = :C)"), {code});
    if (found.isEmpty())
        return;
    const ServiceRow& row = found.first();
    expert.key = row.value(QStringLiteral("OV_EXPRT")).trimmed();
    expert.code = row.value(QStringLiteral("EXCODE"));
    expert.description = row.value(QStringLiteral("EXDESCR"));
    // The array counts from 0 and the columns from 1: inputs[0] comes from PARAM1.
    for (int i = 0; i < 10; ++i) {
        expert.inputs[static_cast<std::size_t>(i)] = row.value(QStringLiteral("PARAM%1").arg(i + 1)).trimmed();
        expert.inputDescriptions[static_cast<std::size_t>(i)] = row.value(QStringLiteral("DESCR%1").arg(i + 1));
    }
    int index = 0;
    for (const ServiceRow& r : data.rows(QStringLiteral("SELECT * FROM OV_EXPRT_RULE WHERE (OV_EXPRT = :K) "
                                                        "ORDER BY OV_EXPRT_RULE"),
                                         {expert.key})) {
        ExpertRule rule;
        rule.name = r.value(QStringLiteral("RNAME"));
        rule.condition = r.value(QStringLiteral("IFSEC"));
        rule.commands = r.value(QStringLiteral("THENSEC"));
        rule.explanation = r.value(QStringLiteral("EXPLSEC"));
        // An empty or non-numeric level reads as 0, the top. The link is not read back: a loaded
        // rule starts with -1.
        rule.order = r.value(QStringLiteral("ORDR")).trimmed().toInt();
        rule.index = index++;
        rule.link = -1;
        rules.push_back(rule);
    }
}

QString ExpertRules::ListLine(const ExpertRule& rule)
{
    return QString(2 * std::max(rule.order, 0), u' ') + rule.name;
}

QStringList ExpertRules::ListLines() const
{
    QStringList lines;
    for (const ExpertRule& rule : rules)
        lines << ListLine(rule);
    return lines;
}

bool ExpertRules::NewRule(int s)
{
    const int n = static_cast<int>(rules.size());
    if (s >= n)
        return false;
    const int at = s + 1;
    ExpertRule added;
    // With no selection the slot keeps the level and link of the rule it moves down.
    if (s < 0 && n > 0) {
        added.order = rules.front().order;
        added.link = rules.front().link;
    } else if (s >= 0) {
        const ExpertRule& above = rules[static_cast<std::size_t>(s)];
        // Under a top-level rule with index 4 the new rule gets level 1 and link 4; under a level
        // 2 rule with link 3 it gets level 2 and link 3. A top-level rule that was itself just
        // added has index -1, so the link is -1 too.
        added.order = above.order == 0 ? 1 : above.order;
        added.link = above.order == 0 ? above.index : above.link;
    }
    added.name = QStringLiteral("New rule");
    // The new rule lands directly after the selected one, ahead of any children that one already
    // has.
    rules.insert(rules.begin() + at, added);
    return true;
}

bool ExpertRules::DeleteRule(int s)
{
    // The range tests come first because the index is read from the vector at s.
    if (s < 0 || s >= static_cast<int>(rules.size()) || rules[static_cast<std::size_t>(s)].index != -1)
        return false;
    rules.erase(rules.begin() + s);
    return true;
}

bool ExpertRules::RuleUp(int s)
{
    if (s < 1 || s >= static_cast<int>(rules.size())
        || rules[static_cast<std::size_t>(s - 1)].order != rules[static_cast<std::size_t>(s)].order)
        return false;
    // Only these two entries change places; rules nested under either of them stay where they are.
    std::swap(rules[static_cast<std::size_t>(s - 1)], rules[static_cast<std::size_t>(s)]);
    return true;
}

bool ExpertRules::RuleDown(int s)
{
    if (s < 0 || s + 1 >= static_cast<int>(rules.size()))
        return false;
    std::swap(rules[static_cast<std::size_t>(s)], rules[static_cast<std::size_t>(s + 1)]);
    return true;
}

QString ExpertRules::Save(const RulesData& data) const
{
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
        const ExpertRule& rule = rules[static_cast<std::size_t>(i)];
        const QStringList answer = data.serverAction(QStringLiteral("insert_rule"),
                                                     {QString::number(i), expert.key, rule.name, rule.condition,
                                                      rule.commands, rule.explanation, QString::number(rule.order),
                                                      QString::number(rule.link), QString::number(rule.index)});
        // The verdict is the last string of the answer. For an empty answer value(-1) yields an
        // empty string, which leads to the general message below. Rules sent before a refusal have
        // already been accepted.
        const QString said = answer.value(answer.size() - 1);
        if (said != u"ok")
            return said.isEmpty() ? QStringLiteral("The server did not store the rule \"%1\"").arg(rule.name) : said;
    }
    return {};
}

std::vector<PhraseTreeItem> PhrasePickerTree(const QStringList& names)
{
    const QString detail = QString::fromUtf8("_γινεται_");
    const QString compound = QString::fromUtf8("_συνθετη_");
    std::vector<PhraseTreeItem> items;
    int current = -1;
    int lastTop = -1;
    for (QString text : names) {
        text.remove(u'\t');
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        if (text.isEmpty())
            continue;
        // The position this item will take. Blank names are skipped, so it can differ from the
        // position in names; parents always refer to earlier items.
        const int at = static_cast<int>(items.size());
        // This marker is tested first, so a text holding both counts as a detail. A plain name,
        // then a "_συνθετη_" one, then a "_γινεται_" one get the parents -1, 0 and 1.
        if (const qsizetype cut = text.indexOf(detail); cut >= 0) {
            items.push_back({text.left(cut).trimmed(), current});
        } else if (const qsizetype cut2 = text.indexOf(compound); cut2 >= 0) {
            items.push_back({text.left(cut2).trimmed(), lastTop});
            current = at;
        } else {
            items.push_back({text, -1});
            current = lastTop = at;
        }
    }
    return items;
}

}  // namespace zentra
