#include "component/module_init.h"

#include "libvyk/core.h"

namespace {

int g_vfcFlag = 0;
int g_vcomFlag = 0;

void vfcExit()
{
    g_vfcFlag = 0;
}

void vcomExit()
{
    g_vcomFlag = 0;
}

} // namespace

int vfc_init(void)
{
    if (g_vfcFlag)
        return g_vfcFlag;
    g_vfcFlag = 1;
    g_vfcFlag &= vyk_init();
    vyk_atexit(vfcExit);
    return g_vfcFlag;
}

int vcom_init(void)
{
    if (g_vcomFlag)
        return g_vcomFlag;
    g_vcomFlag = 1;
    g_vcomFlag &= vyk_init();
    g_vcomFlag &= vfc_init();
    vyk_atexit(vcomExit);
    return g_vcomFlag;
}
