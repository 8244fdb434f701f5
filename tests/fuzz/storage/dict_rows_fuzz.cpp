// Fuzz target of the row check of dictionary imports: a file, as an installation package
// carries it, read as a flat table and checked against a dictionary table like the
// system's field list (a counter key, the owning table's name, texts and a number), for
// each SQL flavour. Each input is also tried with its checksum made right. A refused file
// (EReadError) is the expected outcome of bad input; a crash, a hang or any other
// exception is a fault. Every row that passes must render into its INSERT.

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "storage/dict_file_rows.h"
#include "storage/flat_table.h"
#include "storage/schema_build.h"
#include "storage/schema_model.h"
#include "tests/fuzz/storage/sealed_flat_file.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

namespace {

const TSTable& fieldList()
{
    static TRdb* schema = [] {
        auto* rdb = new TRdb;
        QStringList report;
        TSchemaBuilder builder(*rdb, report);
        TSysTableRow row;
        row.filename = QStringLiteral("OV_ESYS22");
        row.ufield = QStringLiteral("FIELD");
        builder.BeginTable(row, SysList::Zen);
        for (const auto& [name, type, length] : {std::tuple{"FIELD", 14, 0}, std::tuple{"TABLE", 1, 30},
                                                 std::tuple{"FLDNAME", 1, 30}, std::tuple{"DTYPE", 3, 0}}) {
            TSysFieldRow field;
            field.fldname = QString::fromLatin1(name);
            field.dtype = type;
            field.len = length;
            builder.AddField(field);
        }
        builder.AddIndex({QStringLiteral("ESYS22_KEY"), QString(), QStringLiteral("FIELD"), QStringLiteral("Asc;Un")});
        builder.EndTable();
        builder.Finish();
        rdb->ResolveKeys(QStringList());
        return rdb;
    }();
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
