/*
 * Wraps a dlopen handle in a heap record so callers get an opaque type. Symbols are bound at load
 * (RTLD_NOW) and kept out of the global namespace (RTLD_LOCAL). If the record cannot be allocated,
 * the library is closed again.
 */
#include "libvyk/dynlib.h"

#include <new>

#include <dlfcn.h>

struct VykDynLib {
    void* handle;
};

VykDynLib* vyk_dynlib_open(const char* file_name)
{
    if (!file_name)
        return nullptr;
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto* library = new (std::nothrow) VykDynLib { handle };
    if (!library)
        dlclose(handle);
    return library;
}

int vyk_dynlib_close(VykDynLib* library)
{
    if (!library)
        return 0;
    const int result = dlclose(library->handle) == 0 ? 1 : 0;
    delete library;
    return result;
}

void* vyk_dynlib_symbol(VykDynLib* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library->handle, name);
}
