/* The first call of a function of a library loaded on first use (cmake/LazyLibrary.cmake):
   the library is opened, the function found and kept in the stubs' table, so every later
   call jumps straight to it. Most runs of the program never touch mail, cabinets or ODBC,
   and opening those libraries and their dozens of dependencies at start-up cost more than
   everything else the program does before its first line. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

struct zentra_lazy_library {
    const char* soname;
    void* handle;
    void** table;
    const char* const* names;
};

/* No lock of our own: dlopen and dlsym are safe from any thread, and a library opened twice
   by two first calls at once is the same handle counted twice. A lock held across dlopen
   would order itself against the locks of the library's constructors, which may call back
   into stubs of the same library (its own calls reach the program's exported stubs first):
   two threads making their first calls could then wait on each other. */
void* zentra_lazy_resolve(struct zentra_lazy_library* library, unsigned long index)
{
    void* handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        handle = dlopen(library->soname, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            /* A library the program was built with is missing: nothing the caller could do. */
            fprintf(stderr, "zentra: %s could not be loaded: %s\n", library->soname, dlerror());
            abort();
        }
        __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
    }
    void* function = dlsym(handle, library->names[index]);
    if (!function) {
        fprintf(stderr, "zentra: %s has no %s\n", library->soname, library->names[index]);
        abort();
    }
    __atomic_store_n(&library->table[index], function, __ATOMIC_RELEASE);
    return function;
}
