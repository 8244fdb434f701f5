/*
 * Edits action code as plain text: each function takes its input by value or const reference and
 * returns the result, keeping no state. Line numbers count from 0, as in the blocks of TCoord, and
 * inserting or removing lines makes those numbers stale, so the code has to be parsed again before
 * the next edit. Reading and replacing the action block share actionRange and therefore agree on
 * where it lies.
 */
#include "workflow/coordinator/code_edits.h"

#include "agents/source_procedure.h"

#include <algorithm>

namespace coordinator {

namespace {

// The position is the tag less one: 1 is "start", 8 "branch", 12 "event". Reordering the list
// would change what the tags mean.
const char* const kKinds[] = {"start", "stop",   "if",        "elseif", "else", "for",
                              "split", "branch", "split_for", "code",   "job",  "event"};

// ParseActionCode reads job name, user and role by token position, so their order here must stay.
const char* const kJobTemplate = "callwait bpm_assign_job ( \"Job Name\", \"User Name\" , \"Role Name\" , 0 , "
                                 "param1, param2, param3, param4 )";
const char* const kEventTemplate = "callwait bpm_event ( \"A Wait Event\", param1, param2, param3, param4 )";

bool opens(const QString& line, const char* word)
{
    return line.trimmed().startsWith(QLatin1String(word));
}

// The first and last line of the action block, or -1s.
std::pair<int, int> actionRange(const QStringList& lines)
{
    // An end_action before the first start_action is ignored. A block that is never ended reaches
    // to the last line.
    int first = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (first < 0 && opens(lines[i], "start_action"))
            first = i;
        else if (first >= 0 && opens(lines[i], "end_action"))
            return {first, i};
    }
    return {first, first < 0 ? -1 : static_cast<int>(lines.size()) - 1};
}

}  // namespace

QString KindOfTag(int tag)
{
    return tag >= 1 && tag <= 12 ? QString::fromLatin1(kKinds[tag - 1]) : QString();
}

// An unknown kind gives no lines, so dropping it inserts nothing. Only a job or an event uses the
// moved text.
QStringList SnippetLines(const QString& kind, bool moving, const QString& movedText)
{
    if (kind == u"start")
        return {QStringLiteral("start_action")};
    if (kind == u"stop")
        return {QStringLiteral("end_action")};
    if (kind == u"if")
        return {QString(), QStringLiteral("if (expression) then"), QString(), QStringLiteral("endif")};
    if (kind == u"elseif")
        return {QStringLiteral("elseif (expression) then")};
    if (kind == u"else")
        return {QStringLiteral("else")};
    if (kind == u"for")
        return {QString(), QStringLiteral("for i = 1 to count"), QString(), QStringLiteral("next")};
    if (kind == u"split")
        return {QString(), QStringLiteral("split_in_branch"), QString(), QStringLiteral("join_branches")};
    if (kind == u"branch")
        return {QString(), QStringLiteral("and_branch")};
    if (kind == u"split_for")
        return {QString(), QStringLiteral("split_for i = 1 to count"), QString(), QStringLiteral("next_branch")};
    if (kind == u"code")
        return {QStringLiteral("{ code to calculate....}"), QString()};
    if (kind == u"job")
        return {moving ? movedText : QString::fromLatin1(kJobTemplate)};
    if (kind == u"event")
        return {moving ? movedText : QString::fromLatin1(kEventTemplate)};
    return {};
}

QStringList DropSnippet(QStringList lines, int afterLine, const QString& kind, int movedLine, const QString& movedText)
{
    // After clamping, -1 inserts before the first line and a number past the end appends.
    const int e = std::clamp(afterLine, -1, static_cast<int>(lines.size()) - 1);
    QStringList head = lines.mid(0, e + 1);
    QStringList tail = lines.mid(e + 1);
    if (movedLine > 0) {
        if (movedLine > e && movedLine - e - 1 < tail.size())
            tail.removeAt(movedLine - e - 1);
        else if (movedLine <= e)
            head.removeAt(movedLine);
    }
    return head + SnippetLines(kind, movedLine >= 0, movedText) + tail;
}

QStringList RemoveLines(QStringList lines, int firstLine, int lastLine)
{
    // A start outside the code or a reversed range changes nothing; an end past the last line is
    // cut to it.
    if (firstLine < 0 || firstLine >= lines.size() || lastLine < firstLine)
        return lines;
    lines.erase(lines.begin() + firstLine, lines.begin() + std::min<int>(lastLine + 1, lines.size()));
    return lines;
}

// The blocks must come from these same lines. The line count stays, so their numbers remain valid;
// a block at level 2 gets eight blanks, and lines outside the blocks are left alone.
QStringList Reindent(QStringList lines, const TCoord& coord)
{
    for (const TStep& b : coord.blocks) {
        if (b.IsLane())
            continue;
        for (int i = b.firstLine; i <= b.lastLine && i < lines.size(); ++i) {
            const QString bare = lines[i].trimmed();
            // A blank line stays empty rather than gaining trailing blanks.
            lines[i] = bare.isEmpty() ? QString() : QString(4 * b.level, u' ') + bare;
        }
    }
    return lines;
}

QString ActionBlockOf(const QString& wholeCode)
{
    const QStringList lines = zentra::SourceLines(wholeCode);
    const auto [first, last] = actionRange(lines);
    return first < 0 ? QString() : lines.mid(first, last - first + 1).join(u'\n');
}

QString ActionBlockOfCompiled(const QString& compiledActionCode)
{
    // No line break is added after start_action, so the compiled text has to bring its own. Empty
    // text ends up as the two lines start_action and end_action.
    QStringList lines = zentra::SourceLines(QStringLiteral("start_action") + compiledActionCode);
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.last().trimmed() != u"end_action")
        lines.append(QStringLiteral("end_action"));
    return lines.join(u'\n');
}

QString ReplaceActionBlock(const QString& wholeCode, const QString& actionCode)
{
    QStringList lines = zentra::SourceLines(wholeCode);
    const auto [first, last] = actionRange(lines);
    const QStringList action = zentra::SourceLines(actionCode);
    // The result is joined with LF whatever line ends the code came with.
    if (first < 0)
        return (lines + action).join(u'\n');
    return (lines.mid(0, first) + action + lines.mid(last + 1)).join(u'\n');
}

}  // namespace coordinator
