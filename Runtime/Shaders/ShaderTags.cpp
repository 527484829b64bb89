/*
 * Turns shader tag texts into small integer ids and back, ignoring ASCII letter case, so that
 * later code compares numbers instead of strings. One global table holds the texts;
 * InitializeShaderTags creates it, interns the built-in tags and pass type names in a fixed order,
 * and then fills the global ids. Until then, and after CleanupShaderTags, the text lookups return
 * 0, which means no tag. ShaderTagMap keeps name and value ids as sorted pairs, and
 * GetPassTypeFromTags uses the light mode pair to choose a pass type.
 */
#include "Runtime/Shaders/ShaderTags.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/ShaderText.h"

// These ids are 0 until InitializeShaderTags sets them.
ShaderTagID gShaderTagLightMode = 0;
ShaderTagID gShaderTagShadowCaster = 0;
ShaderTagID gShaderTagShadowCollector = 0;
ShaderTagID gShaderTagVertex = 0;
ShaderTagID gShaderTagVertexLM = 0;
ShaderTagID gShaderTagVertexLMRGBM = 0;
ShaderTagID gShaderTagTrue = 0;
ShaderTagID gShaderTagQueue = 0;
ShaderTagID gShaderTagRequireOptions = 0;
ShaderTagID gShaderTagForceNoShadowCasting = 0;
ShaderTagID gShaderTagIgnoreProjector = 0;
ShaderTagID gShaderTagShadowSupport = 0;
ShaderTagID gShaderTagPassFlags = 0;
ShaderTagID gShaderTagRenderType = 0;
ShaderTagID gShaderTagDisableBatching = 0;
ShaderTagID gShaderTagLodFading = 0;
ShaderTagID gShaderTagRenderPipeline = 0;

namespace
{
const char kUnknownTag[] = "<unknown tag>";

// Ties a built-in text to the global that receives its id. The pointer is null for the first
// entry, which only takes up id 0 so that no real tag gets it.
struct BuiltinTagEntry
{
    const char* text;
    ShaderTagID* id;
};

// Interned in this order into an empty table, so their ids are fixed.
const BuiltinTagEntry kBuiltinTags[] = {
    {"<invalid>", nullptr},
    {"LIGHTMODE", &gShaderTagLightMode},
    {"SHADOWCASTER", &gShaderTagShadowCaster},
    {"SHADOWCOLLECTOR", &gShaderTagShadowCollector},
    {"Vertex", &gShaderTagVertex},
    {"VertexLM", &gShaderTagVertexLM},
    {"VertexLMRGBM", &gShaderTagVertexLMRGBM},
    {"true", &gShaderTagTrue},
    {"QUEUE", &gShaderTagQueue},
    {"REQUIREOPTIONS", &gShaderTagRequireOptions},
    {"FORCENOSHADOWCASTING", &gShaderTagForceNoShadowCasting},
    {"IGNOREPROJECTOR", &gShaderTagIgnoreProjector},
    {"SHADOWSUPPORT", &gShaderTagShadowSupport},
    {"PASSFLAGS", &gShaderTagPassFlags},
    {"RenderType", &gShaderTagRenderType},
    {"DisableBatching", &gShaderTagDisableBatching},
    {"LodFading", &gShaderTagLodFading},
    {"RenderPipeline", &gShaderTagRenderPipeline},
};

// The position in this array is cast to PassType, so the order must match that enum.
constexpr const char* kPassTypeNames[kPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};

// Folds only A to Z and does not depend on the locale; other bytes pass unchanged.
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

ShaderTagTable* gShaderTagTable = nullptr;
} // namespace

// Must fold exactly as FoldedEqual does, or texts that compare equal would hash apart and be
// interned twice.
uint32_t ShaderTagTable::FoldedHash::operator()(const char* text) const
{
    // FNV-1a over the lower-cased bytes.
    uint32_t hash = 2166136261u;
    for (const char* c = text; *c; ++c)
        hash = (hash ^ static_cast<uint8_t>(FoldCase(*c))) * 16777619u;
    return hash;
}

// Stops at the first difference or at the end of a. The last comparison is true only if both texts
// ended together: "QUE" against "queue" compares the terminator with 'u' and fails.
bool ShaderTagTable::FoldedEqual::operator()(const char* a, const char* b) const
{
    for (; *a && FoldCase(*a) == FoldCase(*b); ++a, ++b)
    {
    }
    return FoldCase(*a) == FoldCase(*b);
}

ShaderTagTable::ShaderTagTable() : m_IDs(kMemShader), m_Names(kMemShader) {}

// m_Names holds the same copies that serve as keys in m_IDs, so each text is freed once, from
// here.
ShaderTagTable::~ShaderTagTable()
{
    for (const char* text : m_Names)
        FreeShaderText(text);
}

// Needs an empty table for the fixed ids to come out. A pass name that differs from a tag only in
// case shares its id: "VERTEX" gets 4, the id of "Vertex".
void ShaderTagTable::InitializeBuiltins()
{
    for (const BuiltinTagEntry& tag : kBuiltinTags)
        NameToID(tag.text);
    for (int32_t type = 0; type < kPassTypeCount; ++type)
        m_PassTypes[type] = NameToID(kPassTypeNames[type]);
}

