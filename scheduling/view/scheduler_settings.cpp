/*
 * Applies a SetScheduler option text to the planner's settings and reads a day count from text. A
 * key that is missing or has an empty value leaves its setting alone, so successive calls build on
 * one another. Names come through the caller's lookup function.
 */
#include "scheduling/view/scheduler_settings.h"

#include "builtins/forms/form_field_values.h"
#include "platform/format/number_text.h"

#include <QStringList>

#include <algorithm>

namespace zentra::sched {

namespace {

bool isInteger(const QString& text)
{
    qint64 value = 0;
    return TryStrToInt64(text, value);
}

// A key that is no integer names no row: asking would only put the text into a statement.
QString lookupByKey(const ValueLookup& lookup, const QString& statement, const QString& key)
{
    // An unset lookup would throw when called, so it gives the empty string too.
    return isInteger(key) && lookup ? lookup(statement, {key}) : QString();
}

}  // namespace

void ApplySchedulerOptions(SchedulerSettings& settings, const QString& options, const ValueLookup& lookup)
{
    auto value = [&](const char* key) { return GetOptionValue(options, QLatin1String(key)); };
    if (const QString data = value("DATA"); !data.isEmpty())
        settings.dataGroup = data;
    if (const QString mode = value("MODE"); !mode.isEmpty())
        settings.mode = mode;
    if (const QString user = value("USERID"); !user.isEmpty()) {
        settings.userId = user;
        settings.userName =
            lookupByKey(lookup, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER=:OV_USER)"), user);
        settings.userGroupId = lookupByKey(
            lookup,
            QStringLiteral(
                "SELECT OV_RESOURCE_GROUP FROM OV_RESOURCE_GROUP WHERE (RTYPE='OV_USER') AND (RECID=:RECID)"),
            user);
        settings.userResourceId = lookupByKey(
            lookup, QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE WHERE (RTYPE='OV_USER') AND (RECID=:RECID)"),
            user);
        // A new user drops the former user's position and title. POSID is applied after this, so
        // "POSID=3;USERID=5" still ends with position 3.
        settings.positionId.clear();
        settings.title.clear();
    }
    if (const QString position = value("POSID"); !position.isEmpty()) {
        settings.positionId = position;
        settings.title =
            lookupByKey(lookup, QStringLiteral("SELECT POS_D FROM OV_POS WHERE (OV_POS=:OV_POS)"), position);
    }
    if (const QString days = value("DAYS"); !days.isEmpty()) {
        settings.daysText = days;
        qint64 count = 0;
        // Text that is no integer counts as 5 days here, while daysText keeps it as written.
        settings.dayCount = TryStrToInt64(days, count) ? int(count) : 5;
    }
    if (const QString view = value("VIEW"); !view.isEmpty())
        settings.viewOnly = view == u"1";
}

int DayCountOfText(const QString& text)
{
    qint64 count = 0;
    if (!TryStrToInt64(text, count))
        return 1;
    // Clamped while still 64 bits wide, so a huge number cannot wrap in the int: 40 gives 31, 0
    // gives 1.
    return int(std::clamp<qint64>(count, 1, kMaxDays));
}

}  // namespace zentra::sched
