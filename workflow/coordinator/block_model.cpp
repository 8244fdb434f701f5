/*
 * Turns action code into a flat list of blocks, each with its nesting level and its range of
 * source lines counted from 0. ParseActionCode compiles the lines to learn their types, walks them
 * once to build the blocks, has the nesting checked and then appends the lanes. Captions are
 * stripped last, and MarkReachedSteps strips step codes by the same function, so that the two can
 * be compared.
 */
#include "workflow/coordinator/block_model.h"

#include "agents/source_procedure.h"
#include "script/procedure.h"
#include "script/procedure_code.h"
#include "script/rule_text.h"
#include "script/tokens.h"

#include <QSet>

namespace coordinator {

using namespace zentra;

namespace {

struct Structural {
    TLineType type;
    const char* kind;
    BlockClass blockClass;
    const char* caption;  // nullptr: the line itself without leading blanks
};

// A line type missing from this table is ordinary code, unless the line is a job or an event.
// Conditions and loops have no fixed caption because their own text is what the diagram has to
// show.
const Structural kStructural[] = {
    {ltIF, "if", Opener, nullptr},
    {ltELSEIF, "elseif", Middle, nullptr},
    {ltELSE, "else", Middle, "else"},
    {ltENDIF, "endif", Closer, "endif"},
    {ltFOR, "for", Opener, nullptr},
    {ltNEXT, "next", Closer, "next"},
    {ltSPLIT_IN_BRANCH, "split", Opener, "split"},
    {ltAND_BRANCH, "and_branch", Middle, "and branch"},
    {ltJOIN_BRANCHES, "join_branches", Closer, "join"},
    {ltSTART_ACTION, "start", Plain, ""},
    {ltEND_ACTION, "stop", Plain, ""},
    {ltSPLIT_FOR, "split_for", Opener, nullptr},
    {ltNEXT_BRANCH, "next_branch", Closer, "next branch"},
};

const Structural* structuralOf(int type)
{
    for (const Structural& s : kStructural)
        if (s.type == type)
            return &s;
    return nullptr;
}

// The middles (elseif, else, and_branch) are both here and in raisesLevel: they step back to their
// opener's level, and what follows them goes one deeper again.
bool dropsLevel(int type)
{
    return type == ltELSEIF || type == ltELSE || type == ltENDIF || type == ltNEXT || type == ltAND_BRANCH
           || type == ltJOIN_BRANCHES || type == ltNEXT_BRANCH;
}

bool raisesLevel(int type)
{
    // For start, if, job, else, job, endif the blocks get the levels 0, 1, 2, 1, 2, 1.
    return type == ltIF || type == ltELSEIF || type == ltELSE || type == ltFOR || type == ltSPLIT_IN_BRANCH
           || type == ltAND_BRANCH || type == ltSTART_ACTION || type == ltSPLIT_FOR;
}

// The opener a middle or closer belongs to; empty for the others.
QString openerOf(const QString& kind)
{
    if (kind == u"elseif" || kind == u"else" || kind == u"endif")
        return QStringLiteral("if");
    if (kind == u"next")
        return QStringLiteral("for");
    if (kind == u"and_branch" || kind == u"join_branches")
        return QStringLiteral("split");
    if (kind == u"next_branch")
        return QStringLiteral("split_for");
    return {};
}

// Blocks that close what was not opened, or stay open at the end, would draw a diagram
// whose edits land on the wrong lines; the code is refused instead.
void checkNesting(const std::vector<TStep>& blocks, const QStringList& lines)
{
    struct Open {
        QString kind;
        int line;
    };
    // A stack of the openers still waiting for their closer. A middle must match the top but
    // leaves it there; a closer matches and pops it. With "for", "if", "next" the top is "if"
    // where "next" needs "for", so the code is refused.
    std::vector<Open> open;
    for (const TStep& b : blocks) {
        if (b.blockClass == Opener) {
            open.push_back({b.kind, b.firstLine});
            continue;
        }
        const QString opener = openerOf(b.kind);
        if (opener.isEmpty())
            continue;
        if (open.empty() || open.back().kind != opener)
            throw ParseError(b.firstLine + 1, QStringLiteral("\"%1\" stands outside its \"%2\" block")
                                                  .arg(lines.value(b.firstLine).trimmed(), opener));
        if (b.blockClass == Closer)
            open.pop_back();
    }
    // The innermost open block is the one reported, with its line counted from 1.
    if (!open.empty())
        throw ParseError(open.back().line + 1,
                         QStringLiteral("\"%1\" is never closed").arg(lines.value(open.back().line).trimmed()));
}

// Lanes come in a fixed order: the script's, then users, then roles, each in order of first
// appearance. Users and roles are tracked apart, so a name used as both gets two pairs.
void addLanes(std::vector<TStep>& blocks)
{
    const auto pair = [&blocks](const QString& caption) {
        for (const char* kind : {"up", "down"}) {
            TStep lane;
            lane.blockClass = LaneMarker;
            lane.kind = QString::fromLatin1(kind);
            lane.caption = caption;
            blocks.push_back(lane);
        }
    };
    pair(QStringLiteral("OrvoScript"));
    // Walking by index: the lanes added on the way are walked too (they carry no user).
    QSet<QString> users;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // A copy, not a reference: pair() appends to the same vector and may move its elements.
        const QString user = blocks[i].user;
        if (!user.isEmpty() && !users.contains(user)) {
            users.insert(user);
            pair(user);
        }
    }
    QSet<QString> roles;
    const std::size_t present = blocks.size();
    for (std::size_t i = 0; i < present; ++i) {
        const QString role = blocks[i].role;
        if (!role.isEmpty() && !roles.contains(role)) {
            roles.insert(role);
            pair(role);
        }
    }
}

QString withoutLeadingBlanks(const QString& line)
{
    qsizetype n = 0;
    while (n < line.size() && line[n].isSpace())
        ++n;
    return line.mid(n);
}

}  // namespace

