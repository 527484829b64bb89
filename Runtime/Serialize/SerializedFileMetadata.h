#pragma once
// The header and the metadata block of a serialized file: read from bytes in
// memory, every count, size, offset and index checked before use. Nothing
// here touches the file: the caller hands over the bytes.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class CacheReaderBase;

// The header's numbers and where the metadata and the data lie, relative to
// the serialized file's base offset.
struct SerializedFileHeader
{
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t version = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
    // The metadata proper (without the flag byte of versions before 9).
    uint64_t metadataOffset = 0;
    uint64_t metadataLength = 0;
    // Objects end at or before this offset.
    uint64_t dataEnd = 0;
};

// Reads the 20 header bytes; `available` is how many bytes lie at and after
// the base offset. For versions before 9 the flag byte is not read here: the
// caller reads the byte at metadataOffset - 1 into endianness. An invalid
// header names the check it failed in failedCheck.
int32_t ReadSerializedFileHeader(const uint8_t* bytes, uint64_t available, SerializedFileHeader& header, const char*& failedCheck);

struct SerializedFileTables
{
    explicit SerializedFileTables(MemLabelId label);
    ~SerializedFileTables();
    SerializedFileTables(const SerializedFileTables&) = delete;
    SerializedFileTables& operator=(const SerializedFileTables&) = delete;

    // Frees the stored trees and empties every table.
    void Clear();

    MemLabelId m_Label;
    dynamic_array<SerializedType> m_Types;
    dynamic_array<SerializedType> m_RefTypes;
    dynamic_array<SerializedObjectEntry> m_Objects;
    dynamic_array<LocalObjectRef> m_ScriptRefs;
    dynamic_block_array<ExternalFileRef, 64> m_Externals;
    core::string m_EngineVersion;
    int32_t m_TargetPlatform = 0;
    bool m_HasTypeTrees = true;
};

struct SerializedFileMetadataInput
{
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    const SerializedFileHeader* header = nullptr;
    bool swap = false;
    uint32_t options = 0;
    const char* path = "";
    // The file's bytes from the base offset; needed only for versions 10 and
    // earlier, whose script references are found in the objects' data.
    CacheReaderBase* objectData = nullptr;
    uint64_t baseOffset = 0;
};

// False when the metadata is malformed; the tables are then left for the
// caller to clear. A failure that has a message of its own logs it and leaves
// failedCheck null; any other names the check it failed in failedCheck, for
// the caller's report.
bool ParseSerializedFileMetadata(const SerializedFileMetadataInput& input, SerializedFileTables& tables, const char*& failedCheck);

// The entry with that class, stripped flag and script index, else a new one
// (see the substitution rules of the metadata); returns its position, or -1
// when the table is full.
int32_t FindOrAddType(dynamic_array<SerializedType>& types, const Type* type, bool stripped, int16_t scriptIndex,
                      int32_t baseIndex);

// Moves objects of scripts that were built-in classes and of renamed classes
// onto their current classes.
void ApplySerializedFileFixups(SerializedFileTables& tables);

// Former persistent class ids and the ids that replaced them.
void AddFormerClassID(int32_t formerID, int32_t currentID);
int32_t MapFormerClassID(int32_t classID);
void ResetFormerClassIDsForTests();
