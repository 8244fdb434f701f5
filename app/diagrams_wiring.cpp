#include "app/diagrams_wiring.h"

#include "planning/diagrams/diagram_builtins.h"
#include "planning/diagrams/project_events.h"

namespace zentra {

void RegisterDiagramsWiring(FormRuntime& forms)
{
    diagrams::RegisterDiagramEvents();
    diagrams::RegisterDiagramBuiltins(forms);
}

}  // namespace zentra
