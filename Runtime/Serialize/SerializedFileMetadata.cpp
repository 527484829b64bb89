// The metadata block of a serialized file, read front to back. The block
// comes from a file: every count is checked against the bytes left before
// anything is allocated, every index against its table, texts are capped and
// never read past the block, and object ranges must lie in the data.
#include "Runtime/Serialize/SerializedFileMetadata.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializedFileScript.h"
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializedFileMetadata";
constexpr uint64_t kMaxMetadataText = 4096;
constexpr int32_t kScriptClassID = 114;
constexpr int32_t kDifferingClassID = 0x7C90B5B3;
// Substitutions add entries per object; a file may not make the table grow without end.
constexpr uint64_t kMaxTypeEntries = 8192;

void LogMetadataError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// A failed check without a message of its own: named for the caller's report.
bool Fail(const char*& failedCheck, const char* check)
{
    failedCheck = check;
    return false;
}

// A bounded cursor over the block; every read fails once past the end.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, uint64_t size, bool swap) : m_Begin(data), m_Cursor(data), m_End(data + size), m_Swap(swap) {}

    uint64_t Left() const { return static_cast<uint64_t>(m_End - m_Cursor); }
    uint64_t Offset() const { return static_cast<uint64_t>(m_Cursor - m_Begin); }
    const uint8_t*& Cursor() { return m_Cursor; }
    const uint8_t* End() const { return m_End; }
    bool AtEnd() const { return m_Cursor == m_End; }

    bool Bytes(void* out, uint64_t size)
    {
        if (size > Left())
            return false;
        if (size == 0)
            return true;
        std::memcpy(out, m_Cursor, size);
        m_Cursor += size;
        return true;
    }
    template <class T>
    bool Value(T& out)
    {
        uint8_t raw[sizeof(T)];
        if (!Bytes(raw, sizeof(T)))
            return false;
        if (m_Swap)
        {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
            {
                const uint8_t t = raw[i];
                raw[i] = raw[sizeof(T) - 1 - i];
                raw[sizeof(T) - 1 - i] = t;
            }
        }
        std::memcpy(&out, raw, sizeof(T));
        return true;
    }
    bool Skip(uint64_t size)
    {
        if (size > Left())
            return false;
        m_Cursor += size;
        return true;
    }
    bool Align()
    {
        const uint64_t padding = (4 - (Offset() & 3)) & 3;
        return Skip(padding);
    }
    // A NUL-terminated text of at most kMaxMetadataText bytes.
    bool Text(core::string& out)
    {
        const uint64_t limit = Left() < kMaxMetadataText + 1 ? Left() : kMaxMetadataText + 1;
        if (limit == 0)
            return false;
        const void* nul = std::memchr(m_Cursor, 0, limit);
        if (!nul)
            return false;
        const uint64_t length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - m_Cursor);
        out.assign(reinterpret_cast<const char*>(m_Cursor), length);
        m_Cursor += length + 1;
        return true;
    }
    bool SkipText()
    {
        core::string ignored(kMemTempAlloc);
        return Text(ignored);
    }
    // A count that is not negative and whose records, each at least
    // `smallest` bytes, fit in what is left.
    bool Count(int32_t& count, uint64_t smallest)
    {
        if (!Value(count) || count < 0)
            return false;
        return static_cast<uint64_t>(count) * smallest <= Left();
    }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
};

bool ReadHash(MetadataCursor& cursor, Hash128& hash)
{
    uint32_t words[4];
    for (uint32_t& word : words)
    {
        if (!cursor.Value(word))
            return false;
    }
    std::memcpy(&hash, words, sizeof(words));
    return true;
}

uint64_t SmallestTypeEntry(uint32_t version, bool hasTypeTrees)
{
    uint64_t size = 4;
    if (version >= 16)
        size += 1;
    if (version >= 17)
        size += 2;
    if (version >= 13)
        size += 16;
    if (hasTypeTrees)
        size += 4;
    return size;
}

uint64_t SmallestObjectEntry(uint32_t version)
{
    if (version < 14)
        return 20;
    if (version == 14)
        return 24;
    if (version == 15)
        return 25;
    if (version == 16)
        return 23;
    return 20;
}

uint64_t SmallestExternal(uint32_t version)
{
    uint64_t size = 1;
    if (version >= 5)
        size += 20;
    if (version >= 6)
        size += 1;
    return size;
}

