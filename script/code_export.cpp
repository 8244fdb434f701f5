// Export of a code-object tree through an output grammar, line by line.

#include "script/code_objects.h"
#include "script/engine.h"
#include "script/procedure.h"

#include <QCoreApplication>

namespace zentra {

namespace {

// How a definition may match a node: Once fails when it does not match, while Optional and
// Repeated also succeed without a match, and Repeated goes on for further passes.
enum class Quantifier { Once, Optional, Repeated };

Quantifier quantifierOf(const QString& text)
{
    // NONE_OR_MORE is looked for first, so a text carrying both marks counts as repeated.
    if (text.contains(QLatin1String("NONE_OR_MORE")))
        return Quantifier::Repeated;
    if (text.contains(QLatin1String("NONE_OR_ONCE")))
        return Quantifier::Optional;
    return Quantifier::Once;
}

bool isAlternatives(const GrammarDefinition& def)
{
    // The mark on the first element decides for the whole definition: its elements are then
    // alternatives, of which exportNode takes the first that matches, and otherwise a sequence
    // matched in order.
    return !def.elements.empty() && def.elements.front().text.contains(QLatin1String(",OR"));
}

Quantifier definitionQuantifier(const GrammarDefinition& def)
{
    // The first element's mark serves for the definition as a whole here; exportNode reads it
    // again for that element alone. An empty definition counts as Once.
    return def.elements.empty() ? Quantifier::Once : quantifierOf(def.elements.front().text);
}

bool hiddenRule(const QString& name)
{
    // Such a rule has no node of its own in the tree: it is matched against the node of the rule
    // that refers to it, and its text is not passed to the hook under its name.
    return name.startsWith(QLatin1String("word_")) || name.startsWith(QLatin1String("sign_"));
}

// The marks a grammar element's text carries are not part of its word.
QString elementWord(const QString& text)
{
    // Blanks around the word are kept. Callers trim it where it is a name or a command, while
    // reserved words and symbols go out as they stand.
    QString t = text;
    t.remove(QLatin1String("NONE_OR_ONCE")).remove(QLatin1String("NONE_OR_MORE")).remove(QLatin1String(",OR"));
    return t;
}

// One run over the selected nodes. exportNode walks grammar and tree together and gathers text in
// m_line, which reaches the translator's lines only when an "nl" command calls endOfLine. Beside
// it, each call returns the text it matched through `collected`, which becomes the hook's variable
// for that rule. m_line is shared by all levels of the recursion, so a pass that fails has to put
// it back.
class ExportRun {
public:
    ExportRun(CodeObjects& store, TTranslator& x) : m_store(store), m_x(x) {}

    void entry(qint64 node, const GrammarRule& rule)
    {
        // The last element of lines is the open one that store fills, so each entry starts on a
        // fresh line.
        m_x.lines.push_back(TOutLine{});
        bool nothing = false;
        QString collected;
        exportNode(node, rule, rule.definition, definitionQuantifier(rule.definition), isAlternatives(rule.definition),
                   collected, nothing);
    }

private:
    void add(const QString& text, QString& collected)
    {
        // The line belongs to the rule that gave its first text; endOfLine hands that name to the
        // hook as _line_type.
        if (m_line.isEmpty() && !text.isEmpty() && m_lineRule.isEmpty())
            m_lineRule = m_currentRule;
        m_line += text;
        collected += text;
    }

    void setHook(const QString& name, const QString& value)
    {
        if (m_x.hook)
            m_x.hook->SetVar(name, value, 1, 0);
    }

    void store(const QString& text, qint32 indent)
    {
        if (m_x.lines.empty())
            m_x.lines.push_back(TOutLine{});
        // Fills the open line and then opens the next, so the list ends in a blank line after each
        // call.
        TOutLine& out = m_x.lines.back();
        out.text = text;
        out.indent = indent;
        m_x.lines.push_back(TOutLine{});
        if (m_x.lines.size() % 100 == 0) {
            // The progress text replaces the last log entry instead of adding one each time; an
            // empty log first needs an entry for last() to refer to.
            if (m_x.log.isEmpty())
                m_x.log.append(QString());
            m_x.log.last() = QStringLiteral("Create line %1").arg(m_x.lines.size());
        }
    }

