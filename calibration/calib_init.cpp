#include "calibration/calib_init.h"

#include "libvyk/byte_matrix.h"
#include "libvyk/core.h"

namespace {

VykModuleState g_calib_module {};

void calib_exit_hook()
{
    vyk_calib_cleanup();
}

int calib_bring_up()
{
    // Both run, as each registers its exit hook.
    const int core = vyk_init();
    const int matrices = vyk_bytemat_init();
    return core & matrices;
}

} // namespace

int vyk_calib_init(void)
{
    return vyk_module_init(&g_calib_module, calib_bring_up, calib_exit_hook);
}

int vyk_calib_cleanup(void)
{
    return vyk_module_cleanup(&g_calib_module);
}
