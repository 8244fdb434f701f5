#pragma once
// The scheduler events' way to the session's database: values bound as parameters,
// dates and times written as the dialect's literals (they are numbers we computed) and
// read back as day numbers, keys checked as integers before they reach a statement, and
// every statement's failure raised, so the event's transaction rolls back.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {
class TZQuery;
class TZThread;
}  // namespace zentra

namespace zentra::sched {

// A figure as the events bind it and answer it: up to 15 significant digits, no trailing zeros.
QString NumberText(double value);

class ScheduleSql {
public:
    explicit ScheduleSql(TZThread& session) : m_session(session) {}

    TZThread& session() const { return m_session; }

    // CDATE('<literal>') of a whole day, and of a time of day.
    QString date(double day) const;
    QString time(double fraction) const;

    // Runs the statement; each row is handed to `row` (the query positioned on it).
    void forEach(const QString& sql, const QStringList& values, const std::function<void(TZQuery&)>& row) const;
    // The first column of the first row as text; empty for no row.
    QString value(const QString& sql, const QStringList& values = {}) const;
    void execute(const QString& sql, const QStringList& values = {}) const;
    // The key of the row just inserted into `table` (its largest; the events run under
    // their action's lock, inside their transaction).
    QString lastKey(const QString& table) const;

private:
    TZThread& m_session;
};

// Column readers of the current row: the text as the database layer renders it (empty
// for NULL or a missing column), a number (0 for NULL or no number), a date or time as
// days (0 for NULL).
QString Text(TZQuery& query, const QString& column);
double Number(TZQuery& query, const QString& column);
double Days(TZQuery& query, const QString& column);
// A time of day (a fraction): dialects that store a time on a day of their own (1900-01-01)
// give the same fraction.
double TimeOfDay(TZQuery& query, const QString& column);

// A key of a request: empty, or an integer written back in plain digits. Anything else
// raises naming `what`.
QString Key(const QString& text, const QString& what);
// A strict integer of a request; raises naming `what`.
int Integer(const QString& text, const QString& what);
// The keys as a list for IN (...): plain integers only; "NULL" for none, so the list
// matches nothing.
QString KeyList(const QStringList& keys);

}  // namespace zentra::sched
