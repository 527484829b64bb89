/*
 * Settles single questions that come up while a stored shader becomes its runtime form, from
 * fallback names and property defaults to buffer kinds and vertex input slots. The functions keep
 * no state between calls; results leave through the return value or a reference argument. Order
 * matters only for constant buffers, whose size is rounded before the kind is looked up. The
 * light-mode table and the input slots may also log warnings, after which they carry on.
 */
#include "Runtime/Shaders/ShaderBuildRules.h"
#include <cstring>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace ShaderBuildRules
{
namespace
{
constexpr uint32_t kFlagKeepColorAsIs = 0x10;
constexpr uint32_t kFlagTreatAsColor = 0x20;
constexpr size_t kMaxUsePassShaderNameLength = 255;

struct BuiltinBufferSize
{
    const char* name;
    // A multiple of 16, because it is compared with a size already rounded up to whole registers.
    uint32_t size;
};

const BuiltinBufferSize kBuiltinStereoBuffers[] = {
    {"QuarnStereoGlobals", 1088},
    {"QuarnStereoEyeIndex", 16},
    {"QuarnStereoEyeIndices", 32},
    {"QuarnDrawCallInfo", 16},
};

// Direct3D 11, PS4 and Metal hold the built-in stereo buffers.
bool DeviceHasBuiltinStereoBuffers(int32_t deviceType)
{
    return deviceType == 2 || deviceType == 13 || deviceType == 16;
}
} // namespace

core::string FallbackNameFor(const core::string& ownName, const core::string& fallbackName)
{
    if (!fallbackName.empty() && fallbackName == ownName)
        return core::string(kMemShader);
    return core::string(fallbackName.c_str(), fallbackName.size(), kMemShader);
}

DefaultPropertyRule DefaultPropertyRuleFor(int32_t type, uint32_t flags)
{
    const bool treatAsColor = (flags & kFlagTreatAsColor) != 0;
    switch (type)
    {
    case 0:
        // Flag 0x20 wins over 0x10: a colour with flags 0x30 is still converted, one with 0x10
        // alone is not.
        return {kDefaultValueVector, (flags & kFlagKeepColorAsIs) == 0 || treatAsColor};
    case 1:
        return {kDefaultValueVector, treatAsColor};
    case 2:
    case 3:
        return {kDefaultValueFloat, treatAsColor};
    case 4:
        return {kDefaultValueTexture, false};
    default:
        return {};
    }
}

bool SplitUsePassName(const core::string& text, core::string& shaderName, core::string& passName)
{
    const core::string::size_type slash = text.rfind('/');
    // Both outputs are left untouched when the split fails.
    if (slash == core::string::npos || slash == 0)
        return false;
    // Only the shader name is cut. The pass name still starts after the real slash, so
    // "A/B/FORWARD" gives "A/B" and "FORWARD", and a text ending in '/' gives an empty pass name
    // with a true result.
    const size_t shaderLength = slash < kMaxUsePassShaderNameLength ? slash : kMaxUsePassShaderNameLength;
    shaderName.assign(text.c_str(), shaderLength);
    passName.assign(text.c_str() + slash + 1, text.size() - slash - 1);
    return true;
}

void BuildLightModePassTable(const int32_t* passLightModes, const char* const* passNames, size_t passCount,
    int32_t defaultLightMode, dynamic_array<int16_t>& table)
{
    table.clear();
    if (passCount == 0)
        return;
    auto lightModeOf = [&](size_t pass) { return passLightModes[pass] != 0 ? passLightModes[pass] : defaultLightMode; };
    int32_t largest = 0;
    for (size_t i = 0; i < passCount; ++i)
        largest = lightModeOf(i) > largest ? lightModeOf(i) : largest;
    if (largest <= 0)
        return;
    // Light modes {3, 0, 3} with default 1 need three entries and end as {1, -1, 0}: pass 1 serves
    // mode 1, nothing serves mode 2, and pass 0 overwrites pass 2 for mode 3.
    table.resize_filled(static_cast<size_t>(largest), -1);
    // Backwards, so each entry ends on the first pass of its light mode.
    for (size_t i = passCount; i-- > 0;)
    {
        const int32_t lightMode = lightModeOf(i);
        if (lightMode < 1)
        {
            const core::string message = Format("Pass '%s' has unknown LightMode\n", passNames ? passNames[i] : "");
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine | kLogModeDontExtractStacktrace,
                __FILE__, __LINE__));
            continue;
        }
        table[static_cast<size_t>(lightMode - 1)] = static_cast<int16_t>(i);
    }
}

