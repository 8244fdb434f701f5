// Fuzz target of the data-entry field's record (kind 10003): read into a field on a form
// without a schema, then written back. A refusal of the input (a read error) is the
// expected outcome of bad input. What the writer wrote must read back and write the same
// bytes (once written: the input itself may hold what loading settles, such as a check
// box's width given after its kind).

#include "forms/edit_field.h"
#include "platform/base/exception.h"
#include "platform/ui/component.h"
#include "storage/resources/res_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentra;

namespace {

QByteArray written(const TEdit1& field)
{
    TRes out;
    field.SaveToRes(out);
    return out.Memory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TComponent form(nullptr);
    TRes in(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        if (in.ReadKindWord() != 10003)
            return 0;
        auto* field = new TEdit1(&form);
        if (!field->LoadFromRes(in))
            return 0;
        const auto reread = [&form](const QByteArray& bytes) {
            TRes again(bytes);
            again.ReadKindWord();
            auto* copy = new TEdit1(&form);
            if (!copy->LoadFromRes(again))
                std::abort();
            return written(*copy);
        };
        const QByteArray settled = reread(written(*field));
        if (reread(settled) != settled)
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
