// The report's rows written to a workbook: row 1 the data's field names, then every record,
// numbers as numbers and dates as dates, the rest as texts. The sheet is written as its rows
// come, so memory stays flat however many rows there are.

#include "reports/report_document.h"

#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "reports/report_definition.h"

namespace zentra::reports {

namespace {

constexpr int kMaxSheetRows = 1'048'576;  // what a sheet holds, its heading row included

office::Cell exportCell(const QString& text, int type)
{
    office::Cell cell;
    double value = 0;
    const FormatSettings& settings = AppFormatSettings();
    if (type == value_type::Number && TryStrToFloat(text, value, settings)) {
        cell.kind = office::CellKind::Number;
        cell.number = value;
    } else if ((type == value_type::Date || type == value_type::DateTime) && TryStrToDateTime(text, value, settings)) {
        cell.kind = office::CellKind::Date;
        cell.number = value;
    } else if (!text.isEmpty()) {
        cell.kind = office::CellKind::Text;
        cell.text = text;
    }
    return cell;
}

}  // namespace

int ExportReportRows(ReportData& data, const QString& path)
{
    int written = 0;
    office::WriteXlsxRows(path, QStringLiteral("Δεδομένα"), [&](office::XlsxRowSink& sink) {
        const QStringList fields = data.FieldNames();
        std::vector<int> types;
        for (int c = 0; c < fields.size(); ++c) {
            sink.Write(1, c + 1, exportCell(fields[c], value_type::Text));
            types.push_back(data.FieldType(fields[c]));
        }
        for (data.First(); !data.Eof() && written + 1 < kMaxSheetRows; data.Next()) {
            ++written;
            for (int c = 0; c < fields.size(); ++c)
                sink.Write(written + 1, c + 1, exportCell(data.FieldText(fields[c]), types[size_t(c)]));
        }
    });
    return written;
}

}  // namespace zentra::reports
