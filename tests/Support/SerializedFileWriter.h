#pragma once
// Writes serialized files of every format version for the reader's fixtures:
// header, metadata (types with their stored trees, objects, script
// references, externals, reference types, user text) and the objects' bytes.
// Every number can be overridden afterwards through the layout it reports, so
// tests and seeds can break one field at a time. Well-formed files of the
// current version come from the content builder's writer instead
// (tools/ContentBuilder/SerializedFileWriter.h); this one serves older
// versions, big-endian and tree-less files, and malformed ones.
#include <cstdint>
#include <string>
#include <vector>

class TypeTree;

struct SerializedFileWriterType
{
    int32_t classID = 0;
    bool stripped = false;
    int16_t scriptIndex = -1;
    // Null writes no tree (only when the file has none).
    const TypeTree* tree = nullptr;
    // Writes a node array of no nodes in place of the tree (versions 10, 12 and later).
    bool treeWithoutNodes = false;
};

struct SerializedFileWriterObject
{
    int64_t pathID = 0;
    // From version 16 the type index, before it the old class id.
    int32_t type = 0;
    // Versions before 16.
    int16_t classID = 0;
    int16_t scriptIndex = -1;
    uint8_t stripped = 0;
    std::vector<uint8_t> data;
    // Written in place of the data's size when not -1.
    int64_t byteSizeOverride = -1;
};

struct SerializedFileWriterExternal
{
    std::string path;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

struct SerializedFileWriterInput
{
    uint32_t version = 20;
    bool bigEndian = false;
    bool hasTypeTrees = true;
    // Empty: the engine's own version.
    std::string engineVersion;
    int32_t targetPlatform = 9;
    std::vector<SerializedFileWriterType> types;
    std::vector<SerializedFileWriterObject> objects;
    std::vector<std::pair<int32_t, int64_t>> scripts;
    std::vector<SerializedFileWriterExternal> externals;
    std::vector<SerializedFileWriterType> refTypes;
    std::string userText;
    // Appended to the metadata after the user text.
    std::vector<uint8_t> metadataTail;
};

// Where the parts of a written file lie.
struct SerializedFileLayout
{
    uint64_t metadataStart = 0;
    uint64_t metadataSize = 0;
    uint64_t dataOffset = 0;
    // Offsets in the file of each object's stored byteStart and byteSize.
    std::vector<uint64_t> byteStartFields;
    std::vector<uint64_t> byteSizeFields;
    // Offsets in the file of the type, object, script and external counts.
    uint64_t typeCountField = 0;
    uint64_t objectCountField = 0;
    uint64_t scriptCountField = 0;
    uint64_t externalCountField = 0;
};

std::vector<uint8_t> WriteSerializedFile(const SerializedFileWriterInput& input, SerializedFileLayout* layout = nullptr);

// The stored bytes of a tree in the form the version uses.
std::vector<uint8_t> WriteStoredTypeTree(const TypeTree& tree, uint32_t version, bool bigEndian);

// Numbers patched into written bytes.
void PatchU32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value, bool bigEndian);
