// URL texts from arbitrary bytes (NULs included): the video player's URL to
// a local path, through a virtual file system with a working folder, and
// the web request's file URL test with the path the file transport reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/QuarnWebRequest/Public/TransportVFS.h"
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
    (void)IsFileURL(url);
    // The file transport's path is what follows the scheme and host: a tail of the URL.
    const core::string filePath = TransportVFS::PathOfFileURL(url);
    if (filePath.size() > url.size() || memcmp(filePath.data(), url.data() + (url.size() - filePath.size()), filePath.size()) != 0)
        abort();
    return 0;
}
