#include "script/code_checks.h"

#include "script/engine.h"
#include "script/lexer.h"
#include "script/procedure.h"

#include <QRegularExpression>

#include <utility>

namespace zentra {

namespace {

bool endsExpression(std::uint8_t code)
{
    return code == tkSemicolon || code == tkComma || code == tkThen || code == tkDo || code == tkEnd || code == tkEol;
}

bool isCallStatement(std::uint8_t code)
{
    return code == tkCall || code == tkCallWait || code == tkCallNoWait;
}

bool isStatement(TLineType type)
{
    switch (type) {
    case ltASSIGNMENT:
    case ltCALL:
    case ltCALLWAIT:
    case ltCALLNOWAIT:
    case ltIF:
    case ltELSEIF:
    case ltWHEN:
    case ltFOR:
    case ltSPLIT_FOR: return true;
    default: return false;
    }
}

// The decoded statement lines of a procedure, with their index.
template <class Visit>
void forEachStatement(const TProcedure& procedure, Visit visit)
{
    const ProcedureCode& code = procedure.code();
    for (int i = 0; i < static_cast<int>(code.LineTypes.size()); ++i) {
        if (!isStatement(code.LineTypes[static_cast<std::size_t>(i)]))
            continue;
        if (const std::shared_ptr<const TokenLine> line = procedure.DecodedLine(i))
            visit(i, *line);
    }
}

// One call as the run time reads it: its name, whether it is a function, and how many
// arguments its list gives.
struct CallSeen {
    QString name;
    bool function = false;
    int count = 0;
    QString enclosing;  // the call in whose argument list it stands, if any
    // Its list as written runs past a separator of the enclosing call's list, which ends
    // it there: "iif(1, Left("abc", 1), "n")" gives Left one argument and iif four.
    bool cut = false;
    // A call in its list was cut, so its count holds that call's arguments too.
    bool swollen = false;
};

class CallReader {
public:
    explicit CallReader(const TokenLine& line) : m_line(line)
    {
        // A decoded line may close with its end token.
        while (m_end < m_line.size() && m_line[m_end].code != tkEnd && m_line[m_end].code != tkEol)
            ++m_end;
    }

    std::vector<CallSeen> Read()
    {
        statement(0);
        return std::move(m_calls);
    }

private:
    std::uint8_t code(std::size_t p) const { return p < m_end ? m_line[p].code : std::uint8_t(tkEnd); }

    void statement(std::size_t start)
    {
        const std::size_t end = m_end;
        const std::uint8_t first = code(start);
        if (isCallStatement(first)) {
            if (code(start + 1) == tkIdent)
                call(start + 1, start + 3, end, false);  // ReadArguments takes the "(" as read
            return;
        }
        if (first == tkIf || first == tkElseIf || first == tkWhen) {
            const std::uint8_t keyword = first == tkWhen ? tkDo : tkThen;
            const std::size_t stop = keywordAt(start + 1, keyword);
            expression(start + 1, stop);
            if (stop + 1 < end)
                statement(stop + 1);  // the statements of a one-line "if"
            return;
        }
        expression(start + 1, end);
    }

    // Where the condition that starts at `from` ends: as TComp::Condition finds it.
    std::size_t keywordAt(std::size_t from, std::uint8_t keyword) const
    {
        return ConditionEnd(m_line, from, m_end, keyword);
    }

    // The first call in [from, end) takes the rest of the range as its argument list.
    // Whether that call's list as written runs past `end`.
    bool expression(std::size_t from, std::size_t end)
    {
        for (std::size_t p = from; p + 1 < end; ++p) {
            if (m_line[p].code == tkIdent && m_line[p + 1].code == tkLParen)
                return call(p, p + 2, end, true);
        }
        return false;
    }

    // A call whose name is token `at` and whose arguments start at `args`; separators
    // split them at any depth. Whether its list as written runs past `end`.
    bool call(std::size_t at, std::size_t args, std::size_t end, bool function)
    {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        std::size_t from = std::min(args, end);
        for (std::size_t p = from; p <= end; ++p) {
            if (p == end || m_line[p].code == tkSemicolon || m_line[p].code == tkComma) {
                ranges.emplace_back(from, p);
                from = p + 1;
            }
        }
        // "f()" (or "call f") gives one empty argument: no argument, for a signature.
        bool empty = ranges.size() == 1;
        for (std::size_t p = ranges.front().first; empty && p < ranges.front().second; ++p)
            empty = m_line[p].code == tkRParen;
        const bool cut = args > 0 && closingParenthesis(args - 1) > end && closingParenthesis(args - 1) < m_end;
        const QString& name = m_line[at].text;
        std::size_t self = m_calls.size();
        if (!name.contains(u'.'))
            m_calls.push_back({name, function, empty ? 0 : static_cast<int>(ranges.size()), m_enclosing, cut});
        else
            self = static_cast<std::size_t>(-1);
        const QString outer = std::exchange(m_enclosing, name);
        bool swollen = false;
        for (const auto& [s, e] : ranges)
            swollen = expression(s, e) || swollen;
        m_enclosing = outer;
        if (swollen && self < m_calls.size())
            m_calls[self].swollen = true;
        return cut;
    }

    // The ")" that closes the "(" at `open`, or the end of the line when none does.
    std::size_t closingParenthesis(std::size_t open) const
    {
        if (code(open) != tkLParen)
            return m_end;
        int depth = 0;
        for (std::size_t p = open; p < m_end; ++p) {
            depth += m_line[p].code == tkLParen ? 1 : (m_line[p].code == tkRParen ? -1 : 0);
            if (depth == 0)
                return p;
        }
        return m_end;
    }

