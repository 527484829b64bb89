#pragma once
// The content build: reads game/content (a manifest, one JSON source per
// serialized file, the boot settings), creates every object with the
// engine's object model, sets its fields by name, writes it with the class's
// own Transfer into serialized files and packs them into "data.quarn3d".
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/ArchiveWriter.h"
#include "tools/ContentBuilder/BundleFiles.h"
#include "tools/ContentBuilder/JsonSource.h"

inline constexpr const char* kContentManifestName = "manifest.json";
inline constexpr const char* kBuiltinExtraName = "Resources/quarn_builtin_extra";
inline constexpr const char* kDefaultResourcesName = "quarn default resources";
// How other files name the default resources in their externals.
inline constexpr const char* kDefaultResourcesExternalPath = "library/quarn default resources";

struct ContentBuildOptions
{
    std::string contentFolder;
    // CompressionType of the archive's blocks: 3 (LZ4HC) or 1 (LZMA); 0 stores.
    uint32_t compression = 3;
    uint32_t blockSize = 128 * 1024;
};

// One written serialized file and the objects in it.
struct BuiltSerializedFile
{
    struct Object
    {
        int64_t pathID;
        std::string className;
    };

    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<Object> objects;
    // The pixels its textures stream from, the node "<name>.resS"; empty when none.
    std::vector<uint8_t> resource;
    // Files its objects' sources ask to ship beside the Data folder (the
    // licence of an embedded font face).
    std::vector<BundleFile> notices;
};

struct ContentBuildResult
{
    std::string bootConfig;
    std::vector<BuiltSerializedFile> files; // archive order
    ArchiveBytes archive;
    ArchiveWriteLayout archiveLayout;
    // The keys the scenes' localized texts show, which every language's table must hold.
    std::vector<std::string> localizedTextKeys;
};

// False with the first error (file, line, message). Runs on the main thread
// with the runtime initialised; the objects it creates are destroyed again.
bool BuildContent(const ContentBuildOptions& options, ContentBuildResult& result, ContentError& error);

// Writes the runtime's metadata file of the managed classes linked into this
// program ("Managed/Metadata/global-metadata.dat" in the Data folder, created
// when missing). The player's domain starts from it; so does the builder's.
bool WriteManagedMetadata(const std::string& folder, std::string& error);

// Writes "boot.config", "data.quarn3d" and the metadata file into the folder
// (created when missing).
bool WriteDataFolder(const ContentBuildResult& result, const std::string& folder, std::string& error);
// The same with every serialized file as a file of its own, unpacked.
bool WriteLooseDataFolder(const ContentBuildResult& result, const std::string& folder, std::string& error);
