#pragma once
// Writes a serialized file of format version 20: the big-endian header, the
// little-endian metadata (types with their trees, objects, script
// references, externals) and the objects' data. Objects start 8-aligned
// from a data offset that is a multiple of 16, so alignment counted from an
// object's start (the writer's) equals alignment counted from the file's
// start (the reader's).
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"

inline constexpr uint32_t kSerializedFileVersion = 20;
inline constexpr int32_t kSerializedFilePlatform = 9;
inline constexpr int32_t kKavexBehaviourClassID = 114;

struct SerializedTypeSource
{
    int32_t classID = -1;
    int16_t scriptIndex = -1;
    uint8_t scriptHash[16] = {};
    // The stored tree: 32-byte nodes and their string buffer.
    std::vector<TypeTreeNode> nodes;
    std::vector<char> strings;
};

struct SerializedObjectSource
{
    int64_t pathID = 0;
    uint32_t typeIndex = 0;
    std::vector<uint8_t> data;
};

struct SerializedScriptSource
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

struct SerializedExternalSource
{
    std::string pathName;
    uint8_t guid[16] = {};
    int32_t type = 0;
};

struct SerializedFileSource
{
    std::string engineVersion;
    std::vector<SerializedTypeSource> types;
    std::vector<SerializedObjectSource> objects; // ascending path ids
    std::vector<SerializedScriptSource> scripts;
    std::vector<SerializedExternalSource> externals;
};

// Copies a running tree into the stored form.
void StoreTypeTree(const TypeTree& tree, SerializedTypeSource& out);
// The non-zero hash of a stored tree (XXH3, 128 bits, over nodes and strings).
void HashStoredTypeTree(const SerializedTypeSource& type, uint8_t out[16]);

// False with a message when the source breaks the format (path ids not
// strictly ascending, an index out of range, a size past 32 bits).
bool WriteSerializedFile(const SerializedFileSource& source, std::vector<uint8_t>& out, std::string& error);
