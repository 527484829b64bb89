#pragma once
// Keyword texts mapped to the indices of one range of a keyword set: each
// new text takes the next index of the range, in order of creation, and
// keeps it until the map is cleared. The global map (0-255) is shared by all
// shaders and threads; each shader has a local map (256-319) of its own. A
// full map reports the overflow once per text and answers -1, so no new
// text ever shares the bit of a real keyword.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderText.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

// Keyword types: created from shader or material texts (16), built in (2
// and 10), registered by engine code (6).
constexpr int32_t kShaderKeywordTypeDefault = 1;
constexpr int32_t kShaderKeywordTypeUser = 16;
constexpr int32_t kShaderKeywordTypeEngine = 6;

class ShaderKeywordMap
{
public:
    ShaderKeywordMap(int32_t firstIndex, int32_t endIndex);
    virtual ~ShaderKeywordMap();
    ShaderKeywordMap(const ShaderKeywordMap&) = delete;
    ShaderKeywordMap& operator=(const ShaderKeywordMap&) = delete;

    int32_t Create(const char* text) { return Create(text, kShaderKeywordTypeDefault); }
    // The index of the text, created when new (type 1 is stored as 16; an
    // existing 16 becomes 6 when asked with 6); -1 for a null or empty text
    // or when the range is full.
    virtual int32_t Create(const char* text, int32_t type);
    // The index, or -1; never creates.
    virtual int32_t Find(const char* text) const;
    // The stored text, or null (also outside the range).
    virtual const char* GetName(int32_t index) const;
    // The stored type, or 0.
    virtual int32_t GetType(int32_t index) const;
    // The range becomes first index + count; entries are kept.
    virtual void SetCount(int32_t count);
    // Forgets every entry; the range stays.
    void Clear();

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Names.size()); }
    int32_t GetFirstIndex() const { return m_FirstIndex; }
    int32_t GetEndIndex() const { return m_EndIndex; }
    const ShaderKeywordSet& GetOwnershipMask() const { return m_Ownership; }

protected:
    struct Entry
    {
        int32_t index;
        int32_t type;
    };
    // The base operations, without locks or reports.
    int32_t CreateEntry(const char* text, int32_t type);
    int32_t FindEntry(const char* text) const;
    const char* GetEntryName(int32_t index) const;
    int32_t GetEntryType(int32_t index) const;
    void SetEntryCount(int32_t count);
    // Forgets the entries from the count on (the newest ones).
    void TruncateEntries(uint32_t count);
    // Logs "Maximum number (%i) of shader <kind> keywords exceeded..." with
    // every stored text in byte order, once per message text.
    void ReportOverflow(const char* kind, const char* text) const;

private:
    void RebuildOwnership();

    core::hash_map<const char*, Entry, ShaderTextHash, ShaderTextEqual> m_Entries;
    // The texts by index - first index; the map owns them.
    dynamic_array<const char*> m_Names;
    ShaderKeywordSet m_Ownership;
    int32_t m_FirstIndex;
    int32_t m_EndIndex;
};

// Indices 0-255, shared by every thread behind a read/write spin lock.
class ShaderGlobalKeywordMap : public ShaderKeywordMap
{
public:
    ShaderGlobalKeywordMap();
    using ShaderKeywordMap::Create;
    int32_t Create(const char* text, int32_t type) override;
    int32_t Find(const char* text) const override;
    const char* GetName(int32_t index) const override;
    int32_t GetType(int32_t index) const override;
    void SetCount(int32_t count) override;
    uint32_t GetKeywordCount() const;
    // The keywords now held (the built-in ones and those engine code made at
    // start-up, whose indices it keeps) are the ones a reset keeps (tests).
    void KeepStartUpKeywords();
    // Back to the built-in keywords and those kept, at their indices (tests).
    void ResetToStartUp();

private:
    alignas(64) mutable ReadWriteSpinLock m_Lock;
    uint32_t m_StartUpCount = 0;
};

// Indices 256-319 of one shader; filled while the shader loads, then read.
class ShaderLocalKeywordMap : public ShaderKeywordMap
{
public:
    ShaderLocalKeywordMap();
    using ShaderKeywordMap::Create;
    int32_t Create(const char* text, int32_t type) override;
};

// A shader's keywords: its local map, looked at first, and the global map.
struct ShaderKeywordSpace
{
    explicit ShaderKeywordSpace(ShaderGlobalKeywordMap* global) : globalMap(global) {}

    ShaderGlobalKeywordMap* globalMap;
    ShaderLocalKeywordMap localMap;
};

// The built-in keywords, in index order: "SPOT" 0 ... "EDITOR_VISUALIZATION" 32.
constexpr int32_t kBuiltinShaderKeywordCount = 33;

// Creates the global map with the built-in keywords; CleanupShaderKeywords
// destroys it. Run by the shader utilities' start-up.
void InitializeShaderKeywords();
void CleanupShaderKeywords();
// Null before start-up and after shut-down.
ShaderGlobalKeywordMap* GetShaderGlobalKeywordMap();

// The global map's Create and Find, and its other queries; -1, 0 or null
// without a map.
int32_t GetOrCreateGlobalKeywordIndex(const char* name);
int32_t FindGlobalKeywordIndex(const char* name);
uint32_t GetGlobalKeywordCount();
const char* GetGlobalKeywordName(int32_t index);
// Back to the keywords of start-up: the built-in ones and, once
// KeepGlobalKeywordsOfStartUp has run, those engine code made while starting
// (tests).
void ResetGlobalKeywordMap();
void KeepGlobalKeywordsOfStartUp();