// The class of a stored id: -1 (and, before version 16, every negative id)
// is no class; an unknown id gets a placeholder while the cap allows.
bool ClassOfStoredID(int32_t classID, bool negativeIsNone, const Type*& type)
{
    type = nullptr;
    if (classID == -1 || (negativeIsNone && classID < 0))
        return true;
    type = FindOrCreateStoredClassType(classID);
    return type != nullptr;
}

// The entry's numbers; its stored tree follows in the caller.
bool ReadType(MetadataCursor& cursor, uint32_t version, SerializedType& out)
{
    int32_t classID = 0;
    if (!cursor.Value(classID))
        return false;
    uint8_t stripped = 0;
    if (version >= 16 && !cursor.Value(stripped))
        return false;
    int16_t scriptIndex = -1;
    if (version >= 17 && !cursor.Value(scriptIndex))
        return false;
    if (version >= 13)
    {
        const bool hasScriptHash = classID == -1 || classID == kScriptClassID || scriptIndex >= 0;
        if (hasScriptHash && !ReadHash(cursor, out.m_ScriptHash))
            return false;
        if (!ReadHash(cursor, out.m_TypeHash))
            return false;
        if (classID == kDifferingClassID && !hasScriptHash)
            out.m_Differs = 1;
    }
    if (version < 16)
    {
        out.m_OldClassID = classID;
        stripped = 0;
        scriptIndex = -1;
    }
    if (!ClassOfStoredID(classID, version < 16, out.m_ClassType))
        return false;
    out.m_Stripped = stripped != 0;
    out.m_ScriptIndex = scriptIndex;
    return true;
}

void FreeTree(TypeTree* tree, MemLabelId label)
{
    if (!tree)
        return;
    tree->~TypeTree();
    FreeMemory(tree, label);
}

void FreeTypes(dynamic_array<SerializedType>& types, MemLabelId label)
{
    for (SerializedType& type : types)
    {
        FreeTree(type.m_StoredTree, label);
        type.m_StoredTree = nullptr;
    }
    types.clear_dealloc();
}

bool ReadTypeTable(MetadataCursor& cursor, uint32_t version, bool hasTypeTrees, bool swap, MemLabelId label,
                   dynamic_array<SerializedType>& types, const char*& failedCheck)
{
    int32_t count = 0;
    if (!cursor.Count(count, SmallestTypeEntry(version, hasTypeTrees)) || static_cast<uint64_t>(count) > kMaxTypeEntries)
        return Fail(failedCheck, "type count is negative or exceeds the metadata");
    types.reserve(static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        types.push_back(SerializedType{});
        SerializedType& type = types.back();
        if (!ReadType(cursor, version, type))
            return Fail(failedCheck, "a type entry runs past the metadata or names too many unknown classes");
        if (!hasTypeTrees)
            continue;
        void* memory = AllocateMemory(sizeof(TypeTree), alignof(TypeTree), label, 0, kSourceFile, __LINE__);
        type.m_StoredTree = new (memory) TypeTree(label);
        type.m_StoredTreeEmpty = TypeTree::IsStoredWithoutNodes(cursor.Cursor(), cursor.End(), static_cast<int32_t>(version), swap);
        if (!type.m_StoredTree->Read(cursor.Cursor(), cursor.End(), static_cast<int32_t>(version), swap))
            return Fail(failedCheck, "a stored type tree is malformed");
    }
    return true;
}

struct PendingObject
{
    int32_t oldType = 0;
    int16_t classID = 0;
    int16_t scriptIndex = -1;
    uint8_t stripped = 0;
};

bool ReadObjectEntry(MetadataCursor& cursor, uint32_t version, SerializedObjectEntry& entry, PendingObject& pending)
{
    if (version >= 14)
    {
        if (!cursor.Align() || !cursor.Value(entry.pathID))
            return false;
    }
    else
    {
        int32_t pathID = 0;
        if (!cursor.Value(pathID))
            return false;
        entry.pathID = pathID;
    }
    uint32_t type = 0;
    if (!cursor.Value(entry.byteStart) || !cursor.Value(entry.byteSize) || !cursor.Value(type))
        return false;
    entry.typeIndex = static_cast<int32_t>(type);
    pending.oldType = static_cast<int32_t>(type);
    if (version < 16 && !cursor.Value(pending.classID))
        return false;
    if (version >= 11 && version <= 16 && !cursor.Value(pending.scriptIndex))
        return false;
    if (version < 11 && !cursor.Skip(2))
        return false;
    if ((version == 15 || version == 16) && !cursor.Value(pending.stripped))
        return false;
    return true;
}

