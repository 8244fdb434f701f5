// Fuzz target of the resource-file readers: the dumper's walk over every record and
// object, and a loader's walk that reads known tags with each primitive (2-byte integers
// in a version-1 file) and skips the rest. A read error is the expected outcome of bad
// input; anything else (a crash, another exception) is a fault.

#include "platform/base/exception.h"
#include "storage/resources/res_dump.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

namespace {

ResItemHandlers loaderHandlers(TRes& res)
{
    return {
        [&res](quint16 tag, qint32 size) {
            switch (tag) {
            case 1: res.ReadString(size); return true;
            case 2: res.ReadInt(); return true;
            case 3: res.ReadLongint(); return true;
            case 4: res.ReadByte(); return true;
            case 5: res.ReadReal(); return true;
            case 6: res.ReadAnsiString(size); return true;
            default: return false;
            }
        },
        [&res](quint16 kind) {
            if (kind != 10003 && kind != 11002)
                return false;
            ReadResObject(res, loaderHandlers(res));
            return true;
        },
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DumpResource(bytes);

    TRes res(bytes);
    try {
        if (res.ReadVersionByte() == 1)
            res.Version = 1;
        res.ReadKindWord();
        ReadResObject(res, loaderHandlers(res));
    } catch (const EReadError&) {
    }
    return 0;
}
