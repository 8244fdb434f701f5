#pragma once
// "Set Status" of a step in the planner's step list: the user records the outcome of an
// activity (mostly a call to a contact), a note and when to act next. The note goes to
// OV_NOTE for the step, its process, its contact and its business partner; the outcome
// and a short reminder go to the step (PRIORITY, STEP_INFO). The window (OpenStepStatusForm)
// is thin: what it stores is here, every value bound.

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

namespace sched {

// The outcomes in the list's order: 0 is the empty one, 7 "Continue Newsletter".
QStringList StepStatusOutcomes();
constexpr int kOutcomeNewsletter = 7;
constexpr int kMaxStepInfo = 90;

// What the step keeps as its reminder: the note alone for the newsletter outcome, else the
// date, the time and the note, one blank between; at most 90 characters.
QString StepReminderText(int outcome, const QString& dateText, const QString& timeText, const QString& note);

struct StepStatusEntry {
    QString stepKey;
    int outcome = -1;  // -1: no item of the list chosen
    QString note, dateText, timeText;
    bool telephone = false;
};

// "Post": the note for the step and its process, and for its contact and business partner
// when the step has them; then the step's outcome and reminder. Raises on a failed statement
// (the notes written before it stay).
void SubmitStepStatus(TZThread& session, const StepStatusEntry& entry);
// "Reschedule": the step's reminder dated again with its latest note (the newsletter outcome
// keeps the typed note); no note is written. False, changing nothing, when the step has no
// note yet.
bool RescheduleStepStatus(TZThread& session, const StepStatusEntry& entry);

}  // namespace sched

// The modal "Set Activity Status" window for a step.
void OpenStepStatusForm(TZThread& session, const QString& stepKey);

}  // namespace zentra
