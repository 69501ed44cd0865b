#include "libvsdk/vsdk.h"

#include "libvyk/core.h"

namespace {

int g_vsdk_module = 0;

void vsdk_exit()
{
    g_vsdk_module = 0;
}

} // namespace

int vsdk_init(void)
{
    if (g_vsdk_module)
        return g_vsdk_module;
    g_vsdk_module = 1;
    g_vsdk_module &= vyk_init();
    vyk_atexit(vsdk_exit);
    return g_vsdk_module;
}
