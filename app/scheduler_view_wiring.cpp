/*
 * Hands the form runtime to the scheduler view's own registration.
 */
#include "app/scheduler_view_wiring.h"

#include "scheduling/view/scheduler_frame.h"

namespace zentra {

void RegisterSchedulerViewWiring(FormRuntime& forms)
{
    RegisterSchedulerView(forms);
}

}  // namespace zentra