// Relies on the lanes standing behind all code blocks; a model without lanes gives Count().
int TCoord::CodeBlockCount() const
{
    int n = 0;
    while (n < Count() && !blocks[static_cast<std::size_t>(n)].IsLane())
        ++n;
    return n;
}

ParseError::ParseError(int line, const QString& message)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(message).toStdString()), m_line(line),
      m_text(QStringLiteral("Line %1: %2").arg(line).arg(message))
{}

// The longer words must go first: removing "for " before "split_for " would leave "split_", and
// "if " before "elseif " would leave "else". Each word is removed wherever it occurs, in job names
// too, so "Verify if paid" becomes "Verify paid".
QString StripCaption(QString caption)
{
    for (const char* word : {"split_for ", "elseif ", "if ", "then", "for ", "{_b}"})
        caption.remove(QLatin1String(word));
    return caption;
}

TCoord ParseActionCode(ScriptEngine& engine, const QStringList& source)
{
    // The replacement keeps the number of lines, so an index into LineTypes is also an index into
    // the source. The start line is recognised below by this marker instead of by its compiled
    // type.
    QStringList lines = source;
    for (QString& line : lines)
        line.replace(QStringLiteral("start_action"), QStringLiteral("__x__"));
    TProcedure procedure(engine);
    procedure.SetSource(lines);
    procedure.Compile(nullptr);
    const ProcedureCode& code = procedure.code();

    std::vector<TStep> blocks;
    bool inCode = false;
    int codeStart = 1;
    int level = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList tokens = SplitLineTokens(engine, line);
        // Lines beyond the compiled types count as undefined and so fall into a code block.
        int type = static_cast<std::size_t>(i) < code.LineTypes.size() ? code.LineTypes[static_cast<std::size_t>(i)]
                                                                       : ltUNDEFINED;
        if (tokens.value(0) == u"__x__")
            type = ltSTART_ACTION;
        // In callwait bpm_assign_job ( "Job" , "User" , "Role" the tokens count from 0: the
        // procedure is 1, the job name 3, the user 5 and the role 7, with the bracket and commas
        // between them.
        const bool job = tokens.value(1) == u"bpm_assign_job";
        const bool event = tokens.value(1) == u"bpm_event";
        const Structural* structural = structuralOf(type);
        if (!job && !event && !structural) {
            inCode = true;
            continue;
        }
        if (inCode) {
            TStep block;
            block.lineType = ltASSIGNMENT;
            block.kind = QStringLiteral("code");
            block.caption = QStringLiteral("code block");
            block.level = level;
            block.firstLine = codeStart;
            block.lastLine = i - 1;
            blocks.push_back(block);
            inCode = false;
        }
        TStep block;
        block.lineType = static_cast<std::uint8_t>(type);
        block.firstLine = block.lastLine = i;
        block.level = level;
        if (job) {
            block.kind = QStringLiteral("job");
            block.caption = tokens.value(3);
            block.user = tokens.value(5);
            block.role = tokens.value(7);
        } else if (event) {
            block.kind = QStringLiteral("event");
            block.caption = tokens.value(3);
        } else {
            block.kind = QString::fromLatin1(structural->kind);
            block.blockClass = structural->blockClass;
            block.caption =
                structural->caption ? QString::fromLatin1(structural->caption) : withoutLeadingBlanks(lines[i]);
        }
        // The level is lowered before the block takes it and raised only after, so openers and
        // closers stand at the same level and their contents one deeper.
        if (dropsLevel(type)) {
            --level;
            block.level = level;
        } else if (type == ltEND_ACTION) {
            // Only the block's own level is set; the running level stays, so an end_action inside
            // an if does not disturb the lines after it.
            block.level = 0;
        }
        if (raisesLevel(type))
            ++level;
        blocks.push_back(block);
        codeStart = i + 1;
    }
    // Statements before start_action would form a code block in front and are refused here too;
    // blank lines before it are not.
    if (blocks.empty() || blocks.front().kind != u"start")
        throw ParseError(blocks.empty() ? 1 : blocks.front().firstLine + 1,
                         QStringLiteral("the action code begins with \"start_action\""));
    // Gets the untouched source, so that messages quote the user's own text and not the marker.
    checkNesting(blocks, source);
    addLanes(blocks);
    for (TStep& b : blocks)
        b.caption = StripCaption(b.caption);
    TCoord coord;
    coord.blocks = std::move(blocks);
    return coord;
}

TCoord ParseActionCode(ScriptEngine& engine, const QString& text)
{
    return ParseActionCode(engine, SourceLines(text));
}

void MarkReachedSteps(TCoord& coord, const std::vector<ReachedStep>& steps)
{
    for (const ReachedStep& step : steps) {
        const QString caption = StripCaption(step.stepCode);
        // Only the first block with the caption takes the user. A step that matches none changes
        // nothing, and a later step with the same caption overwrites the holder.
        for (TStep& b : coord.blocks)
            if (!b.IsLane() && b.caption == caption) {
                b.user = step.user;
                break;
            }
    }
}

}  // namespace coordinator
