// A large shift day as the job executor reads it: 200 resource groups of one department,
// each with 50 work items and 3 people staffed, the reply of the server's "ACTIV_EXEC"
// load read into rows, columns, items and staffing. The baseline walks the same reply and
// converts the same fields (dates, times, figures, texts) into plain rows. Printed: the
// reader's time over the bare read's (aim: at most 5), when both read the same items and
// staffing.

#include "bench/support/ratio_reporter.h"
#include "platform/format/marked_number.h"
#include "scheduling/view/job_executor_schedule.h"

#include <QDate>
#include <QTime>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zentra;

namespace {

constexpr int kGroups = 200, kItems = 50, kStaffed = 3;
constexpr int kItemFields = 20, kStaffingFields = 6;
const QString kDay = QStringLiteral("15/12/2026");

double pickedDay()
{
    return double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15)));
}

QString hhmm(int minutes)
{
    return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm"));
}

// One shift 06-14 with a break, one level of one position holding the groups.
QStringList dayReply()
{
    QStringList r{"1", "30", "06:00", "14:00", "1", "10:00", MarkedNumberText(30)};
    r << "1"
      << "1" << QString::number(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        r << "0" << QStringLiteral("Line %1").arg(g) << QString::number(100 + g) << "1"
          << "0";
        r << QString::number(kItems);
        for (int i = 0; i < kItems; ++i) {
            const int start = 6 * 60 + (i % 48) * 10;
            r << QStringLiteral("Item %1").arg(i) << kDay << QStringLiteral("Step text")
              << QString::number(g * 1000 + i) << "60" << kDay << hhmm(start) << hhmm(start + 10) << kDay << kDay
              << hhmm(start) << hhmm(start + 10) << MarkedNumberText(20) << MarkedNumberText(0) << "1"
              << "0"
              << "0" << (i % 2 ? "NONSTARTED" : "WORKING") << MarkedNumberText(10.0 / 1440) << "0";
        }
        r << QString::number(kStaffed);
        for (int s = 0; s < kStaffed; ++s)
            r << kDay << QStringLiteral("Worker %1").arg(s) << QString::number(g * 10 + s) << MarkedNumberText(100)
              << QString::number(500 + s) << "0";
    }
    r << "0";
    r << "7"
      << "30"
      << "1" << kDay << "WORKING" << kDay << "06:00"
      << "14:00"
      << "1"
      << "10:00"
      << "30";
    return r;
}

const QStringList& reply()
{
    static const QStringList r = dayReply();
    return r;
}

// What both sides read of the day, summed: every item's place and caption, every staffing
// entry's column and caption. Equal sums show the bare walk converted what the reader did.
struct DaySums {
    size_t items = 0, staffing = 0;
    double starts = 0, ends = 0, quantities = 0;
    qsizetype captionChars = 0;
    // Times are fractions of a day that the two sides may round apart in the last bits.
    bool operator==(const DaySums& o) const
    {
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); };
        return items == o.items && staffing == o.staffing && near(starts, o.starts) && near(ends, o.ends)
               && near(quantities, o.quantities) && captionChars == o.captionChars;
    }
};

DaySums sumsOf(const sched::ExecutorSchedule& s)
{
    DaySums sums{s.items.size(), s.staffing.size()};
    for (const sched::ExecutorItem& item : s.items) {
        sums.starts += item.start;
        sums.ends += item.end;
        sums.quantities += item.record.quantity + item.record.produced + item.record.breakTime;
        sums.captionChars += item.caption.size() + item.record.key.size() + item.record.stepKey.size();
    }
    for (const sched::ExecutorStaffing& staff : s.staffing)
        sums.captionChars += staff.record.caption.size() + staff.record.key.size() + staff.column;
    return sums;
}

struct BareItem {
    QString caption, shown, key, stepKey, state;
    double sdate1 = 0, sdate2 = 0, rdate1 = 0, rdate2 = 0;
    double stime1 = 0, stime2 = 0, rtime1 = 0, rtime2 = 0;
    double quantity = 0, produced = 0, span = 0, breakTime = 0;
    bool setup = false, cleanup = false, batch = false;
    double start = 0, end = 0;
    QString placedCaption;
};
struct BareStaff {
    QString title, key, resource, overtime, caption;
    double date = 0, percent = 0;
    int column = 0;
};

int digits(const QString& text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i)
        value = value * 10 + text[i].digitValue();
    return value;
}

// "dd/MM/yyyy" as days from 30/12/1899, read digit by digit.
double bareDate(const QString& text)
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(QDate(digits(text, 6, 4), digits(text, 3, 2), digits(text, 0, 2)).toJulianDay() - epoch);
}

// "HH:mm" as a fraction of the day.
double bareTime(const QString& text)
{
    return (digits(text, 0, 2) * 60 + digits(text, 3, 2)) / 1440.0;
}

