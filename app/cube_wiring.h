#pragma once
// The cube reports in the running program: the cube report form and its script built-ins
// ("OpenMISReport", the four "PivotCube_" commands, "set_pivot_config"), on the form
// runtime of the screen's thread.

namespace zentra {

class FormRuntime;

void RegisterCubeWiring(FormRuntime& forms);

}  // namespace zentra
