// The flat table against the bare row store it keeps its rows in, in the same run:
// filling rows the way exports and page caches do (every value assigned as text) and
// reading them back; a save of the table against writing the same number of bytes as one
// block; and a load of the table against a bare parse of the same file into the same
// columns (read whole, checksum, every text checked as UTF-8, numbers decoded, texts kept
// in one vector per column). Each figure is the table's rate as a share of the bare rate;
// the load's is printed only when both hold the same totals.

#include "platform/db/row_store.h"
#include "storage/tables/flat_table.h"

#include <QByteArrayView>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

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

// What a load must give back, summed: every text's bytes, every number.
struct Totals {
    int64_t rows = 0;
    int64_t textBytes = 0;
    double reals = 0;
    int64_t integers = 0;
    bool operator==(const Totals&) const = default;
};

// The table's four columns as a bare program would keep them.
struct BareColumns {
    std::vector<std::string> codes, names;
    std::vector<double> amounts;
    std::vector<int64_t> numbers;
};

// A bare parse of the table file the bench saves (four fields: two texts, a float, an
// integer): the same bytes read and checked as the table's loader reads them.
class BareParse {
public:
    explicit BareParse(const QByteArray& data) : m_data(data) {}

    bool run(BareColumns& out)
    {
        const auto* p = reinterpret_cast<const Bytef*>(m_data.constData());
        const qsizetype size = m_data.size();
        if (size < 20)
            return false;
        uint32_t stored;
        std::memcpy(&stored, m_data.constData() + size - 4, 4);
        if (crc32(0, p, uInt(size - 4)) != stored)
            return false;
        m_end = size - 4;
        m_pos = 12;  // magic, version, flags
        const uint64_t fields = varint();
        std::vector<int> types;
        for (uint64_t f = 0; f < fields; ++f) {
            if (!utf8(text()))
                return false;
            types.push_back(static_cast<unsigned char>(m_data[m_pos++]));
            varint();
        }
        for (uint64_t i = varint(); i > 0; --i) {  // indexes: none here
            text();
            varint();
            for (uint64_t k = varint(); k > 0; --k)
                varint();
        }
        const uint64_t rows = varint();
        out.codes.reserve(rows);
        out.names.reserve(rows);
        out.amounts.reserve(rows);
        out.numbers.reserve(rows);
        for (uint64_t r = 0; r < rows; ++r) {
            ++m_pos;  // the presence map: every field is set
            const std::string_view code = text();
            const std::string_view name = text();
            if (!utf8(code) || !utf8(name))
                return false;
            out.codes.emplace_back(code);
            out.names.emplace_back(name);
            double amount;
            std::memcpy(&amount, m_data.constData() + m_pos, 8);
            m_pos += 8;
            out.amounts.push_back(amount);
            const uint64_t z = varint();
            out.numbers.push_back(int64_t(z >> 1) ^ -int64_t(z & 1));
        }
        return m_pos == m_end;
    }

private:
    uint64_t varint()
    {
        uint64_t v = 0;
        for (int shift = 0; m_pos < m_end; shift += 7) {
            const auto b = static_cast<unsigned char>(m_data[m_pos++]);
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    std::string_view text()
    {
        const auto n = qsizetype(varint());
        const std::string_view t(m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return t;
    }
    static bool utf8(std::string_view t) { return QByteArrayView(t.data(), qsizetype(t.size())).isValidUtf8(); }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
};

Totals totalsOf(const BareColumns& c)
{
    Totals t;
    t.rows = int64_t(c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
        t.textBytes += int64_t(c.codes[i].size() + c.names[i].size());
        t.reals += c.amounts[i];
        t.integers += c.numbers[i];
    }
    return t;
}

Totals totalsOf(TZFlatTable& table)
{
    Totals t;
    for (table.first(); !table.eof(); table.next()) {
        ++t.rows;
        t.textBytes += table.field(0).asString().toUtf8().size() + table.field(1).asString().toUtf8().size();
        t.reals += table.field(2).asFloat();
        t.integers += table.field(3).asInteger();
    }
    return t;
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

// Saving against writing a block of the file's size; loading against a bare parse of it.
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
    bool same = true;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            QFile f(dir.filePath("B.BIN"));
            f.open(QIODevice::WriteOnly);
            f.write(block);
        }
        const double bareWrite = 1 / seconds(start);
        start = Clock::now();
        BareColumns columns;
        bool parsed = false;
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray data = f.readAll();
            parsed = BareParse(data).run(columns);
        }
        const double bareLoad = 1 / seconds(start);
        start = Clock::now();
        table.saveToFile(path);
        const double save = 1 / seconds(start);
        start = Clock::now();
        TZFlatTable in;
        in.loadFromFile(path);
        const double load = 1 / seconds(start);
        in.open();
        same = same && parsed && totalsOf(columns) == totalsOf(in);
        saveRatio = save / bareWrite;
        loadRatio = load / bareLoad;
        state.counters["file_bytes"] = double(bytes);
        state.counters["save_ms"] = 1000 / save;
        state.counters["load_ms"] = 1000 / load;
        state.counters["bare_parse_ms"] = 1000 / bareLoad;
    }
    state.counters["save_ratio_to_bare_write"] = saveRatio;
    if (same) {
        state.counters["load_ratio_to_bare"] = loadRatio;
        state.SetLabel("aim: load_ratio_to_bare >= 0.30");
    } else
        state.SkipWithError("the bare parse and the table's load hold different rows: no load ratio");
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra

BENCHMARK_MAIN();
