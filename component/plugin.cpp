#include "component/plugin.h"

#include "component/registry.h"
#include "component/vfc_mutex.h"
#include "libvyk/debug.h"
#include "libvyk/dynlib.h"
#include "libvyk/thread.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>

namespace Vcom {

namespace {

// The resolved folder of the running executable, with a trailing '/'; empty when unknown.
std::string programFolder()
{
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (!resolved)
        return std::string();
    std::string folder(resolved);
    std::free(resolved);
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// The resolved path of an installed plug-in, or empty when the path is not acceptable.
std::string installedLibrary(const char* path)
{
    if (!path || path[0] != '/')
        return std::string();
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return std::string();
    std::string file(resolved);
    std::free(resolved);
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    const std::string folder = programFolder();
    if (folder.empty() || file.compare(0, folder.size(), folder) != 0)
        return std::string();
    return file;
}

CPluginRegistry* g_plugins = nullptr;

} // namespace

CPlugin::CPlugin(const char* path)
    : path_(path)
{
    // The class registry is made first, so that it outlives every plug-in.
    CClassRegistry* classes = CClassRegistry::instance();
    const std::string file = installedLibrary(path);
    if (file.empty())
        return;
    module_ = vyk_dynlib_open(file.c_str());
    if (!module_)
        return;
    guidEntry_ = reinterpret_cast<PluginGuidEntry>(vyk_dynlib_symbol(module_, "VcomPluginGUID"));
    init_ = reinterpret_cast<PluginInitEntry>(vyk_dynlib_symbol(module_, "VcomPluginInit"));
    exit_ = reinterpret_cast<PluginExitEntry>(vyk_dynlib_symbol(module_, "VcomPluginExit"));
    if (!guidEntry_ || !init_)
        return;
    const GUID* guid = guidEntry_();
    if (!guid)
        return;
    guid_ = *guid;
    CPluginRegistry* plugins = CPluginRegistry::instance();
    if (!plugins || plugins->contains(guid_))
        return;
    vyk_debug_print("VcomPlugin %s loaded\n", path_.c_str());
    initialised_ = init_(classes);
    if (initialised_) {
        vyk_debug_print("VcomPlugin %s initialized\n", path_.c_str());
        plugins->add(this);
    } else {
        vyk_debug_print("VcomPlugin %s failed to initialize\n", path_.c_str());
    }
}

CPlugin::~CPlugin()
{
    if (!module_)
        return;
    if (initialised_) {
        if (exit_)
            exit_();
        vyk_debug_print("VcomPlugin %s unloaded\n", path_.c_str());
    }
    vyk_dynlib_close(module_);
}

struct CPluginRegistry::Data {
    std::map<GUID, CPlugin*, GuidLess> plugins;
    VykMutex* mutex = nullptr;
};

CPluginRegistry::CPluginRegistry()
    : d_(new Data)
{
    d_->mutex = vyk_mutex_new(1);
}

CPluginRegistry::~CPluginRegistry()
{
    for (auto& entry : d_->plugins)
        delete entry.second;
    d_->plugins.clear();
    vyk_mutex_free(d_->mutex);
    delete d_;
}

CPluginRegistry* CPluginRegistry::instance()
{
    static CPluginRegistry* const created = [] {
        g_plugins = new CPluginRegistry;
        std::atexit(&CPluginRegistry::destroy);
        return g_plugins;
    }();
    (void)created;
    return g_plugins;
}

void CPluginRegistry::destroy()
{
    CPluginRegistry* registry = g_plugins;
    g_plugins = nullptr;
    delete registry;
}

bool CPluginRegistry::contains(const GUID& guid)
{
    Vfc::Locker guard(d_->mutex);
    return d_->plugins.count(guid) != 0;
}

void CPluginRegistry::add(CPlugin* plugin)
{
    Vfc::Locker guard(d_->mutex);
    d_->plugins[plugin->guid()] = plugin;
}

bool loadPlugin(const char* path)
{
    CPlugin* plugin = new CPlugin(path);
    if (plugin->initialised())
        return true;
    delete plugin;
    return false;
}

} // namespace Vcom
