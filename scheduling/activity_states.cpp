/*
 * Holds the rules for the states of steps and shift days. Two functions take an event and the
 * current state and return the next one, changing nothing themselves, and an event they do not
 * know leaves the state as it was. The others list the states, tell whether a day has started and
 * choose colours.
 */
#include "scheduling/activity_states.h"

namespace zentra::sched {

namespace {

const QString kStates[kActivityStateCount] = {
    kNonStarted,     kWorking,     kWorkingStartup,     kWorkingCleanup,     kOnBreak, kOnBreakStartup,
    kOnBreakCleanup, kOnInterrupt, kOnInterruptStartup, kOnInterruptCleanup, kFinished};

}  // namespace

const QString* ActivityStatesBegin()
{
    return kStates;
}

bool IsDayStarted(const QString& dayState)
{
    // A day on break or finished counts as started too.
    return dayState == kWorking || dayState == kOnBreak || dayState == kFinished;
}

std::optional<std::uint32_t> StateCaptionColour(const QString& state)
{
    if (state == kNonStarted)
        return kColourYellow;
    if (state == kWorking)
        return kColourDarkRed;
    if (state == kOnInterrupt)
        return kColourRed;
    if (state == kFinished)
        return kColourOlive;
    // The startup, cleanup and break states have no colour of their own.
    return std::nullopt;
}

std::uint32_t RelatedItemColour(const QString& itemStep, const QString& step)
{
    return itemStep == step ? kColourYellow : kColourWhite;
}

QString NextStepState(const QString& event, const QString& current)
{
    // Finishing a step leads to kWorking, not to kFinished.
    if (event == u"start_step" || event == u"finish_step")
        return kWorking;
    if (event == u"start_step_startup")
        return kWorkingStartup;
    if (event == u"start_step_cleanup")
        return kWorkingCleanup;
    if (event == u"start_step_break" || event == u"interrupt_step") {
        const bool pause = event == u"start_step_break";
        if (current == kWorking)
            return pause ? kOnBreak : kOnInterrupt;
        if (current == kWorkingStartup)
            return pause ? kOnBreakStartup : kOnInterruptStartup;
        if (current == kWorkingCleanup)
            return pause ? kOnBreakCleanup : kOnInterruptCleanup;
        // Only work in progress can be paused, so interrupting a step on break leaves it on break.
        return current;
    }
    // Returns to the phase that was paused: kOnBreakCleanup goes back to kWorkingCleanup.
    if (event == u"restart_step") {
        if (current == kOnBreak || current == kOnInterrupt)
            return kWorking;
        if (current == kOnBreakStartup || current == kOnInterruptStartup)
            return kWorkingStartup;
        if (current == kOnBreakCleanup || current == kOnInterruptCleanup)
            return kWorkingCleanup;
    }
    return current;
}

QString NextDayState(const QString& event, const QString& current)
{
    if (event == u"start_shift_work" || event == u"stop_shift_break")
        return kWorking;
    if (event == u"start_shift_break")
        return kOnBreak;
    if (event == u"stop_shift_work")
        return kFinished;
    return current;
}

}  // namespace zentra::sched
