#include "script/native_stack.h"

#include "script/script_error.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace zentra::native_stack {

constinit thread_local Marks t_marks;

const Marks& LookUp()
{
    t_marks.looked = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return t_marks;
    void* address = nullptr;
    std::size_t bytes = 0;
    if (pthread_attr_getstack(&attr, &address, &bytes) == 0) {
        // The least any run keeps free; a nesting inside one statement fails a quarter
        // below it: in a deep recursion through calls in expressions, the procedure's own
        // check stops it first (as the call limit does, whatever the sizes of the frames in
        // between), while one statement nested too deeply still fails alone with room to
        // spare.
        const std::size_t least = std::max<std::size_t>(256 * 1024, bytes / 4);
        const char* low = static_cast<const char*>(address);
        t_marks.low = low;
        t_marks.high = low + bytes;
        t_marks.callMark = low + std::min(least, bytes);
        t_marks.nestingMark = low + std::min(least - least / 4, bytes);
    }
    pthread_attr_destroy(&attr);
    return t_marks;
}

void ThrowNestedTooDeeply()
{
    throw ERangeError(QStringLiteral("Range check error: expression nested too deeply"));
}

}  // namespace zentra::native_stack
