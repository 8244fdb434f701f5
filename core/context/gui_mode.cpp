/*
 * Keeps one process-wide atomic flag, clear until set, readable from any thread.
 */
#include "core/context/gui_mode.h"

#include <atomic>

namespace zentra {

namespace {
std::atomic<bool> interactive{false};
}

bool IsGuiMode()
{
    return interactive.load();
}
void SetGuiMode(bool on)
{
    interactive.store(on);
}

}  // namespace zentra
