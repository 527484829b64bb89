#include "PlatformDependent/iPhonePlayer/LoadedImages.h"
#include <cstring>
#include <link.h>

namespace
{
int AddImagePath(dl_phdr_info* info, size_t, void* out)
{
    // The executable comes first with an empty name; the kernel's virtual
    // object has a bare name and no file behind it.
    const char* name = info->dlpi_name;
    if (name && std::strchr(name, '/'))
        static_cast<dynamic_array<core::string>*>(out)->push_back(core::string(name, kMemUtility));
    return 0;
}
} // namespace

dynamic_array<core::string> GetLoadedImagePaths()
{
    dynamic_array<core::string> paths(kMemUtility);
    dl_iterate_phdr(&AddImagePath, &paths);
    return paths;
}
