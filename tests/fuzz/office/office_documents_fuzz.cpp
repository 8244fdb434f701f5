// Fuzz target of the `.xlsx` reader and the `.docx` filler. Each input is read as a
// workbook and as a document under small limits; a refusal (EOfficeError) is the
// expected outcome of bad input, a crash, a hang, a huge allocation or any other
// exception is a fault. A document that opens is filled with a mark, a form field, a
// variable and a table cell, as the Word built-ins would.

#include "office/docx_document.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"

#include <cstddef>
#include <cstdint>

using namespace zentra::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    XlsxLimits limits;
    limits.zip.maxEntryBytes = 4 << 20;
    limits.zip.maxTotalBytes = 8 << 20;
    limits.maxCells = 200000;
    try {
        const Workbook book = ReadXlsxBytes(bytes, QStringLiteral("fuzz.xlsx"), limits);
        for (const Sheet& sheet : book.sheets) {
            for (const auto& [key, cell] : sheet.Cells())
                (void)CellValueText(cell), (void)book.Style(cell.style);
        }
    } catch (const EOfficeError&) {
    }
    try {
        DocxDocument doc = DocxDocument::FromBytes(bytes, QStringLiteral("fuzz.docx"), limits.zip);
        doc.ReplaceMark(QStringLiteral("__X"), QStringLiteral("value"));
        doc.FillFormFields([](const QString&) { return std::optional<QString>(QStringLiteral("f")); });
        doc.AddVariable(QStringLiteral("V"), QStringLiteral("v"));
        doc.UpdateVariableFields();
        try {
            doc.AppendToTableCell(1, 1, 1, QStringLiteral("c"));
        } catch (const EOfficeError&) {
        }
        (void)doc.BodyText();
    } catch (const EOfficeError&) {
    }
    return 0;
}
