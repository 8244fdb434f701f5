#include "app/cube_wiring.h"

#include "reports/cube/cube_builtins.h"

namespace zentra {

void RegisterCubeWiring(FormRuntime& forms)
{
    // After the list built-ins, whose "OpenMISReport" only said the form was missing.
    RegisterCubeReports(forms);
}

}  // namespace zentra
