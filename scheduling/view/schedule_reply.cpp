/*
 * Converts reply texts to counts, times and dates, held as days with the time of day as the
 * fraction; the Shift and Count readers throw on bad text, while the Item readers return 0.
 */
#include "scheduling/view/schedule_reply.h"

#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"

#include <cmath>
#include <cstdint>

namespace zentra::sched {

int ReplyCursor::Count(const char* what)
{
    const QString text = Text();
    qint64 value = 0;
    // Parsed as 64 bits so that a value too large for int is refused here instead of being cut by
    // the cast.
    if (!TryStrToInt64(text, value) || value < 0 || value > INT32_MAX)
        throw Exception(QStringLiteral("The schedule's %1 \"%2\" (item %3) is not a count")
                            .arg(QLatin1String(what), text)
                            .arg(m_next + 1));
    return int(value);
}

bool ReadTimeOfDay(const QString& text, double& value)
{
    if (TryStrToTime(text, value, AppFormatSettings()))
        return true;
    if (!TryStrToDateTime(text, value, AppFormatSettings()))
        return false;
    // Drops the date part: 45000.25 becomes 0.25, which is 06:00.
    value -= std::floor(value);
    return true;
}

double ShiftTime(const QString& text, const char* what)
{
    double value = 0;
    if (!ReadTimeOfDay(text, value))
        throw Exception(QStringLiteral("The shift's %1 \"%2\" is not a time").arg(QLatin1String(what), text));
    return value;
}

double ItemTime(const QString& text)
{
    double value = 0;
    // An unreadable time and midnight both give 0.
    return ReadTimeOfDay(text, value) ? value : 0;
}

bool ReadDate(const QString& text, double& value)
{
    if (!TryStrToDateTime(text, value, AppFormatSettings()))
        return false;
    // The epsilon keeps a value a hair below a whole day from falling to the day before.
    value = std::floor(value + 1e-9);
    return true;
}

double ItemDate(const QString& text)
{
    double value = 0;
    return ReadDate(text, value) ? value : 0;
}

}  // namespace zentra::sched
