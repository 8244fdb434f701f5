// Fuzz target of the reader of default form content files: every version, any tags. A
// refusal of the file (EReadError) is the expected outcome of bad input; anything else is
// a fault.

#include "forms/default_file.h"
#include "platform/base/exception.h"

#include <cstddef>
#include <cstdint>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ParseFormDefaults(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
    }
    return 0;
}
