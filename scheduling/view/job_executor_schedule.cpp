/*
 * Turns a schedule reply, a flat list of texts, into the shifts, columns, work items and staffing
 * that the screens draw. One cursor walks the list from front to back, so fields are read in reply
 * order even when they are then dropped; one read too many or too few would shift all that
 * follows. The shifts come first, because the shown rows are measured from the first of them.
 * Groups with their items and staffing follow, then the side lists if the reply has them, and the
 * shift day closes it. Times are fractions of a day and rows are slots of ten minutes.
 */
#include "scheduling/view/job_executor_schedule.h"

#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/view/schedule_layout.h"
#include "scheduling/view/schedule_reply.h"

#include <cmath>

namespace zentra::sched {

namespace {

constexpr int kWaitingItemFields = 5;

// Used for the dates that decide a column: a text ReadDate refuses stops the load instead of
// placing an entry under a wrong column.
double strictDate(const QString& text)
{
    double value = 0;
    if (!ReadDate(text, value))
        throw Exception(QStringLiteral("The date \"%1\" of the schedule is not a date").arg(text));
    return value;
}

// Counts whole hours, so the result is a multiple of six: 06:30 gives 6 hours and row 36. The tiny
// addition keeps an hour stored a hair low, such as 13.9999999999, from falling back to 13.
int rowsOf(double timeOfDay)
{
    return int(std::trunc(timeOfDay * 24 + 1e-9)) * kExecutorSlotsPerHour;
}

// Both dates are floored first, so a time of day in either does not count: 45001.25 against
// 45000.75 gives 1, not 0.
int dayOffset(double date, double pickedDate)
{
    return int(std::floor(date + 1e-9) - std::floor(pickedDate + 1e-9));
}

// The reads follow the reply's field order and cannot be regrouped by meaning. The planned start
// date is read strictly because the item's column is worked out from it.
TStepSched readItem(ReplyCursor& in)
{
    TStepSched s;
    s.caption = in.Text();
    s.sdate1 = strictDate(in.Text());
    const QString comm1 = in.Text();
    // An item without a caption shows the comm1 text, which is read in both cases to keep the
    // cursor in step.
    s.shownText = s.caption.isEmpty() ? comm1 : s.caption;
    s.key = in.Text();
    s.stepKey = in.Text();
    s.sdate2 = ItemDate(in.Text());
    s.stime1 = ItemTime(in.Text());
    s.stime2 = ItemTime(in.Text());
    s.rdate1 = ItemDate(in.Text());
    s.rdate2 = ItemDate(in.Text());
    s.rtime1 = ItemTime(in.Text());
    s.rtime2 = ItemTime(in.Text());
    s.quantity = MarkedTextToFloat(in.Text());
    s.produced = MarkedTextToFloat(in.Text());
    s.useSetup = in.Text() == u"1";
    s.useCleanup = in.Text() == u"1";
    s.useBatch = in.Text() == u"1";
    s.state = in.Text();
    s.span = MarkedTextToFloat(in.Text());
    s.breakTime = MarkedTextToFloat(in.Text());
    s.hasBreak = s.breakTime > 0;
    return s;
}

QString quantityCaption(double quantity, const QString& text)
{
    return QString::number(quantity, 'f', 0) + QStringLiteral(" / ") + text;
}

}  // namespace

// Negative for a time before the first shown row and not capped at the last, so callers clamp it.
// With displayStart 36, 07:20 is slot 44 and gives row 8; the small addition covers a product that
// comes out as 43.9999999.
int ExecutorSchedule::RowOf(double time) const
{
    return int(std::trunc(time * 24 * kExecutorSlotsPerHour + 1e-6)) - displayStart;
}

double ExecutorSchedule::TimeOfRow(int row) const
{
    return double(row + displayStart) / (24.0 * kExecutorSlotsPerHour);
}

// The pointer leads into `shifts` and holds as long as that vector is not changed.
const ExecutorShift* ExecutorSchedule::CurrentShift() const
{
    for (const ExecutorShift& shift : shifts)
        if (shift.key == day.shiftKey)
            return &shift;
    return nullptr;
}

// The colour table doubles as the list of known states. It is asked last, after the two states
// that have their own rule for times and quantity. On false, the item's times and caption stay as
// they were.
bool PlaceExecutorItem(ExecutorItem& item)
{
    const TStepSched& r = item.record;
    const QString& state = r.state;
    if (state == u"NONSTARTED") {
        item.start = r.sdate1 + r.stime1;
        item.end = r.sdate2 + r.stime2;
        item.caption = quantityCaption(r.quantity, r.shownText);
    } else if (state == u"FINISHED") {
        item.start = r.rdate1 + r.rtime1;
        item.end = r.rdate2 + r.rtime2;
        item.caption = quantityCaption(r.produced, r.shownText);
    } else if (ExecutorStateColour(state)) {
        item.start = r.rdate1 + r.rtime1;
        // Begun but not finished: the end is the real start time plus the span, counted on the
        // planned end date. Begun at 08:00 with a span of 0.25, the item ends at 14:00 of that
        // date.
        item.end = r.sdate2 + r.rtime1 + r.span;
        item.caption = quantityCaption(r.quantity, r.shownText);
    } else {
        return false;
    }
    return true;
}

std::optional<QColor> ExecutorStateColour(const QString& state)
{
    return StateColour(state);
}

// The numbers are written blue first, so 0x00FFFF is yellow; overtime gets the pale green.
QColor StaffingColour(const QString& overtimeFlag)
{
    return ColourOfBgr(overtimeFlag == u"1" ? 0xC0DCC0 : 0x00FFFF);
}

// `withSideLists` must match the reply: the shift day stands after the lists, and with the wrong
// flag its fields would be read from the wrong place.
ExecutorSchedule ReadExecutorSchedule(const QStringList& reply, double pickedDate, bool withSideLists)
{
    ExecutorSchedule s;
    ReplyCursor in(reply);

    const int shiftCount = in.Count("shift count");
    if (shiftCount > kExecutorMaxShifts)
        throw Exception(QStringLiteral("A position has at most %1 shifts, the schedule lists %2")
                            .arg(kExecutorMaxShifts)
                            .arg(shiftCount));
    QStringList intMins;
    for (int i = 0; i < shiftCount; ++i) {
        ExecutorShift shift;
        shift.key = in.Text();
        shift.time1 = ShiftTime(in.Text(), "start");
        shift.time2 = ShiftTime(in.Text(), "end");
        shift.fixedBreak = in.Text() == u"1";
        // Both break fields are read for each shift, but the start is parsed as a time just for a
        // fixed break.
        const QString intTime = in.Text();
        const double intMin = MarkedTextToFloat(in.Text());
        shift.startRow = rowsOf(shift.time1);
        shift.endRow = rowsOf(shift.time2);
        if (shift.fixedBreak) {
            shift.breakStart = ShiftTime(intTime, "break");
            shift.breakEnd = shift.breakStart + intMin / (24 * 60);
        }
        s.shifts.push_back(shift);
    }
    if (s.shifts.empty()) {
        s.displayEnd = 24 * kExecutorSlotsPerHour;
        s.activeEnd = s.displayEnd;
    } else {
        // Shifts of 06:00 to 14:00 and 14:00 to 22:00 give displayStart 36 and displayEnd 132 + 12
        // = 144, two hours past the last shift. activeEnd is 132 - 36 = 96, counted from the first
        // shown row.
        s.displayStart = s.shifts.front().startRow;
        s.displayEnd = rowsOf(s.shifts.back().time2) + 2 * kExecutorSlotsPerHour;
        s.activeEnd = s.shifts.back().endRow - s.shifts.front().startRow;
    }
    // Must wait until here: RowOf subtracts displayStart, which is known once all shifts are read.
    for (ExecutorShift& shift : s.shifts)
        if (shift.fixedBreak) {
            shift.breakStartRow = s.RowOf(shift.breakStart);
            shift.breakEndRow = s.RowOf(shift.breakEnd);
        }

    // The position tree: per level its keys, then each position's groups with their items
    // and staffing.
    for (;;) {
        const int level = in.Count("level count");
        if (level == 0)
            break;
        for (int p = 0; p < level; ++p)
            in.Text();
        for (int p = 0; p < level; ++p) {
            const int groups = in.Count("group count");
            for (int g = 0; g < groups; ++g) {
                if (int(s.groups.size()) >= kExecutorMaxGroups)
                    throw Exception(
                        QStringLiteral("A shift day shows at most %1 resource groups").arg(kExecutorMaxGroups));
                auto group = std::make_unique<TResGroup>();
                group->specFlag = in.Text();
                group->title = in.Text();
                const QString id = in.Text();
                (group->specFlag == u"1" ? group->specialKey : group->groupKey) = id;
                group->position = in.Text();
                group->jobFlag = in.Text();
                const int number = int(s.groups.size());
                // Taken before the move: the group itself stays where it is on the heap while the
                // vector of pointers grows, so records can keep this address.
                const TResGroup* held = group.get();
                s.groups.push_back(std::move(group));

                const int rows = in.Count("item count");
                for (int r = 0; r < rows; ++r) {
                    ExecutorItem item;
                    item.record = readItem(in);
                    item.record.group = held;
                    item.record.groupKey = held->groupKey;
                    // One column further right for each day after the picked date. The result can
                    // lie outside the groups, and the window leaves such entries out.
                    item.column = number + dayOffset(item.record.sdate1, pickedDate);
                    // The item's fields are already consumed, so dropping an unknown state leaves
                    // the cursor at the next item.
                    if (PlaceExecutorItem(item))
                        s.items.push_back(std::move(item));
                }
                const int staffed = in.Count("staffing count");
                for (int r = 0; r < staffed; ++r) {
                    ExecutorStaffing staff;
                    const double date = strictDate(in.Text());
                    const QString title = in.Text();
                    staff.record.key = in.Text();
                    staff.record.percent = MarkedTextToFloat(in.Text());
                    staff.record.resourceKey = in.Text();
                    staff.record.overtime = in.Text();
                    staff.record.caption =
                        title + QStringLiteral(" : ") + FloatToStr(staff.record.percent, AppFormatSettings());
                    staff.record.group = held;
                    staff.column = number + dayOffset(date, pickedDate);
                    s.staffing.push_back(std::move(staff));
                }
            }
        }
    }

    if (withSideLists) {
        // A waiting item is five reply items, and they are nearly all that is left: one
        // allocation instead of a dozen growths, each moving every item read so far.
        s.waiting.reserve(std::size_t(in.Remaining() / kWaitingItemFields));
        for (;;) {
            const int level = in.Count("level count");
            if (level == 0)
                break;
            for (int p = 0; p < level; ++p)
                in.Text();
            for (int p = 0; p < level; ++p) {
                const int rows = in.Count("waiting count");
                for (int r = 0; r < rows; ++r) {
                    WaitingItem& w = s.waiting.emplace_back();  // filled where it stays
                    w.dateText = in.Text();
                    w.record.shownText = in.Text();
                    w.record.quantity = MarkedTextToFloat(in.Text());
                    w.record.key = in.Text();
                    w.record.stepKey = in.Text();
                    w.record.sdate1 = w.record.sdate2 = ItemDate(w.dateText);
                    w.quantityText = QString::number(w.record.quantity, 'f', 0);
                }
            }
        }
        const int resources = in.Count("resource count");
        for (int r = 0; r < resources; ++r) {
            // All five fields are read before the mark is tested, so a skipped resource does not
            // shift the next one.
            const QString mark = in.Text();
            StaffableResource res;
            res.record.title = in.Text();
            res.record.key = in.Text();
            res.otherShift = in.Text();
            res.department = in.Text();
            if (!mark.isEmpty())
                continue;  // already staffed in this shift
            res.record.overtime = res.otherShift.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
            s.resources.push_back(std::move(res));
        }
    }

    ShiftDay& d = s.day;
    d.key = in.Text();
    d.shiftKey = in.Text();
    d.positionKey = in.Text();
    d.dateText = in.Text();
    d.state = in.Text();
    d.today = in.Text();
    d.time1 = in.Text();
    d.time2 = in.Text();
    d.intFixed = in.Text();
    d.intTime = in.Text();
    d.intMin = MarkedTextToFloat(in.Text());
    return s;
}

}  // namespace zentra::sched