struct BareDay {
    std::vector<BareItem> items;
    std::vector<BareStaff> staff;
};

// The same walk without the reader: counts, then every field of each item and staffing
// entry the reader keeps, converted, each item placed and captioned by its state.
BareDay bareRead(const QStringList& r)
{
    BareDay day;
    std::vector<BareItem>& items = day.items;
    std::vector<BareStaff>& staff = day.staff;
    const double picked = pickedDay();
    int at = 7 + 3;
    for (int g = 0; g < kGroups; ++g) {
        at += 5;
        const int n = r[at++].toInt();
        for (int i = 0; i < n; ++i, at += kItemFields) {
            BareItem item;
            item.caption = r[at];
            item.sdate1 = bareDate(r[at + 1]);
            item.shown = item.caption.isEmpty() ? r[at + 2] : item.caption;
            item.key = r[at + 3];
            item.stepKey = r[at + 4];
            item.sdate2 = bareDate(r[at + 5]);
            item.stime1 = bareTime(r[at + 6]);
            item.stime2 = bareTime(r[at + 7]);
            item.rdate1 = bareDate(r[at + 8]);
            item.rdate2 = bareDate(r[at + 9]);
            item.rtime1 = bareTime(r[at + 10]);
            item.rtime2 = bareTime(r[at + 11]);
            item.quantity = MarkedTextToFloat(r[at + 12]);
            item.produced = MarkedTextToFloat(r[at + 13]);
            item.setup = r[at + 14] == u"1";
            item.cleanup = r[at + 15] == u"1";
            item.batch = r[at + 16] == u"1";
            item.state = r[at + 17];
            item.span = MarkedTextToFloat(r[at + 18]);
            item.breakTime = MarkedTextToFloat(r[at + 19]);
            if (item.state == u"NONSTARTED") {
                item.start = item.sdate1 + item.stime1;
                item.end = item.sdate2 + item.stime2;
            } else {
                item.start = item.rdate1 + item.rtime1;
                item.end = item.sdate2 + item.rtime1 + item.span;
            }
            item.placedCaption = QString::number(item.quantity, 'f', 0) + QStringLiteral(" / ") + item.shown;
            items.push_back(std::move(item));
        }
        const int s = r[at++].toInt();
        for (int i = 0; i < s; ++i, at += kStaffingFields) {
            BareStaff entry{r[at + 1], r[at + 2], r[at + 4], r[at + 5]};
            entry.date = bareDate(r[at]);
            entry.percent = MarkedTextToFloat(r[at + 3]);
            entry.caption = entry.title + QStringLiteral(" : ") + QString::number(entry.percent);
            entry.column = g + int(entry.date - picked);
            staff.push_back(std::move(entry));
        }
    }
    return day;
}

DaySums sumsOf(const BareDay& day)
{
    DaySums sums{day.items.size(), day.staff.size()};
    for (const BareItem& item : day.items) {
        sums.starts += item.start;
        sums.ends += item.end;
        sums.quantities += item.quantity + item.produced + item.breakTime;
        sums.captionChars += item.placedCaption.size() + item.key.size() + item.stepKey.size();
    }
    for (const BareStaff& entry : day.staff)
        sums.captionChars += entry.caption.size() + entry.key.size() + entry.column;
    return sums;
}

void BM_ExecutorRead(benchmark::State& state)
{
    for (auto _ : state) {
        const sched::ExecutorSchedule s = sched::ReadExecutorSchedule(reply(), pickedDay(), false);
        benchmark::DoNotOptimize(s.items.data());
    }
}

void BM_BareRead(benchmark::State& state)
{
    for (auto _ : state) {
        const BareDay day = bareRead(reply());
        benchmark::DoNotOptimize(day.items.data());
    }
}

BENCHMARK(BM_ExecutorRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Both sides must have read, placed and captioned every item and staffing entry of the
    // day alike.
    const DaySums reader = sumsOf(sched::ReadExecutorSchedule(reply(), pickedDay(), false));
    const DaySums bare = sumsOf(bareRead(reply()));
    const bool comparable =
        reader == bare && reader.items == size_t(kGroups) * kItems && reader.staffing == size_t(kGroups) * kStaffed;
    if (!comparable)
        std::printf("not compared: the reader has %zu items and %zu staffing entries (places %.3f..%.3f, %lld "
                    "caption characters), the bare read %zu and %zu (%.3f..%.3f, %lld)\n",
                    reader.items, reader.staffing, reader.starts, reader.ends,
                    static_cast<long long>(reader.captionChars), bare.items, bare.staffing, bare.starts, bare.ends,
                    static_cast<long long>(bare.captionChars));
    return bench::RunAndPrintRatio(argc, argv, "BM_ExecutorRead", "BM_BareRead",
                                   "job executor's day read / bare read of the same fields (aim <= 5)", comparable);
}
