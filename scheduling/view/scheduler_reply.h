#pragma once
// How the planner control reads the replies of its server commands: item n counts from 1,
// item 2 is "ok" on success and item 3 then the first value (else the reason); numbers
// travel marked. Shared by the control's loading and its actions.

#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"

#include <QString>
#include <QStringList>

#include <cmath>

namespace zentra::sched::reply {

// Reply item n (items count from 1).
inline QString item(const QStringList& reply, int n)
{
    return reply.value(n - 1);
}

inline bool replyOk(const QStringList& reply)
{
    return item(reply, 2) == u"ok";
}

inline double wholeDays(double value)
{
    return std::floor(value + 1e-9);
}

inline bool isInteger(const QString& text)
{
    qint64 value = 0;
    return TryStrToInt64(text, value);
}

inline QString numberText(double value)
{
    return FloatToStr(value, AppFormatSettings());
}

}  // namespace zentra::sched::reply