int32_t FindScriptRef(dynamic_array<LocalObjectRef>& refs, const LocalObjectRef& ref)
{
    for (uint64_t i = 0; i < refs.size(); ++i)
    {
        if (refs[i] == ref)
            return static_cast<int32_t>(i);
    }
    refs.push_back(ref);
    return static_cast<int32_t>(refs.size() - 1);
}

// Versions before 16: the object's type field is an old class id; the entry
// it names may have to give way to one of the object's own class.
bool ResolveOldObjectType(const SerializedFileMetadataInput& input, SerializedFileTables& tables,
                          const dynamic_array<int32_t>& oldIDPositions, SerializedObjectEntry& entry, PendingObject& pending,
                          const char*& failedCheck)
{
    const uint32_t version = input.header->version;
    entry.typeIndex = 0;
    for (uint64_t i = 0; i < oldIDPositions.size(); i += 2)
    {
        if (oldIDPositions[i] == pending.oldType)
            entry.typeIndex = oldIDPositions[i + 1];
    }
    const Type* objectClass = nullptr;
    if (!ClassOfStoredID(pending.classID, true, objectClass))
        return Fail(failedCheck, "objects name too many unknown classes");
    SerializedType& chosen = tables.m_Types[static_cast<uint64_t>(entry.typeIndex)];
    if (GetSerializedTypeClassID(chosen) == -1)
    {
        chosen.m_ClassType = objectClass;
        chosen.m_Comparable = false;
    }
    else if (GetSerializedTypeClassID(chosen) != pending.classID)
    {
        entry.typeIndex = FindOrAddType(tables.m_Types, objectClass, pending.stripped != 0, pending.scriptIndex, entry.typeIndex);
        if (entry.typeIndex < 0)
            return Fail(failedCheck, "objects need more type entries than a file may have");
        tables.m_Types[static_cast<uint64_t>(entry.typeIndex)].m_Comparable = false;
    }
    if (version <= 10 && pending.classID == kScriptClassID)
    {
        const SerializedType& type = tables.m_Types[static_cast<uint64_t>(entry.typeIndex)];
        LocalObjectRef script;
        const uint64_t position = input.baseOffset + uint64_t(entry.byteStart) + input.header->dataOffset;
        if (!type.m_StoredTree || !input.objectData ||
            !FindScriptInStoredData(*type.m_StoredTree, position, *input.objectData, input.swap, script))
        {
            LogMetadataError("Script extraction failure", __LINE__);
            return false;
        }
        pending.scriptIndex = static_cast<int16_t>(FindScriptRef(tables.m_ScriptRefs, script));
    }
    return true;
}

// Before version 17 stripped flag and script index come with each object;
// the first object that reaches an entry sets them on it.
bool ApplyPerObjectFlags(const SerializedFileMetadataInput& input, SerializedFileTables& tables, dynamic_array<uint8_t>& reached,
                         SerializedObjectEntry& entry, const PendingObject& pending, const char*& failedCheck)
{
    reached.resize_filled(tables.m_Types.size(), 0);
    SerializedType& type = tables.m_Types[static_cast<uint64_t>(entry.typeIndex)];
    if (!reached[static_cast<uint64_t>(entry.typeIndex)])
    {
        reached[static_cast<uint64_t>(entry.typeIndex)] = 1;
        type.m_Stripped = pending.stripped != 0;
        type.m_ScriptIndex = pending.scriptIndex;
        return true;
    }
    if (type.m_Stripped != (pending.stripped != 0))
    {
        LogMetadataError(Format("Invalid serialized file. File: \"%s\"", input.path), __LINE__);
        return false;
    }
    if (type.m_ScriptIndex != pending.scriptIndex)
    {
        entry.typeIndex = FindOrAddType(tables.m_Types, type.m_ClassType, type.m_Stripped, pending.scriptIndex, -1);
        if (entry.typeIndex < 0)
            return Fail(failedCheck, "objects need more type entries than a file may have");
        reached.resize_filled(tables.m_Types.size(), 0);
        reached[static_cast<uint64_t>(entry.typeIndex)] = 1;
    }
    return true;
}

