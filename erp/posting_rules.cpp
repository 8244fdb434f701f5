#include "erp/posting_rules.h"

#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/schema_model.h"
#include "storage/schema_table_rows.h"

namespace zentra::erp {

namespace {

constexpr int kTextType = 1;
constexpr int kNumberType = 6;
constexpr int kCurrencyFieldType = 7;  // the framework's currency fields

// The column of the records as a variable of the scope; the first record that has it wins.
void bindColumn(TProcedure& scope, const std::vector<TSTable*>& tables, const QString& name)
{
    for (TSTable* table : tables) {
        const TSField* def = table->FindFieldDef(name);
        if (!def)
            continue;
        const TFieldRef field = rows::FieldByName(*table, def->name);
        if (!field)
            continue;
        const bool number = ftype::IsNumericKey(def->dtype) || def->dtype == kCurrencyFieldType;
        const QVariant value = field.value();
        const QString text = number && value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 17)
                                                                           : field.asString();
        scope.SetVar(def->name, number && text.isEmpty() ? QStringLiteral("0") : text, number ? kNumberType : kTextType,
                     0);
        return;
    }
}

}  // namespace

Amount EvaluateRule(ScriptEngine& engine, const QString& rule, const std::vector<TSTable*>& scope, TZThread& session,
                    const RuleSource& source, bool* isNumber)
{
    return RuleScope(engine, scope).evaluate(rule, session, source, isNumber);
}

RuleScope::RuleScope(ScriptEngine& engine, std::vector<TSTable*> scope) : m_engine(engine), m_scope(std::move(scope)) {}

RuleScope::~RuleScope() = default;

// A record has a hundred columns and a rule names a few: only the columns whose names occur
// in the text become variables (a name inside a quoted text too, should a routine look it up
// by name), each once, before the first rule that names it. A value a rule assigns to
// a column's variable stays for the rules after it, as when every column was bound at once.
void RuleScope::bindNamedColumns(const QString& rule)
{
    for (TSTable* table : m_scope)
        for (int i = 0; i < table->fldcount; ++i) {
            const TSField* def = table->FieldAt(i);
            if (!def || def->name.isEmpty() || !rule.contains(def->name, Qt::CaseInsensitive))
                continue;
            const QString folded = def->name.toCaseFolded();
            if (m_bound.contains(folded))
                continue;
            m_bound.insert(folded);
            bindColumn(*m_owner, m_scope, def->name);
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
    if (!ok)
        LogNotice(QStringLiteral("The posting rule %1 of %2 %3 (\"%4\") gave \"%5\", which is no number: 0 is posted")
                      .arg(source.column, source.table, source.key, text, result));
    return value;
}

}  // namespace zentra::erp
