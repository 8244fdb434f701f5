#pragma once
// Posting rules: texts in columns of an event type or a payment method that give a leg's
// debit or credit. A text that starts with "=" is an expression of the script language,
// evaluated over the records being posted: their columns are the expression's names, a
// line's before its event's, so "=TOTAL_AMOUNT*0.24" works on the server's save, where no
// form is open. Any other text is taken as it stands ("12.5" means 12.5). A result that is
// no number counts as 0, and is logged with the rule's type and column and shown to the
// user who saved (a pop-up on his computer when the save came from another one), so a
// mistyped rule does not pass unseen.

#include "erp/fixed_point.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace zentra {
class ScriptEngine;
class TProcedure;
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

struct RuleSource {
    QString table;   // the table holding the rule (event type or payment method)
    QString key;     // its record
    QString column;  // the rule's column
};

// `scope` lists the records the names come from, the first one winning (the line, then
// the event). `isNumber`, when given, tells whether the rule gave a number (an empty rule
// gives 0 and counts as one).
Amount EvaluateRule(ScriptEngine& engine, const QString& rule, const std::vector<TSTable*>& scope, TZThread& session,
                    const RuleSource& source, bool* isNumber = nullptr);

// The same for many rules over one set of records: a column is bound once, at the first
// rule written with "=" that names it (a goods line evaluates up to eighteen).
class RuleScope {
public:
    RuleScope(ScriptEngine& engine, std::vector<TSTable*> scope);
    ~RuleScope();
    RuleScope(const RuleScope&) = delete;
    RuleScope& operator=(const RuleScope&) = delete;

    Amount evaluate(const QString& rule, TZThread& session, const RuleSource& source, bool* isNumber = nullptr);

private:
    void bindNamedColumns(const QString& rule);

    ScriptEngine& m_engine;
    std::vector<TSTable*> m_scope;
    std::unique_ptr<TProcedure> m_owner;  // made at the first expression
    QSet<QString> m_bound;                // the words of rules bound so far, case folded
};

}  // namespace zentra::erp
