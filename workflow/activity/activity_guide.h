#pragma once
// The guide of one activity, the page "Job Material" of the activity window: the step's
// jobs (the buttons its process code defined for it) and, when the application asks for
// them, fixed extra lines (notes, help, the process's history and status, the step's
// resources, delivery date and parameters, and for developers the agent's stored code).
// A double click or Enter on a line runs its script: a job's compiled block, or an extra
// line's command text. The data comes from the server ("GetUserActivityData").

#include "platform/ui/ext_controls.h"

#include <QString>

#include <vector>

namespace zentra {

class TActivityWindow;
class TAgent;
class TStringGrid;
class TZThread;

class TActivityGuide : public TPanel {
    ZENTRA_CLASS
public:
    // A step shows at most this many lines and uses job numbers 1 to it.
    static constexpr int kMaxLines = 50;

    TActivityGuide(TComponent* owner, TActivityWindow& window);
    ~TActivityGuide() override;

    // Fills the guide for the window's agent, whose variables receive the server's data.
    void LoadActivity(TAgent& agent, TZThread& session);
    // Runs the line of grid row `row` (from 0), as a double click does.
    void RunLine(int row);
    // A step with exactly one job runs it as soon as the window is shown.
    void RunSingleJob();

    TStringGrid* Jobs() const { return m_jobs; }
    int LineCount() const { return int(m_lines.size()); }
    // What a line runs: a job's block, or an extra line's command text.
    QString LineScript(int row) const;
    // The guide a "ShowAgentCode" handle names, when it is alive.
    static TActivityGuide* FromHandle(const QString& handle);
    QString Handle() const;
    // Opens the agent's stored code of that kind ("action_code", "validation_code",
    // "production_code" with a job number) in its edit form; nothing when none is stored.
    void ShowAgentCode(const QString& kind, int job);

    // Each channel c of the colour becomes c + (255 - c) × percent / 100, rounded.
    static TColor LightenColor(TColor color, int percent);

private:
    struct Line {
        QString text;
        QString script;  // a job's block ("proc …" … "end") or a command text
        bool job = false;
        int lighten = -1;  // the extra lines' shade of purple
    };
    void addExtraLines(const QString& user, bool developer, int jobCount);
    QString var(const QString& name, int element = 0) const;
    // The step's job of the line numbered `n` (from 1), or none yet.
    QString jobOf(int n);

    TActivityWindow& m_window;
    TStringGrid* m_jobs = nullptr;
    TAgent* m_agent = nullptr;
    TZThread* m_session = nullptr;
    int m_step = 0;
    QString m_expertFlag;
    QString m_recordIds[kMaxLines + 1];
    QString m_jobKeys[kMaxLines + 1];
    std::vector<Line> m_lines;
};

}  // namespace zentra
