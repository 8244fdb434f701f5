// Fuzz target of the list's record reader: the input read as one list record (its kind
// word first), written back when it read; and the same input read as a form file by a
// form runtime that knows the list's record kind. A read error (EReadError, a refused
// form file) is the expected outcome of bad input; anything else is a fault.

#include "controls/dlist.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"
#include "tests/fuzz/controls/controls_world.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed: the forms' screen is the thread's own and goes before static objects
    // at the program's exit, so a runtime destroyed after it would walk a freed screen.
    static auto* const world = new fuzz::ControlsWorld;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TRes res(bytes);
        res.ReadKindWord();
        TDList list(nullptr);
        list.LoadFromRes(res);
        TRes out;
        list.SaveToRes(out);
    } catch (const Exception&) {
    }
    try {
        TRes res(bytes);
        const auto form = std::make_unique<TDForm>(nullptr, world->runtime.get());
        form->SetMode(TTask::ptBrowse);
        ReadFormStream(*form, res);
        TRes out;
        WriteFormStream(*form, out, false);
    } catch (const Exception&) {
    }
    return 0;
}
