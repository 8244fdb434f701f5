/*
 * Registers one script command whose handler keeps a reference to the form runtime, so the runtime
 * must outlive the engine's command table.
 */
#include "builtins/browse_builtins.h"

#include "controls/browse_form.h"
#include "core/application_folders.h"
#include "forms/form_runtime.h"
#include "script/engine.h"

namespace zentra {

void RegisterBrowseBuiltins(FormRuntime& runtime)
{
    runtime.Engine().commands().add(QStringLiteral("Browse"), [&runtime](CommandCall& call) {
        OpenBrowsePage(runtime, call.args.at(0), 0, QString(), ApplicationFolders(call.session));
    });
}

}  // namespace zentra
