// The flat table against the bare row store it keeps its rows in, in the same run:
// filling rows the way exports and page caches do (every value assigned as text) and
// reading them back, and a save and load of the table against writing and reading the
// same number of bytes as one block. Each figure is the table's rate as a share of the
// bare rate.

#include "platform/db/row_store.h"
#include "storage/tables/flat_table.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace zentra {
namespace {

constexpr int kRows = 100'000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

QString nameOf(int i)
{
    return QStringLiteral("Πελάτης αριθμός %1").arg(i);
}

// The bare store: texts straight into cells, numbers parsed from the same texts.
double bareFill(db::RowStore& store)
{
    const auto start = Clock::now();
    store.reset(4);
    for (int i = 0; i < kRows; ++i) {
        const int row = store.appendRow();
        const QByteArray code = QByteArray::number(i % 1000);
        store.setText(row, 0, std::string_view(code.constData(), size_t(code.size())));
        const QByteArray name = nameOf(i).toUtf8();
        store.setText(row, 1, std::string_view(name.constData(), size_t(name.size())));
        store.setFloat(row, 2, QString::number(i * 1.25).toDouble());
        store.setInteger(row, 3, QString::number(i).toLongLong());
    }
    int64_t sum = 0;
    for (int row = 0; row < store.rowCount(); ++row)
        sum += store.text(store.cell(row, 1)).size() + int64_t(store.cell(row, 2).real) + store.cell(row, 3).integer;
    benchmark::DoNotOptimize(sum);
    return kRows / seconds(start);
}

void defineTable(TZFlatTable& t)
{
    t.addFieldDef("CODE", db::FieldType::String, 10);
    t.addFieldDef("NAME", db::FieldType::WideString, 40);
    t.addFieldDef("AMOUNT", db::FieldType::Float);
    t.addFieldDef("N", db::FieldType::Integer);
}

double tableFill(TZFlatTable& t)
{
    const auto start = Clock::now();
    t.close();
    t.clearDefinitions();
    defineTable(t);
    t.open();
    TZFlatField& code = t.field(0);
    TZFlatField& name = t.field(1);
    TZFlatField& amount = t.field(2);
    TZFlatField& n = t.field(3);
    for (int i = 0; i < kRows; ++i) {
        t.append();
        code.setAsString(QString::number(i % 1000));
        name.setAsString(nameOf(i));
        amount.setAsString(QString::number(i * 1.25));
        n.setAsString(QString::number(i));
        t.post();
    }
    int64_t sum = 0;
    for (t.first(); !t.eof(); t.next())
        sum += name.asString().size() + int64_t(amount.asFloat()) + n.asInteger();
    benchmark::DoNotOptimize(sum);
    return kRows / seconds(start);
}

void FillAndReadRows(benchmark::State& state)
{
    db::RowStore store;
    TZFlatTable table;
    double ratio = 0;
    for (auto _ : state) {
        const double bare = bareFill(store);
        const double flat = tableFill(table);
        ratio = flat / bare;
        state.counters["bare_rows_per_s"] = bare;
        state.counters["table_rows_per_s"] = flat;
    }
    state.counters["ratio_to_bare"] = ratio;
}
BENCHMARK(FillAndReadRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving against writing a block of the file's size, loading against reading it back.
void SaveAndLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    TZFlatTable table;
    tableFill(table);
    table.close();
    const QString path = dir.filePath("T.DAT");
    table.saveToFile(path);
    const qint64 bytes = QFile(path).size();
    const QByteArray block(bytes, 'x');
    double saveRatio = 0, loadRatio = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            QFile f(dir.filePath("B.BIN"));
            f.open(QIODevice::WriteOnly);
            f.write(block);
        }
        const double bareWrite = 1 / seconds(start);
        start = Clock::now();
        {
            QFile f(dir.filePath("B.BIN"));
            f.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(f.readAll().size());
        }
        const double bareRead = 1 / seconds(start);
        start = Clock::now();
        table.saveToFile(path);
        const double save = 1 / seconds(start);
        start = Clock::now();
        TZFlatTable in;
        in.loadFromFile(path);
        const double load = 1 / seconds(start);
        saveRatio = save / bareWrite;
        loadRatio = load / bareRead;
        state.counters["file_bytes"] = double(bytes);
        state.counters["save_ms"] = 1000 / save;
        state.counters["load_ms"] = 1000 / load;
        state.counters["bare_read_ms"] = 1000 / bareRead;
    }
    state.counters["save_ratio_to_bare_write"] = saveRatio;
    state.counters["load_ratio_to_bare_read"] = loadRatio;
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra

BENCHMARK_MAIN();
