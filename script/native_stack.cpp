#include "script/native_stack.h"

#include "script/script_error.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace zentra {

namespace {

struct ThreadStack {
    const char* low = nullptr;  // lowest address: the stack grows down towards it
    std::size_t size = 0;

    ThreadStack()
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return;
        void* address = nullptr;
        std::size_t bytes = 0;
        if (pthread_attr_getstack(&attr, &address, &bytes) == 0) {
            low = static_cast<const char*>(address);
            size = bytes;
        }
        pthread_attr_destroy(&attr);
    }
};

}  // namespace

bool NativeStackLow()
{
    thread_local const ThreadStack stack;
    if (!stack.low)
        return false;
    const char here = 0;
    const char* position = &here;
    if (position < stack.low || position > stack.low + stack.size)
        return false;  // not on the thread's own stack (a coroutine or a sanitizer's fake frame)
    const std::size_t left = std::size_t(position - stack.low);
    return left < std::max<std::size_t>(256 * 1024, stack.size / 4);
}

void RequireNativeStackForNesting()
{
    if (NativeStackLow())
        throw ERangeError(QStringLiteral("Range check error: expression nested too deeply"));
}

}  // namespace zentra
