#pragma once
// What the controls' fuzz targets read records with: an application object without a
// user interface and a form runtime that knows every control's record kind.

#include "application/appl.h"
#include "controls/register_controls.h"
#include "forms/form_runtime.h"
#include "script/engine.h"

#include <memory>

namespace zentra::fuzz {

struct ControlsWorld {
    TDAppl appl;
    ScriptEngine engine{nullptr};
    std::unique_ptr<FormRuntime> runtime;
    ControlsWorld()
    {
        appl.HelpMode = true;
        runtime = std::make_unique<FormRuntime>(appl, engine);
        RegisterFormControls(*runtime);
    }
};

}  // namespace zentra::fuzz
