// Fuzz target of the table-file imports' reader: a file, as it arrives, read into the
// rows ImportTable inserts and the records ImportDatRecords writes, against a small
// dictionary (HELP with a counter key, texts, a number, a memo, a date and a blob, and
// ACT that its foreign keys may name), with and without a filter. Each input is also
// read with its checksum made right, so mutations reach the rows. A refused file
// (EReadError, or EDatabaseError from the filter over its columns) is the expected
// outcome of bad input; a crash, a hang or any other exception is a fault. Every value
// that passes must render into its statement.

#include "platform/base/exception.h"
#include "platform/db/db_error.h"
#include "platform/format/format_settings.h"
#include "storage/sql/sql_builder.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_export.h"
#include "tests/fuzz/storage/fuzz_dictionary.h"
#include "tests/fuzz/storage/sealed_flat_file.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

namespace {

const TRdb& dictionary()
{
    static const TRdb* schema =
        fuzz::BuildDictionary({{"ACT", "ACT_ID", {{"ACT_ID", 14, 0}, {"ACODE", 1, 10}}, {{"ACT_KEY", "ACT_ID"}}},
                               {"HELP",
                                "HELP_ID",
                                {{"HELP_ID", 14, 0},
                                 {"HCODE", 1, 10},
                                 {"ACT_ID", 3, 0},
                                 {"TXT", 24, 40},
                                 {"AMOUNT", 6, 0},
                                 {"NOTE", 16, 0},
                                 {"DONE", 9, 0},
                                 {"STAMP", 11, 0},
                                 {"PIC", 15, 0}},
                                {{"HELP_KEY", "HELP_ID"}}}});
    return *schema;
}

void exercise(QByteArrayView bytes)
{
    const TSTable& help = *dictionary().FindTable(QStringLiteral("HELP"));
    const FormatSettings& settings = AppFormatSettings();
    for (const QString& dialect : {QStringLiteral("MSACCESS"), QStringLiteral("ORACLE")}) {
        TZFlatTable file;
        try {
            file.loadFromData(bytes, QStringLiteral("fuzz"));
        } catch (const EReadError&) {
            return;
        }
        try {
            for (const auto& values : ReadTableImportRows(file, help, dialect, settings, {}))
                (void)sql::TypedStatement(dialect, {QStringLiteral("INSERT INTO [HELP]")}, values, settings);
        } catch (const EReadError&) {
        }
        for (const QString& filter : {QString(), QStringLiteral("HCODE = 'a' OR (AMOUNT > 2 AND NOT DONE = '')")}) {
            try {
                for (const TDatRecord& record :
                     ReadDatRecords(file, help, filter, QStringLiteral("HCODE"), dialect, settings))
                    (void)sql::TypedStatement(dialect,
                                              {QStringLiteral("UPDATE [HELP]"), QStringLiteral("WHERE ([HELP_ID]=1)")},
                                              record.values, settings);
            } catch (const EReadError&) {
            } catch (const db::EDatabaseError&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    exercise(bytes);
    if (bytes.size() > 4)
        exercise(fuzz::Sealed(bytes));
    return 0;
}
