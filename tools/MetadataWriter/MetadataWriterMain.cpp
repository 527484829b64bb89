// quarn-metadata-writer <file>: writes the runtime's metadata file for the
// managed classes linked into this program, which are exactly the player's.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Runtime/Misc/RuntimeInitialize.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <global-metadata.dat>\n", argc > 0 ? argv[0] : "quarn-metadata-writer");
        return 1;
    }
    const std::filesystem::path path(argv[1]);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error)
    {
        fprintf(stderr, "cannot create the folder of %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    RuntimeInitialize();
    const bool written = KavexMetadataWriteFile(argv[1]);
    RuntimeCleanup();
    return written ? 0 : 1;
}
