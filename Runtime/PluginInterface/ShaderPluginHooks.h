#pragma once
// Hooks through which shader-compiler plug-ins mark GPU program types and
// reserve global keywords. Both start empty and nothing in the engine fills
// them yet, so every query answers false.
#include <cstdint>

constexpr uint32_t kReservedKeywordWords = 5;
constexpr uint32_t kReservedKeywordBits = kReservedKeywordWords * 64;

// Each plug-in entry carries two masks of 32 bits.
void AddShaderPluginMasks(uint32_t firstMask, uint32_t secondMask);
// True when some entry has bit `index` set in its first (second) mask; an
// index of 32 or more is never set.
bool ShaderPluginMaskListHasFirstBit(uint32_t index);
bool ShaderPluginMaskListHasSecondBit(uint32_t index);

// The shader-compiler extension's configuration: the keywords it reserves and
// its two masks.
class QuarnShaderCompilerExtPluginConfigure
{
public:
    virtual ~QuarnShaderCompilerExtPluginConfigure() = default;
    // Reserves the global keyword of that name (adding it to the keyword map
    // when new). A null name, or a keyword whose index does not fit the set,
    // changes nothing.
    virtual void AddReservedKeyword(const char* name);
    virtual void AddFirstMask(uint32_t bits) { m_FirstMask |= bits; }
    virtual void AddSecondMask(uint32_t bits) { m_SecondMask |= bits; }

    const uint64_t* GetReservedKeywords() const { return m_ReservedKeywords; }
    uint32_t GetFirstMask() const { return m_FirstMask; }
    uint32_t GetSecondMask() const { return m_SecondMask; }
    void Clear();

private:
    uint64_t m_ReservedKeywords[kReservedKeywordWords] = {};
    uint32_t m_FirstMask = 0;
    uint32_t m_SecondMask = 0;
};

// The one configuration object, created at start-up; null only when memory ran out.
QuarnShaderCompilerExtPluginConfigure* GetShaderCompilerExtPluginConfigure();

// True when the keyword set shares at least one bit with the reserved keywords.
bool KeywordsTouchReservedKeywords(const uint64_t (&keywords)[kReservedKeywordWords]);

void ResetShaderPluginHooksForTests();
