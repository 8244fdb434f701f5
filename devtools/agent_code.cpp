/*
 * Turns an agent's compiled variables back into source text that can be edited, and makes the text
 * of new activity sections. SplitAgentCode reads each piece through the caller's AgentVarReader,
 * wraps it in its block's start and end lines and falls back to default texts where the info or
 * action code is empty; Join then strings the parts into one text. On the other path,
 * ActivityCallOf picks an activity's name out of a line of action code, and NewActivitySection
 * builds a section from that result. Nothing is kept between calls.
 */
#include "devtools/agent_code.h"

#include "script/rule_text.h"

namespace zentra {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Each value is read at element 0, since the info block belongs to the agent as a whole. The timer
// interval is a number and goes in without quotes, unlike the texts.
QStringList defaultInfo(const AgentVarReader& var)
{
    return {QStringLiteral("start_agent_info"),
            QStringLiteral("   AgentName = ") + quoted(var(QStringLiteral("FullName"), 0)),
            QStringLiteral("   AgentDescr = ") + quoted(var(QStringLiteral("AgentDescr"), 0)),
            QStringLiteral("   PR_FNAME = ") + quoted(var(QStringLiteral("PR_FNAME"), 0)),
            QStringLiteral("   PR_TNAME = ") + quoted(var(QStringLiteral("PR_TNAME"), 0)),
            QStringLiteral("   AgentLanguage = \"\""),
            QStringLiteral("   __timer_interval = ") + var(QStringLiteral("__timer_interval"), 0)
                + QStringLiteral("  {....define (in seconds) the timer interval for the wake up}"),
            QStringLiteral("   __delete_on_termination = 0 {....1=the agent frees itself when terminates its task}"),
            QStringLiteral("end_agent_info")};
}

// Holds its own start and end lines, so SplitAgentCode takes it as it stands, without the
// end_action check that stored code goes through.
const char* const kDefaultAction[] = {
    "start_action",
    "     {.....a snipet of some action code is shown here...(CHANGE IT!!!)}",
    "",
    "     rec_id = __params[1]                     {....get input parameter (usualy the record id of starting form)}",
    "     comm   = __params[2]                     {....maybe the comments are the second parameter}",
    "",
    "     call bpm_setprocedurecomment(comm)                 {.....set the procedures comment}",
    "     call bpm_setprocedureowner(__activation_user)      {.....set the procedure owner}",
    "",
    "     call bpm_openatonce()",
    "     callwait bpm_assign_job ( \"First Task Name\" , __activation_user , \"\" , 0 , rec_id )",
    "",
    "end_action",
};

// Reads a counter variable as a loop limit. Blank, non-numeric, overflowing and negative texts
// give 0, so a loop from 1 does not run: " 3 " gives 3, "-2" and "x" give 0.
qint64 count(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// A compiled block ("proc OnClickValid()", its lines, "end") with its first and last line
// replaced by the block's own start and end lines.
void appendBlock(QStringList& out, const QString& compiled, const QString& first, const QString& last)
{
    QStringList lines = TextLines(compiled);
    // A block that is not stored adds no lines, not even a bare start and end pair, so the callers
    // need no check of their own.
    if (lines.isEmpty())
        return;
    lines.first() = first;
    // With a single line, first and last are the same entry, and overwriting it would lose the
    // start line just set; the end line is appended instead. "proc OnClickValid()", "x = 1", "end"
    // stays three lines with the outer two replaced.
    if (lines.size() == 1)
        lines.append(last);
    else
        lines.last() = last;
    out += lines;
}

// An event gets no subactivity, just the validation that tells whether it has happened.
const char* const kEventTemplate[] = {
    "start_bpm_validation",
    "    ",
    "    {.....put here a calculation that returns (1)}",
    "    {.....as result when the event was happened!}",
    "    ",
    "    result = 1",
    "    ",
    "end_bpm_validation",
};

// The names in capitals are left for the developer to replace, as there is no process form or
// table to fill in here.
const char* const kPlainTemplate[] = {
    "start_bpm_subactivity \"Subactivity Name To Change\"",
    "    ",
    "    {.....a sample snipet of code is the following (CHANGE IT!)}",
    "    {.....you can add as many (start_bpm_activity...end_bpm_subactivity) sections you want}",
    "    ",
    "    rec = __params[1] {...usualy the rec_id passed to bpm_assign_job} ",
    "    expr = strcat(rec,\"=SOME_UNIQUE_FIELD_NAME\")",
    "    call OpenFormTop(\"ptEdit\",\"THE_FORM_NAME_FOR_EDITING.FM\",\"WORK.THE_TABLE_NAME\",1,expr)",
    "    ",
    "end_bpm_subactivity",
    "start_bpm_validation",
    "    ",
    "    {.....you can ommit this section if result is always (1) i.e. valid!}",
    "    ",
    "    result = 1",
    "    ",
    "end_bpm_validation",
    "start_bpm_instructions",
    "    ",
    "    HERE PLACE",
    "    ",
    "    YOUR INSTRUCTIONS",
    "    ",
    "    ABOUT THIS ACTIVITY",
    "    ",
    "    (YOU CAN EMBED HTML CODE)",
    "    ",
    "end_bpm_instructions",
};

template <std::size_t N>
void appendLines(QStringList& out, const char* const (&lines)[N])
{
    for (const char* line : lines)
        out.append(QString::fromUtf8(line));
}

}  // namespace

QStringList TextLines(const QString& text)
{
    // Splitting an empty string would give one empty line. SplitAgentCode relies on the empty list
    // to tell that a block is not stored.
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    // A final line break ends the last line and does not begin another: "a\nb\n" gives two lines.
    // One break at most is dropped, so "a\n\n" keeps its empty second line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

AgentCodeParts SplitAgentCode(const AgentVarReader& var)
{
    AgentCodeParts parts;
    // The stored blocks begin with a line break, so their header line stays alone.
    const QString info = var(QStringLiteral("__agent_info_code"), 0);
    if (!TextLines(info).isEmpty())
        parts.infoLines = TextLines(QStringLiteral("start_agent_info") + info + QStringLiteral("\nend_agent_info"));
    else
        parts.infoLines = defaultInfo(var);

    const QString action = var(QStringLiteral("__action_code"), 0);
    if (!TextLines(action).isEmpty()) {
        QStringList lines = TextLines(QStringLiteral("start_action") + action);
        // Stored action code may already hold its end line. Comparing the trimmed text keeps an
        // indented end_action from being doubled.
        if (lines.last().trimmed() != u"end_action")
            lines.append(QStringLiteral("end_action"));
        parts.actionText = lines.join(u'\n');
    } else {
        QStringList lines;
        appendLines(lines, kDefaultAction);
        parts.actionText = lines.join(u'\n');
    }

    const qint64 steps = count(var(QStringLiteral("__step_count"), 0));
    for (int n = 1; n <= steps; ++n) {
        AgentSection section;
        section.name = var(QStringLiteral("__step_descr"), n);
        // The option goes into the header alone, while section.name keeps the plain description
        // for FindSection. A step "Check" set to "no" gets the header "Check;AGFORM=no".
        QString header = section.name;
        if (var(QStringLiteral("__step_agform"), n) == u"no")
            header += QStringLiteral(";AGFORM=no");
        section.lines.append(QStringLiteral("start_bpm_activity ") + quoted(header));
        appendBlock(section.lines, var(QStringLiteral("__beforeassign_code"), n),
                    QStringLiteral("start_bpm_beforeassign"), QStringLiteral("end_bpm_beforeassign"));
        // Jobs are numbered in the variable's name, activities by the element: job 2 of activity 3
        // is __production_code2 at element 3, with its caption in __btn_caps2.
        const qint64 jobs = count(var(QStringLiteral("__job_count"), n));
        for (int j = 1; j <= jobs; ++j)
            appendBlock(section.lines, var(QStringLiteral("__production_code%1").arg(j), n),
                        QStringLiteral("start_bpm_subactivity ")
                            + quoted(var(QStringLiteral("__btn_caps%1").arg(j), n)),
                        QStringLiteral("end_bpm_subactivity"));
        appendBlock(section.lines, var(QStringLiteral("__validation_code"), n), QStringLiteral("start_bpm_validation"),
                    QStringLiteral("end_bpm_validation"));
        section.lines.append(QStringLiteral("end_bpm_activity"));
        parts.sections.push_back(std::move(section));
    }
    return parts;
}

QString AgentCodeParts::Join() const
{
    QString text = infoLines.join(u'\n') + QStringLiteral("\n\n");
    for (const AgentSection& section : sections)
        text += section.lines.join(u'\n') + QStringLiteral("\n\n");
    return text + actionText;
}

// Case and blanks count in the comparison; when two sections share a name, the first is found.
int AgentCodeParts::FindSection(const QString& name) const
{
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].name == name)
            return static_cast<int>(i);
    return -1;
}

