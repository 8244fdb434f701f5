/*
 * Fills the benchmark tables through the data layer, then times plain SQLite loops over them in
 * rows per second. FillBenchDatabase has to run first, because BareRead selects from T and
 * BareInsert adds to W. RawHandle lets those loops run on the very connection the data layer
 * opened.
 */
#include "bench/support/sqlite_baseline.h"

#include "platform/db/connection.h"
#include "platform/db/parameters.h"
#include "platform/db/sqlite_driver.h"

#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>

namespace zentra::bench {

// Clock counts the calling thread's CPU time, so `since` must have been taken on the same thread.
double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void FillBenchDatabase(db::Connection& db)
{
    db.execute("CREATE TABLE [T] ([ID] AUTOINCREMENT, [CODE] STRING(10), [NAME] STRING(40), [AMOUNT] DOUBLE, "
               "[D] DATETIME)");
    db.execute("CREATE TABLE [W] ([ID] AUTOINCREMENT, [CODE] STRING(10), [NAME] STRING(40), [AMOUNT] DOUBLE)");
    // One transaction spans all the inserts; otherwise SQLite would commit each row separately.
    db.beginTrans();
    db::Parameters p;
    p.refresh({"C", "N", "A", "D"});
    for (int i = 0; i < kReadRows; ++i) {
        // Codes repeat every 1000 rows: row 1234 gets "00234".
        p.setValue("C", QString::number(i % 1000).rightJustified(5, u'0'));
        p.setValue("N", QStringLiteral("Πελάτης αριθμός %1").arg(i));
        p.setValue("A", i * 1.25);
        // Dates repeat every 2000 rows: row 2005 gets 6 January 2020.
        p.setValue("D", QDateTime(QDate(2020, 1, 1).addDays(i % 2000), QTime(0, 0)));
        db.execute("INSERT INTO T (CODE, NAME, AMOUNT, D) VALUES (:C, :N, :A, :D)", &p);
    }
    db.commitTrans();
}

sqlite3* RawHandle(db::Connection& db)
{
    // The cast is unchecked, so the connection must be using SqliteDriver.
    return static_cast<db::SqliteDriver&>(db.driver()).handle();
}

double BareRead(sqlite3* db, ReadTotals* totals)
{
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        // Adds the byte length plus one for non-null text, so "00234" adds 6.
        sum += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) != nullptr);
        sum += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) != nullptr);
        sum += int64_t(sqlite3_column_double(st, 3));
        sum += sqlite3_column_bytes(st, 4) + (sqlite3_column_text(st, 4) != nullptr);
        if (totals)
            totals->add(sqlite3_column_int64(st, 0), sqlite3_column_double(st, 3));
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    // Divides the constant, not a count of rows read, so T must hold exactly kReadRows rows.
    return kReadRows / seconds(start);
}

double BareInsert(sqlite3* db)
{
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO W (CODE, NAME, AMOUNT) VALUES (?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kInsertRows; ++i) {
        const QByteArray code = QByteArray::number(i);
        const QByteArray name = QStringLiteral("Όνομα %1").arg(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since the buffers die with each pass while
        // the bindings outlast the reset.
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i * 0.5);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return kInsertRows / seconds(start);
}

}  // namespace zentra::bench
