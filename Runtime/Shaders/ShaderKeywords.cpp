/*
 * Translates between keyword texts and bits in a keyword set, using one shader's local map and the
 * shared global map. Parsing and the enable, disable and query calls all resolve a text through
 * one helper, which can add it to the global map, so even a query may create a keyword. The way
 * back walks the set bits in ascending order, looks up each name and sorts the names, so the text
 * does not depend on the order in which keywords were created.
 */
#include "Runtime/Shaders/ShaderKeywords.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Keyword strings up to this length (with the terminator) split on the stack.
constexpr size_t kStackKeywordBuffer = 1999;

// The local map is only searched, never extended. A result of -1 can be passed on to a set, which
// ignores it.
int32_t KeywordIndex(ShaderKeywordSpace& space, const char* text)
{
    const int32_t local = space.localMap.Find(text);
    if (local != -1)
        return local;
    return space.globalMap ? space.globalMap->Create(text) : -1;
}

// Overwrites the spaces in the text, so it needs a writable copy. In "A  B" the first space ends
// "A", the second leaves an empty piece that is skipped, and "B" has no space after it and ends
// the loop.
void ParseKeywordsInPlace(ShaderKeywordSpace& space, char* text, ShaderKeywordSet& set)
{
    char* piece = text;
    while (*piece)
    {
        char* end = std::strchr(piece, ' ');
        if (end)
            *end = '\0';
        if (*piece)
            set.Enable(KeywordIndex(space, piece));
        if (!end)
            break;
        piece = end + 1;
    }
}
} // namespace

ShaderKeywordSet::Iterator::Iterator(const ShaderKeywordSet& set)
{
    for (int32_t i = 0; i < kShaderKeywordWordCount; ++i)
    {
        // The low half comes first, which keeps the indices ascending. The halves are a copy, so
        // the set may change during the walk.
        m_Halves[i * 2] = static_cast<uint32_t>(set.words[i]);
        m_Halves[i * 2 + 1] = static_cast<uint32_t>(set.words[i] >> 32);
    }
}

// Takes the lowest set bit of the current half and clears it, moving on once the half is zero. Bit
// 3 of half 8 gives 8 * 32 + 3 = 259.
bool ShaderKeywordSet::Iterator::Next(int32_t& index)
{
    while (m_Half < kShaderKeywordWordCount * 2)
    {
        uint32_t& half = m_Halves[m_Half];
        // The zero test has to come first, as __builtin_ctz is undefined for 0.
        if (half != 0)
        {
            const int32_t bit = __builtin_ctz(half);
            half &= half - 1;
            index = m_Half * 32 + bit;
            return true;
        }
        ++m_Half;
    }
    return false;
}

void ParseKeywordString(ShaderKeywordSpace& space, const char* text, ShaderKeywordSet& set)
{
    // Reset before anything can fail, so a null text or a failed allocation leaves an empty set.
    set.Reset();
    if (!text)
        return;
    // Counts the terminator, so texts of up to 1998 characters use the stack buffer.
    const size_t length = std::strlen(text) + 1;
    if (length <= kStackKeywordBuffer)
    {
        char buffer[kStackKeywordBuffer];
        std::memcpy(buffer, text, length);
        ParseKeywordsInPlace(space, buffer, set);
        return;
    }
    char* buffer = static_cast<char*>(AllocateMemory(length, 1, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (!buffer)
        return;
    std::memcpy(buffer, text, length);
    ParseKeywordsInPlace(space, buffer, set);
    FreeMemory(buffer, kMemTempAlloc);
}

bool EnableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* text)
{
    const int32_t index = KeywordIndex(space, text);
    // -1 needs its own test: IsEnabled reads it as clear, and the call would otherwise report a
    // change that Enable never made.
    if (index == -1 || set.IsEnabled(index))
        return false;
    set.Enable(index);
    return true;
}

bool DisableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* text)
{
    const int32_t index = KeywordIndex(space, text);
    // This also covers -1, which always reads as not enabled.
    if (!set.IsEnabled(index))
        return false;
    set.Disable(index);
    return true;
}

bool IsKeywordEnabled(ShaderKeywordSpace& space, const ShaderKeywordSet& set, const char* text)
{
    return set.IsEnabled(KeywordIndex(space, text));
}

const char* KeywordIndexToName(const ShaderKeywordSpace& space, int32_t index)
{
    // A local map returns null for indices below 256, so global indices fall through to the global
    // map.
    if (const char* local = space.localMap.GetName(index))
        return local;
    if (const char* global = space.globalMap ? space.globalMap->GetName(index) : nullptr)
        return global;
    const core::string message = Format("Requesting non existent keyword at index %d.", index);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Shaders/ShaderKeywords", __LINE__));
    return nullptr;
}

void KeywordSetToNames(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, dynamic_array<core::string>& names)
{
    names.clear();
    ShaderKeywordSet::Iterator it(set);
    for (int32_t index = 0; it.Next(index);)
    {
        // An index without a name is logged and left out, so there can be fewer names than set
        // bits.
        if (const char* name = KeywordIndexToName(space, index))
            names.push_back(core::string(name, kMemShader));
    }
    std::sort(names.begin(), names.end(), [](const core::string& a, const core::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

// An empty set gives an empty text. The result has the form ParseKeywordString reads.
void KeywordSetToString(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, core::string& text)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    KeywordSetToNames(space, set, names);
    text.clear();
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += " ";
        text += names[i];
    }
}
