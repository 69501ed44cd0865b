#include "component/module_init.h"

#include "libvyk/core.h"

namespace {

VykModuleState g_vfc {};
VykModuleState g_vcom {};

void vfcExit()
{
    vyk_module_cleanup(&g_vfc);
}

void vcomExit()
{
    vyk_module_cleanup(&g_vcom);
}

int vcomBringUp()
{
    // Both run, as each registers its exit hook.
    const int core = vyk_init();
    const int vfc = vfc_init();
    return core & vfc;
}

} // namespace

int vfc_init(void)
{
    return vyk_module_init(&g_vfc, vyk_init, vfcExit);
}

int vcom_init(void)
{
    return vyk_module_init(&g_vcom, vcomBringUp, vcomExit);
}
