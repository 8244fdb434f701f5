#pragma once
// The script call limit counts script procedures, but each level also costs native stack,
// and how much depends on the build and the thread (a sanitizer build needs several times
// more; server threads may have less). Deep recursion must end in a script error, never in
// a crash of the process: the engine asks before every call whether the thread's own stack
// is nearly used up.

namespace zentra {

namespace native_stack {
// This thread's stack and the marks the checks compare a frame's address with, found on
// first use. Constant-initialised, so a check reads them without a guard: the checks run
// for every call and every nested operand.
struct Marks {
    const char* low = nullptr;          // lowest address: the stack grows down towards it (null: not known)
    const char* high = nullptr;         // its end
    const char* callMark = nullptr;     // below it NativeStackLow holds
    const char* nestingMark = nullptr;  // below it a nesting fails
    bool looked = false;
};
extern constinit thread_local Marks t_marks;
const Marks& LookUp();
inline const Marks& ThisThread()
{
    return t_marks.looked ? t_marks : LookUp();
}
// The address is on the thread's own stack (not a coroutine's or a sanitizer's fake frame).
inline bool OnStack(const Marks& marks, const char* position)
{
    return marks.low && position >= marks.low && position <= marks.high;
}
[[noreturn]] void ThrowNestedTooDeeply();
}  // namespace native_stack

// True when less than a quarter of this thread's stack (at least 256 KiB) is left.
inline bool NativeStackLow()
{
    const native_stack::Marks& marks = native_stack::ThisThread();
    const char here = 0;
    return native_stack::OnStack(marks, &here) && &here < marks.callMark;
}

// The same for a nesting inside one statement (parentheses, operators binding to the
// right, calls in arguments): throws the range error that ends the statement when the
// stack is low (below NativeStackLow's mark, so that a recursion through calls stops at
// the start of a procedure), so a hostile expression fails its line instead of the process.
inline void RequireNativeStackForNesting()
{
    const native_stack::Marks& marks = native_stack::ThisThread();
    const char here = 0;
    if (native_stack::OnStack(marks, &here) && &here < marks.nestingMark) [[unlikely]]
        native_stack::ThrowNestedTooDeeply();
}

}  // namespace zentra