ActivityCall ActivityCallOf(ScriptEngine& engine, const QString& line)
{
    const QStringList tokens = SplitLineTokens(engine, line);
    // The first matching call among the first 11 tokens wins. i + 2 steps over the opening
    // parenthesis to the first argument; value() gives an empty string past the end, so an
    // unfinished call yields a result that tests false.
    for (int i = 0; i < 11 && i < tokens.size(); ++i) {
        const QString& t = tokens[i];
        if (t == u"bpm_assign_job" || t == u"bpm_assign_info" || t == u"bpm_service" || t == u"bpm_event")
            return ActivityCall{tokens.value(i + 2), t == u"bpm_event"};
    }
    return {};
}

AgentSection NewActivitySection(const ActivityCall& call, const QString& processForm, const QString& processTable,
                                const QString& keyField)
{
    AgentSection section{call.name, {QStringLiteral("start_bpm_activity ") + quoted(call.name)}};
    // The event test comes first, so an event gets its own template even when the agent has a
    // process form.
    if (call.event) {
        appendLines(section.lines, kEventTemplate);
    } else if (processForm.isEmpty()) {
        appendLines(section.lines, kPlainTemplate);
    } else {
        // With keyField "REC_ID" the expression line becomes strcat(rec,"=REC_ID"). Form and table
        // go into one arg() call, which fills both places in a single pass, so a "%2" inside the
        // form's name is not taken for a place to fill.
        section.lines << QStringLiteral("start_bpm_subactivity \"Process Form\"") << QStringLiteral("    ")
                      << QStringLiteral("    rec = __params[1]")
                      << QStringLiteral("    expr = strcat(rec,\"=%1\")").arg(keyField)
                      << QStringLiteral("    call OpenFormTop(\"ptEdit\",\"%1\",\"WORK.%2\",1,expr)")
                             .arg(processForm, processTable)
                      << QStringLiteral("    ") << QStringLiteral("end_bpm_subactivity");
        section.lines << QStringLiteral("start_bpm_validation") << QStringLiteral("    ")
                      << QStringLiteral("    result = 1") << QStringLiteral("    ")
                      << QStringLiteral("end_bpm_validation") << QStringLiteral("start_bpm_instructions")
                      << QStringLiteral("    ") << QStringLiteral("end_bpm_instructions");
    }
    // The three templates hold inner blocks only; this line closes the header set at the top.
    section.lines.append(QStringLiteral("end_bpm_activity"));
    return section;
}

}  // namespace zentra
