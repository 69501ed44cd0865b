// Loader of component plug-ins: dynamic libraries that add component classes to the process.
//
// A plug-in exports, with C linkage, "VcomPluginGUID" (returns a pointer to its GUID),
// "VcomPluginInit" (takes the class registry, registers its classes there, returns true when
// ready) and optionally "VcomPluginExit" (called before the library is unloaded). Each GUID is
// loaded once. An initialised plug-in stays loaded until process exit, when the plug-in registry
// calls the exit entries and closes the libraries before the class registry writes its report.
//
// Only libraries installed with the program are loaded: the path must be absolute and name a
// regular file inside the folder of the running executable (or below it), so no path from
// settings, documents or other outside input can make the process run foreign code.
//
// Ownership: the plug-in registry owns every plug-in record. Threads: loading runs in the calling
// thread; the registry's map is guarded by its own mutex, which is not held while a plug-in's
// init entry runs.
#pragma once

#include "component/guid.h"
#include "component/vfc_string.h"

struct VykDynLib;

namespace Vcom {

class CClassRegistry;

typedef const GUID* (*PluginGuidEntry)();
typedef bool (*PluginInitEntry)(CClassRegistry* registry);
typedef void (*PluginExitEntry)();

// One loaded library. Construction loads and, when everything fits, initialises it and hands it
// to the plug-in registry; destruction unloads it.
class CPlugin
{
public:
    explicit CPlugin(const char* path);
    ~CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    bool initialised() const { return initialised_; }
    const GUID& guid() const { return guid_; }

private:
    GUID guid_ = {};
    bool initialised_ = false;
    Vfc::String path_;
    VykDynLib* module_ = nullptr;
    PluginInitEntry init_ = nullptr;
    PluginExitEntry exit_ = nullptr;
    PluginGuidEntry guidEntry_ = nullptr;
};

class CPluginRegistry
{
public:
    // Created on the first call; destroyed at process exit.
    static CPluginRegistry* instance();

    bool contains(const GUID& guid);
    // Takes ownership of the record.
    void add(CPlugin* plugin);

    CPluginRegistry(const CPluginRegistry&) = delete;
    CPluginRegistry& operator=(const CPluginRegistry&) = delete;

private:
    struct Data;
    CPluginRegistry();
    ~CPluginRegistry();
    static void destroy();

    Data* d_;
};

// True when the library was loaded and initialised and is now held by the plug-in registry.
bool loadPlugin(const char* path);

} // namespace Vcom
