// Fuzz target of the shape's record (kind 10007): read into a shape on a panel, which
// makes its picture, bar code, instrument or chart, then written back. A refusal of the
// input (a read error, a name the component model refuses) is the expected outcome of bad
// input. What the writer wrote must read back and write the same bytes.

#include "forms/shape.h"
#include "platform/base/exception.h"
#include "platform/ui/ext_controls.h"
#include "storage/resources/res_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentra;

namespace {

QByteArray written(const TShape1& shape)
{
    TRes out;
    shape.SaveToRes(out);
    return out.Memory();
}

TShape1* readInto(TPanel& panel, TRes& res)
{
    auto* shape = new TShape1(&panel);
    shape->SetParent(&panel);
    shape->LoadFromRes(res);
    return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPanel panel(nullptr);
    TRes in(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        if (in.ReadKindWord() != 10007)
            return 0;
        const TShape1* shape = readInto(panel, in);
        const QByteArray first = written(*shape);
        // A second panel: the inner controls' names are taken on the first one.
        const auto reread = [](const QByteArray& bytes) {
            TPanel other(nullptr);
            TRes again(bytes);
            again.ReadKindWord();
            return written(*readInto(other, again));
        };
        const QByteArray settled = reread(first);
        if (reread(settled) != settled)
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
