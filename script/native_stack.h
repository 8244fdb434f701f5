#pragma once
// The script call limit counts script procedures, but each level also costs native stack,
// and how much depends on the build and the thread (a sanitizer build needs several times
// more; server threads may have less). Deep recursion must end in a script error, never in
// a crash of the process: the engine asks before every call whether the thread's own stack
// is nearly used up.

namespace zentra {

// True when less than a quarter of this thread's stack (at least 256 KiB) is left.
bool NativeStackLow();

// The same for a nesting inside one statement (parentheses, operators binding to the
// right, calls in arguments): throws the range error that ends the statement when the
// stack is low (below NativeStackLow's mark, so that a recursion through calls stops at
// the start of a procedure), so a hostile expression fails its line instead of the process.
void RequireNativeStackForNesting();

}  // namespace zentra
