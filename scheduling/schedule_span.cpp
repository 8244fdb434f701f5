#include "scheduling/schedule_span.h"

#include "platform/base/exception.h"
#include "platform/format/marked_number.h"
#include "scheduling/scheduler_protocol.h"

#include <QStringList>

#include <cmath>

namespace zentra::sched {

namespace {

constexpr double kMillisecondsPerDay = 24.0 * 60 * 60 * 1000;
// Times less than a millisecond apart are one time: texts and sums of day numbers leave
// smaller differences.
constexpr double kSameInstant = 1 / kMillisecondsPerDay;

}  // namespace

std::vector<Break> ParseBreakList(const QString& text)
{
    const QStringList fields = text.split(u';');
    bool ok = false;
    const int count = fields.value(0).trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("The break list \"%1\" does not start with a number of breaks").arg(text));
    if (count < 0 || count > kMaxBreaks)
        throw Exception(QStringLiteral("A break list holds at most %1 breaks, not %2").arg(kMaxBreaks).arg(count));
    std::vector<Break> breaks;
    for (int i = 1; i <= count; ++i)
        breaks.push_back({MarkedTextToFloat(fields.value(2 * i - 1)), MarkedTextToFloat(fields.value(2 * i))});
    return breaks;
}

QString BreakListText(const std::vector<Break>& breaks)
{
    QStringList fields{QString::number(breaks.size())};
    for (const Break& b : breaks)
        fields << MarkedNumberText(b.start) << MarkedNumberText(b.end);
    return fields.join(u';');
}

void StretchOverBreak(ItemTimes& item, const std::vector<Break>& breaks)
{
    // Dates and times are summed as differences first: a day number carries five digits
    // before the point that a time of day would otherwise lose at its end.
    const double days = item.date2 - item.date1;
    const double net = days + (item.time2 - item.time1) - item.breakTime;
    item.time2 = item.time1 + net - days;
    item.breakTime = 0;
    item.hasBreak = false;
    for (const Break& b : breaks) {
        if (item.time1 - kSameInstant <= b.start && b.start <= item.time2 + kSameInstant) {
            item.hasBreak = true;
            item.breakTime = b.end - b.start;
            item.time2 = item.time1 + net - days + item.breakTime;
            break;
        }
    }
    item.span = days + (item.time2 - item.time1);
}

ItemTimes PlaceItem(double start, double length, double breakTime, const std::vector<Break>& breaks)
{
    ItemTimes item;
    item.date1 = std::floor(start);
    // To the millisecond: a start sent as one number (day and time) would otherwise miss a
    // break that starts at the very same time by the digits the day number takes.
    item.time1 = std::round((start - item.date1) * kMillisecondsPerDay) / kMillisecondsPerDay;
    item.date2 = item.date1 + std::floor(item.time1 + length);
    item.time2 = item.time1 + length - (item.date2 - item.date1);
    item.span = length;
    item.breakTime = breakTime;
    StretchOverBreak(item, breaks);
    return item;
}

}  // namespace zentra::sched
