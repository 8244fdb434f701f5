/*
 * Shows an agent's variables in one grid and those of a saved run state in a second, and lets the
 * user overwrite one element at a time. ShowAgent has to run first: it stores the agent and
 * session, and until then selecting, loading and changing return at once. LoadRunState fills the
 * lower grid through a TProcedure kept from file to file. Grid events go through select, which
 * notes kind and row and copies the cell into the edit; ChangeClick uses that note to find the
 * element and to decide where the text is written.
 */
#include "workflow/activity/agent_monitor.h"

#include "agents/agent.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "script/procedure.h"
#include "workflow/activity/activity_actions.h"
#include "workflow/activity/activity_window.h"
#include "workflow/activity/secret_values.h"

#include <QDir>

namespace zentra {

namespace {

TStringGrid* variableGrid(TComponent* owner, TWinControl* parent, const QString& name)
{
    auto* grid = new TStringGrid(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    grid->SetColCount(3);
    grid->SetFixedCols(0);
    grid->SetLeftCol(0);  // fixed columns gone: the first column is on screen
    grid->SetRowCount(1);
    grid->SetOptions(GridOption(goRowSelect));
    grid->SetColWidths(0, 200);
    grid->SetColWidths(1, 40);
    grid->SetColWidths(2, 380);
    grid->SetCells(0, 0, QStringLiteral("Variable Name"));
    grid->SetCells(1, 0, QStringLiteral("[i]"));
    grid->SetCells(2, 0, QStringLiteral("Value"));
    return grid;
}

}  // namespace

// The static local makes DefineClass run once, on the first call. The class is registered under a
// name that differs from the C++ one, so a search for either name alone misses the other.
const TClassInfo* TAgentMonitorFrame::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TAgentMonitorFrame, TPanel>("TSimpleAgentControlFrame", [](PropBuilder<TAgentMonitorFrame>&) {});
    return info;
}

TAgentMonitorFrame::TAgentMonitorFrame(TComponent* owner, TActivityWindow& window) : TPanel(owner), m_window(window)
{
    SetName(QStringLiteral("SimpleAgentControlFrame"));
    SetCaption(QString());
    SetBevelOuter(bvNone);

    auto* bottom = new TPanel(this);
    bottom->SetParent(this);
    bottom->SetAlign(alBottom);
    bottom->SetHeight(34);
    bottom->SetCaption(QString());
    auto* label = new TLabel(this);
    label->SetParent(bottom);
    label->SetCaption(QStringLiteral("Value"));
    label->SetBounds(8, 9, 40, 16);
    m_edit = new TEdit(this);
    m_edit->SetName(QStringLiteral("Edit1"));
    m_edit->SetParent(bottom);
    m_edit->SetBounds(52, 5, 420, 24);
    m_change = new TButton(this);
    m_change->SetName(QStringLiteral("ChangeBtn"));
    m_change->SetParent(bottom);
    m_change->SetCaption(QStringLiteral("Change"));
    m_change->SetBounds(480, 4, 80, 26);
    m_change->OnClick = [this](TObject*) { ChangeClick(); };

    m_files = new TListBox(this);
    m_files->SetName(QStringLiteral("FileOff"));
    m_files->SetParent(this);
    m_files->SetAlign(alRight);
    m_files->SetWidth(220);
    m_files->OnDblClick = [this](TObject*) { LoadRunState(m_files->ItemIndex()); };
    m_files->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
        if (key == VK_RETURN)
            LoadRunState(m_files->ItemIndex());
    };

    m_runVars = variableGrid(this, this, QStringLiteral("PVars"));
    m_runVars->SetAlign(alBottom);
    m_runVars->SetHeight(200);
    m_vars = variableGrid(this, this, QStringLiteral("Vars"));
    m_vars->SetAlign(alClient);
    // Both grids share one handler and differ in the kind they pass, which is how ChangeClick
    // later tells an agent variable from a run-state one.
    m_vars->OnSelectCell = [this](TObject*, int, int row, bool&) { select(Selected::AgentVar, row); };
    m_runVars->OnSelectCell = [this](TObject*, int, int row, bool&) { select(Selected::RunStateVar, row); };
}

// Defined here and not in the header because the header only declares TProcedure, and unique_ptr
// needs the complete type to delete it.
TAgentMonitorFrame::~TAgentMonitorFrame() = default;

void TAgentMonitorFrame::fillVars(TStringGrid& grid, const std::vector<std::pair<QString, QStringList>>& vars)
{
    // Row 0 is the heading, and a variable without values still takes one row so that it can be
    // seen and set. One variable with three values and one with none give 1 + 3 + 1 = 5 rows.
    int rows = 1;
    for (const auto& [name, values] : vars)
        rows += int(std::max<qsizetype>(values.size(), 1));
    // With no variables the grid keeps one row below the heading. Its cells are blanked, and the
    // empty name makes ChangeClick ignore that row.
    grid.SetRowCount(std::max(rows, 2));
    if (rows == 1)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, 1, QString());
    int row = 1;
    for (const auto& [name, values] : vars)
        for (int i = 0; i < std::max<qsizetype>(values.size(), 1); ++i, ++row) {
            grid.SetCells(0, row, name);
            // ChangeClick reads this number back as the element index, so it has to stay a plain
            // number counted from 0.
            grid.SetCells(1, row, QString::number(i));
            grid.SetCells(2, row, ShownVariableValue(name, values.value(i)));
        }
}

