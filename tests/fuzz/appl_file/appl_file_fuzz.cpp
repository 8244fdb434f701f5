// The application file is read at every start, from a folder users and tools write to:
// any bytes either load or raise the stream's read error.

#include "core/config/appl_settings.h"
#include "platform/base/exception.h"
#include "storage/resources/appl_file.h"
#include "storage/resources/res_stream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentra;
    TRes res(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    ApplSettings settings;
    try {
        ReadApplicationFile(res, settings);
    } catch (const Exception&) {
    }
    return 0;
}
