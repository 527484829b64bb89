#include "Runtime/PluginInterface/ShaderPluginHooks.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct ShaderPluginMaskEntry
{
    // Kept for the plug-in that owns the entry; not used here.
    void* owner;
    void* context;
    uint32_t firstMask;
    uint32_t secondMask;
};

struct ShaderPluginMaskList
{
    dynamic_array<ShaderPluginMaskEntry> entries{kMemShader};
};

RuntimeStatic<ShaderPluginMaskList> gShaderPluginMasks(kMemShader, "PluginInterface", "ShaderPluginMaskList");
RuntimeStatic<QuarnShaderCompilerExtPluginConfigure> gConfigure(kMemShader, "PluginInterface", "ShaderCompilerExtConfigure");

bool HasBit(uint32_t index, uint32_t ShaderPluginMaskEntry::*mask)
{
    if (index >= 32)
        return false;
    ShaderPluginMaskList* list = gShaderPluginMasks.Get();
    if (!list)
        return false;
    for (const ShaderPluginMaskEntry& entry : list->entries)
    {
        if ((entry.*mask >> index & 1u) != 0)
            return true;
    }
    return false;
}
}

void AddShaderPluginMasks(uint32_t firstMask, uint32_t secondMask)
{
    if (ShaderPluginMaskList* list = gShaderPluginMasks.Get())
        list->entries.push_back(ShaderPluginMaskEntry{nullptr, nullptr, firstMask, secondMask});
}

bool ShaderPluginMaskListHasFirstBit(uint32_t index)
{
    return HasBit(index, &ShaderPluginMaskEntry::firstMask);
}

bool ShaderPluginMaskListHasSecondBit(uint32_t index)
{
    return HasBit(index, &ShaderPluginMaskEntry::secondMask);
}

void QuarnShaderCompilerExtPluginConfigure::AddReservedKeyword(const char* name)
{
    if (!name)
        return;
    const int32_t index = GetOrCreateGlobalKeywordIndex(name);
    if (index < 0 || static_cast<uint32_t>(index) >= kReservedKeywordBits)
        return;
    m_ReservedKeywords[index / 64] |= uint64_t(1) << (index % 64);
}

void QuarnShaderCompilerExtPluginConfigure::Clear()
{
    for (uint64_t& word : m_ReservedKeywords)
        word = 0;
    m_FirstMask = 0;
    m_SecondMask = 0;
}

QuarnShaderCompilerExtPluginConfigure* GetShaderCompilerExtPluginConfigure()
{
    return gConfigure.Get();
}

bool KeywordsTouchReservedKeywords(const uint64_t (&keywords)[kReservedKeywordWords])
{
    const QuarnShaderCompilerExtPluginConfigure* configure = gConfigure.Get();
    if (!configure)
        return false;
    const uint64_t* reserved = configure->GetReservedKeywords();
    for (uint32_t i = 0; i < kReservedKeywordWords; ++i)
    {
        if ((keywords[i] & reserved[i]) != 0)
            return true;
    }
    return false;
}

void ResetShaderPluginHooksForTests()
{
    if (ShaderPluginMaskList* list = gShaderPluginMasks.Get())
        list->entries.clear_dealloc();
    if (QuarnShaderCompilerExtPluginConfigure* configure = gConfigure.Get())
        configure->Clear();
}
