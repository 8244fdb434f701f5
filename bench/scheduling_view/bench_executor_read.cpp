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

#include <string>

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
              << "0" << (i % 2 ? "NONSTARTED" : "STARTED") << MarkedNumberText(10.0 / 1440) << "0";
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

struct BareItem {
    QString caption, key, state;
    double date1 = 0, time1 = 0, time2 = 0, quantity = 0, span = 0;
};
struct BareStaff {
    QString title, key;
    double date = 0, percent = 0;
};

double bareDate(const QString& text)
{
    return double(QDate(1899, 12, 30).daysTo(QDate::fromString(text, QStringLiteral("dd/MM/yyyy"))));
}

double bareTime(const QString& text)
{
    return QTime::fromString(text, QStringLiteral("HH:mm")).msecsSinceStartOfDay() / 86400000.0;
}

// The same walk without the reader: counts, then the fields of each item and staffing.
std::pair<size_t, size_t> bareRead(const QStringList& r)
{
    std::vector<BareItem> items;
    std::vector<BareStaff> staff;
    int at = 7 + 3;
    for (int g = 0; g < kGroups; ++g) {
        at += 5;
        const int n = r[at++].toInt();
        for (int i = 0; i < n; ++i, at += kItemFields) {
            BareItem item;
            item.caption = r[at];
            item.date1 = bareDate(r[at + 1]);
            item.key = r[at + 3];
            item.time1 = bareTime(r[at + 6]);
            item.time2 = bareTime(r[at + 7]);
            item.quantity = MarkedTextToFloat(r[at + 12]);
            item.state = r[at + 17];
            item.span = MarkedTextToFloat(r[at + 18]);
            items.push_back(std::move(item));
        }
        const int s = r[at++].toInt();
        for (int i = 0; i < s; ++i, at += kStaffingFields)
            staff.push_back({r[at + 1], r[at + 2], bareDate(r[at]), MarkedTextToFloat(r[at + 3])});
    }
    return {items.size(), staff.size()};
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
    for (auto _ : state)
        benchmark::DoNotOptimize(bareRead(reply()));
}

BENCHMARK(BM_ExecutorRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Both sides must have read every item and every staffing entry of the day.
    const sched::ExecutorSchedule s = sched::ReadExecutorSchedule(reply(), pickedDay(), false);
    const auto bare = bareRead(reply());
    const size_t items = size_t(kGroups) * kItems, staffed = size_t(kGroups) * kStaffed;
    const bool comparable =
        s.items.size() == items && s.staffing.size() == staffed && bare.first == items && bare.second == staffed;
    if (!comparable)
        std::printf("not comparable: the reader has %zu items and %zu staffing, the bare read %zu and %zu\n",
                    s.items.size(), s.staffing.size(), bare.first, bare.second);
    return bench::RunAndPrintRatio(argc, argv, "BM_ExecutorRead", "BM_BareRead",
                                   "job executor's day read / bare read of the same rows", comparable);
}
