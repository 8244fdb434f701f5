/*
 * Shows the lines of one activity in a one-column grid and runs the script behind a chosen line.
 * LoadActivity brings the server's data into the agent, notes record and job keys and builds
 * m_lines, where grid row r, m_lines[r] and line number r + 1 belong together. RunLine then writes
 * the choice into the agent's variables and runs the line through the window. Agent and session
 * are plain pointers kept by LoadActivity, so it must come first and both must live as long as
 * lines can be run.
 */
#include "workflow/activity/activity_guide.h"
#include "workflow/process_records.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "agents/source_procedure.h"
#include "comm/command.h"
#include "core/command_text.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/base/log_sink.h"
#include "platform/ui/canvas.h"
#include "platform/ui/grids.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/activity/activity_window.h"

#include <QSet>

#include <cmath>

namespace zentra {

namespace {

constexpr TColor kPurple = 0x800080;  // RGB(128, 0, 128)

// Addresses of the guides alive now, entered by the constructor and removed by the destructor,
// against which FromHandle tests an address before anybody uses it. There is no lock, so guides
// and their handles belong to one thread.
QSet<const TActivityGuide*>& liveGuides()
{
    static QSet<const TActivityGuide*> guides;
    return guides;
}

// Text that is no number, the empty text included, counts as 0. Callers build on this: a missing
// record or job count simply means no rows.
int whole(const QString& text)
{
    return text.trimmed().toInt();
}

// A key inside a command text: as a bare number when it is one, else as a literal.
QString keyArgument(const QString& value)
{
    // " 0042 " becomes 42, while "A7" goes in as a quoted literal.
    bool number = false;
    const qlonglong key = value.trimmed().toLongLong(&number);
    return number ? QString::number(key) : ScriptLiteral(value);
}

}  // namespace

const TClassInfo* TActivityGuide::StaticClassInfo()
{
    // The static makes the class define itself once, on the first call, with no properties of its
    // own.
    static const TClassInfo* info =
        DefineClass<TActivityGuide, TPanel>("TAgAssistGuideFrm", [](PropBuilder<TActivityGuide>&) {});
    return info;
}

TActivityGuide::TActivityGuide(TComponent* owner, TActivityWindow& window) : TPanel(owner), m_window(window)
{
    SetName(QStringLiteral("AgAssistGuideFrm"));
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    m_jobs = new TStringGrid(this);
    m_jobs->SetName(QStringLiteral("jobs"));
    m_jobs->SetParent(this);
    m_jobs->SetAlign(alClient);
    m_jobs->SetFixedCols(0);
    m_jobs->SetFixedRows(0);
    m_jobs->SetColCount(1);
    m_jobs->SetLeftCol(0);  // no fixed rows or columns: the first line is on screen
    m_jobs->SetTopRow(0);
    m_jobs->SetOptions(GridOption(goRowSelect));
    m_jobs->OnDblClick = [this](TObject*) { RunLine(m_jobs->Row()); };
    m_jobs->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_RETURN)
            RunLine(m_jobs->Row());
    };
    // Paints only the extra lines: job lines keep `lighten` at -1 and are left as the grid draws
    // them. The row test also covers a draw that comes before LoadActivity has filled m_lines.
    m_jobs->OnDrawCell = [this](TObject*, int, int row, TRect rect, TGridDrawState) {
        if (row < 0 || row >= LineCount() || m_lines[std::size_t(row)].lighten < 0 || !m_jobs->Canvas())
            return;
        TCanvas& canvas = *m_jobs->Canvas();
        canvas.Brush()->SetColor(LightenColor(kPurple, m_lines[std::size_t(row)].lighten));
        canvas.FillRect(rect);
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, m_lines[std::size_t(row)].text);
    };
    liveGuides().insert(this);
}

TActivityGuide::~TActivityGuide()
{
    // From here on a handle still standing in some command text finds no guide.
    liveGuides().remove(this);
}

TColor TActivityGuide::LightenColor(TColor color, int percent)
{
    // Red is the low byte, then green, then blue. Purple (128, 0, 128) at 80 percent gives 128 +
    // 127 × 0.8 = 229.6, so 230, for red and blue, and 204 for green.
    const auto lighten = [percent](int c) { return int(std::lround(c + (255 - c) * percent / 100.0)); };
    const int r = lighten(color & 0xFF), g = lighten((color >> 8) & 0xFF), b = lighten((color >> 16) & 0xFF);
    return r | (g << 8) | (b << 16);
}

QString TActivityGuide::Handle() const
{
    // The address as a decimal number, so that it can travel as a plain argument inside a command
    // text.
    return QString::number(quintptr(this));
}