// Looks the text up under the read lock and takes the write lock only for a new one. Null or empty
// text, or a failed copy, gives 0.
ShaderTagID ShaderTagTable::NameToID(const char* text)
{
    if (!text || text[0] == '\0')
        return 0;
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        const auto found = m_IDs.find(text);
        if (found != m_IDs.end())
            return found->second;
    }
    // The table keeps the pointer as its key, so it needs a copy of its own. Copying before the
    // write lock keeps that work out of the locked part.
    char* copy = CopyShaderText(text);
    if (!copy)
        return 0;
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // The id is the next position in m_Names. Insert and push_back happen under one lock, so ids
    // and positions stay in step.
    const ShaderTagID id = static_cast<ShaderTagID>(m_Names.size());
    const auto inserted = m_IDs.insert(copy, id);
    if (inserted.first == m_IDs.end() || !inserted.second)
    {
        // Another thread interned the text (in some letter case) first.
        FreeShaderText(copy);
        return inserted.first == m_IDs.end() ? 0 : inserted.first->second;
    }
    m_Names.push_back(copy);
    return id;
}

// Gives back the spelling that was interned first, which may differ in case from the one later
// passed to NameToID. Id 0 gives an empty string and an id out of range the unknown tag text.
core::string ShaderTagTable::IDToName(ShaderTagID id) const
{
    if (id == 0)
        return core::string();
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    if (id < 0 || static_cast<size_t>(id) >= m_Names.size())
        return core::string(kUnknownTag);
    return core::string(m_Names[static_cast<size_t>(id)]);
}

// Compares ids only, without a lock, since m_PassTypes is filled in InitializeBuiltins. A light
// mode that names no pass type gives kPassTypeNeverExecuted.
PassType ShaderTagTable::PassTypeForLightMode(ShaderTagID value) const
{
    for (int32_t type = 0; type < kPassTypeCount; ++type)
    {
        if (m_PassTypes[type] == value)
            return static_cast<PassType>(type);
    }
    return kPassTypeNeverExecuted;
}

uint32_t ShaderTagTable::GetCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<uint32_t>(m_Names.size());
}

void InitializeShaderTags()
{
    if (gShaderTagTable)
        return;
    void* memory = AllocateMemory(sizeof(ShaderTagTable), alignof(ShaderTagTable), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return;
    gShaderTagTable = new (memory) ShaderTagTable();
    gShaderTagTable->InitializeBuiltins();
    // The texts are interned by now, so this second pass only reads back their ids.
    for (const BuiltinTagEntry& tag : kBuiltinTags)
    {
        if (tag.id)
            *tag.id = gShaderTagTable->NameToID(tag.text);
    }
}

void CleanupShaderTags()
{
    if (!gShaderTagTable)
        return;
    // The table was built with placement new, so its destructor is called by hand before the
    // memory is released.
    gShaderTagTable->~ShaderTagTable();
    FreeMemory(gShaderTagTable, kMemShader);
    gShaderTagTable = nullptr;
}

ShaderTagTable* GetShaderTagTable()
{
    return gShaderTagTable;
}

namespace ShaderTags
{
ShaderTagID TagNameToId(const core::string& text)
{
    return TagNameToId(text.c_str());
}

ShaderTagID TagNameToId(const char* text)
{
    if (!text || text[0] == '\0' || !gShaderTagTable)
        return 0;
    return gShaderTagTable->NameToID(text);
}

core::string TagIdToName(ShaderTagID id)
{
    if (id == 0)
        return core::string();
    return gShaderTagTable ? gShaderTagTable->IDToName(id) : core::string(kUnknownTag);
}
} // namespace ShaderTags

// Keeps the pairs sorted by name id with each name once. With names 2 and 5 present, name 3 goes
// in between them, while setting 5 again replaces its value.
void ShaderTagMap::Set(ShaderTagID name, ShaderTagID value)
{
    size_t at = 0;
    while (at < pairs.size() && pairs[at].name < name)
        ++at;
    if (at < pairs.size() && pairs[at].name == name)
    {
        pairs[at].value = value;
        return;
    }
    pairs.insert(pairs.begin() + at, ShaderTagPair{name, value});
}

// Returns 0 both for a missing name and for a stored value of 0; Has tells the two apart.
ShaderTagID ShaderTagMap::Find(ShaderTagID name) const
{
    for (const ShaderTagPair& pair : pairs)
    {
        if (pair.name == name)
            return pair.value;
    }
    return 0;
}

bool ShaderTagMap::Has(ShaderTagID name) const
{
    for (const ShaderTagPair& pair : pairs)
    {
        if (pair.name == name)
            return true;
    }
    return false;
}

// The first light mode tag decides, even when its value names no pass type. The default is
// returned only when there is no such tag.
PassType GetPassTypeFromTags(const ShaderTagPair* tags, size_t count, PassType defaultType)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The test against 0 keeps a pair with name 0 from matching before the tag ids are set.
        if (tags[i].name == gShaderTagLightMode && gShaderTagLightMode != 0)
            return gShaderTagTable ? gShaderTagTable->PassTypeForLightMode(tags[i].value) : kPassTypeNeverExecuted;
    }
    return defaultType;
}
