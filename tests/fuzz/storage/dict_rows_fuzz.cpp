// Fuzz target of the row check of dictionary imports: a file, as an installation package
// carries it, read as a flat table and checked against a dictionary table like the
// system's field list (a counter key, the owning table's name, texts and a number), for
// each SQL flavour. Each input is also tried with its checksum made right. A refused file
// (EReadError) is the expected outcome of bad input; a crash, a hang or any other
// exception is a fault. Every row that passes must render into its INSERT.

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "storage/resources/dict_file_rows.h"
#include "storage/tables/flat_table.h"
#include "tests/fuzz/storage/fuzz_dictionary.h"
#include "tests/fuzz/storage/sealed_flat_file.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

namespace {

const TSTable& fieldList()
{
    static const TRdb* schema =
        fuzz::BuildDictionary({{"OV_ESYS22",
                                "FIELD",
                                {{"FIELD", 14, 0}, {"TABLE", 1, 30}, {"FLDNAME", 1, 30}, {"DTYPE", 3, 0}},
                                {{"ESYS22_KEY", "FIELD"}}}});
    return *schema->FindTable(QStringLiteral("OV_ESYS22"));
}

void exercise(const QByteArray& bytes)
{
    for (const char* flavour : {"MSACCESS", "MSSQLSERVER", "ORACLE"}) {
        TZFlatTable file;
        try {
            file.loadFromData(bytes, QStringLiteral("fuzz"));
        } catch (const EReadError&) {
            return;
        }
        const TDictRowCheck check{QStringLiteral("CUST"), QStringLiteral("TABLE"), QStringLiteral("FIELD"),
                                  QString::fromLatin1(flavour), QStringLiteral("fuzz")};
        try {
            for (const auto& values : ReadDictionaryRows(file, fieldList(), check, AppFormatSettings()))
                (void)sql::TypedStatement(check.flavour, {QStringLiteral("INSERT INTO [OV_ESYS22]")}, values,
                                          AppFormatSettings());
        } catch (const EReadError&) {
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