TActivityGuide* TActivityGuide::FromHandle(const QString& handle)
{
    bool number = false;
    // The number is turned into a pointer merely to be compared with the live guides; it is not
    // followed unless it is found there.
    const quintptr address = handle.trimmed().toULongLong(&number);
    auto* guide = reinterpret_cast<TActivityGuide*>(address);
    return number && liveGuides().contains(guide) ? guide : nullptr;
}

QString TActivityGuide::var(const QString& name, int element) const
{
    // Empty until LoadActivity has set the agent. `element` picks one entry of an array variable;
    // what belongs to the step is kept under the step's number, m_step.
    return m_agent ? m_agent->GetVar(name, element) : QString();
}

QString TActivityGuide::LineScript(int row) const
{
    return row >= 0 && row < LineCount() ? m_lines[std::size_t(row)].script : QString();
}

void TActivityGuide::LoadActivity(TAgent& agent, TZThread& session)
{
    m_agent = &agent;
    m_session = &session;
    // Position and user are copied before the reply is loaded, because the reply may overwrite
    // these variables; the choice between taking and leaving the step rests on the values the
    // window came with.
    const QString position = var(QStringLiteral("RNAME"));
    const QString user = var(QStringLiteral("UNAME"));
    const CommandReply reply =
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("GetUserActivityData"),
                         {session.SessionKey, QStringLiteral("GetUserActivityData"), QStringLiteral("synch"),
                          var(QStringLiteral("OV_STEP")), var(QStringLiteral("STEP_ID")),
                          var(QStringLiteral("AGENT_NAME")), var(QStringLiteral("AGENT_ID")), position, user},
                         {}, session.SessionKey, true, false, session);
    // Without a reply the guide carries on with what the agent already holds.
    if (reply)
        agent.LoadVarsFromCommand(*reply, 6, &session);
    agent.BuFlag = var(QStringLiteral("BU_FLAG")) == u"1" ? QStringLiteral("1") : QStringLiteral("0");

    // A position that more than one person holds: the step can be taken or left.
    if (m_window.ForwardButtonShown() && whole(var(QStringLiteral("count_pos"))) > 1 && !position.isEmpty()) {
        // A step with no user yet can be taken; one that has a user can be left.
        if (user.isEmpty())
            m_window.ShowTakeIt();
        else
            m_window.ShowLeaveIt();
    }
    // A missing flag counts as expert, which makes ShowAgentCode look for the prototype's rows.
    m_expertFlag = var(QStringLiteral("EXPERT_FLAG"));
    if (m_expertFlag.isEmpty())
        m_expertFlag = QStringLiteral("1");
    // Job rows carry their own job number; a number outside 1 to 50 is not the guide's.
    const int records = whole(var(QStringLiteral("RecCount")));
    for (int i = 1; i <= records; ++i) {
        const int job = whole(var(QStringLiteral("JobNo"), i));
        // Also keeps the index inside the two arrays, which have entries 0 to 50. Of two rows with
        // JobNo 3 and 60, the first fills entry 3 and the second is passed over.
        if (job < 1 || job > kMaxLines)
            continue;
        m_recordIds[job] = var(QStringLiteral("RecId"), i);
        m_jobKeys[job] = var(QStringLiteral("OV_JOB"), i);
    }
    // Read after the reply is loaded and before the variables below, which are all looked up under
    // this number.
    m_step = whole(var(QStringLiteral("STEP_ID")));
    // Only the word "no" denies the form; a missing variable means there is one.
    m_window.SetHasActivityForm(var(QStringLiteral("__step_agform"), m_step) != u"no");
    // The assignee's first look takes the step out of the unread counters.
    if (var(QStringLiteral("_MODE")) == u"assignee")
        NotifyActivityViewed(agent, 0, session);

    m_lines.clear();
    const int jobs = std::min(whole(var(QStringLiteral("__job_count"), m_step)), kMaxLines);
    for (int n = 1; n <= jobs; ++n)
        m_lines.push_back({var(QStringLiteral("__btn_caps%1").arg(n), m_step),
                           var(QStringLiteral("__production_code%1").arg(n), m_step), true});
    // Without jobs the step's description stands as a single line. It has no script, so RunLine
    // stops there before running anything.
    if (jobs <= 0) {
        SetColor(clWhite);
        m_lines.push_back({var(QStringLiteral("DESCR")), QString(), true});
    }
    if (GetAppParam(session.Application, QStringLiteral("OV_ACTIVSHOWEXTRALINES")) == u"TRUE")
        addExtraLines(user, session.State<UserRights>().Developer, std::max(jobs, 0));

    // The rows must exist before their cells are filled. The column takes the panel's width less
    // 2, but at least 200.
    m_jobs->SetRowCount(int(m_lines.size()));
    m_jobs->SetTopRow(0);
    m_jobs->SetColWidths(0, std::max(Width() - 2, 200));
    for (int r = 0; r < LineCount(); ++r)
        m_jobs->SetCells(0, r, m_lines[std::size_t(r)].text);
}

