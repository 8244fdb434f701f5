/*
 * Stores what the user reports about a step: notes on the step and its related records, then the
 * outcome and a short reminder on the step itself. Submitting looks up the related keys, adds the
 * notes and updates the step last; rescheduling reads the latest note and only updates the step.
 * Both build the reminder with StepReminderText and write it through updateStep, which stores it
 * locally or asks the server.
 */
#include "scheduling/view/step_status.h"

#include "agents/agent_messages.h"
#include "builtins/system/text_utilities.h"
#include "controls/element_notes.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "workflow/step_completion.h"

namespace zentra::sched {

namespace {

// Returns one text per name in `fields`, in that order, from the first row alone. No row, an
// unknown field and a NULL all give an empty text, so callers cannot tell them apart.
QStringList rowOf(TZThread& session, const QString& statement, const QStringList& values, const QStringList& fields)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = QStringList{statement};
    query.ParamValues = values;
    query.Activate(true);
    QStringList row;
    query.first();
    for (const QString& name : fields) {
        db::Field* f = !query.eof() ? query.findField(name) : nullptr;
        row << (f && !f->isNull() ? f->asString() : QString());
    }
    query.Close();
    return row;
}

// The step table is written by no statement of a user's: a client that does not host the
// application asks the server, which checks that the step is his.
void updateStep(TZThread& session, const StepStatusEntry& entry, const QString& reminder)
{
    // A session without an Application takes the server's way too.
    if (session.Application && session.Application->Local) {
        SetStepStatus(session, entry.stepKey, entry.outcome, reminder);
        return;
    }
    const QStringList reply = ServerAgentReplyTexts(session, QStringLiteral("step_status"),
                                                    {entry.stepKey, QString::number(entry.outcome), reminder});
    // The first text of the reply must be "ok"; otherwise the second is the reason. An empty reply
    // also raises, with the general message.
    if (reply.value(0) != u"ok")
        throw Exception(reply.value(1).isEmpty() ? QStringLiteral("The server did not store the step's status")
                                                 : reply.value(1));
}

}  // namespace

QStringList StepStatusOutcomes()
{
    // The position in this list is the outcome number that is stored, that picks the icon and that
    // kOutcomeNewsletter names, so an entry added in the middle would shift them all.
    return {QString(),
            QStringLiteral("Re-Phone"),
            QStringLiteral("Phone at Date"),
            QStringLiteral("Phone at Date/Time"),
            QStringLiteral("Mail"),
            QStringLiteral("Stop Calling"),
            QStringLiteral("Think more"),
            QStringLiteral("Continue Newsletter")};
}

QString StepReminderText(int outcome, const QString& dateText, const QString& timeText, const QString& note)
{
    if (outcome == kOutcomeNewsletter)
        return note.left(kMaxStepInfo);
    // Date and time stand first, so the cut falls on the note: with 10 characters of date and 8 of
    // time, two blanks make 20 and 70 remain for the note.
    return (dateText + u' ' + timeText + u' ' + note).left(kMaxStepInfo);
}

void SubmitStepStatus(TZThread& session, const StepStatusEntry& entry)
{
    const QStringList owners = rowOf(session,
                                     QStringLiteral("SELECT OV_PROCESS, OV_CONTACT, OV_BUSINESS FROM OV_STEP WHERE "
                                                    "(OV_STEP = :OV_STEP)"),
                                     {entry.stepKey}, {"OV_PROCESS", "OV_CONTACT", "OV_BUSINESS"});
    AddRecordNote(session, QStringLiteral("OV_STEP"), entry.stepKey, entry.note, entry.telephone);
    AddRecordNote(session, QStringLiteral("OV_PROCESS"), owners.value(0), entry.note, entry.telephone);
    if (!IsEmptyOrZero(owners.value(1)))
        AddRecordNote(session, QStringLiteral("OV_CONTACT"), owners.value(1), entry.note, entry.telephone);
    if (!IsEmptyOrZero(owners.value(2)))
        AddRecordNote(session, QStringLiteral("OV_BUSINESS"), owners.value(2), entry.note, entry.telephone);
    updateStep(session, entry, StepReminderText(entry.outcome, entry.dateText, entry.timeText, entry.note));
}

bool RescheduleStepStatus(TZThread& session, const StepStatusEntry& entry)
{
    // The newest note first: the largest key.
    const QString latest = rowOf(session,
                                 QStringLiteral("SELECT NNOTE FROM OV_NOTE WHERE (NTABLE = 'OV_STEP') AND (NREC = "
                                                ":NREC) ORDER BY OV_NOTE DESC"),
                                 {entry.stepKey}, {"NNOTE"})
                               .value(0);
    // An empty note text counts as no note too. The test comes before the choice below, so the
    // newsletter outcome also needs an earlier note, although it uses the typed one.
    if (latest.isEmpty())
        return false;
    const QString note = entry.outcome == kOutcomeNewsletter ? entry.note : latest;
    updateStep(session, entry, StepReminderText(entry.outcome, entry.dateText, entry.timeText, note));
    return true;
}

}  // namespace zentra::sched
