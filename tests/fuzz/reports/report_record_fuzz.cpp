// Fuzz target of a report's records (kind 10005 with its bands, cells and shapes): the first
// byte is the form file's version, the rest the page record from its kind word. A read
// error is the expected refusal of bad input; what reads must write bytes that read back
// the same, and must render a few pages over a few rows or be refused with a message.

#include "platform/base/exception.h"
#include "reports/report_records.h"
#include "reports/report_renderer.h"
#include "reports/report_script.h"
#include "storage/resources/res_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentra;
using namespace zentra::reports;

namespace {

QByteArray written(const ReportDefinition& report)
{
    TRes out;
    WriteReportPage(out, report);
    return out.Memory();
}

ReportDefinition reread(const QByteArray& bytes)
{
    TRes in(bytes);
    in.ReadKindWord();
    return ReadReportPage(in);
}

void render(ReportDefinition report)
{
    // Pages of any size are only laid out here, never painted.
    RowsReportData data({"A", "B", "C"}, {{"1", "x", "2020"}, {"1", "y", ""}, {"2", "z", "abc"}});
    PlainReportScript script(&data);
    RenderOptions options;
    options.measure = [](const printing::TextItem& item) { return item.box; };
    try {
        ReportRenderer renderer(report, &data, script, options);
        for (int page = 0; page < 4; ++page)
            if (renderer.Render(page).dataEnd)
                break;
    } catch (const ReportError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    TRes in(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    in.Version = 1 + data[0] % 4;
    ReportDefinition report;
    try {
        if (in.ReadKindWord() != 10005)
            return 0;
        QStringList code;
        report = ReadReportPage(in, &code);
    } catch (const EReadError&) {
        return 0;
    }
    const QByteArray first = written(report);
    if (written(reread(first)) != first)
        std::abort();
    render(report);
    return 0;
}
