#pragma once
// The agent monitor, page "Agent Control Panel" of the activity window: the agent's
// variables element by element, the run-state files the instance saved, and the
// variables of one such state once a file is opened (double click or Enter). A selected
// element shows in the edit below; "Change" writes the edit's text back: into the
// window's agent (sent to the server when the window is saved), or, for a run-state
// variable, at once into the state the instance sleeps in, on the server under the
// agent's activation lock, so the agent reads it on its next activation. Secrets a
// variable may hold are shown masked (secret_values.h).

#include "platform/ui/ext_controls.h"

#include <QString>

#include <memory>

namespace zentra {

class TActivityWindow;
class TAgent;
class TButton;
class TEdit;
class TListBox;
class TProcedure;
class TStringGrid;
class TZThread;

class TAgentMonitorFrame : public TPanel {
    ZENTRA_CLASS
public:
    TAgentMonitorFrame(TComponent* owner, TActivityWindow& window);
    ~TAgentMonitorFrame() override;

    // Fills the lists for the agent; a refresh appends the files found again.
    void ShowAgent(TAgent& agent, TZThread& session);
    // Reads run-state file `row` of the file list into the lower list.
    void LoadRunState(int row);
    // "Change": the selected element becomes the edit's text.
    void ChangeClick();

    TStringGrid* Vars() const { return m_vars; }
    TStringGrid* RunStateVars() const { return m_runVars; }
    TListBox* Files() const { return m_files; }
    TEdit* ValueEdit() const { return m_edit; }
    TButton* ChangeButton() const { return m_change; }

private:
    enum class Selected { None, AgentVar, RunStateVar, File };
    void fillVars(TStringGrid& grid, const std::vector<std::pair<QString, QStringList>>& vars);
    void select(Selected kind, int row);

    TActivityWindow& m_window;
    TAgent* m_agent = nullptr;
    TZThread* m_session = nullptr;
    std::unique_ptr<TProcedure> m_runState;
    QString m_fileName;
    TStringGrid* m_vars = nullptr;
    TStringGrid* m_runVars = nullptr;
    TListBox* m_files = nullptr;
    TEdit* m_edit = nullptr;
    TButton* m_change = nullptr;
    Selected m_selected = Selected::None;
    int m_selectedRow = 0;
    bool m_ready = false;
};

}  // namespace zentra