    void endOfLine()
    {
        QString text = m_line;
        QString drop = QStringLiteral("0");
        // The hook script runs once per finished line, before wrapping. It may rewrite the line
        // through _src or leave it out by setting _drop_line to "1"; that variable is reset here,
        // so a drop does not carry over to the next line.
        if (TProcedure* hook = m_x.hook) {
            hook->SetVar(QStringLiteral("_src"), text, 1, 0);
            hook->SetVar(QStringLiteral("_drop_line"), QStringLiteral("0"), 1, 0);
            hook->SetVar(QStringLiteral("_line_type"), m_lineRule, 1, 0);
            hook->SetVar(QStringLiteral("_first_token"), text.section(u' ', 0, 0, QString::SectionSkipEmpty), 1, 0);
            hook->ExecLine(nullptr);
            int tc = 0;
            hook->GetVar(QStringLiteral("_src"), text, tc, 0);
            hook->GetVar(QStringLiteral("_drop_line"), drop, tc, 0);
        }
        if (drop != u"1") {
            // Surplus "utb" commands can take the indentation below zero; it is put right only
            // when a line is stored.
            if (m_x.indent < 0)
                m_x.indent = 0;
            const qint32 w = m_x.maxWidth;
            const int length = static_cast<int>(text.size());
            // A width below 1 turns wrapping off.
            if (w < 1 || length < w) {
                store(text, m_x.indent);
            } else {
                // The width is where the search for a blank starts, not a hard limit: each piece
                // runs on through the next blank, so words stay whole. With w = 10 and a text of
                // 30 characters with blanks at 12 and 24, the pieces are 13, 12 and 5 characters
                // long. Pieces after the first are indented one step more.
                const int pieces = length / w;
                int start = 0;
                for (int k = 0; k < pieces && start < length; ++k) {
                    const int from = std::min(start + w, length);
                    const qsizetype blank = text.indexOf(u' ', from);
                    const int end = blank < 0 ? length : static_cast<int>(blank) + 1;
                    store(text.mid(start, end - start), k == 0 ? m_x.indent : m_x.indent + 1);
                    start = end;
                }
                const QString rest = text.mid(start);
                if (!rest.isEmpty())
                    store(rest, m_x.indent + 1);
            }
        }
        // "nlutb" asks for a smaller indentation from the next line on, so it is applied after
        // this line is stored, and also when the line was dropped.
        m_x.indent -= m_x.pendingDecrements;
        m_x.pendingDecrements = 0;
        m_line.clear();
        m_lineRule.clear();
    }

    QString convertValue(const QString& name, const QString& value) const
    {
        // Equal case settings mean that the text already has the wanted case.
        if (m_x.inputCase == m_x.outputCase)
            return value;
        if (m_x.inputCase)
            return value.toUpper();
        // The case of a string literal is part of its content, so lower-casing leaves it alone.
        return name == u"A_STRING" ? value : value.toLower();
    }

