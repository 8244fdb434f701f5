// Fuzz target of the schema file's readers: the schema loader into a dictionary, the
// property index (of schema files, and of forms, which share its entry point), its
// lookups and its listing. An exception of the system (the read error, the range error,
// a refused count) is the expected outcome of bad input; a crash, a hang or any other
// exception is a fault.

#include "platform/base/exception.h"
#include "storage/resources/res_index.h"
#include "storage/resources/res_index_dump.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/schema_file.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TRdb schema;
        TRes res(bytes);
        try {
            ReadSchema(schema, res);
        } catch (const Exception&) {
        }
    }
    {
        TRes res(bytes);
        try {
            BuildPropertyIndex(res);
        } catch (const Exception&) {
        }
        try {
            for (qsizetype i = 0; i < res.Names.size() && i < 64; ++i)
                GetIndexInt(res, res.Names[i], 0);
            GetIndexValue(res, QStringLiteral("database.table.name"), 1);
            SetIndexValue(res, QStringLiteral("form.caption1"), QStringLiteral("x"));
        } catch (const Exception&) {
        }
    }
    DumpPropertyIndex(bytes);
    return 0;
}
