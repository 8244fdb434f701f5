// Reading through the dialect-aware query and posting through the table dataset of a
// session, against bare SQLite calls on the same file in the same run: each figure is
// the session layer's rate as a share of the bare rate.

#include "core/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sqlite_driver.h"
#include "storage/db_connection.h"
#include "storage/zquery.h"
#include "storage/ztable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace zentra {
namespace {

constexpr int kReadRows = 100'000;
constexpr int kInsertRows = 10'000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Fixture {
    QTemporaryDir dir;
    TZThread session;

    Fixture()
    {
        session.Connection = std::make_unique<db::Connection>();
        db::Connection& db = *session.Connection;
        db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb"));
        db.open();
        session.SqlFlavour = db::sqlFlavourOf(db.provider());
        db.execute("CREATE TABLE [T] ([ID] AUTOINCREMENT, [CODE] STRING(10), [NAME] STRING(40), [AMOUNT] DOUBLE, "
                   "[D] DATETIME)");
        db.execute("CREATE TABLE [W] ([ID] AUTOINCREMENT, [CODE] STRING(10), [NAME] STRING(40), [AMOUNT] DOUBLE)");
        db.beginTrans();
        db::Parameters p;
        p.refresh({"C", "N", "A", "D"});
        for (int i = 0; i < kReadRows; ++i) {
            p.setValue("C", QString::number(i % 1000).rightJustified(5, u'0'));
            p.setValue("N", QStringLiteral("Πελάτης αριθμός %1").arg(i));
            p.setValue("A", i * 1.25);
            p.setValue("D", QDateTime(QDate(2020, 1, 1).addDays(i % 2000), QTime(0, 0)));
            db.execute("INSERT INTO T (CODE, NAME, AMOUNT, D) VALUES (:C, :N, :A, :D)", &p);
        }
        db.commitTrans();
    }

    sqlite3* raw() { return static_cast<db::SqliteDriver&>(session.Connection->driver()).handle(); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

const char* const kSelect = "SELECT ID, CODE, NAME, AMOUNT, D FROM T";

double bareRead(sqlite3* db)
{
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        sum += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) != nullptr);
        sum += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) != nullptr);
        sum += int64_t(sqlite3_column_double(st, 3));
        sum += sqlite3_column_bytes(st, 4) + (sqlite3_column_text(st, 4) != nullptr);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return kReadRows / seconds(start);
}

double queryRead(TZThread& session)
{
    const auto start = Clock::now();
    TZQuery q(&session);
    q.SQL = QStringList{QString::fromLatin1(kSelect)};
    q.Activate(true);
    db::Field& id = q.Field(0);
    db::Field& code = q.Field(1);
    db::Field& name = q.Field(2);
    db::Field& amount = q.Field(3);
    db::Field& date = q.Field(4);
    int64_t sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        sum += id.asInteger();
        sum += code.asString().size();
        sum += name.asString().size();
        sum += int64_t(amount.asFloat());
        sum += int64_t(date.asFloat());
    }
    benchmark::DoNotOptimize(sum);
    return kReadRows / seconds(start);
}

void ReadRowsThroughQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    double ratio = 0;
    for (auto _ : state) {
        const double bare = bareRead(f.raw());
        const double query = queryRead(f.session);
        ratio = query / bare;
        state.counters["bare_rows_per_s"] = bare;
        state.counters["query_rows_per_s"] = query;
    }
    state.counters["ratio_to_bare"] = ratio;  // aim: at least 0.5
}
BENCHMARK(ReadRowsThroughQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

double bareInsert(sqlite3* db)
{
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO W (CODE, NAME, AMOUNT) VALUES (?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kInsertRows; ++i) {
        const QByteArray code = QByteArray::number(i);
        const QByteArray name = QStringLiteral("Όνομα %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i * 0.5);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return kInsertRows / seconds(start);
}

double tablePost(TZThread& session)
{
    const auto start = Clock::now();
    SessionBeginTrans(&session);
    TZTable t(&session);
    t.SetTableName("W");
    t.Activate(true);
    db::Field& code = t.FieldByName("CODE");
    db::Field& name = t.FieldByName("NAME");
    db::Field& amount = t.FieldByName("AMOUNT");
    for (int i = 0; i < kInsertRows; ++i) {
        t.Append();
        code.setAsString(QString::number(i));
        name.setAsString(QStringLiteral("Όνομα %1").arg(i));
        amount.setAsFloat(i * 0.5);
        t.Post();
    }
    SessionCommitTrans(&session);
    return kInsertRows / seconds(start);
}

void PostRowsThroughTable(benchmark::State& state)
{
    Fixture& f = fixture();
    double ratio = 0;
    for (auto _ : state) {
        f.session.Connection->execute("DELETE FROM W");
        const double bare = bareInsert(f.raw());
        f.session.Connection->execute("DELETE FROM W");
        const double table = tablePost(f.session);
        ratio = table / bare;
        state.counters["bare_rows_per_s"] = bare;
        state.counters["table_rows_per_s"] = table;
    }
    state.counters["ratio_to_bare"] = ratio;  // aim: at least 0.5
}
BENCHMARK(PostRowsThroughTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra

BENCHMARK_MAIN();