    // Exports a definition for a node; false on failure. nothing: matched nothing.
    bool exportNode(qint64 handle, const GrammarRule& rule, const GrammarDefinition& def, Quantifier q,
                    bool alternatives, QString& collected, bool& nothing)
    {
        nothing = false;
        TCodeObject* node = m_store.Node(handle);
        if (!node || m_x.cancelled)
            return false;
        if (++m_depth > 200) {  // a grammar that recurses without consuming anything
            // This return skips the decrement at the end, so the depth is balanced here. The
            // caller sees an ordinary failed match.
            --m_depth;
            return false;
        }
        // Put back at the end, so that text added after a nested rule counts for the outer rule
        // again.
        const QString savedRule = m_currentRule;
        m_currentRule = rule.name;
        bool success = false;
        bool loop = true;
        while (loop) {
            // The state a failed pass returns to: the node's place in its values, the text
            // collected and the line being built.
            const qint32 cursor = node->valueCursor;
            const QString savedCollected = collected;
            const QString savedLine = m_line;
            bool matchedAll = !alternatives;
            bool anyMatched = false;
            // Only blocks and rule references can clear this; words, symbols, values and commands
            // leave it set.
            bool allEmpty = true;
            for (const GrammarElement& e : def.elements) {
                bool matched = false;
                bool elementNothing = false;
                const bool optional = quantifierOf(e.text) != Quantifier::Once;
                const QString word = elementWord(e.text);
                QString elementText;
                if (e.kind == u"command") {
                    const QString command = word.trimmed();
                    // Commands match without consuming anything from the node; a name not listed
                    // below turns this back to false and fails the element. "ck" takes the rest of
                    // its name along: "ckab" adds "$ab ".
                    matched = true;
                    if (command == u"nl")
                        endOfLine();
                    else if (command == u"sp")
                        add(QStringLiteral(" "), elementText);
                    else if (command.startsWith(QLatin1String("ck")))
                        add(u'$' + command.mid(2) + u' ', elementText);
                    else if (command == u"tb")
                        ++m_x.indent;
                    else if (command == u"utb")
                        --m_x.indent;
                    else if (command == u"nlutb")
                        ++m_x.pendingDecrements;
                    else if (command == u"br1" || command == u"br2") {
                    } else
                        matched = false;
                } else if (e.kind == u"get_res_word") {
                    add(word + u' ', elementText);
                    matched = true;
                } else if (e.kind == u"get_res_symbol") {
                    add(word, elementText);
                    matched = true;
                } else if (e.kind == u"get_defined_var") {
                    node = m_store.Node(handle);
                    // Values are consumed strictly in order: the grammar's name must be the one at
                    // the cursor, or the element does not match. The bound is checked on
                    // valueNames alone, so values must run parallel to it.
                    if (node && node->valueCursor < node->valueNames.size()
                        && node->valueNames[node->valueCursor] == word.trimmed()) {
                        const QString name = node->valueNames[node->valueCursor];
                        QString value = convertValue(name, node->values[node->valueCursor]);
                        if (value == u"__emptystring")
                            value.clear();
                        // The hook gets the value without the quotes, which are added below for
                        // the output only.
                        setHook(name, value);
                        if (name == u"A_STRING") {
                            const QString quote = m_x.quoteMode == u"SINGLE" ? QStringLiteral("'")
                                                  : (m_x.quoteMode == u"DOUBLE" || m_x.quoteMode == u"BOTH")
                                                      ? QStringLiteral("\"")
                                                      : QString();
                            value = quote + value + quote;
                        }
                        add(value, elementText);
                        ++node->valueCursor;
                        matched = true;
                    }
                } else if (e.kind == u"block" && e.sub) {
                    QString sub;
                    // A block of alternatives moves down to the node's first child and goes on
                    // under that child's rule; a plain block stays on the same node and rule.
                    if (e.text.contains(QLatin1String(",OR"))) {
                        const TCodeObject* n = m_store.Node(handle);
                        const qint64 child = n && !n->children.empty() ? n->children.front() : 0;
                        const TCodeObject* c = m_store.Node(child);
                        if (!c) {
                            m_x.log.append(QStringLiteral("Export Warning : <%1> has not childs !")
                                               .arg(n ? n->typeName : QString()));
                        } else if (const GrammarRule* r = m_x.FindRule(c->typeName)) {
                            matched = exportNode(child, *r, *e.sub, quantifierOf(e.text), isAlternatives(*e.sub), sub,
                                                 elementNothing);
                        } else {
                            m_x.log.append(
                                QStringLiteral("Export Warning : <%1> is not defined in out XBNF!").arg(c->typeName));
                        }
                    } else {
                        matched = exportNode(handle, rule, *e.sub, quantifierOf(e.text), isAlternatives(*e.sub), sub,
                                             elementNothing);
                    }
                    if (matched) {
                        elementText += sub;
                        collected += sub;
                        // The hook variable of the enclosing rule holds this block's text for now;
                        // when that rule was reached by reference, its full text replaces it once
                        // the rule has matched.
                        if (!hiddenRule(rule.name))
                            setHook(rule.name, sub);
                    }
                    if (!elementNothing)
                        allEmpty = false;
                } else if (e.kind == u"parse_definition") {
                    const GrammarRule* r = m_x.FindRule(word.trimmed());
                    if (!r) {
                        m_x.log.append(QStringLiteral("Export Error : <%1> is not defined in out XBNF!").arg(word));
                    } else {
                        // Zero means that no node was found, which leaves the element unmatched.
                        qint64 candidate = 0;
                        if (hiddenRule(r->name)) {
                            candidate = handle;
                        } else {
                            const TCodeObject* n = m_store.Node(handle);
                            for (qint64 c : n ? n->children : std::vector<qint64>{}) {
                                TCodeObject* cn = m_store.Node(c);
                                // Marking a child as used makes repeated references take children
                                // of one type in turn. With two such children, the third pass of a
                                // repeated reference finds none and ends the repetition.
                                if (cn && cn->typeName == r->name && !cn->used) {
                                    cn->used = true;
                                    cn->valueCursor = 0;
                                    candidate = c;
                                    break;
                                }
                            }
                        }
                        bool handled = false;
                        // A rule made of alternatives is exported on the first child of the node
                        // found, not on that node itself.
                        if (candidate && isAlternatives(r->definition)) {
                            const TCodeObject* cn = m_store.Node(candidate);
                            const qint64 first = cn && !cn->children.empty() ? cn->children.front() : 0;
                            const TCodeObject* fc = m_store.Node(first);
                            if (!fc) {
                                m_x.log.append(QStringLiteral("Export Error : <%1> has not childs out XBNF!")
                                                   .arg(cn ? cn->typeName : QString()));
                                // Skips the export below, so the element stays unmatched.
                                candidate = 0;
                            } else if (!m_x.FindRule(fc->typeName)) {
                                m_x.log.append(
                                    QStringLiteral("Export Error : <%1> is not defined !").arg(fc->typeName));
                                // store writes its progress text over the last log entry; this
                                // empty one takes it, so the error above stays readable.
                                m_x.log.append(QString());
                                // The error takes the place of the line built so far and the
                                // element counts as matched, so the export goes on and the message
                                // shows in the output.
                                m_line =
                                    QStringLiteral("// _rc_ Export Error : <%1> is not defined !").arg(fc->typeName);
                                matched = true;
                                handled = true;
                            } else {
                                candidate = first;
                            }
                        }
                        if (candidate && !handled) {
                            QString sub;
                            matched = exportNode(candidate, *r, r->definition, definitionQuantifier(r->definition),
                                                 isAlternatives(r->definition), sub, elementNothing);
                            if (matched) {
                                elementText += sub;
                                collected += sub;
                                if (!hiddenRule(r->name))
                                    setHook(r->name, sub);
                                // Nested rules finish first, so an outer rule that ends while the
                                // same line is open sets its own source line over theirs.
                                if (const TCodeObject* cn = m_store.Node(candidate); cn && !m_x.lines.empty())
                                    m_x.lines.back().sourceLine = cn->sourceLine;
                            }
                            if (!elementNothing)
                                allEmpty = false;
                        }
                    }
                }
                // Blocks and rules have already added their text to collected; adding it here too
                // would double it.
                if (e.kind != u"block" && e.kind != u"parse_definition")
                    collected += elementText;
                // This holds among alternatives as well: an optional alternative that finds
                // nothing still ends the search.
                if (!matched && optional)
                    matched = true;
                if (alternatives) {
                    if (matched) {
                        anyMatched = true;
                        break;
                    }
                } else if (!matched) {
                    matchedAll = false;
                    break;
                }
            }
            // The node is looked up again by its handle, since the hook script and event
            // processing ran in between and the earlier pointer may no longer hold.
            node = m_store.Node(handle);
            const bool passOk = alternatives ? anyMatched : matchedAll;
            if (!passOk) {
                // Undoes the pass. Clearing `used` also lets another reference of the parent take
                // this node.
                if (node) {
                    node->valueCursor = cursor;
                    node->used = false;
                }
                collected = savedCollected;
                m_line = savedLine;
                // For an optional or repeated definition a failed pass is the normal end of the
                // loop, reported as success with `nothing` set.
                success = q != Quantifier::Once;
                nothing = success;
                break;
            }
            success = true;
            loop = q == Quantifier::Repeated;
            // Ends a definition whose first element is optional or repeated when no block or rule
            // in this pass cleared allEmpty, even if q asks for repetition.
            if (definitionQuantifier(def) != Quantifier::Once && allEmpty)
                loop = false;
            // A pass that consumed nothing cannot make progress by repeating.
            if (node && node->valueCursor == cursor && m_line == savedLine && collected == savedCollected)
                loop = false;
            // Pending events are handled between passes, so a cancel request can arrive during a
            // long export; it is tested right after.
            QCoreApplication::processEvents();
            if (m_x.cancelled)
                loop = false;
        }
        m_currentRule = savedRule;
        --m_depth;
        return success;
    }

    CodeObjects& m_store;
    TTranslator& m_x;
    QString m_line;
    QString m_lineRule;
    QString m_currentRule;
    int m_depth = 0;
};

}  // namespace

void CodeObjects::Export(TTranslator& translator, qint64 node)
{
    TCodeObject* n = Node(node);
    if (!n || n->selection.empty())
        return;
    const TCodeObject* first = Node(n->selection.front());
    if (!first)
        return;
    // The rule of the first selected node serves for the whole selection.
    const GrammarRule* rule = translator.FindRule(first->typeName);
    if (!rule) {
        translator.log.append(QStringLiteral("Export Error : <%1> is not defined in out XBNF!").arg(first->typeName));
        return;
    }
    translator.maxSelection = std::max<qint32>(translator.maxSelection, static_cast<qint32>(n->selection.size()));
    ExportRun run(*this, translator);
    // Iterates over a copy, because hook scripts and events handled during the export could change
    // the selection.
    for (qint64 entry : std::vector<qint64>(n->selection)) {
        if (translator.cancelled)
            break;
        // Values are read from the start again, whatever an earlier export left in the cursor.
        if (TCodeObject* e = Node(entry))
            e->valueCursor = 0;
        run.entry(entry, *rule);
    }
}

}  // namespace zentra