bool ReadObjectTable(MetadataCursor& cursor, const SerializedFileMetadataInput& input, SerializedFileTables& tables,
                     const dynamic_array<int32_t>& oldIDPositions, const char*& failedCheck)
{
    const uint32_t version = input.header->version;
    int32_t count = 0;
    if (!cursor.Count(count, SmallestObjectEntry(version)))
        return Fail(failedCheck, "object count is negative or exceeds the metadata");
    tables.m_Objects.reserve(static_cast<uint64_t>(count));
    dynamic_array<uint8_t> reached(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        SerializedObjectEntry entry;
        PendingObject pending;
        if (!ReadObjectEntry(cursor, version, entry, pending))
            return Fail(failedCheck, "an object entry runs past the metadata");
        if (!tables.m_Objects.empty() && entry.pathID <= tables.m_Objects.back().pathID)
            return Fail(failedCheck, "object path ids are not in ascending order");
        if (version < 16)
        {
            if (!ResolveOldObjectType(input, tables, oldIDPositions, entry, pending, failedCheck))
                return false;
        }
        else if (entry.typeIndex < 0 || static_cast<uint64_t>(entry.typeIndex) >= tables.m_Types.size())
        {
            return Fail(failedCheck, "an object's type index is past the type table");
        }
        if (version < 17 && !ApplyPerObjectFlags(input, tables, reached, entry, pending, failedCheck))
            return false;
        const uint64_t start = uint64_t(entry.byteStart) + input.header->dataOffset;
        const uint64_t end = start + entry.byteSize;
        if (end > 0xFFFFFFFFull || end > input.header->dataEnd)
            return Fail(failedCheck, "an object's data lies outside the file's data");
        entry.byteStart = static_cast<uint32_t>(start);
        tables.m_Objects.push_back(entry);
    }
    return true;
}

bool CheckEngineVersion(const SerializedFileMetadataInput& input, const SerializedFileTables& tables)
{
    if (tables.m_Objects.empty() || tables.m_HasTypeTrees || (input.options & kBuiltinResourcesFileOption) != 0)
        return true;
    // Without type trees only the exact layout of this engine can be read.
    if (tables.m_EngineVersion == kQuarnVersionText)
        return true;
    LogMetadataError(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.", input.path,
                    kQuarnVersionText, tables.m_EngineVersion.c_str()),
             __LINE__);
    return false;
}

bool ReadScriptRefs(MetadataCursor& cursor, uint32_t version, dynamic_array<LocalObjectRef>& refs, const char*& failedCheck)
{
    int32_t count = 0;
    if (!cursor.Count(count, version >= 14 ? 12 : 8))
        return Fail(failedCheck, "script reference count is negative or exceeds the metadata");
    const char* const truncated = "a script reference runs past the metadata";
    for (int32_t i = 0; i < count; ++i)
    {
        LocalObjectRef ref;
        if (!cursor.Value(ref.fileID))
            return Fail(failedCheck, truncated);
        if (version >= 14)
        {
            if (!cursor.Align() || !cursor.Value(ref.pathID))
                return Fail(failedCheck, truncated);
        }
        else
        {
            int32_t pathID = 0;
            if (!cursor.Value(pathID))
                return Fail(failedCheck, truncated);
            ref.pathID = pathID;
        }
        refs.push_back(ref);
    }
    return true;
}

bool ReadExternals(MetadataCursor& cursor, uint32_t version, dynamic_block_array<ExternalFileRef, 64>& externals,
                   const char*& failedCheck)
{
    int32_t count = 0;
    if (!cursor.Count(count, SmallestExternal(version)))
        return Fail(failedCheck, "external reference count is negative or exceeds the metadata");
    const char* const truncated = "an external reference runs past the metadata or has an overlong text";
    for (int32_t i = 0; i < count; ++i)
    {
        ExternalFileRef& ref = externals.emplace_back();
        if (version >= 6 && !cursor.SkipText())
            return Fail(failedCheck, truncated);
        if (version >= 5)
        {
            for (uint32_t& word : ref.guid)
            {
                if (!cursor.Value(word))
                    return Fail(failedCheck, truncated);
            }
            if (!cursor.Value(ref.type))
                return Fail(failedCheck, truncated);
        }
        if (!cursor.Text(ref.pathName))
            return Fail(failedCheck, truncated);
    }
    return true;
}

// Script indices and the files that script references name must exist.
bool CheckReferences(const SerializedFileTables& tables, const char*& failedCheck)
{
    const uint64_t scriptCount = tables.m_ScriptRefs.size();
    for (const SerializedType& type : tables.m_Types)
    {
        if (type.m_ScriptIndex < -1 || (type.m_ScriptIndex >= 0 && static_cast<uint64_t>(type.m_ScriptIndex) >= scriptCount))
            return Fail(failedCheck, "a type's script index is past the script references");
    }
    for (const LocalObjectRef& ref : tables.m_ScriptRefs)
    {
        if (ref.fileID < 0 || static_cast<uint64_t>(ref.fileID) > tables.m_Externals.size())
            return Fail(failedCheck, "a script reference names a file that is not listed");
    }
    return true;
}
} // namespace

