#include "component/registry.h"

#include "component/vfc_mutex.h"
#include "libvyk/core.h"
#include "libvyk/thread.h"

#include <cinttypes>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace Vcom {

struct CClassRegistry::Data {
    std::map<GUID, ClassFactory, GuidLess> classes;
    VykMutex* mutex = nullptr;
    std::set<IUnknown*> live;
};

namespace {

CClassRegistry* g_registry = nullptr;

} // namespace

CClassRegistry::CClassRegistry()
    : d_(new Data)
{
    d_->mutex = vyk_mutex_new(1);
}

CClassRegistry::~CClassRegistry()
{
    // Survivors are reported, never destroyed: the report is diagnostic only.
    for (IUnknown* object : d_->live) {
        vyk_debug_print("%s(%d) : instantiated orphaned %s (0x%0*" PRIxPTR ") (refcount %d)\n",
            object->creationFile(), object->creationLine(), object->className(),
            static_cast<int>(2 * sizeof(void*)), reinterpret_cast<uintptr_t>(object->creationInterface()),
            object->refCount());
    }
    d_->live.clear();
    vyk_mutex_free(d_->mutex);
    d_->classes.clear();
    delete d_;
}

CClassRegistry* CClassRegistry::instance()
{
    // The core comes up first so that its clean-up, registered with the same exit list, runs
    // after the registry's report.
    static CClassRegistry* const created = [] {
        vyk_base_init();
        g_registry = new CClassRegistry;
        std::atexit(&CClassRegistry::destroy);
        return g_registry;
    }();
    (void)created;
    return g_registry;
}

void CClassRegistry::destroy()
{
    CClassRegistry* registry = g_registry;
    g_registry = nullptr;
    delete registry;
}

bool CClassRegistry::createInstance(
    const GUID& classId, const GUID& interfaceId, void** out, const char* sourceFile, int line)
{
    Vfc::Locker guard(d_->mutex);
    auto found = d_->classes.find(classId);
    if (found == d_->classes.end()) {
        vyk_debug_print("CLSID ");
        printGuid(classId);
        vyk_debug_print(" not found\n");
        *out = nullptr;
        return false;
    }
    return found->second(interfaceId, out, sourceFile, line);
}

unsigned CClassRegistry::unregisterClass(const GUID& classId)
{
    Vfc::Locker guard(d_->mutex);
    d_->classes.erase(classId);
    return static_cast<unsigned>(d_->classes.size());
}

size_t CClassRegistry::liveObjectCount()
{
    Vfc::Locker guard(d_->mutex);
    return d_->live.size();
}

void CClassRegistry::registerClass(const GUID& classId, ClassFactory factory)
{
    Vfc::Locker guard(d_->mutex);
    d_->classes[classId] = factory;
}

bool createInstance(
    const GUID& classId, const GUID& interfaceId, void** out, const char* sourceFile, int line)
{
    *out = nullptr;
    CClassRegistry* registry = CClassRegistry::instance();
    return registry && registry->createInstance(classId, interfaceId, out, sourceFile, line);
}

// Once the registry is gone at exit, objects still being made or destroyed by later exit actions
// are no longer tracked.
void registerLiveObject(IUnknown* object)
{
    if (CClassRegistry* registry = CClassRegistry::instance()) {
        Vfc::Locker guard(registry->d_->mutex);
        registry->d_->live.insert(object);
    }
}

void unregisterLiveObject(IUnknown* object)
{
    if (CClassRegistry* registry = CClassRegistry::instance()) {
        Vfc::Locker guard(registry->d_->mutex);
        registry->d_->live.erase(object);
    }
}

CRegistrar::CRegistrar(const GUID& classId, ClassFactory factory, CClassRegistry* registry)
    : classId_(classId)
    , registry_(registry ? registry : CClassRegistry::instance())
{
    if (registry_)
        registry_->registerClass(classId_, factory);
}

CRegistrar::~CRegistrar()
{
    // A registrar that outlives the process's registry has nothing left to remove.
    if (registry_ && registry_ == g_registry)
        registry_->unregisterClass(classId_);
}

} // namespace Vcom
