/*
 * Stores each keyword text once and gives it the next free index of its map's range. A hash map
 * leads from text to index and type, and an array leads from index back to text; both hold the
 * same pointer, so entries must enter and leave them together. The base operations take no lock.
 * The global map wraps them in its read/write lock, while the local map calls them directly. The
 * free functions at the end pass calls to the one global map and answer with a fallback while
 * there is none.
 */
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/ShaderText.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kGlobalKeywordFirst = 0;
// End indices are exclusive: the last global keyword is 255 and the first local one is 256.
constexpr int32_t kGlobalKeywordEnd = 256;
constexpr int32_t kLocalKeywordFirst = 256;
constexpr int32_t kLocalKeywordEnd = 320;

// A row's position in the table becomes its index, so rows must not be reordered or inserted in
// between: "INSTANCING_ON" is row 25 and gets index 25.
struct BuiltinKeyword
{
    const char* text;
    int32_t type;
};

// Engine code relies on these indices (instancing variants set 25 and 26).
constexpr BuiltinKeyword kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    {"SPOT", 2},
    {"DIRECTIONAL", 2},
    {"DIRECTIONAL_COOKIE", 2},
    {"POINT", 2},
    {"POINT_COOKIE", 2},
    {"SHADOWS_DEPTH", 2},
    {"SHADOWS_SCREEN", 2},
    {"SHADOWS_CUBE", 2},
    {"SHADOWS_SOFT", 2},
    {"SHADOWS_SPLIT_SPHERES", 2},
    {"SHADOWS_SINGLE_CASCADE", 2},
    {"LIGHTMAP_ON", 10},
    {"DIRLIGHTMAP_COMBINED", 10},
    {"DYNAMICLIGHTMAP_ON", 10},
    {"LIGHTMAP_SHADOW_MIXING", 10},
    {"SHADOWS_SHADOWMASK", 10},
    {"LIGHTPROBE_SH", 2},
    {"FOG_LINEAR", 10},
    {"FOG_EXP", 10},
    {"FOG_EXP2", 10},
    {"_EMISSION", 2},
    {"VERTEXLIGHT_ON", 2},
    {"SOFTPARTICLES_ON", 2},
    {"QUARN_HDR_ON", 2},
    {"LOD_FADE_CROSSFADE", 2},
    {"INSTANCING_ON", 10},
    {"PROCEDURAL_INSTANCING_ON", 10},
    {"QUARN_SINGLE_PASS_STEREO", 10},
    {"ETC1_EXTERNAL_ALPHA", 2},
    {"STEREO_INSTANCING_ON", 10},
    {"STEREO_MULTIVIEW_ON", 10},
    {"STEREO_CUBEMAP_RENDER_ON", 10},
    {"EDITOR_VISUALIZATION", 2},
};

ShaderGlobalKeywordMap* gGlobalKeywordMap = nullptr;

// Needs an empty map that starts at 0, as Create hands out indices in calling order.
void CreateBuiltinKeywords(ShaderKeywordMap& map)
{
    for (const BuiltinKeyword& keyword : kBuiltinKeywords)
        map.Create(keyword.text, keyword.type);
}
} // namespace

ShaderKeywordMap::ShaderKeywordMap(int32_t firstIndex, int32_t endIndex)
    : m_Entries(kMemShader), m_Names(kMemShader), m_FirstIndex(firstIndex), m_EndIndex(endIndex)
{
    RebuildOwnership();
}

ShaderKeywordMap::~ShaderKeywordMap()
{
    Clear();
}

// Takes no lock itself, so a shared map must be locked by the caller. Every pointer that GetName
// gave out is invalid afterwards.
void ShaderKeywordMap::Clear()
{
    for (const char* text : m_Names)
        FreeShaderText(text);
    m_Names.clear();
    m_Entries.clear();
}

// The mask covers the whole range, including indices no keyword has taken yet.
void ShaderKeywordMap::RebuildOwnership()
{
    m_Ownership.Reset();
    for (int32_t index = m_FirstIndex; index < m_EndIndex; ++index)
        m_Ownership.Enable(index);
}

