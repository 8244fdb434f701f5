#pragma once
// A time of day kept in a date column (a chat line's, a note's) reads back with the date it
// sits on: "30/12/1899 10:30:05" on the embedded database, "01/01/1900 10:30:05" on SQL
// Server. What shows it wants the time alone.

#include <QString>

namespace zentra::sql {

// The time of the text a date column gives back; a text that is a time already (perhaps
// with its AM or PM) stays as it is.
inline QString StoredTimeOfDay(const QString& stored)
{
    const QString text = stored.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0 || text.left(blank).contains(u':'))
        return text;
    return text.mid(blank + 1);
}

}  // namespace zentra::sql