SerializedFileTables::SerializedFileTables(MemLabelId label)
    : m_Label(label), m_Types(label), m_RefTypes(label), m_Objects(label), m_ScriptRefs(label), m_Externals(label),
      m_EngineVersion(label)
{
}

SerializedFileTables::~SerializedFileTables()
{
    Clear();
}

void SerializedFileTables::Clear()
{
    FreeTypes(m_Types, m_Label);
    FreeTypes(m_RefTypes, m_Label);
    m_Objects.clear_dealloc();
    m_ScriptRefs.clear_dealloc();
    m_Externals.clear_dealloc();
}

bool ParseSerializedFileMetadata(const SerializedFileMetadataInput& input, SerializedFileTables& tables, const char*& failedCheck)
{
    failedCheck = nullptr;
    const uint32_t version = input.header->version;
    MetadataCursor cursor(input.data, input.size, input.swap);
    if (version >= 7 && !cursor.Text(tables.m_EngineVersion))
        return Fail(failedCheck, "the engine version text runs past the metadata or is overlong");
    if (version >= 8)
    {
        if (!cursor.Value(tables.m_TargetPlatform))
            return Fail(failedCheck, "the metadata ends before the build target");
        if (tables.m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            LogMetadataError(Format("The file can not be loaded because it was created for another build target that is not "
                            "compatible with this platform.\nPlease make sure to build DerudOzivara using the build target "
                            "platform that it is used by.\nFile's Build target is: %d\n",
                            tables.m_TargetPlatform),
                     __LINE__);
            return false;
        }
    }
    else
    {
        tables.m_TargetPlatform = kSerializedFileTargetPlatform;
    }
    tables.m_HasTypeTrees = true;
    if (version >= 13)
    {
        uint8_t hasTrees = 0;
        if (!cursor.Value(hasTrees))
            return Fail(failedCheck, "the metadata ends before the type-tree flag");
        tables.m_HasTypeTrees = hasTrees != 0;
    }

    if (!ReadTypeTable(cursor, version, tables.m_HasTypeTrees, input.swap, tables.m_Label, tables.m_Types, failedCheck))
        return false;
    if (version < 16 && tables.m_Types.empty())
    {
        LogMetadataError("Unable to load type information from this file.", __LINE__);
        return false;
    }
    // Old class id -> position, a later entry replacing an earlier one.
    dynamic_array<int32_t> oldIDPositions(kMemTempAlloc);
    if (version < 16)
    {
        for (uint64_t i = 0; i < tables.m_Types.size(); ++i)
        {
            oldIDPositions.push_back(tables.m_Types[i].m_OldClassID);
            oldIDPositions.push_back(static_cast<int32_t>(i));
        }
    }
    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return Fail(failedCheck, "the metadata ends before the object table");

    if (!ReadObjectTable(cursor, input, tables, oldIDPositions, failedCheck))
        return false;
    if (!CheckEngineVersion(input, tables))
        return false;
    if (version >= 11 && !ReadScriptRefs(cursor, version, tables.m_ScriptRefs, failedCheck))
        return false;
    if (!ReadExternals(cursor, version, tables.m_Externals, failedCheck))
        return false;
    if (version >= 20 && !ReadTypeTable(cursor, version, tables.m_HasTypeTrees, input.swap, tables.m_Label, tables.m_RefTypes, failedCheck))
    {
        // This failure has a message of its own.
        failedCheck = nullptr;
        LogMetadataError("Unable to load reference type information from this file.", __LINE__);
        return false;
    }
    if (version >= 5 && !cursor.SkipText())
        return Fail(failedCheck, "the user text runs past the metadata or is overlong");
    if (!cursor.AtEnd())
        return Fail(failedCheck, "bytes follow the last field of the metadata");
    return CheckReferences(tables, failedCheck);
}