// The next index is the first index plus the number of stored texts, so indices have no gaps: a
// local map holding 3 texts gives the fourth 256 + 3 = 259. The lookup comes before the range
// check, so a full map still answers for texts it knows.
int32_t ShaderKeywordMap::CreateEntry(const char* text, int32_t type)
{
    if (!text || text[0] == '\0')
        return -1;
    const auto found = m_Entries.find(text);
    if (found != m_Entries.end())
    {
        // Only a user keyword is raised to an engine one; the built-in types 2 and 10 stay as they
        // are.
        if (type == kShaderKeywordTypeEngine && found->second.type == kShaderKeywordTypeUser)
            found->second.type = kShaderKeywordTypeEngine;
        return found->second.index;
    }
    const int32_t index = m_FirstIndex + static_cast<int32_t>(m_Names.size());
    if (index >= m_EndIndex)
        return -1;
    // The map needs its own copy, because the caller's text may be a temporary buffer, as it is
    // when a keyword string is parsed.
    char* copy = CopyShaderText(text);
    if (!copy)
        return -1;
    const Entry entry{index, type == kShaderKeywordTypeDefault ? kShaderKeywordTypeUser : type};
    if (m_Entries.insert(copy, entry).first == m_Entries.end())
    {
        FreeShaderText(copy);
        return -1;
    }
    // Appended only after the insert has worked; a name without an entry would break GetEntryType
    // and shift later indices.
    m_Names.push_back(copy);
    return index;
}

int32_t ShaderKeywordMap::FindEntry(const char* text) const
{
    if (!text)
        return -1;
    const auto found = m_Entries.find(text);
    return found != m_Entries.end() ? found->second.index : -1;
}

const char* ShaderKeywordMap::GetEntryName(int32_t index) const
{
    // Compares with the number of stored texts, not with the end index, so entries stay readable
    // after SetCount has made the range smaller.
    if (index < m_FirstIndex || index >= m_FirstIndex + static_cast<int32_t>(m_Names.size()))
        return nullptr;
    return m_Names[static_cast<size_t>(index - m_FirstIndex)];
}

int32_t ShaderKeywordMap::GetEntryType(int32_t index) const
{
    const char* text = GetEntryName(index);
    // The result of find is used unchecked, because every text in the name array is also a key of
    // the hash map.
    return text ? m_Entries.find(text)->second.type : 0;
}

// A count below the number of stored texts removes nothing, but new texts are refused from then
// on.
void ShaderKeywordMap::SetEntryCount(int32_t count)
{
    m_EndIndex = m_FirstIndex + count;
    RebuildOwnership();
}

// Removes from the back, so the remaining texts keep their indices.
void ShaderKeywordMap::TruncateEntries(uint32_t count)
{
    while (m_Names.size() > count)
    {
        const char* text = m_Names.back();
        // The entry goes before its text is freed, since the lookup for erasing has to read the
        // text.
        m_Entries.erase(text);
        m_Names.pop_back();
        FreeShaderText(text);
    }
}

// Reads the members directly, because the global map calls it with its write lock held. The number
// reported is the size of the range, 256 for the global map and 64 for a local one, unless
// SetCount changed it.
void ShaderKeywordMap::ReportOverflow(const char* kind, const char* text) const
{
    dynamic_array<const char*> sorted(kMemTempAlloc);
    sorted.reserve(m_Names.size());
    for (const char* name : m_Names)
        sorted.push_back(name);
    // Sorts a temporary list of pointers; m_Names itself must stay in index order.
    std::sort(sorted.begin(), sorted.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    core::string message = Format("Maximum number (%i) of shader %s keywords exceeded, keyword %s will be ignored.\n"
                                  "You will have to delete some shaders or make them use less keywords.\n"
                                  "Keywords used in project now:",
                                  m_EndIndex - m_FirstIndex, kind, text);
    for (const char* name : sorted)
    {
        message += " ";
        message += name;
    }
    LogStringOnce(message.c_str(), kLogModeError, 0);
}

int32_t ShaderKeywordMap::Create(const char* text, int32_t type)
{
    return CreateEntry(text, type);
}

int32_t ShaderKeywordMap::Find(const char* text) const
{
    return FindEntry(text);
}

const char* ShaderKeywordMap::GetName(int32_t index) const
{
    return GetEntryName(index);
}

int32_t ShaderKeywordMap::GetType(int32_t index) const
{
    return GetEntryType(index);
}

void ShaderKeywordMap::SetCount(int32_t count)
{
    SetEntryCount(count);
}

ShaderGlobalKeywordMap::ShaderGlobalKeywordMap() : ShaderKeywordMap(kGlobalKeywordFirst, kGlobalKeywordEnd) {}

int32_t ShaderGlobalKeywordMap::Create(const char* text, int32_t type)
{
    // Loading names known keywords over and over: those need only a reader's
    // lock, unless an engine keyword may change the entry's type.
    if (type != kShaderKeywordTypeEngine)
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        const int32_t known = FindEntry(text);
        if (known != -1)
            return known;
    }
    // Another thread may have added the text between the two locks. CreateEntry looks it up again
    // under this one, so no text gets two indices.
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    const int32_t index = CreateEntry(text, type);
    // A null or empty text also yields -1 but is no overflow, so it is not reported.
    if (index == -1 && text && text[0] != '\0')
        ReportOverflow("global", text);
    return index;
}

