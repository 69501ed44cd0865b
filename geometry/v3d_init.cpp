#include "geometry/v3d_init.h"

#include "libvyk/core.h"

namespace {

VykModuleState g_module {};

void v3d_exit()
{
    vyk_module_cleanup(&g_module);
}

} // namespace

int v3d_init()
{
    return vyk_module_init(&g_module, vyk_init, v3d_exit);
}
