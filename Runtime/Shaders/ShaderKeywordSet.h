#pragma once
// A set of enabled shader keywords: 320 bits, 0-255 the global keywords and
// 256-319 one shader's local keywords. A plain value: copied, combined and
// compared word by word without allocating.
#include <cstdint>

constexpr int32_t kShaderKeywordCount = 320;
constexpr int32_t kShaderKeywordWordCount = kShaderKeywordCount / 64;

struct ShaderKeywordSet
{
    uint64_t words[kShaderKeywordWordCount] = {};

    // Indices outside 0-319 (such as -1) are ignored and read as clear.
    void Enable(int32_t index)
    {
        if (IsInRange(index))
            words[index / 64] |= uint64_t(1) << (index % 64);
    }
    void Disable(int32_t index)
    {
        if (IsInRange(index))
            words[index / 64] &= ~(uint64_t(1) << (index % 64));
    }
    bool IsEnabled(int32_t index) const { return IsInRange(index) && (words[index / 64] >> (index % 64) & 1) != 0; }
    void Reset()
    {
        for (uint64_t& word : words)
            word = 0;
    }
    void Or(const ShaderKeywordSet& other)
    {
        for (int32_t i = 0; i < kShaderKeywordWordCount; ++i)
            words[i] |= other.words[i];
    }
    bool IsEmpty() const
    {
        uint64_t any = 0;
        for (uint64_t word : words)
            any |= word;
        return any == 0;
    }
    bool operator==(const ShaderKeywordSet&) const = default;

    static constexpr bool IsInRange(int32_t index) { return index >= 0 && index < kShaderKeywordCount; }

    // Yields the enabled indices in ascending order.
    class Iterator
    {
    public:
        explicit Iterator(const ShaderKeywordSet& set);
        // False after the last index.
        bool Next(int32_t& index);

    private:
        uint32_t m_Halves[kShaderKeywordWordCount * 2];
        int32_t m_Half = 0;
    };
};
