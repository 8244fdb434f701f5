// Writing 100,000 rows of 10 columns to `.xlsx` and reading them back, each against its
// baseline in the same run: the writer (our workbook, then libxlsxwriter) and the
// row-by-row writer of exports against libxlsxwriter called directly with the same
// cells, the reader (zip, XML, shared strings, styles, cells into the workbook) against a
// bare unzip of every entry and a parse of every XML part. The ratios are printed at the
// end.

#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000, kColumns = 10;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Even columns numbers, odd columns texts (repeating, as real lists repeat their values).
QString TextOf(int row, int column)
{
    return QStringLiteral("item %1-%2").arg(row % 500).arg(column);
}

void WriteBare(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (c % 2 == 0)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 10.0 + c, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), TextOf(r, c).toUtf8().constData(), nullptr);
        }
    }
    workbook_close(book);
}

void WriteOurs(const QString& path)
{
    zentra::office::Workbook book;
    zentra::office::Sheet& sheet = book.AddSheet(QStringLiteral("Data"));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (c % 2 == 0)
                sheet.At(r + 1, c + 1) = {zentra::office::CellKind::Number, 0, r * 10.0 + c, {}};
            else
                sheet.At(r + 1, c + 1) = {zentra::office::CellKind::Text, 0, 0, TextOf(r, c)};
        }
    }
    zentra::office::WriteXlsx(book, path);
}

// Every entry unzipped, every XML part parsed: the least any reader does.
size_t ReadBare(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    size_t nodes = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        pugi::xml_document xml;
        if (xml.load_buffer(bytes.data(), bytes.size()))
            nodes += xml.document_element() ? 1 : 0;
    }
    zip_close(archive);
    return nodes;
}

void XlsxWriteAndRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx")), ours = dir.filePath(QStringLiteral("ours.xlsx"));
    double writeRatio = 0, readRatio = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        WriteBare(bare);
        const double bareWrite = Seconds(start);
        start = Clock::now();
        WriteOurs(ours);
        const double ourWrite = Seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(ReadBare(ours));
        const double bareRead = Seconds(start);
        start = Clock::now();
        const zentra::office::Workbook read = zentra::office::ReadXlsx(ours);
        const double ourRead = Seconds(start);
        if (read.sheets.empty() || read.sheets[0].LastRow() != kRows)
            state.SkipWithError("the workbook did not read back whole");
        writeRatio = ourWrite / bareWrite;
        readRatio = ourRead / bareRead;
        state.counters["write_ms"] = ourWrite * 1000;
        state.counters["libxlsxwriter_ms"] = bareWrite * 1000;
        state.counters["read_ms"] = ourRead * 1000;
        state.counters["unzip_parse_ms"] = bareRead * 1000;
    }
    state.counters["write_ratio_to_libxlsxwriter"] = writeRatio;
    state.counters["read_ratio_to_unzip_parse"] = readRatio;
    std::printf("xlsx write, 100000 x 10, ratio to libxlsxwriter alone: %.2f\n", writeRatio);
    std::printf("xlsx read, 100000 x 10, ratio to bare unzip + XML parse: %.2f\n", readRatio);
}
BENCHMARK(XlsxWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same cells written row by row as they come (how a browse list exports), holding
// one row at a time, against libxlsxwriter called directly.
void WriteStreamed(const QString& path)
{
    zentra::office::WriteXlsxRows(path, QStringLiteral("Data"), [](zentra::office::XlsxRowSink& sheet) {
        zentra::office::Cell cell;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c % 2 == 0)
                    cell = {zentra::office::CellKind::Number, 0, r * 10.0 + c, {}};
                else
                    cell = {zentra::office::CellKind::Text, 0, 0, TextOf(r, c)};
                sheet.Write(r + 1, c + 1, cell);
            }
        }
    });
}

void XlsxStreamedWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx")), ours = dir.filePath(QStringLiteral("rows.xlsx"));
    double ratio = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        WriteBare(bare);
        const double bareWrite = Seconds(start);
        start = Clock::now();
        WriteStreamed(ours);
        const double ourWrite = Seconds(start);
        ratio = ourWrite / bareWrite;
        state.counters["streamed_ms"] = ourWrite * 1000;
        state.counters["libxlsxwriter_ms"] = bareWrite * 1000;
    }
    state.counters["streamed_ratio_to_libxlsxwriter"] = ratio;
    std::printf("xlsx streamed write, 100000 x 10, ratio to libxlsxwriter alone: %.2f\n", ratio);
}
BENCHMARK(XlsxStreamedWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
