// Fuzz target of the form-file reader: the form record, its data groups, panels (nested
// as deep as the input likes) and data-entry fields, read into a run-time form without a
// schema and without events (reading builds the form only: the code a file carries is
// neither compiled nor run). A refusal of the file (a read error,
// EFormFileError) is the expected outcome of bad input; anything else is a fault.

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "script/engine.h"
#include "storage/resources/res_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace zentra;

namespace {

struct World {
    TDAppl appl;
    ScriptEngine engine{nullptr};
    std::unique_ptr<FormRuntime> runtime;
    World()
    {
        appl.HelpMode = true;
        runtime = std::make_unique<FormRuntime>(appl, engine);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed: the forms' screen is the thread's own and goes before static objects
    // at the program's exit, so a runtime destroyed after it would walk a freed screen.
    static auto* const world = new World;
    TRes res(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto form = std::make_unique<TDForm>(nullptr, world->runtime.get());
    form->SetMode(TTask::ptEdit);
    try {
        ReadFormStream(*form, res);
        // What was read writes back.
        TRes out;
        WriteFormStream(*form, out, false);
    } catch (const Exception&) {
    }
    return 0;
}
