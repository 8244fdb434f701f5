/*
 * Turns an expert's record and rules into one list of script lines, and writes such a list to
 * disk. Generation lists the phrases and their tokens first, because SplitRuleText needs both,
 * then emits the fixed header, the inputs and the rules in list order. Nesting comes from the
 * rules' levels alone: a stack of open levels decides how many endwhen lines follow a rule.
 * GeneratedSource carries the result from the generator to the writer, and only the writer touches
 * files.
 */
#include "workflow/rules/agent_source.h"

#include "core/command_text.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "script/rule_text.h"
#include "workflow/rules/agent_language.h"
#include "workflow/rules/expert_rules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <vector>

namespace zentra {

namespace {

constexpr std::size_t kMaxOpenLevels = 101;

// Level 0 starts at 7 blanks and each level adds 3, so level 2 gives 13; a negative level counts
// as 0.
QString indent(int level)
{
    return QString(7 + 3 * std::max(level, 0), u' ');
}

// The lines of a rule's section up to its first empty one, carriage returns removed.
QStringList sectionLines(const QString& section)
{
    QStringList lines;
    for (QString line : section.split(u'\n')) {
        // The carriage return goes first, so a line holding nothing else counts as empty and ends
        // the section. A line of blanks does not end it.
        line.remove(u'\r');
        if (line.isEmpty())
            break;
        lines << line;
    }
    return lines;
}

// An explanation line as the text of strcatln's arguments: the words stay inside the
// literal (their quotes doubled, as the script reads them) and each variable stands
// between them as an argument of its own.
QString explanationArguments(ScriptEngine& engine, const QString& line)
{
    QStringList variables;
    // Each variable is collected once: replacing the same name a second time would wrap it again.
    for (const QString& token : SplitTokens(engine, line))
        if (token.startsWith(u'_') && !variables.contains(token))
            variables << token;
    QString text = line;
    // Quotes are doubled before the variables are cut in, because the quotes added with a variable
    // must really end and reopen the literal. With the caller's outer quotes, Limit _x becomes
    // "Limit ",_x,"".
    text.replace(u'"', QStringLiteral("\"\""));
    for (const QString& variable : variables)
        text.replace(variable, QStringLiteral("\",") + variable + QStringLiteral(",\""));
    return text;
}

}  // namespace

GeneratedSource GenerateAgentSource(ScriptEngine& engine, const ExpertRules& expert, const AgentLanguage& language)
{
    GeneratedSource source;
    const QStringList listed = language.ListPhrases(kEveryPhraseKind, false);
    for (const QString& phrase : listed) {
        // Entry i of phraseTokens describes entry i of listed, and SplitRuleText receives the two
        // together, so a phrase may not be skipped here.
        QString tokens;
        for (const QString& token : SplitTokens(engine, phrase))
            tokens += token + u';';
        source.phraseTokens << tokens;
    }
    const ExpertRecord& record = expert.expert;
    QStringList& out = source.lines;
    out << QStringLiteral(
        "{....................................AGENT INFO..............................................}")
        << QString() << QStringLiteral("start_agent_info")
        << QStringLiteral("   AgentName = ") + ScriptLiteral(record.code)
        << QStringLiteral("   AgentDescr = ") + ScriptLiteral(record.description)
        << QStringLiteral("   AgentLanguage = \"\"")
        << QStringLiteral("   __timer_interval = 0  {....define (in seconds) the timer interval for the wake up}")
        << QStringLiteral("   __delete_on_termination = 0 {....1=the agent frees itself when terminates its task}")
        << QStringLiteral("end_agent_info") << QString()
        << QStringLiteral(
               "{....................................ACTION CODE..............................................}")
        << QString() << QStringLiteral("start_action") << QStringLiteral("       _because = \"\"");
    // An empty input is left out but the numbering does not close up: with only the second input
    // filled, as _x, the line reads _x = __params[2].
    for (int i = 0; i < 10; ++i) {
        const QString& input = record.inputs[static_cast<std::size_t>(i)];
        if (!input.isEmpty())
            out << QStringLiteral("       ") + input + QStringLiteral(" = __params[%1]  ' ...").arg(i + 1)
                       + record.inputDescriptions[static_cast<std::size_t>(i)];
    }
    out << QString();

    // Levels of the rules whose "when" still lacks its "endwhen", the innermost at the back.
    std::vector<int> open;
    const std::vector<ExpertRule>& rules = expert.rules;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const ExpertRule& rule = rules[r];
        const int level = rule.order;
        QString condition;
        for (const QString& line : sectionLines(rule.condition))
            condition += u' ' + SplitRuleText(engine, line, source.phraseTokens, listed, true).normalised;
        // The whole condition has to stay on the one "when" line, so line breaks left in the
        // translated text are dropped.
        condition.remove(u'\r');
        condition.remove(u'\n');
        // The blanks around the Greek joints keep words that merely contain those letters intact.
        // A joint at the very end may have no blank after it, which is why the pattern below lists
        // the Greek forms too.
        condition.replace(QString::fromUtf8(" και "), QStringLiteral(" and "));
        condition.replace(QString::fromUtf8(" η "), QStringLiteral(" or "));
        // The phrase dialog ends every condition phrase with a joint for the next one: the
        // last one's would leave "and )", which does not compile.
        static const QRegularExpression dangling(QString::fromUtf8("\\s+(and|or|και|η)\\s*$"));
        condition.remove(dangling);
        out << indent(level) + QStringLiteral("when (") + condition + QStringLiteral(") do");
        for (const QString& line : sectionLines(rule.commands))
            for (const QString& translated : SplitRuleText(engine, line, source.phraseTokens, listed, false).lines)
                out << indent(level) + QStringLiteral("   ") + translated;
        for (const QString& line : sectionLines(rule.explanation))
            out << indent(level) + QStringLiteral("   _because = strcatln(_because,\"")
                       + explanationArguments(engine, line) + QStringLiteral("\")");

        if (open.size() < kMaxOpenLevels)
            open.push_back(level);
        const bool last = r + 1 == rules.size();
        const int next = last ? -1 : rules[r + 1].order;
        if (!last && next > level)
            continue;  // the next rule nests inside this one
        // Closes blocks from the innermost outwards until one of the next rule's level is closed;
        // after the last rule it closes whatever is open. For levels 0, 1, 1, 0 the second rule
        // closes itself, the third closes itself and the first, and the fourth closes itself.
        while (!open.empty()) {
            const int closed = open.back();
            open.pop_back();
            out << indent(closed) + QStringLiteral("endwhen");
            if (!last && closed == next)
                break;
        }
    }
    out << QString() << QStringLiteral("end_action");
    return source;
}

void KeepGeneratedSource(const GeneratedSource& source, const QString& code, const QString& folder)
{
    // Without a folder the name is not checked either, so a bad code raises nothing in that case.
    if (folder.isEmpty())
        return;
    // The expert's code names a file of the folder, never a path.
    if (code.isEmpty() || code.contains(u'/') || code.contains(u'\\') || code.startsWith(u'.'))
        throw Exception(QStringLiteral("\"%1\" is not the name of an expert").arg(code));
    const auto write = [&](const QString& name, const QStringList& lines) {
        // QSaveFile replaces the target only on commit, so a failure leaves the earlier file as it
        // was. The last line gets no line break after it.
        QSaveFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
        file.write(cp1253::encode(lines.join(QStringLiteral("\r\n"))));
        if (!file.commit())
            throw Exception(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
    };
    // The two files are saved one after the other: if the second fails, the token file has already
    // been replaced.
    write(QStringLiteral("tok_temp.txt"), source.phraseTokens);
    write(code + QStringLiteral(".cd"), source.lines);
}

}  // namespace zentra
