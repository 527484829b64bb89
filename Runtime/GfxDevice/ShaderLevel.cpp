/*
 * Turns capability bits into a shader level in two stages. Cumulative bit sets give a base index,
 * then alternative sets and single features can only raise it, and the final index selects the
 * level from a table.
 */
#include "Runtime/GfxDevice/ShaderLevel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kShaderLevels[kShaderLevelCount] = {20, 25, 30, 35, 40, 45, 46, 50};
constexpr int32_t kTopShaderLevelIndex = kShaderLevelCount - 1;

bool HasAll(uint32_t flags, uint32_t bits)
{
    return (flags & bits) == bits;
}

// The highest index whose whole set of bits the flags hold; -1 without bit 0.
int32_t BaseShaderLevelIndex(uint32_t flags)
{
    struct Step
    {
        uint32_t bits;
        int32_t index;
    };
    static constexpr Step kSteps[] = {{0x1, 0}, {0x21, 1}, {0xE3, 2}, {0xEEB, 3}, {0x1EEB, 4}, {0x13DEEB, 7}};
    int32_t index = -1;
    // Each set contains the one before it, so the last match is the highest: 0xEEB passes the
    // first four steps and gives index 3.
    for (const Step& step : kSteps)
    {
        if (HasAll(flags, step.bits))
            index = step.index;
    }
    return index;
}
} // namespace

int32_t GetShaderLevelForIndex(int32_t index)
{
    if (index < 0 || index >= kShaderLevelCount)
        return kShaderLevels[0];
    return kShaderLevels[index];
}

int32_t ComputeShaderLevelIndex(uint32_t flags)
{
    int32_t index = BaseShaderLevelIndex(flags);
    if (index == kTopShaderLevelIndex)
        return index;
    if (index <= 3 && HasAll(flags, 0x10CEEB))
        index = 5;
    if (HasAll(flags, 0x131EEB))
        index = 6;
    if (HasAll(flags, 0x24000))
        return kTopShaderLevelIndex;

    // Single features that each lift the level to the one they need.
    if (index <= 1 && (flags & 0x8))
        index = 2;
    // The tests run in rising order, so lifts chain: flags 0x1009 start at index 0, 0x8 lifts them
    // to 2 and 0x1000 to 4, which is level 40.
    if (index <= 2 && (flags & 0xC00))
        index = 3;
    if (index <= 3 && (flags & 0x1000))
        index = 4;
    if (index <= 4 && (flags & (0x4000 | 0x100000)))
        index = 5;
    if (index <= 5 && (flags & 0x20000))
        index = 6;
    if (flags & 0x40000)
        return kTopShaderLevelIndex;
    // Flags that match no step and no single feature, such as 0, give index 2, level 30.
    return index < 0 ? 2 : index;
}

int32_t GetGraphicsShaderLevel()
{
    return GetShaderLevelForIndex(ComputeShaderLevelIndex(GetGraphicsCaps().shaderCaps));
}
