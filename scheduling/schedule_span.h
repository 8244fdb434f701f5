#pragma once
// The arithmetic of an item's span over the shift breaks, shared by the server's events
// and the planner: the break list text, the break stretching and the span of an item
// placed at a point for a length. Everything is in days (dates as day numbers, times of
// day as fractions).

#include <QString>

#include <vector>

namespace zentra::sched {

struct Break {
    double start = 0, end = 0;  // times of day
};

// "count;start1;end1;..." with the times as marked number texts. The count is read as a
// strict integer (an empty text is none); more than kMaxBreaks breaks, or a negative
// count, is refused. Raises with a message.
std::vector<Break> ParseBreakList(const QString& text);
QString BreakListText(const std::vector<Break>& breaks);

struct ItemTimes {
    double date1 = 0, date2 = 0, time1 = 0, time2 = 0;
    double breakTime = 0;
    bool hasBreak = false;
    double span = 0;  // STIME: end - start, the break included
};

// Recomputes the end for the net duration (the span less the current break) and takes
// the first break in list order that starts inside the unbroken span [time1, time2],
// ends included: the end moves past it. Only the end's time of day moves; the dates stay.
void StretchOverBreak(ItemTimes& item, const std::vector<Break>& breaks);

// An item placed at `start` (date and time) for `length` days: the dates are the whole
// days of its start and end, then `breakTime` is the break it already spans and the
// breaks stretch it.
ItemTimes PlaceItem(double start, double length, double breakTime, const std::vector<Break>& breaks);

}  // namespace zentra::sched