void TAgentMonitorFrame::ShowAgent(TAgent& agent, TZThread& session)
{
    m_agent = &agent;
    m_session = &session;
    // Selection events raised while the grid is being filled must not count as a choice by the
    // user; select ignores them until the flag is set again at the end.
    m_ready = false;
    if (session.Application) {
        const QDir folder(ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("AGENTS"))));
        // An agent without an id has a single file named after it; one with an id has a file per
        // saved step, the step standing between the id and the extension.
        const QString pattern = agent.Id.isEmpty() ? agent.Name + QStringLiteral(".pr")
                                                   : QStringLiteral("%1.%2.*.pr").arg(agent.Name, agent.Id);
        QStringList found = folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        // By the step they were saved at, the latest last.
        std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
            // The second part from the end is compared as a number: in "Order.17.250.pr" it is
            // 250. Sorted as text, step 10 would come before step 9.
            return a.section(u'.', -2, -2).toLongLong() < b.section(u'.', -2, -2).toLongLong();
        });
        for (const QString& file : found)
            m_files->Items()->Add(file);
    }
    std::vector<std::pair<QString, QStringList>> vars;
    for (const TAgent::VarSnapshot::Var& v : agent.SnapshotVars().vars)
        vars.emplace_back(v.name, v.values);
    fillVars(*m_vars, vars);
    m_ready = true;
}

void TAgentMonitorFrame::LoadRunState(int row)
{
    // A negative row comes from a double click or Enter while no file is chosen.
    if (!m_agent || !m_session || row < 0 || row >= m_files->Items()->Count())
        return;
    m_fileName = m_files->Items()->Strings(row);
    m_window.SetCaption(QStringLiteral("Agent %1.%2 > %3").arg(m_agent->Name, m_agent->Id, m_fileName));
    if (!m_runState)
        m_runState = std::make_unique<TProcedure>(m_agent->Store().engine());
    // The procedure is reused, so it gets the current agent each time, and its variables are
    // cleared so that those of the file opened before do not mix with the new ones.
    m_runState->SetAgent(m_agent);
    m_runState->ClearVars();
    try {
        m_runState->LoadRunState(-1, m_fileName, m_session);
    } catch (const std::exception& e) {
        LogError(e);  // what was read stays listed
    }
    std::vector<std::pair<QString, QStringList>> vars;
    for (const auto& v : m_runState->vars())
        vars.emplace_back(v->Name, v->Values.texts());
    fillVars(*m_runVars, vars);
    QStringList lines;
    for (const auto& branch : m_runState->branches())
        lines << QString::number(branch.SavedLine);
    // Set after the grid is filled, so it replaces whatever a selection event during the filling
    // noted. From here the edit holds line numbers, not a value, and ChangeClick does nothing
    // until an element is selected.
    m_selected = Selected::File;
    m_edit->SetText(lines.isEmpty() ? QString() : lines.join(u',') + u',');
}

void TAgentMonitorFrame::select(Selected kind, int row)
{
    if (!m_ready)
        return;
    const TStringGrid& grid = kind == Selected::AgentVar ? *m_vars : *m_runVars;
    m_selected = kind;
    // The row is kept, not the name; ChangeClick reads name and element from that row when the
    // button is pressed.
    m_selectedRow = row;
    m_edit->SetText(grid.Cells(2, row));
}

void TAgentMonitorFrame::ChangeClick()
{
    if (!m_agent || !m_session || m_selected == Selected::None || m_selected == Selected::File)
        return;
    TStringGrid& grid = m_selected == Selected::AgentVar ? *m_vars : *m_runVars;
    const QString name = grid.Cells(0, m_selectedRow);
    const int element = grid.Cells(1, m_selectedRow).toInt();
    const QString value = m_edit->Text();
    if (name.isEmpty() || value == kMaskedValue)
        return;  // nothing selected, or the mask itself: the secret stays as it is
    if (m_selected == Selected::AgentVar) {
        m_agent->SetVar(name, element, nullptr, value);
    } else {
        // The stored state is changed first. If that is refused, the user sees the message, and
        // both the loaded copy and the grid keep the old value.
        const ActivityAnswer answer = ActivityActions(*m_agent, *m_session).StoreRunStateVar(name, element, value);
        if (!answer.ok) {
            m_window.ShowUserMessage(answer.message);
            return;
        }
        // m_runState exists here: names get into the lower grid only through LoadRunState, which
        // creates it, and an empty name has returned above.
        m_runState->SetVar(name, value, 0, element);
    }
    grid.SetCells(2, m_selectedRow, ShownVariableValue(name, value));
}

}  // namespace zentra
