/* The first call of a function of a library loaded on first use (cmake/LazyLibrary.cmake):
   the library is opened, the function found and kept in the stubs' table, so every later
   call jumps straight to it. Most runs of the program never touch mail, cabinets or ODBC,
   and opening those libraries and their dozens of dependencies at start-up cost more than
   everything else the program does before its first line. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

struct zentra_lazy_library {
    const char* soname;
    void* handle;
    void** table;
    const char* const* names;
};

/* Recursive: a library's constructors may call into another library loaded on first use. */
static pthread_mutex_t zentra_lazy_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

void* zentra_lazy_resolve(struct zentra_lazy_library* library, unsigned long index)
{
    pthread_mutex_lock(&zentra_lazy_lock);
    if (!library->handle) {
        library->handle = dlopen(library->soname, RTLD_NOW | RTLD_GLOBAL);
        if (!library->handle) {
            /* A library the program was built with is missing: nothing the caller could do. */
            fprintf(stderr, "zentra: %s could not be loaded: %s\n", library->soname, dlerror());
            abort();
        }
    }
    void* function = dlsym(library->handle, library->names[index]);
    if (!function) {
        fprintf(stderr, "zentra: %s has no %s\n", library->soname, library->names[index]);
        abort();
    }
    __atomic_store_n(&library->table[index], function, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&zentra_lazy_lock);
    return function;
}