// Appends behind the job lines, so the line numbers of the jobs stay as they are. The order of the
// calls below is the order on screen.
void TActivityGuide::addExtraLines(const QString&, bool developer, int jobCount)
{
    const QString step = ScriptLiteral(var(QStringLiteral("OV_STEP")) + QStringLiteral("=OV_STEP"));
    const QString process = keyArgument(var(QStringLiteral("OV_PROCESS")));
    // Lines past the fiftieth are dropped without notice: a step with 50 jobs shows no extra lines
    // at all.
    const auto add = [this](const QString& text, int lighten, const QString& command) {
        if (LineCount() < kMaxLines)
            m_lines.push_back({text, command, false, lighten});
    };
    const auto tr = [this](const char* text) { return TranslateText(m_session, QString::fromLatin1(text)); };
    if (const QString notes = var(QStringLiteral("notes_flag")); !notes.isEmpty() && notes != u"0")
        add(tr("There are Notes!"), 80,
            QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_STEP_ALL_UCOMM.FM\",\"QRY.DAT\",%1)")
                .arg(ScriptLiteral(var(QStringLiteral("__parent_agent_id")))));
    add(tr("Put a Note"), 80,
        QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_STEP_UCOMM.FM\",\"WORK.OV_STEP\",1,%1)").arg(step));
    // Given without an activity on purpose of the command's rule: it then takes the activity of
    // the open window.
    add(tr("Activity Help"), 80, QStringLiteral("call ShowActivityHelp()"));
    add(tr("Process History"), 80,
        QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_PROOD.FM\",\"QRY.DATA\",%1)").arg(process));
    add(tr("Process Status"), 80,
        QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_PROC_CLIST1.FM\",\"QRY.DATA\",%1)").arg(process));
    add(tr("Resources Usage"), 80,
        QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_STEP_COST_E.FM\",\"WORK.OV_STEP\",1,%1)").arg(step));
    if (var(QStringLiteral("_MODE")) == u"assignee") {
        add(tr("Delivery Date"), 60,
            QStringLiteral("call OpenFormTop(\"ptEdit\";\"OV_STEP_E5.FM\";\"WORK.OV_STEP\",1,%1)").arg(step));
        add(tr("Activity Parameters"), 60,
            QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_STEP_RATE_E.FM\",\"WORK.OV_STEP\",1,%1)").arg(step));
    }
    if (!developer)
        return;
    // The handle stands in the text instead of the agent's name, so the click comes back to this
    // guide, which knows the step and the expert flag needed to find the code.
    add(QStringLiteral("action_code"), 90, QStringLiteral("call ShowAgentCode(%1,\"action_code\")").arg(Handle()));
    add(QStringLiteral("validation_code"), 90,
        QStringLiteral("call ShowAgentCode(%1,\"validation_code\")").arg(Handle()));
    for (int n = 1; n <= jobCount; ++n)
        add(QStringLiteral("production_code%1").arg(n), 90,
            QStringLiteral("call ShowAgentCode(%1,\"production_code\",%2)").arg(Handle()).arg(n));
}

QString TActivityGuide::jobOf(int n)
{
    if (n < 1 || n > kMaxLines)
        return {};
    // A form this line opened since the window loaded may have started the job with its
    // save: the form's next save, from the line opened again, continues that job.
    if (m_jobKeys[n].isEmpty()) {
        try {
            // With several jobs for the same line, the lowest OV_JOB is taken. A key once found is
            // kept; while none is found, the query is repeated at each run of the line.
            const QList<ServiceRow> rows = ClientRows(
                *m_session,
                QStringLiteral("SELECT OV_JOB FROM OV_JOB WHERE (OV_STEP = :S) AND (JOB_NO = :N) ORDER BY OV_JOB"),
                {QString::number(whole(var(QStringLiteral("OV_STEP")))), QString::number(n)});
            if (!rows.isEmpty())
                m_jobKeys[n] = rows.front().value("OV_JOB").trimmed();
        } catch (const std::exception& e) {
            LogError(e);  // the line still opens its form; its save starts a job of its own
        }
    }
    return m_jobKeys[n];
}

