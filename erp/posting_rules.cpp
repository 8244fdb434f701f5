#include "erp/posting_rules.h"

#include "core/users/user_interaction.h"
#include "erp/posting_tables.h"
#include "messaging/client_messages.h"
#include "platform/base/log_sink.h"
#include "remote/request_identity.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace zentra::erp {

namespace {

constexpr int kTextType = 1;
constexpr int kNumberType = 6;
constexpr int kCurrencyFieldType = 7;  // the framework's currency fields

// The user who saved learns that a rule posted 0 in place of its value: on his screen when he
// saved here, as a pop-up on his computer when the save came from another one.
void tellSaver(TZThread& session, const QString& text)
{
    const TSessionIdentity* identity = CurrentRequestIdentity();
    if (identity && !CurrentRequestPeer().isEmpty()) {
        QueueForUser(session, identity->loginName.isEmpty() ? identity->userName : identity->loginName,
                     QStringLiteral("show_popup"), {text}, QString());
        return;
    }
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

// A number as a rule reads it, every digit kept ("g" with 17 digits). A whole number,
// as most amounts and quantities are, is written as an integer: the same text, made
// without the floating-point formatter.
QString NumberText(double value)
{
    constexpr double kWholeBelow = 1e15;
    if (value == std::trunc(value) && std::fabs(value) < kWholeBelow && !(value == 0 && std::signbit(value)))
        return QString::number(qint64(value));
    return QString::number(value, 'g', 17);
}

// The column of the records named `name` (any letter case) as a variable of the scope;
// the first record that has it wins.
void BindRuleColumn(TProcedure& scope, const std::vector<TSTable*>& tables, const QString& name)
{
    for (TSTable* table : tables) {
        for (int i = 0; i < table->fldcount; ++i) {
            const TSField* def = table->FieldAt(i);
            if (!def || def->name.size() != name.size() || def->name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const TFieldRef field = PostingField(*table, def->name);
            if (!field)
                break;
            const bool number = ftype::IsNumericKey(def->dtype) || def->dtype == kCurrencyFieldType;
            const QVariant value = field.value();
            const QString text =
                number && value.typeId() == QMetaType::Double ? NumberText(value.toDouble()) : field.asString();
            scope.SetVar(def->name, number && text.isEmpty() ? QStringLiteral("0") : text,
                         number ? kNumberType : kTextType, 0);
            return;
        }
    }
}

// A character of a name as the script's lexer reads names (Greek letters included).
bool IsRuleNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'!' || c == u'#' || c == u'$' || c == u'@';
}

struct RuleWord {
    QString text, folded;
};

// The words of a rule that may name columns, each once in the order written. Split once
// per thread and rule: every goods line evaluates the same few rules of its event types.
const QList<RuleWord>& wordsOf(const QString& rule)
{
    thread_local QHash<QString, QList<RuleWord>> split;
    if (const auto found = split.constFind(rule); found != split.constEnd())
        return *found;
    QList<RuleWord> words;
    for (qsizetype i = 0; i < rule.size();) {
        if (!IsRuleNameCharacter(rule[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < rule.size() && IsRuleNameCharacter(rule[end]))
            ++end;
        QString word = rule.mid(i, end - i);
        i = end;
        if (word[0].isDigit())
            continue;
        QString folded = word.toCaseFolded();
        if (std::none_of(words.cbegin(), words.cend(), [&](const RuleWord& w) { return w.folded == folded; }))
            words.push_back({std::move(word), std::move(folded)});
    }
    constexpr qsizetype kKeptRules = 256;
    if (split.size() >= kKeptRules)
        split.clear();
    return *split.insert(rule, std::move(words));
}

}  // namespace

Amount EvaluateRule(ScriptEngine& engine, const QString& rule, const std::vector<TSTable*>& scope, TZThread& session,
                    const RuleSource& source, bool* isNumber)
{
    return RuleScope(engine, scope).evaluate(rule, session, source, isNumber);
}

RuleScope::RuleScope(ScriptEngine& engine, std::vector<TSTable*> scope) : m_engine(engine), m_scope(std::move(scope)) {}

RuleScope::~RuleScope() = default;

// A record has a hundred columns and a rule names a few: only the columns a word of the
// text names become variables (a word inside a quoted text too, should a routine look a
// column up by name), each once, before the first rule that names it. A value a rule
// assigns to a column's variable stays for the rules after it, as when every column was
// bound at once.
void RuleScope::bindNamedColumns(const QString& rule)
{
    for (const RuleWord& word : wordsOf(rule)) {
        if (m_bound.contains(word.folded))
            continue;
        m_bound.insert(word.folded);
        BindRuleColumn(*m_owner, m_scope, word.text);
    }
}

Amount RuleScope::evaluate(const QString& rule, TZThread& session, const RuleSource& source, bool* isNumber)
{
    const QString text = rule.trimmed();
    if (isNumber)
        *isNumber = true;
    if (text.isEmpty())
        return {};
    QString result = text;
    if (text.startsWith(u'=')) {
        if (!m_owner)
            m_owner = std::make_unique<TProcedure>(m_engine);
        bindNamedColumns(text);
        int typeCode = kNumberType;
        try {
            m_engine.EvaluateExpression(m_owner.get(), text, false, result, &session, nullptr, typeCode);
        } catch (const std::exception& error) {
            result = QString::fromUtf8(error.what());
        }
    }
    bool ok = false;
    const Amount value = Amount::FromText(result, &ok);
    if (isNumber)
        *isNumber = ok;
    if (!ok) {
        const QString notice =
            QStringLiteral("The posting rule %1 of %2 %3 (\"%4\") gave \"%5\", which is no number: 0 is posted")
                .arg(source.column, source.table, source.key, text, result);
        LogNotice(notice);
        tellSaver(session, notice);
    }
    return value;
}

}  // namespace zentra::erp