int32_t FindOrAddType(dynamic_array<SerializedType>& types, const Type* type, bool stripped, int16_t scriptIndex, int32_t baseIndex)
{
    const int32_t classID = type ? type->persistentTypeID : -1;
    const bool baseAllowsReuse =
        baseIndex < 0 || GetSerializedTypeClassID(types[static_cast<uint64_t>(baseIndex)]) == classID;
    if (baseAllowsReuse)
    {
        for (uint64_t i = 0; i < types.size(); ++i)
        {
            const SerializedType& existing = types[i];
            if (GetSerializedTypeClassID(existing) == classID && existing.m_Stripped == stripped &&
                existing.m_ScriptIndex == scriptIndex)
                return static_cast<int32_t>(i);
        }
    }
    if (types.size() >= kMaxTypeEntries)
        return -1;
    SerializedType added;
    added.m_ClassType = type;
    added.m_Stripped = stripped;
    added.m_ScriptIndex = scriptIndex;
    if (baseIndex >= 0)
    {
        const SerializedType& base = types[static_cast<uint64_t>(baseIndex)];
        if (base.m_TypeHash.u64[0] != 0 || base.m_TypeHash.u64[1] != 0)
        {
            added.m_TypeHash = base.m_TypeHash;
            if (base.m_StoredTree)
            {
                added.m_StoredTreeEmpty = base.m_StoredTreeEmpty;
                const MemLabelId label = types.get_memory_label();
                void* memory = AllocateMemory(sizeof(TypeTree), alignof(TypeTree), label, 0, kSourceFile, __LINE__);
                added.m_StoredTree = new (memory) TypeTree(label);
                added.m_StoredTree->Assign(*base.m_StoredTree);
            }
        }
    }
    types.push_back(added);
    return static_cast<int32_t>(types.size() - 1);
}

namespace
{
constexpr int32_t kBuiltinScriptClassID = 218;
constexpr int64_t kBuiltinScriptPathID = 12000;
constexpr int32_t kMaxFormerClassIDs = 64;

struct FormerClassID
{
    int32_t former;
    int32_t current;
};
FormerClassID gFormerClassIDs[kMaxFormerClassIDs];
int32_t gFormerClassIDCount = 0;

bool IsScriptClass(const Type* type)
{
    if (!type)
        return true;
    const Type* script = FindTypeByClassIDGlobal(kScriptClassID);
    return script ? type->IsDerivedFrom(script) : type->persistentTypeID == kScriptClassID;
}

bool NamesBuiltinResources(const ExternalFileRef& ref)
{
    if (ref.pathName == "library/quarn default resources")
        return true;
    return ref.guid[0] == 0 && ref.guid[1] == 0 && ref.guid[2] == 14 && ref.guid[3] == 0;
}
} // namespace

void ApplySerializedFileFixups(SerializedFileTables& tables)
{
    for (SerializedObjectEntry& object : tables.m_Objects)
    {
        const SerializedType& type = tables.m_Types[static_cast<uint64_t>(object.typeIndex)];
        if (IsScriptClass(type.m_ClassType))
        {
            if (type.m_ScriptIndex < 0)
                continue;
            const LocalObjectRef& script = tables.m_ScriptRefs[static_cast<uint64_t>(type.m_ScriptIndex)];
            if (script.fileID < 1 || script.pathID != kBuiltinScriptPathID)
                continue;
            if (!NamesBuiltinResources(tables.m_Externals[static_cast<uint64_t>(script.fileID - 1)]))
                continue;
            const Type* builtin = FindOrCreateStoredClassType(kBuiltinScriptClassID);
            const int32_t moved = builtin ? FindOrAddType(tables.m_Types, builtin, type.m_Stripped, -1, -1) : -1;
            if (moved >= 0)
                object.typeIndex = moved;
            continue;
        }
        const int32_t classID = type.m_ClassType->persistentTypeID;
        const int32_t mapped = MapFormerClassID(classID);
        if (mapped == classID)
            continue;
        const Type* current = mapped < 0 ? nullptr : FindOrCreateStoredClassType(mapped);
        if (mapped >= 0 && !current)
            continue;
        const int32_t moved = FindOrAddType(tables.m_Types, current, type.m_Stripped, -1, -1);
        if (moved >= 0)
            object.typeIndex = moved;
    }
}

void AddFormerClassID(int32_t formerID, int32_t currentID)
{
    if (gFormerClassIDCount >= kMaxFormerClassIDs)
        return;
    gFormerClassIDs[gFormerClassIDCount++] = FormerClassID{formerID, currentID};
}

int32_t MapFormerClassID(int32_t classID)
{
    if (classID < 0)
        return -1;
    for (int32_t i = 0; i < gFormerClassIDCount; ++i)
    {
        if (gFormerClassIDs[i].former == classID)
            return gFormerClassIDs[i].current;
    }
    return classID;
}

void ResetFormerClassIDsForTests()
{
    gFormerClassIDCount = 0;
}