void AddVertexLightModeWhenLit(ShaderTagMap& tags, bool lighting)
{
    // A light mode the pass already states is kept, even when lighting is on.
    if (lighting && !tags.Has(gShaderTagLightMode))
        tags.Set(gShaderTagLightMode, gShaderTagVertex);
}

bool ClearsShadowCasterBias(bool isShadowCaster, float offsetUnits, int32_t unitsProperty, float offsetFactor,
    int32_t factorProperty)
{
    // A property index of -1 means the offset is a stored constant. An offset driven by a property
    // keeps its bias, since its value is not known here.
    return isShadowCaster && unitsProperty == -1 && factorProperty == -1 && offsetUnits == 1.0f && offsetFactor == 1.0f;
}

uint32_t RoundedConstantBufferSize(uint32_t size)
{
    // Adding 15 and clearing the low four bits rounds up: 20 becomes 32, while 16 and 0 stay as
    // they are.
    return (size + 15u) & ~15u;
}

ConstantBufferKind ConstantBufferKindFor(const char* name, int32_t deviceType, uint32_t roundedSize,
    uint32_t& mismatchExpected)
{
    mismatchExpected = 0;
    // Compares the first 15 characters only, so a name with a suffix matches too, and does so
    // before the device check, on every device type.
    if (std::strncmp(name, "QuarnInstancing", 15) == 0)
        return kConstantBufferPerInstance;
    if (!DeviceHasBuiltinStereoBuffers(deviceType))
        return kConstantBufferOrdinary;
    for (const BuiltinBufferSize& buffer : kBuiltinStereoBuffers)
    {
        if (std::strcmp(name, buffer.name) != 0)
            continue;
        if (buffer.size == roundedSize)
            return kConstantBufferBuiltinStereo;
        mismatchExpected = buffer.size;
        return kConstantBufferOrdinary;
    }
    return kConstantBufferOrdinary;
}

bool VariantSuitsDevice(int32_t variantTier, uint32_t requiredCaps, int32_t activeTier, uint32_t shaderCaps)
{
    const bool tierFits = variantTier > 2 || variantTier == activeTier;
    // The mask must come back whole: needing bits 0x5, a device with 0x7 passes and one with 0x3
    // fails.
    return tierFits && (requiredCaps & shaderCaps) == requiredCaps;
}

void FillInputSlots(int32_t programType, const ShaderBindChannel* bindings, size_t count,
    int32_t (&inputSlots)[kVertexChannelCount])
{
    // Done before the early return, so other program types leave with every channel unbound.
    for (int32_t& slot : inputSlots)
        slot = -1;
    if (programType < 23 || programType > 25 || count == 0)
        return;
    constexpr int32_t kFirstInput = 13;
    int32_t minimum = kFirstInput;
    for (size_t i = 0; i < count; ++i)
    {
        if (bindings[i].target >= minimum)
            continue;
        const core::string message = Format("Encountered vertex attr %d (expecting minimum to be %d). Assuming old "
                                            "AssetBundle and renumbering shader input bindings.",
            bindings[i].target, kFirstInput);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, __FILE__, __LINE__));
        minimum = bindings[i].target;
    }
    // A second pass, because the lowest target must be known before subtracting: targets 10 and 12
    // become slots 0 and 2. Inputs starting at 14 are still counted from 13, giving slot 1.
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t source = bindings[i].source;
        const int32_t slot = bindings[i].target - minimum;
        // The source indexes the array, so it is checked before the write; a binding outside
        // either range is dropped silently.
        if (source < 0 || source >= kVertexChannelCount || slot < 0 || slot > 15)
            continue;
        inputSlots[source] = slot;
    }
}
} // namespace ShaderBuildRules