void TActivityGuide::RunLine(int row)
{
    if (m_step <= 0 || !m_agent || !m_session || row < 0 || row >= LineCount())
        return;
    const int n = row + 1;
    // The agent's variables are set before the script starts, so that its code can read which line
    // was chosen: row 2 sets JOB_NO to 3 and REC_ID to the third record id.
    m_agent->SetVar(QStringLiteral("JOB_NO"), 0, nullptr, QString::number(n));
    m_agent->SetVar(QStringLiteral("REC_ID"), 0, nullptr, n <= kMaxLines ? m_recordIds[n] : QString());
    const Line& line = m_lines[std::size_t(row)];
    // An extra line gets an empty job, which also clears the key that a job line run earlier left
    // behind.
    m_agent->SetVar(QStringLiteral("OV_JOB"), 0, nullptr, line.job ? jobOf(n) : QString());
    m_agent->SetVar(QStringLiteral("JOB_DESCR"), 0, nullptr, var(QStringLiteral("__btn_caps%1").arg(n), m_step));
    if (line.script.isEmpty())
        return;
    // What the line opens belongs to this activity: the window stays until it is closed.
    const auto run = [&] {
        if (!line.job) {
            m_agent->Store().engine().RunCommandText(line.script, this, m_session);
            return;
        }
        RunSourceProcedure(line.script, *m_session, m_agent, [this](TProcedure& p) {
            // The forms the job opens serve this step: their saves go into its job.
            p.SetStepAgent(m_agent);
            // Hands the agent's elements 1 to 10 of "__params" to the block's own variable of that
            // name before it runs.
            for (int i = 1; i <= 10; ++i)
                p.SetVar(QStringLiteral("__params"), var(QStringLiteral("__params"), i), 0, i);
        });
    };
    try {
        // `run` refers to local variables of this method, so it has to be called before
        // RunForActivity returns.
        m_window.RunForActivity(run);
    } catch (const std::exception& e) {
        // A job's script shows its own messages; the guide stays usable.
        LogError(e);
    }
}

void TActivityGuide::RunSingleJob()
{
    // Counts the jobs and not the lines: extra lines do not stop a single job from starting, and a
    // lone description line does not start.
    if (whole(var(QStringLiteral("__job_count"), m_step)) != 1)
        return;
    m_jobs->SetRow(0);
    RunLine(0);
}

void TActivityGuide::ShowAgentCode(const QString& kind, int job)
{
    if (!m_agent || !m_session)
        return;
    // An expert's stored code is its prototype's, whose rows have no instance part.
    const QString instance = m_expertFlag == u"1" ? QString() : var(QStringLiteral("AGENT_ID"));
    const QString agentName = var(QStringLiteral("AGENT_NAME"));
    // The action code belongs to the whole agent and is stored under element 0; the other two
    // kinds are stored under the step's number. Any kind not named below is treated as the action
    // code.
    QString variable = QStringLiteral("__action_code");
    int element = 0;
    if (kind == u"production_code") {
        variable = QStringLiteral("__production_code%1").arg(job);
        element = m_step;
    } else if (kind == u"validation_code") {
        variable = QStringLiteral("__validation_code");
        element = m_step;
    }
    // For agent "Inv" with id 7, step 5 and job 2 the key is "Inv;7#@!__production_code2#@!5#@!",
    // looked for among the rows of "Inv.7". For an expert the instance is empty, which gives
    // "Inv;#@!…" and "Inv.".
    const QString key = agentName + u';' + instance + QStringLiteral("#@!") + variable + QStringLiteral("#@!")
                        + QString::number(element) + QStringLiteral("#@!");
    const bool backup = m_agent->BuFlag == u"1";
    const QString table = backup ? QStringLiteral("OV_STATUS2") : QStringLiteral("OV_STATUS");
    const QList<ServiceRow> rows =
        ClientRows(*m_session, QStringLiteral("SELECT ID, AVO FROM %1 WHERE (ANAME = :N)").arg(table),
                   {agentName + u'.' + instance});
    // The query narrows by agent only; the exact variable is picked here, and the first match is
    // the one opened.
    for (const ServiceRow& row : rows)
        if (row.value("AVO") == key) {
            m_agent->Store().engine().RunCommandText(
                QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_ACTAGENT_E0.FM\",\"WORK.%1\",1,%2)")
                    .arg(table, ScriptLiteral(row.value("ID").trimmed() + QStringLiteral("=ID"))),
                &m_window, m_session);
            return;
        }
}

}  // namespace zentra
