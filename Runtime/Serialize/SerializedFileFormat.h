#pragma once
// The records of a serialized file's metadata: type entries, object entries,
// script references and references to other files, and the numbers of the
// format that the reader accepts.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LocalObjectRef.h"
#include "Runtime/Utilities/Hash128.h"

struct Type;
class TypeTree;

inline constexpr uint32_t kSerializedFileHeaderSize = 20;
inline constexpr uint32_t kSerializedFileCurrentVersion = 20;
inline constexpr int32_t kSerializedFileTargetPlatform = 9;
// The largest serialized file the reader opens.
inline constexpr uint64_t kMaxSerializedFileSize = 0xFFFFFFFEull;

// Options of a serialized file (bits of the transfer option word).
inline constexpr uint32_t kSerializedFileReadOption = 0x100;
inline constexpr uint32_t kSerializedFileTypeTreeOption = 0x2000;
inline constexpr uint32_t kBuiltinResourcesFileOption = 0x1000000;

// Results of opening a serialized file.
enum SerializedFileOpenResult : int32_t
{
    kSerializedFileInvalid = -1,
    kSerializedFileOpened = 0,
    kSerializedFileNewerVersion = 1,
    kSerializedFileTooLarge = 2,
};

struct ExternalFileRef
{
    core::string pathName;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

// One type entry. The stored tree is owned by the entry.
struct SerializedType
{
    const Type* m_ClassType = nullptr;
    Hash128 m_ScriptHash;
    Hash128 m_TypeHash;
    bool m_Stripped = false;
    bool m_Comparable = true;
    int16_t m_ScriptIndex = -1;
    TypeTree* m_StoredTree = nullptr;
    // The file stored a tree of no nodes for this type: its objects' layout is unknown.
    bool m_StoredTreeEmpty = false;
    // -1 not compared yet, 0 equal to the running tree, other: differs.
    int32_t m_Differs = -1;
    // Versions before 16: the class id as stored (negative for scripts).
    int32_t m_OldClassID = -1;
};

struct SerializedObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeIndex = 0;
};

// The class id of an entry; a missing class counts as -1.
int32_t GetSerializedTypeClassID(const SerializedType& type);
