#pragma once
// The activity states of scheduled items and of staffed resources, the day states of a
// shift day, the planner colours of the states and the state machine of the shop floor.
// States travel and are stored as their texts, so the names below are the whole contract.

#include <QString>

#include <cstdint>
#include <optional>

namespace zentra::sched {

// Activity states (STAT of OV_STEP_SCHED, OV_STEP_LOG and OV_RESOURCE_LOG).
inline const QString kNonStarted = QStringLiteral("NONSTARTED");
inline const QString kWorking = QStringLiteral("WORKING");
inline const QString kWorkingStartup = QStringLiteral("WORKING_STARTUP");
inline const QString kWorkingCleanup = QStringLiteral("WORKING_CLEANUP");
inline const QString kOnBreak = QStringLiteral("ON_BREAK");
inline const QString kOnBreakStartup = QStringLiteral("ON_BREAK_STARTUP");
inline const QString kOnBreakCleanup = QStringLiteral("ON_BREAK_CLEANUP");
inline const QString kOnInterrupt = QStringLiteral("ON_INTERRUPT");
inline const QString kOnInterruptStartup = QStringLiteral("ON_INTERRUPT_STARTUP");
inline const QString kOnInterruptCleanup = QStringLiteral("ON_INTERRUPT_CLEANUP");
inline const QString kFinished = QStringLiteral("FINISHED");

// The eleven activity states in their documented order.
const QString* ActivityStatesBegin();
inline constexpr int kActivityStateCount = 11;

// Day states (SSTATUS of OV_POS_SHIFT_DAY): NONSTARTED, WORKING, ON_BREAK, FINISHED. A
// shift day of a position starts NONSTARTED, the users' calendar day WORKING.
bool IsDayStarted(const QString& dayState);  // WORKING, ON_BREAK or FINISHED

// Colours are 24-bit $BBGGRR values, as the planners paint captions.
inline constexpr std::uint32_t kColourYellow = 0x00FFFF;
inline constexpr std::uint32_t kColourWhite = 0xFFFFFF;
inline constexpr std::uint32_t kColourDarkRed = 155;  // $00009B
inline constexpr std::uint32_t kColourRed = 255;      // $0000FF
inline constexpr std::uint32_t kColourOlive = 0x008080;

// The caption colour an item of `state` gets when items are coloured by state; none for a
// state that keeps the colour the item has.
std::optional<std::uint32_t> StateCaptionColour(const QString& state);
// The caption colour of an item of step `itemStep` when the items of `step` are shown.
std::uint32_t RelatedItemColour(const QString& itemStep, const QString& step);

// The new activity state after a shop-floor event (the full table: start events set
// their state whatever came before, a break or interruption follows the working state it
// breaks, a restart returns to it; every other pair keeps the state).
QString NextStepState(const QString& event, const QString& current);

// The new day state after a shift event; start_shift_overtime and unknown events keep it.
QString NextDayState(const QString& event, const QString& current);

}  // namespace zentra::sched
