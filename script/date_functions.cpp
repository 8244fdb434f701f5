// Built-in functions on dates and times.

#include "platform/base/day_number.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <cmath>

namespace zentra {

QString GreekDayName(const QDate& d);
QString GreekMonthName(const QDate& d);

namespace {

// Goes from text to day number to QDate, so the handlers that need a calendar part read their date
// under the engine's format settings in one place.
QDate dateArg(FunctionCall& c, int i)
{
    return daynum::toDate(StrToDateApp(c.args.at(i), 0, c.engine.format()));
}

void setNumber(FunctionCall& c, double v)
{
    SetNumberResult(c, v);
}

// Every day has its English name, not only Sunday and Monday.
const char* const kEnglishDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// Entries are added with add's default of replacing, so a name registered earlier, such as by
// RegisterFunctionNames, gives way to the handler here. Handlers capture nothing and reach the
// engine through the call, so none of them holds state between calls.
void RegisterDateFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();
    // The date is handled as a count of days, so adding 7 moves it a week on and a negative number
    // moves it back. CallBuiltinFunction presets typeCode to 1, so a handler whose result has
    // another type must set it itself.
    f.add(QStringLiteral("AddDays"), Takes(Date, Number).Returns(Date), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        const double d = StrToDateApp(c.args.at(0), 0, fs) + StrToFloatApp(c.args.at(1), 0, fs);
        c.result = DateToStrApp(d, fs);
        c.typeCode = 6;
    });
    f.add(QStringLiteral("DateToNum"), Takes(Date).Returns(Number),
          [](FunctionCall& c) { setNumber(c, StrToDateApp(c.args.at(0), 0, c.engine.format())); });
    f.add(QStringLiteral("TimeToNum"), Takes(Date).Returns(Number),
          [](FunctionCall& c) { setNumber(c, StrToTimeApp(c.args.at(0), 0, c.engine.format())); });
    f.add(QStringLiteral("NumToDate"), Takes(Number).Returns(Date), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        c.result = DateToStrApp(StrToFloatApp(c.args.at(0), 0, fs), fs);
        c.typeCode = 6;
    });
    f.add(QStringLiteral("NumToTime"), Takes(Number), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        c.result = FormatDateTimeApp(fs.longTimeFormat, StrToFloatApp(c.args.at(0), 0, fs), fs);
        c.typeCode = 6;
    });
    // Truncation goes toward zero: 45000.75 gives 45000 and -1.25 gives -1, where rounding down
    // would give -2.
    f.add(QStringLiteral("DateOf"), Takes(Number).Returns(Number), [](FunctionCall& c) {
        const double v = StrToFloatApp(c.args.at(0), 0, c.engine.format());
        setNumber(c, std::trunc(v));
    });
    // The absolute value keeps the fraction positive for numbers below zero: -1.25 minus its whole
    // part -1 is -0.25, returned as 0.25.
    f.add(QStringLiteral("TimeOf"), Takes(Number).Returns(Number), [](FunctionCall& c) {
        const double v = StrToFloatApp(c.args.at(0), 0, c.engine.format());
        setNumber(c, std::fabs(v - std::trunc(v)));
    });
    const auto month = [](FunctionCall& c) { setNumber(c, dateArg(c, 0).month()); };
    f.add(QStringLiteral("Month"), Takes(Date).Returns(Whole), month);
    f.add(QStringLiteral("MonthOf"), Takes(Date).Returns(Whole), month);
    f.add(QStringLiteral("YearOf"), Takes(Date).Returns(Whole),
          [](FunctionCall& c) { setNumber(c, dateArg(c, 0).year()); });
    f.add(QStringLiteral("DayOf"), Takes(Date).Returns(Whole),
          [](FunctionCall& c) { setNumber(c, dateArg(c, 0).day()); });
    // QDate counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0 and leaves the
    // rest, so adding 1 gives Sunday 1, Monday 2 and Saturday 7.
    f.add(QStringLiteral("DayOfWeek"), Takes(Date).Returns(Whole),
          [](FunctionCall& c) { setNumber(c, dateArg(c, 0).dayOfWeek() % 7 + 1); });
    // Languages "1" and "2" both name the months by their Greek abbreviations; any other
    // language has no month names.
    f.add(QStringLiteral("MonthStr"), Takes(Date, Text), [](FunctionCall& c) {
        const QString& lang = c.args.at(1);
        c.result = (lang == u"1" || lang == u"2") ? GreekMonthName(dateArg(c, 0)) : QString();
        c.typeCode = 1;
    });
    // Only the exact text "1" selects Greek; anything else gives English. The remainder by 7 moves
    // QDate's Sunday from 7 to index 0, where kEnglishDays starts, and keeps the index within the
    // table.
    f.add(QStringLiteral("DayOfWeekStr"), Takes(Date).Optional({Text}), [](FunctionCall& c) {
        const QDate d = dateArg(c, 0);
        c.result = c.args.at(1) == u"1" ? GreekDayName(d) : QString::fromLatin1(kEnglishDays[d.dayOfWeek() % 7]);
    });
    f.add(QStringLiteral("SubtHrs"), Takes(Date, Date).Returns(Number), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        // The second argument is -1 here, not the 0 used elsewhere, because 0 is a valid time
        // (midnight) and the test below needs a negative value to turn away.
        const double from = StrToTimeApp(c.args.at(0), -1, fs), to = StrToTimeApp(c.args.at(1), -1, fs);
        if (from < 0 || to < 0) {
            setNumber(c, 0);
            return;
        }
        double v = to - from;
        if (v < 0)
            v += 1.0 / 24.0;
        setNumber(c, v);
    });
    f.add(QStringLiteral("formatdate"), Takes(Text, Date), [](FunctionCall& c) {
        const ScriptFormatSettings& fs = c.engine.format();
        c.result = FormatDateTimeApp(c.args.at(0), StrToDateApp(c.args.at(1), 0, fs), fs);
    });
    f.add(QStringLiteral("formattime"), Takes(Number), [](FunctionCall& c) {
        double hours = 0;
        // The limit keeps the minutes within qint64 for llround: 1e12 hours is 6e13 minutes. Text
        // that is no number, or a larger value, gives an empty result.
        if (!TryStrToFloatApp(c.args.at(0), hours, c.engine.format()) || std::fabs(hours) > 1e12) {
            c.result.clear();
            return;
        }
        // Whole minutes, rounded, in two digits: 1.9999 is 2:00, never 1:60; 10 is 10:00.
        const qint64 total = std::llround(std::fabs(hours) * 60);
        // The sign is decided after rounding, so -1.5 gives 90 minutes and "-1:30", while -0.001
        // rounds to 0 minutes and reads "0:00" without a minus.
        c.result = QStringLiteral("%1%2:%3")
                       .arg(hours < 0 && total > 0 ? QStringLiteral("-") : QString())
                       .arg(total / 60)
                       .arg(total % 60, 2, 10, QChar(u'0'));
    });
    f.add(QStringLiteral("GetCalDateTime"), Takes().Rest(Text), [](FunctionCall& c) { c.result.clear(); });
}

}  // namespace zentra
