#pragma once
// What the workflow's routines share to read and write the process tables (OV_PROCESS,
// OV_STEP and their companions) on a session: the clock they date rows by, dates and
// times as literals of the session's dialect, rows written with bound values, and
// numbers read from texts that may be empty.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

// The application object's clock (tests freeze it), else the system's.
QDateTime WorkflowNow();
// Day numbers: the date part, the time of day, and both.
double WorkflowToday();
double WorkflowTimeOfDay();
double WorkflowNowNumber();

// Quoted literals of the session's dialect.
QString DateLiteral(const TZThread& session, double day);
QString TimeLiteral(const TZThread& session, double time);

// A stored date (or date-time) and a stored time of day read back as one day number; 0
// for empty texts.
double StoredDayNumber(const QString& date, const QString& time);

// A text read as a number, 0 when it is none (an empty column included).
double NumberOf(const QString& text);
qint64 WholeNumberOf(const QString& text);
QString NumberText(double value);

// One row written with its values bound; a column given by Literal goes into the
// statement as it is (a date literal, never a text from outside).
class RowWrite {
public:
    RowWrite& Set(const QString& column, const QString& value);
    RowWrite& Literal(const QString& column, const QString& sql);
    void Insert(TZThread& session, const QString& table) const;
    // UPDATE <table> SET ... WHERE (<keyColumn> = key).
    void Update(TZThread& session, const QString& table, const QString& keyColumn, const QString& key) const;
    bool Empty() const { return m_columns.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_columns;  // column, ":mark" or the literal
    QStringList m_values;
};

}  // namespace zentra
