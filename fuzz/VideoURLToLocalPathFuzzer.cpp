// The video player's URL text to a local path, from arbitrary bytes (NULs
// included), through a virtual file system with a working folder.
#include <cstddef>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/VideoURLToLocalPath.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreateFileSystem();
    SetCurrentDirectory("/srv/game");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string url(reinterpret_cast<const char*>(data), size);
    const core::string path = VideoURLToLocalPath(url);
    (void)path.size();
    return 0;
}
