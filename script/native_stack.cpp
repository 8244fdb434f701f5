#include "script/native_stack.h"

#include "script/script_error.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace zentra {

namespace {

// This thread's stack, looked up on first use. Constant-initialised, so a check reads it
// without a guard: the nesting check runs for every nested operand of every expression.
struct ThreadStack {
    const char* low = nullptr;  // lowest address: the stack grows down towards it
    std::size_t size = 0;
    bool looked = false;
};

thread_local ThreadStack t_stack;

const ThreadStack& threadStack()
{
    if (!t_stack.looked) {
        t_stack.looked = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return t_stack;
        void* address = nullptr;
        std::size_t bytes = 0;
        if (pthread_attr_getstack(&attr, &address, &bytes) == 0) {
            t_stack.low = static_cast<const char*>(address);
            t_stack.size = bytes;
        }
        pthread_attr_destroy(&attr);
    }
    return t_stack;
}

// The bytes left on this thread's own stack below the caller's frame, and the least any
// run keeps free; false when the stack is not known (or the frame is not on it).
bool StackLeft(std::size_t& left, std::size_t& least)
{
    const ThreadStack& stack = threadStack();
    if (!stack.low)
        return false;
    const char here = 0;
    const char* position = &here;
    if (position < stack.low || position > stack.low + stack.size)
        return false;  // not on the thread's own stack (a coroutine or a sanitizer's fake frame)
    left = std::size_t(position - stack.low);
    least = std::max<std::size_t>(256 * 1024, stack.size / 4);
    return true;
}

}  // namespace

bool NativeStackLow()
{
    std::size_t left = 0, least = 0;
    return StackLeft(left, least) && left < least;
}

void RequireNativeStackForNesting()
{
    // A quarter below the start of a procedure's limit: in a deep recursion through calls
    // in expressions, the procedure's own check stops it first (as the call limit does,
    // whatever the sizes of the frames in between), while one statement nested too deeply
    // still fails alone with room to spare.
    std::size_t left = 0, least = 0;
    if (StackLeft(left, least) && left < least - least / 4)
        throw ERangeError(QStringLiteral("Range check error: expression nested too deeply"));
}

}  // namespace zentra
