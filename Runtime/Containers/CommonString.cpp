#include "Runtime/Containers/CommonString.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Containers/CommonString";

// The order is part of the type-tree format: a name's offset is what stored
// type trees write. New names only ever go at the end, before the empty string.
constexpr char kCommonStringBlock[kCommonStringBlockSize] =
    "AABB\0" "AnimationClip\0" "AnimationCurve\0" "AnimationState\0" "Array\0" "Base\0" "BitField\0" "bitset\0"
    "bool\0" "char\0" "ColorRGBA\0" "Component\0" "data\0" "deque\0" "double\0" "dynamic_array\0"
    "FastPropertyName\0" "first\0" "float\0" "Font\0" "GameObject\0" "Generic Kavex\0" "GradientNEW\0" "GUID\0"
    "GUIStyle\0" "int\0" "list\0" "long long\0" "map\0" "Matrix4x4f\0" "MdFour\0" "KavexBehaviour\0" "KavexScript\0"
    "m_ByteSize\0" "m_Curve\0" "m_EditorClassIdentifier\0" "m_EditorHideFlags\0" "m_Enabled\0" "m_ExtensionPtr\0"
    "m_GameObject\0" "m_Index\0" "m_IsArray\0" "m_IsStatic\0" "m_MetaFlag\0" "m_Name\0" "m_ObjectHideFlags\0"
    "m_PrefabInternal\0" "m_PrefabParentObject\0" "m_Script\0" "m_StaticEditorFlags\0" "m_Type\0" "m_Version\0"
    "Object\0" "pair\0" "PPtr<Component>\0" "PPtr<GameObject>\0" "PPtr<Material>\0" "PPtr<KavexBehaviour>\0"
    "PPtr<KavexScript>\0" "PPtr<Object>\0" "PPtr<Prefab>\0" "PPtr<Sprite>\0" "PPtr<TextAsset>\0" "PPtr<Texture>\0"
    "PPtr<Texture2D>\0" "PPtr<Transform>\0" "Prefab\0" "Quaternionf\0" "Rectf\0" "RectInt\0" "RectOffset\0"
    "second\0" "set\0" "short\0" "size\0" "SInt16\0" "SInt32\0" "SInt64\0" "SInt8\0" "staticvector\0" "string\0"
    "TextAsset\0" "TextMesh\0" "Texture\0" "Texture2D\0" "Transform\0" "TypelessData\0" "UInt16\0" "UInt32\0"
    "UInt64\0" "UInt8\0" "unsigned int\0" "unsigned long long\0" "unsigned short\0" "vector\0" "Vector2f\0"
    "Vector3f\0" "Vector4f\0" "m_ScriptingClassIdentifier\0" "Gradient\0" "Type*\0" "int2_storage\0" "int3_storage\0"
    "BoundsInt\0" "m_CorrespondingSourceObject\0" "m_PrefabInstance\0" "m_PrefabAsset\0";
// The literal's own terminator is the empty string at the end of the block.
static_assert(sizeof(kCommonStringBlock) == kCommonStringBlockSize);

// 32-bit FNV-1a over the bytes of a NUL-terminated text.
uint32_t HashText(const char* text)
{
    uint32_t hash = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

CommonStringTable* gCommonStringTable = nullptr;
} // namespace

const char* GetCommonStringBlock() { return kCommonStringBlock; }

const char* GetCommonStringEmpty() { return kCommonStringBlock + kCommonStringEmptyOffset; }

bool IsCommonStringPointer(const char* text)
{
    // Compare as integers: relational comparison of unrelated pointers is unspecified.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t first = reinterpret_cast<uintptr_t>(kCommonStringBlock);
    return p >= first && p < first + kCommonStringBlockSize;
}

CommonStringTable::CommonStringTable(MemLabelId label) : m_Label(label)
{
    // Every entry of the block, the trailing empty string included, so that
    // an empty text also resolves to the block.
    size_t offset = 0;
    while (offset < kCommonStringBlockSize)
    {
        const char* text = kCommonStringBlock + offset;
        const uint32_t hash = HashText(text);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, text});
        offset += strlen(text) + 1;
    }
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

const char* CommonStringTable::Lookup(const char* text) const
{
    if (!text)
        return nullptr;
    if (IsCommonStringPointer(text))
        return text;
    const uint32_t hash = HashText(text);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

CommonStringTable* GetCommonStringTable() { return gCommonStringTable; }

void InitializeCommonStringTable()
{
    if (gCommonStringTable)
        return;
    void* memory = AllocateMemory(sizeof(CommonStringTable), alignof(CommonStringTable), kMemString, 0, kSourceFile, __LINE__);
    if (!memory)
    {
        SubmitLogEntry(MakeLogEntry("Could not allocate the common string table", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    gCommonStringTable = new (memory) CommonStringTable(kMemString);
}

void CleanupCommonStringTable()
{
    if (!gCommonStringTable)
        return;
    CommonStringTable* table = gCommonStringTable;
    gCommonStringTable = nullptr;
    table->~CommonStringTable();
    FreeMemory(table, kMemString);
}

namespace
{
void InitializeCommonStringTableEntry(void*) { InitializeCommonStringTable(); }
void CleanupCommonStringTableEntry(void*) { CleanupCommonStringTable(); }

// Order -1: the table exists before the ordinary entries, which may already
// assign names.
StaticInitCleanupEntry gCommonStringTableStaticInit(&InitializeCommonStringTableEntry, &CleanupCommonStringTableEntry, -1);
} // namespace
