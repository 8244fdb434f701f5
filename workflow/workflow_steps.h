#pragma once
// Steps a running agent creates for its process: jobs for users or positions, event
// steps finished from outside, and information steps. The attributes of the next step
// wait in the agent's "__step_*" variables; each creator reads and clears the ones it
// uses, so an attribute applies to exactly one step. A step made in WAIT mode puts the
// creating branch to waiting: the agent is woken for it when it is finished.

#include <QString>
#include <QStringList>

namespace zentra {

class TAgent;
class TProcedure;
class TZThread;

enum class StepKind { Job, Event, Info };

struct StepRequest {
    StepKind kind = StepKind::Job;
    QString code;
    QString user;      // jobs and information steps
    QString position;  // jobs and information steps
    QString startOffsetDays;
    QStringList parameters;  // up to ten
    bool wait = false;
};

// Creates the step in one transaction of the session (rolled back and raised on any
// failure) and returns its key. `creator` is the calling procedure: its current branch
// is recorded with the step and, for a WAIT step, put to waiting.
QString CreateStep(TAgent& agent, TProcedure& creator, TZThread& session, const StepRequest& request);

// The index (1-based) of the activity with that code in "__step_code"; 0 when none.
int ActivityIndex(const TAgent& agent, const QString& code);

// bpm_service: runs the validation code of the activity named `service` in a procedure of
// its own with the parameters; its errors are swallowed.
void RunStepService(TAgent& agent, TZThread& session, const QString& service, const QStringList& parameters);

// Sets a pending step attribute (one of the setters); the three with a related record
// also add a step information item.
void SetStepInfo(TAgent& agent, TZThread* session, const QStringList& fourTexts);

}  // namespace zentra
