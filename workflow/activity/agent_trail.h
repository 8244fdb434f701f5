#pragma once
// Two more pages of the activity window for developers and owners: "Values", the values
// the agent's code declared worth showing ("__disp_values_count" entries of
// "__disp_values", each "description;variable;unit"), and "Agent Database Trail", the
// instance's process record, its steps and the jobs of the step chosen in the steps grid.

#include "platform/ui/ext_controls.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TAgent;
class TEdit;
class TStringGrid;
class TZThread;

class TAgentValuesFrame : public TPanel {
    ZENTRA_CLASS
public:
    explicit TAgentValuesFrame(TComponent* owner);
    void ShowValues(TAgent& agent);
    TStringGrid* Values() const { return m_values; }

private:
    TStringGrid* m_values = nullptr;
};

class TAgentTrailFrame : public TPanel {
    ZENTRA_CLASS
public:
    // A process lists at most this many steps.
    static constexpr int kMaxSteps = 1000;

    explicit TAgentTrailFrame(TComponent* owner);
    void ShowProcess(TAgent& agent, TZThread& session);
    // The step of steps-grid row `row` (from 1) becomes the current one, its jobs listed.
    void ChooseStep(int row);

    TStringGrid* Steps() const { return m_steps; }
    TStringGrid* Jobs() const { return m_jobs; }
    // The process field of that caption ("User Owner", "Comment" …).
    TEdit* Field(const QString& caption) const;
    QString CurrentStep() const { return m_currentStep; }

private:
    void fillJobs(const QString& step);
    TZThread* m_session = nullptr;
    TStringGrid* m_steps = nullptr;
    TStringGrid* m_jobs = nullptr;
    std::vector<std::pair<QString, TEdit*>> m_fields;
    QStringList m_stepKeys;  // by steps-grid row - 1
    QString m_currentStep;
};

}  // namespace zentra
