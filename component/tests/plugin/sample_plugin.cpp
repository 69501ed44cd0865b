// A component plug-in for the loader's tests. Built in several variants:
//   SAMPLE_WITH_EXIT     exports the exit entry
//   SAMPLE_INIT_FAILS    the init entry refuses
//   SAMPLE_NO_ENTRIES    exports none of the entries
// The component model's code comes from the executable that loads the library.
#include "component/name.h"
#include "component/registry.h"
#include "libvyk/debug.h"

namespace {

constexpr GUID kSampleClass = { 0x3C1D2E4F, 0x1111, 0x2222, { 9, 8, 7, 6, 5, 4, 3, 2 } };
constexpr GUID kPluginGuid = { 0x3C1D2E4F, 0x3333, SAMPLE_GUID_WORD, { 1, 1, 2, 3, 5, 8, 13, 21 } };

class CSample : public Vcom::CName
{
public:
    const char* className() override { return "CSample"; }
    const GUID* classId() override { return &kSampleClass; }
};

} // namespace

// Not static: the variants without an init or exit entry leave it unused.
Vcom::CRegistrar* g_sampleRegistrar = nullptr;

#if !defined(SAMPLE_NO_ENTRIES)
extern "C" const GUID* VcomPluginGUID()
{
    return &kPluginGuid;
}

extern "C" bool VcomPluginInit(Vcom::CClassRegistry* registry)
{
#if defined(SAMPLE_INIT_FAILS)
    (void)registry;
    return false;
#else
    g_sampleRegistrar = new Vcom::CRegistrar(kSampleClass, &Vcom::classFactory<CSample>, registry);
    return true;
#endif
}
#endif

#if defined(SAMPLE_WITH_EXIT)
extern "C" void VcomPluginExit()
{
    vyk_debug_print("sample exit\n");
    delete g_sampleRegistrar;
    g_sampleRegistrar = nullptr;
}
#endif
