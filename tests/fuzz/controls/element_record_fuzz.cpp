// Fuzz target of the designable elements' record readers: the input's kind word picks the
// class the form runtime reads it with (label, navigator, progress bar and memo, splitter,
// toolbar, media player, generic component, notes frame, browser page); the element is
// read on a form and written back when it read. A read or range error is the expected
// outcome of bad input; anything else is a fault.

#include "forms/dform.h"
#include "forms/form_elements.h"
#include "platform/base/exception.h"
#include "platform/ui/control.h"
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
        const quint16 kind = res.ReadKindWord();
        const FormElementKinds::Entry* entry = world->runtime->Elements.Find(kind);
        if (!entry || kind == form_kind::EditField || kind == form_kind::DataList)
            return 0;  // the fields and the list have fuzz targets of their own
        const auto form = std::make_unique<TDForm>(nullptr, world->runtime.get());
        TControl* element = entry->create(form.get());
        element->SetParent(form.get());
        entry->load(*element, res);
        TRes out;
        entry->save(*element, out);
    } catch (const Exception&) {
    }
    return 0;
}
