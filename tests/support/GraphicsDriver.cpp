/*
 * Walks the loaded objects and dlopens each one named like a DRI driver with RTLD_NOLOAD, adding a
 * reference that is never released.
 */
#include "GraphicsDriver.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

void KeepGraphicsDriverLoaded()
{
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}
