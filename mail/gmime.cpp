/*
 * Initialises GMime exactly once; concurrent callers wait until that has finished.
 */
#include "mail/gmime.h"

#include <mutex>

namespace zentra {

void InitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

}  // namespace zentra