int32_t ShaderGlobalKeywordMap::Find(const char* text) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return FindEntry(text);
}

// The lock covers only the lookup. The returned pointer stays valid until a reset or clean-up
// removes that keyword.
const char* ShaderGlobalKeywordMap::GetName(int32_t index) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return GetEntryName(index);
}

int32_t ShaderGlobalKeywordMap::GetType(int32_t index) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return GetEntryType(index);
}

void ShaderGlobalKeywordMap::SetCount(int32_t count)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    SetEntryCount(count);
}

uint32_t ShaderGlobalKeywordMap::GetKeywordCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return GetCount();
}

void ShaderGlobalKeywordMap::KeepStartUpKeywords()
{
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // A count is enough to remember the kept keywords, because they are the oldest entries and
    // hold the lowest indices.
    m_StartUpCount = GetCount();
}

// With 33 built-in and 4 engine keywords kept, the count is 37; a map that has grown to 50 drops
// indices 37 to 49. If KeepStartUpKeywords never ran, the count is 0 and the map is rebuilt from
// the table.
void ShaderGlobalKeywordMap::ResetToStartUp()
{
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        // Restores the full range first, in case SetCount had changed it.
        SetEntryCount(kGlobalKeywordEnd - kGlobalKeywordFirst);
        // Entries are only ever added after the kept ones, unless the map was
        // cleared: then it starts again from the built-in keywords.
        if (m_StartUpCount >= static_cast<uint32_t>(kBuiltinShaderKeywordCount) && GetCount() >= m_StartUpCount)
        {
            TruncateEntries(m_StartUpCount);
            return;
        }
        Clear();
    }
    // Runs after the lock's scope has ended, because Create takes the same lock.
    CreateBuiltinKeywords(*this);
}

ShaderLocalKeywordMap::ShaderLocalKeywordMap() : ShaderKeywordMap(kLocalKeywordFirst, kLocalKeywordEnd) {}

// Takes no lock, so a local map must not be filled while another thread uses it.
int32_t ShaderLocalKeywordMap::Create(const char* text, int32_t type)
{
    const int32_t index = CreateEntry(text, type);
    if (index == -1 && text && text[0] != '\0')
        ReportOverflow("local", text);
    return index;
}

// Repeated calls keep the existing map. If the allocation fails the pointer stays null, and the
// functions below answer -1, 0 or null.
void InitializeShaderKeywords()
{
    if (gGlobalKeywordMap)
        return;
    void* memory = AllocateMemory(sizeof(ShaderGlobalKeywordMap), alignof(ShaderGlobalKeywordMap), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return;
    gGlobalKeywordMap = new (memory) ShaderGlobalKeywordMap();
    CreateBuiltinKeywords(*gGlobalKeywordMap);
}

void CleanupShaderKeywords()
{
    if (!gGlobalKeywordMap)
        return;
    gGlobalKeywordMap->~ShaderGlobalKeywordMap();
    FreeMemory(gGlobalKeywordMap, kMemShader);
    gGlobalKeywordMap = nullptr;
}

ShaderGlobalKeywordMap* GetShaderGlobalKeywordMap()
{
    return gGlobalKeywordMap;
}

// Uses the default type, so a new name is stored as a user keyword.
int32_t GetOrCreateGlobalKeywordIndex(const char* name)
{
    return gGlobalKeywordMap ? gGlobalKeywordMap->Create(name) : -1;
}

int32_t FindGlobalKeywordIndex(const char* name)
{
    return gGlobalKeywordMap ? gGlobalKeywordMap->Find(name) : -1;
}

uint32_t GetGlobalKeywordCount()
{
    return gGlobalKeywordMap ? gGlobalKeywordMap->GetKeywordCount() : 0;
}

const char* GetGlobalKeywordName(int32_t index)
{
    return gGlobalKeywordMap ? gGlobalKeywordMap->GetName(index) : nullptr;
}

void ResetGlobalKeywordMap()
{
    if (gGlobalKeywordMap)
        gGlobalKeywordMap->ResetToStartUp();
}

void KeepGlobalKeywordsOfStartUp()
{
    if (gGlobalKeywordMap)
        gGlobalKeywordMap->KeepStartUpKeywords();
}
