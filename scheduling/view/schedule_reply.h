#pragma once
// Reading the scheduling events' replies: their items in order, counts checked, and the
// times and dates as the database renders their columns. Shared by the planner control's
// schedule and the job executor's, which read the same item rows.

#include <QString>
#include <QStringList>

namespace zentra::sched {

// Reads the reply's items strictly in order; a missing item reads empty, so a short reply
// fails at its next count rather than past the end.
class ReplyCursor {
public:
    explicit ReplyCursor(const QStringList& reply, int first = 0) : m_reply(reply), m_next(first) {}
    QString Text() { return m_reply.value(m_next++); }
    // The next item as a count; a text that is none throws, naming `what` and its place.
    int Count(const char* what);
    // Items not read yet: a bound for the rows still to come.
    int Remaining() const { return qMax(0, int(m_reply.size()) - m_next); }

private:
    const QStringList& m_reply;
    int m_next;
};

// A time of day as the database renders its column: a time, or a date and time whose date
// is the day the dialect keeps times on (30/12/1899 in the Access flavour).
bool ReadTimeOfDay(const QString& text, double& value);
// The shift's `what` time; throws when the text is no time.
double ShiftTime(const QString& text, const char* what);
// An item's time, 0 for none.
double ItemTime(const QString& text);
// A date column's text, with or without the time its type carries; false for none.
bool ReadDate(const QString& text, double& value);
// An item's date, 0 for none.
double ItemDate(const QString& text);

}  // namespace zentra::sched