    const TokenLine& m_line;
    std::size_t m_end = 0;
    std::vector<CallSeen> m_calls;
    QString m_enclosing;
};

bool namesProcedure(const TProcedure& procedure, ScriptEngine& engine, const QString& name, TZThread* session,
                    const QSet<QString>& cachedByFiles)
{
    if (procedure.IndexOfSubProcedure(name) >= 0
        || (procedure.owner() && procedure.owner()->IndexOfSubProcedure(name) >= 0))
        return true;
    if (engine.code().Find(name) || cachedByFiles.contains(name.toLower()))
        return true;
    return !engine.host().LoadScriptFile(name, session).isEmpty();
}

// The first word of a line and the name after it ("proc Name(...)" gives proc, Name).
std::pair<QString, QString> leadingWords(const QString& line)
{
    static const QRegularExpression words(QStringLiteral("^\\s*(\\w+)(?:\\s+(\\w+))?"));
    const QRegularExpressionMatch m = words.match(line);
    return m.hasMatch() ? std::pair{m.captured(1).toLower(), m.captured(2)} : std::pair<QString, QString>{};
}

QString argumentCount(int count)
{
    return count == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(count);
}

}  // namespace

std::vector<QString> CallsWithDroppedText(const TokenLine& line)
{
    std::vector<QString> calls;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (line[i].code != tkIdent || line[i + 1].code != tkLParen)
            continue;
        std::size_t p = i + 1;
        for (int depth = 0; p < n; ++p) {
            depth += line[p].code == tkLParen ? 1 : (line[p].code == tkRParen ? -1 : 0);
            if (depth == 0)
                break;
        }
        // The closing parentheses of enclosing groups and calls lose nothing.
        while (++p < n && line[p].code == tkRParen) {
        }
        if (p < n && !endsExpression(line[p].code))
            calls.push_back(line[i].text);
    }
    return calls;
}

std::vector<CodeProblem> FindDroppedText(const TProcedure& procedure)
{
    std::vector<CodeProblem> found;
    forEachStatement(procedure, [&](int index, const TokenLine& line) {
        for (QString& call : CallsWithDroppedText(line))
            found.push_back({index,
                             QStringLiteral("the text after the call of \"%1\" is dropped: an argument list runs to "
                                            "the end of its expression")
                                 .arg(call),
                             call});
    });
    return found;
}

QSet<QString> ProceduresCachedFrom(const QStringList& lines)
{
    bool library = false, isPublic = false;
    QStringList headers;
    for (const QString& line : lines) {
        const auto [first, name] = leadingWords(line);
        if (first == u"lib")
            library = true;
        else if (first == u"public")
            isPublic = true;
        else if ((first == u"proc" || first == u"fun") && !name.isEmpty())
            headers << name.toLower();
    }
    QSet<QString> names;
    if (library && isPublic)
        names = QSet<QString>(headers.begin(), headers.end());
    else if (!library && !headers.isEmpty())
        names.insert(headers.front());
    return names;
}

std::vector<CodeProblem> CheckCalls(const TProcedure& procedure, TZThread* session, const QSet<QString>& cachedByFiles)
{
    ScriptEngine& engine = procedure.engine();
    std::vector<CodeProblem> found;
    forEachStatement(procedure, [&](int index, const TokenLine& line) {
        for (const CallSeen& call : CallReader(line).Read()) {
            const auto checkCount = [&](const std::optional<Signature>& signature) {
                const bool accepted = !signature || signature->Accepts(call.count);
                // A cut list is the usual cause of a wrong count: a call of several
                // arguments written inside another call's list, where a separator ends the
                // inner list and the rest goes to the outer call; that call's count then
                // says nothing of what was meant.
                if (call.cut) {
                    const QString given =
                        accepted ? QStringLiteral("\"%1\" is given %2").arg(call.name, argumentCount(call.count))
                                 : QStringLiteral("\"%1\" takes %2: %3 given")
                                       .arg(call.name, signature->Describe(), argumentCount(call.count));
                    found.push_back({index,
                                     given
                                         + QStringLiteral(" (inside the arguments of \"%1\" its list ends at the first "
                                                          "separator and the arguments after it go to \"%1\": give the "
                                                          "call's value to a variable first)")
                                               .arg(call.enclosing),
                                     call.name});
                    return;
                }
                if (accepted || call.swollen)
                    return;
                found.push_back({index,
                                 QStringLiteral("\"%1\" takes %2: %3 given")
                                     .arg(call.name, signature->Describe(), argumentCount(call.count)),
                                 call.name});
            };
            if (call.function ? engine.functions().contains(call.name) : engine.commands().contains(call.name)) {
                checkCount(call.function ? engine.functions().signature(call.name)
                                         : engine.commands().signature(call.name));
                continue;
            }
            // A procedure of that name is called before a library routine of that name.
            if (namesProcedure(procedure, engine, call.name, session, cachedByFiles)) {
                checkCount(std::nullopt);
                continue;
            }
            if (ScriptEngine::IsLibRoutine(call.name)) {
                checkCount(engine.libRoutines().signature(call.name));
                continue;
            }
            found.push_back(
                {index,
                 QStringLiteral("unknown %1 \"%2\"")
                     .arg(call.function ? QStringLiteral("function") : QStringLiteral("command"), call.name),
                 call.name});
        }
    });
    return found;
}

}  // namespace zentra
