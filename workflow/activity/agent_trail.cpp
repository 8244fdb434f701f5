/*
 * Fills two read-only views of an agent: a list of values the agent names itself, and the database
 * records of its process with steps and jobs. ShowValues works from the agent's variables alone.
 * ShowProcess reads the process and its steps through readTable, keeps the step keys in grid order
 * and chooses the first step. ChooseStep, also called by the steps grid on selection, turns a row
 * into a key and has fillJobs list that step's jobs. The session is kept by pointer for these
 * later reads, so it has to outlive the frame's use.
 */
#include "workflow/activity/agent_trail.h"

#include "agents/agent.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "workflow/activity/secret_values.h"

namespace zentra {

namespace {

// A query result as text. Each row has one cell per entry of fields, in the same order, so an
// index found by columnOf fits the rows too.
struct Table {
    QStringList fields;
    QList<QStringList> rows;
};

// The rows of a statement in client mode with their column names in order, at most
// `limit` of them; a statement the server refuses reads as no rows (the query logged why).
Table readTable(TZThread& session, const QString& sql, const QStringList& values, int limit)
{
    TZQuery query(&session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.UseClientMode();
    query.Activate(true);
    Table table;
    if (!query.IsOpen())
        return table;
    for (int i = 0; i < query.FieldCount(); ++i)
        table.fields << query.Field(i).fieldName();
    // The limit is tested before a row is added: with a limit of 1 the first row is taken and the
    // loop ends at the second test.
    for (query.First(); !query.Eof() && table.rows.size() < limit; query.Next()) {
        QStringList row;
        // The column name stands in for a variable name here, so a column is masked by the same
        // rule as a variable of that name.
        for (int i = 0; i < query.FieldCount(); ++i)
            row << ShownVariableValue(table.fields[i], query.Field(i).asString());
        table.rows << row;
    }
    return table;
}

// Column 0 stays empty and narrow; row 0 holds the field names.
void fillGrid(TStringGrid& grid, const Table& table, int columnWidth)
{
    // One column more than there are fields, for the empty column 0, and one row more than there
    // are records, for the headings: 5 fields and 3 records give 6 columns and 4 rows.
    grid.SetColCount(int(table.fields.size()) + 1);
    grid.SetRowCount(std::max<int>(int(table.rows.size()) + 1, 2));
    grid.SetColWidths(0, 10);
    for (int c = 0; c < table.fields.size(); ++c) {
        grid.SetCells(c + 1, 0, table.fields[c]);
        // A width of 0 leaves the columns as they are, as the steps grid wants it.
        if (columnWidth > 0)
            grid.SetColWidths(c + 1, columnWidth);
    }
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.fields.size(); ++c)
            grid.SetCells(c + 1, r + 1, table.rows[r].value(c));
}

// Compares without regard to case, so the spelling the database returns does not matter. A refused
// query has no fields and gives -1, which callers turn into empty text.
int columnOf(const QStringList& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TStringGrid* trailGrid(TComponent* owner, TWinControl* parent, const QString& name)
{
    auto* grid = new TStringGrid(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    grid->SetOptions(GridOption(goRowSelect) | GridOption(goColSizing));
    return grid;
}

}  // namespace

const TClassInfo* TAgentValuesFrame::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TAgentValuesFrame, TPanel>("TAgValuesFrm", [](PropBuilder<TAgentValuesFrame>&) {});
    return info;
}

TAgentValuesFrame::TAgentValuesFrame(TComponent* owner) : TPanel(owner)
{
    SetName(QStringLiteral("AgValuesFrm"));
    SetBevelOuter(bvNone);
    auto* header = new TPanel(this);
    header->SetParent(this);
    header->SetAlign(alTop);
    header->SetHeight(24);
    header->SetCaption(QStringLiteral("Values of interest"));
    m_values = new TStringGrid(this);
    m_values->SetName(QStringLiteral("values"));
    m_values->SetParent(this);
    m_values->SetAlign(alClient);
}

// Entries are numbered from 1, so r is both the grid row and the element index. The entry
// "Total;SUM;EUR" shows "Total", then the value of variable SUM, then "EUR"; parts left out come
// back as empty strings.
void TAgentValuesFrame::ShowValues(TAgent& agent)
{
    bool number = false;
    int count = agent.GetVar(QStringLiteral("__disp_values_count"), 0).trimmed().toInt(&number);
    // A count that is missing, not a number or negative is taken as 0, which leaves just the
    // heading row.
    if (!number || count < 0)
        count = 0;
    m_values->SetColCount(4);
    m_values->SetRowCount(count + 1);
    const int widths[] = {10, 500, 100, 50};
    for (int c = 0; c < 4; ++c)
        m_values->SetColWidths(c, widths[c]);
    m_values->SetCells(1, 0, QStringLiteral("Description"));
    m_values->SetCells(2, 0, QStringLiteral("Value"));
    m_values->SetCells(3, 0, QStringLiteral("Unit"));
    for (int r = 1; r <= count; ++r) {
        const QString entry = agent.GetVar(QStringLiteral("__disp_values"), r);
        const QString variable = entry.section(u';', 1, 1).trimmed();
        m_values->SetCells(1, r, entry.section(u';', 0, 0));
        // Masking goes by the variable's name, not by the description the agent chose for it.
        m_values->SetCells(2, r, ShownVariableValue(variable, agent.GetVar(variable, 0)));
        m_values->SetCells(3, r, entry.section(u';', 2, 2));
    }
}

const TClassInfo* TAgentTrailFrame::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TAgentTrailFrame, TPanel>("TAgentDBFrame", [](PropBuilder<TAgentTrailFrame>&) {});
    return info;
}

TAgentTrailFrame::TAgentTrailFrame(TComponent* owner) : TPanel(owner)
{
    SetName(QStringLiteral("AgentDBFrame"));
    SetBevelOuter(bvNone);
    auto* top = new TPanel(this);
    top->SetParent(this);
    top->SetAlign(alTop);
    top->SetHeight(96);
    top->SetCaption(QString());
    // The captions are also the keys by which Field finds an edit, so one changed here has to
    // change in ShowProcess as well.
    const QStringList captions{QStringLiteral("User Owner"),  QStringLiteral("Role Owner"),
                               QStringLiteral("Comment"),     QStringLiteral("Finished (1)"),
                               QStringLiteral("Agent Name"),  QStringLiteral("Started at"),
                               QStringLiteral("Finished at"), QStringLiteral("Agent ID")};
    for (int i = 0; i < captions.size(); ++i) {
        const int left = 8 + (i % 4) * 230, topAt = 6 + (i / 4) * 44;
        auto* label = new TLabel(this);
        label->SetParent(top);
        label->SetCaption(captions[i]);
        label->SetBounds(left, topAt, 200, 16);
        auto* edit = new TEdit(this);
        edit->SetParent(top);
        edit->SetBounds(left, topAt + 18, 220, 22);
        edit->SetEnabled(captions[i] != u"Started at" && captions[i] != u"Finished at" && captions[i] != u"Agent Name"
                         && captions[i] != u"Agent ID");
        m_fields.emplace_back(captions[i], edit);
    }
    m_jobs = trailGrid(this, this, QStringLiteral("jobs"));
    m_jobs->SetAlign(alBottom);
    m_jobs->SetHeight(160);
    m_steps = trailGrid(this, this, QStringLiteral("steps"));
    m_steps->SetAlign(alClient);
    m_steps->OnSelectCell = [this](TObject*, int, int row, bool&) { ChooseStep(row); };
}

// The caption has to match exactly, case included; an unknown one gives nullptr, which ShowProcess
// checks for.
TEdit* TAgentTrailFrame::Field(const QString& caption) const
{
    for (const auto& [name, edit] : m_fields)
        if (name == caption)
            return edit;
    return nullptr;
}

void TAgentTrailFrame::ShowProcess(TAgent& agent, TZThread& session)
{
    m_session = &session;
    // The agent's own "__ov_process" comes first; OV_PROCESS is read when that one is blank.
    QString process = agent.GetVar(QStringLiteral("__ov_process"), 0).trimmed();
    if (process.isEmpty())
        process = agent.GetVar(QStringLiteral("OV_PROCESS"), 0).trimmed();
    const Table record =
        readTable(session, QStringLiteral("SELECT * FROM OV_PROCESS WHERE (OV_PROCESS.OV_PROCESS = :P)"), {process}, 1);
    const std::pair<const char*, const char*> columns[] = {{"User Owner", "USER_OWNER"}, {"Role Owner", "ROLE_OWNER"},
                                                           {"Comment", "COMM"},          {"Finished (1)", "FINISHED"},
                                                           {"Agent Name", "AGENT_NAME"}, {"Agent ID", "AGENT_ID"}};
    for (const auto& [caption, column] : columns) {
        const int at = columnOf(record.fields, QString::fromLatin1(column));
        if (TEdit* edit = Field(QString::fromLatin1(caption)))
            edit->SetText(at < 0 || record.rows.isEmpty() ? QString() : record.rows.front().value(at));
    }
    const Table steps = readTable(session, QStringLiteral("SELECT * FROM OV_STEP WHERE (OV_STEP.OV_PROCESS = :P)"),
                                  {process}, kMaxSteps);
    fillGrid(*m_steps, steps, 0);
    m_stepKeys.clear();
    // Forgetting the current step lets ChooseStep(1) read the jobs again even if the first step
    // has the same key as before; otherwise a refresh would keep the old list.
    m_currentStep.clear();
    const int key = columnOf(steps.fields, QStringLiteral("OV_STEP"));
    for (const QStringList& row : steps.rows)
        m_stepKeys << (key < 0 ? QString() : row.value(key));
    if (m_stepKeys.isEmpty()) {
        m_jobs->SetVisible(false);
        return;
    }
    ChooseStep(1);
}

void TAgentTrailFrame::ChooseStep(int row)
{
    // Row 0 is the heading and row 3 belongs to m_stepKeys[2]. The blank row of a grid without
    // steps lies beyond the list and is ignored, as is a selection before ShowProcess has set the
    // session.
    if (!m_session || row < 1 || row > m_stepKeys.size())
        return;
    const QString step = m_stepKeys[row - 1];
    if (step == m_currentStep)
        return;  // the jobs of the step shown already
    // Noted before the jobs are read, so another selection event for the same step does not start
    // the query again.
    m_currentStep = step;
    fillJobs(step);
}

void TAgentTrailFrame::fillJobs(const QString& step)
{
    // Cut down to the heading and one row first, so the long list of the step before does not
    // linger.
    m_jobs->SetRowCount(2);
    const Table jobs =
        readTable(*m_session, QStringLiteral("SELECT * FROM OV_JOB WHERE (OV_JOB.OV_STEP = :S)"), {step}, kMaxSteps);
    // A step without jobs hides the grid instead of showing it empty. The cap for steps serves for
    // jobs too.
    m_jobs->SetVisible(!jobs.rows.isEmpty());
    if (!jobs.rows.isEmpty())
        fillGrid(*m_jobs, jobs, 150);
}

}  // namespace zentra
