// Loading of dynamic libraries and lookup of their exported symbols (dlopen/dlsym).
//
// The caller owns the record from vyk_dynlib_open and gives it back with vyk_dynlib_close. Safe
// from any thread.
#pragma once

struct VykDynLib;

// Null when the library cannot be loaded.
VykDynLib* vyk_dynlib_open(const char* file_name);
// Nonzero when the library was unloaded; 0 for null. The record is freed either way.
int vyk_dynlib_close(VykDynLib* library);
// Address of the export, or null when absent or for a null library.
void* vyk_dynlib_symbol(VykDynLib* library, const char* name);
