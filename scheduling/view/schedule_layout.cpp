/*
 * Turns the flat text reply into a ScheduleLayout that can be drawn without further parsing.
 * ReadSchedule drives one ReplyCursor through the whole reply, so the order of the read calls is
 * the format and a read added or dropped shifts everything after it. Shifts come first, since the
 * axis is computed from them and the break slots from the axis; groups with their items follow,
 * and equal header titles are merged last. The zoom and colour functions at the ends keep no
 * state.
 */
#include "scheduling/view/schedule_layout.h"

#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/view/schedule_reply.h"

#include <cmath>

namespace zentra::sched {

namespace {

constexpr int kMinUnit = 5;
constexpr int kMaxUnit = 30;
constexpr int kUnitStep = 5;
constexpr int kCaptionListSize = 10;

int wholeHour(double timeOfDay)
{
    return int(std::trunc(timeOfDay * 24 + 1e-9));
}

// Takes exactly twenty items, one per Text() call, in column order. Only the planned date must be
// valid, because the planner row is computed from it; the other dates and times fall back to 0.
StepSched readItemRow(ReplyCursor& in)
{
    StepSched s;
    s.title = in.Text();
    const QString sdate1 = in.Text();
    if (!ReadDate(sdate1, s.sdate1))
        throw Exception(QStringLiteral("The planned date \"%1\" of a scheduled item is not a date").arg(sdate1));
    s.comm1 = in.Text();
    s.itemKey = in.Text();
    s.stepKey = in.Text();
    s.sdate2 = ItemDate(in.Text());
    s.stime1 = ItemTime(in.Text());
    s.stime2 = ItemTime(in.Text());
    s.rdate1 = ItemDate(in.Text());
    s.rdate2 = ItemDate(in.Text());
    s.rtime1 = ItemTime(in.Text());
    s.rtime2 = ItemTime(in.Text());
    s.quant0 = MarkedTextToFloat(in.Text());
    s.quant1 = MarkedTextToFloat(in.Text());
    s.useSetup = in.Text() == u"1";
    s.useCleanup = in.Text() == u"1";
    s.useBatch = in.Text() == u"1";
    s.state = in.Text();
    s.stime = MarkedTextToFloat(in.Text());
    s.breakTime = MarkedTextToFloat(in.Text());
    return s;
}

// Appends one group, its captions for each day and its item rows. The group number is taken before
// the push, so it is the 1-based index the items store.
void readGroup(ReplyCursor& in, ScheduleLayout& layout, const ReadContext& context, ResGroup group)
{
    if (int(layout.groups.size()) >= kMaxGroups)
        throw Exception(QStringLiteral("A schedule shows at most %1 resource groups").arg(kMaxGroups));
    // Every title goes in here, repeated ones too; ReadSchedule removes the repeats once all
    // groups are read.
    layout.headerGroups.push_back(group.title);
    const int number = int(layout.groups.size()) + 1;
    // The design's caption list holds ten slots: the first keeps its text, groups 1 to 9 fill
    // the rest, later groups have no slot and so no drawn title.
    if (number < layout.groupCaptionList.size())
        layout.groupCaptionList[number] = group.title;
    for (int d = 0; d < context.dayCount; ++d)
        layout.positionCaptions.append(
            FormatDateTime(QStringLiteral("ddd d/m"), context.pickedDate + d, AppFormatSettings()));
    layout.groups.push_back(group);

    const int rows = in.Count("item count");
    for (int r = 0; r < rows; ++r) {
        StepSched item = readItemRow(in);
        item.group = number;
        item.groupKey = group.groupKey;
        // Rows run group by group, one per day. With 7 days, an item of group 2 planned two days
        // after the picked date gets (2 - 1) * 7 + 2 = 9. Both dates are floored first, so a time
        // part cannot shift the row.
        item.position = (number - 1) * context.dayCount
                        + int(std::floor(item.sdate1 + 1e-9) - std::floor(context.pickedDate + 1e-9));
        // Schedule mode puts the quantity, rounded to a whole number, before the text, as in "120
        // / Milling".
        if (context.mode == kModeSched)
            item.caption = QString::number(item.quant0, 'f', 0) + QStringLiteral(" / ") + item.ShownText();
        else
            item.caption = item.ShownText();
        layout.items.push_back(std::move(item));
    }
}

}  // namespace

std::optional<int> ZoomedIn(int unitMinutes)
{
    // From 10 the step gives 5; from 5 it would give 0, which is below the minimum, so there is no
    // result.
    if (unitMinutes - kUnitStep < kMinUnit)
        return std::nullopt;
    return unitMinutes - kUnitStep;
}

std::optional<int> ZoomedOut(int unitMinutes)
{
    if (unitMinutes >= kMaxUnit)
        return std::nullopt;
    return unitMinutes + kUnitStep;
}

// Takes the start of the first shift and the end of the last, so the list must be in time order.
// Shifts from 06:00 to 22:00 at 6 slots an hour give displayStart 36, displayEnd (22 + 2) * 6 =
// 144 and activeEnd (22 - 6) * 6 = 96; activeStart stays 0.
TimeAxis AxisOfShifts(const std::vector<ShiftEntry>& shifts, int slotsPerHour)
{
    TimeAxis axis;
    if (shifts.empty()) {
        axis.displayEnd = axis.activeEnd = 24 * slotsPerHour;
        return axis;
    }
    const int firstHour = wholeHour(ShiftTime(shifts.front().time1, "start"));
    const int lastHour = wholeHour(ShiftTime(shifts.back().time2, "end"));
    axis.displayStart = firstHour * slotsPerHour;
    axis.displayEnd = (lastHour + 2) * slotsPerHour;
    axis.activeEnd = (lastHour - firstHour) * slotsPerHour;
    return axis;
}

// Needs the finished axis, as slots are stored relative to displayStart. A 30 minute break at
// 10:00, with 6 slots an hour and displayStart 36, runs from 60 - 36 = 24 to 63 - 36 = 27.
void PlaceBreaks(std::vector<ShiftEntry>& shifts, const TimeAxis& axis, int slotsPerHour)
{
    for (ShiftEntry& shift : shifts) {
        // Cleared first, so a shift without a fixed break ends with zeros; its break texts are not
        // parsed and may be empty.
        shift.breakStart = shift.breakEnd = 0;
        shift.breakStartSlot = shift.breakEndSlot = 0;
        if (!shift.HasFixedBreak())
            continue;
        shift.breakStart = ShiftTime(shift.intTime, "break");
        shift.breakEnd = shift.breakStart + MarkedTextToFloat(shift.intMin) / (24 * 60);
        // A small epsilon: 10:00 is 0.41666.. days and must give slot 60, not 59.
        shift.breakStartSlot = int(std::trunc(slotsPerHour * shift.breakStart * 24 + 1e-9)) - axis.displayStart;
        shift.breakEndSlot = int(std::trunc(slotsPerHour * shift.breakEnd * 24 + 1e-9)) - axis.displayStart;
    }
}

ScheduleLayout ReadSchedule(const QStringList& reply, int first, const ReadContext& context)
{
    ScheduleLayout layout;
    // Slot 0 belongs to the corner cell and keeps "1"; group 1 writes to slot 1.
    for (int i = 1; i <= kCaptionListSize; ++i)
        layout.groupCaptionList.append(QString::number(i));
    ReplyCursor in(reply, first);

    // Only schedule mode sends a shift block. Reading it in another mode would swallow the item
    // count that comes next.
    if (context.mode == kModeSched) {
        const int count = in.Count("shift count");
        if (count > kMaxShifts)
            throw Exception(
                QStringLiteral("A position has at most %1 shifts, the schedule lists %2").arg(kMaxShifts).arg(count));
        for (int i = 0; i < count; ++i) {
            ShiftEntry shift;
            shift.key = in.Text();
            shift.time1 = in.Text();
            shift.time2 = in.Text();
            shift.intFixed = in.Text();
            shift.intTime = in.Text();
            shift.intMin = in.Text();
            layout.shifts.push_back(shift);
        }
        layout.hasShifts = true;
    }
    // With no shifts, as in calendar mode, this yields the whole day.
    layout.axis = AxisOfShifts(layout.shifts, context.slotsPerHour);
    PlaceBreaks(layout.shifts, layout.axis, context.slotsPerHour);

    // The corner caption must go in before any group, so that planner row p finds its caption at
    // index p + 1.
    layout.positionCaptions.append(QString());
    if (context.mode == kModeSched) {
        // Levels repeat until a count of 0; a bad count leaves the loop by exception. Each level
        // holds its position keys, then for each position a group count and the groups, each group
        // followed directly by its items.
        for (;;) {
            const int level = in.Count("level count");
            if (level == 0)
                break;
            if (level > kMaxPositionsPerLevel)
                throw Exception(
                    QStringLiteral("A level of the schedule holds at most %1 positions").arg(kMaxPositionsPerLevel));
            for (int p = 0; p < level; ++p)
                in.Text();  // the positions' keys: the groups carry their own
            for (int p = 0; p < level; ++p) {
                const int groups = in.Count("group count");
                for (int g = 0; g < groups; ++g) {
                    ResGroup group;
                    in.Text();  // the special flag: this control shows plain groups only
                    group.title = in.Text();
                    group.groupKey = in.Text();
                    group.positionKey = in.Text();
                    group.jobFlag = in.Text();
                    readGroup(in, layout, context, group);
                }
            }
        }
    } else if (context.mode == kModeUser) {
        // The calendar reply has no group row and starts with the item count, so the single group
        // is built from the context.
        ResGroup group;
        group.title = context.userName;
        group.groupKey = context.userGroupId;
        readGroup(in, layout, context, group);
    }

    // Equal captions show one header group: the first stays, later ones go.
    for (int i = int(layout.headerGroups.size()) - 1; i >= 0; --i)
        for (int j = 0; j < int(layout.headerGroups.size()); ++j)
            if (j != i && layout.headerGroups[j] == layout.headerGroups[i]) {
                // Walking from the back means an erase does not move the entries still to be
                // visited. For A, B, A the last A matches index 0 and goes, leaving A, B. The
                // break is needed because index i no longer names the compared entry.
                layout.headerGroups.erase(layout.headerGroups.begin() + i);
                break;
            }
    // A reply without groups keeps the planner's earlier row count instead of dropping it to zero.
    layout.positionCount = layout.headerGroups.empty() ? context.previousPositionCount
                                                       : context.dayCount * int(layout.headerGroups.size());
    return layout;
}

QString RotatedHeaderTitle(const ScheduleLayout& layout, int cell, int dayCount)
{
    // The first test also protects the modulo and the division from a day count of 0. With 7 days,
    // cell 7 shows slot 1, cell 14 slot 2 and cell 8 nothing; a slot past the list reads empty.
    if (dayCount <= 0 || cell % dayCount != 0)
        return {};
    return layout.groupCaptionList.value(cell / dayCount);
}

// The lowest byte is red and the third is blue, the reverse of the usual RRGGBB: 0x800000 becomes
// a dark blue, and 155 a red of strength 155.
QColor ColourOfBgr(unsigned value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::optional<QColor> StateColour(const QString& state)
{
    static const std::vector<std::pair<QString, unsigned>> colours = {
        {QStringLiteral("NONSTARTED"), 0x00FFFF},       {QStringLiteral("WORKING"), 155},
        {QStringLiteral("WORKING_STARTUP"), 0x800000},  {QStringLiteral("WORKING_CLEANUP"), 0x800080},
        {QStringLiteral("ON_INTERRUPT"), 255},          {QStringLiteral("ON_INTERRUPT_STARTUP"), 255},
        {QStringLiteral("ON_INTERRUPT_CLEANUP"), 255},  {QStringLiteral("ON_BREAK"), 0xC0DCC0},
        {QStringLiteral("ON_BREAK_STARTUP"), 0xC0DCC0}, {QStringLiteral("ON_BREAK_CLEANUP"), 0xC0DCC0},
        {QStringLiteral("FINISHED"), 0x008080},
    };
    // The match is exact, including case.
    for (const auto& [name, value] : colours)
        if (name == state)
            return ColourOfBgr(value);
    return std::nullopt;
}

QColor BreakColour()
{
    return ColourOfBgr(0xC0DCC0);
}

// Same value as the NONSTARTED state: red and green full, so yellow.
QColor NewItemColour()
{
    return ColourOfBgr(0x00FFFF);
}

}  // namespace zentra::sched
