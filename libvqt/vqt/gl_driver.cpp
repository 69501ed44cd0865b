#include "libvqt/vqt/gl_driver.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace Vqt {

void keepGlDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // Opened once more, never to be unloaded: the driver's last close leaves it in place.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace Vqt
