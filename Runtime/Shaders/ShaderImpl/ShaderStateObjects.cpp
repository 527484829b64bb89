// A pass's render-state values turned into the device's state objects, and
// their cache per material key: materials whose state properties read the
// same values share one entry.
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr int32_t kMaxBlendFactor = 10;
// Matches the top of the highest range that BlendStateSupported tests, so the two must change
// together.
constexpr int32_t kMaxBlendOp = 35;
constexpr int32_t kMaxWriteMask = 15;
constexpr int32_t kMaxCompareFunction = 8;
constexpr int32_t kMaxStencilOp = 7;
constexpr int32_t kMaxCullMode = 2;
// Keys of up to this many values are hashed from the stack.
constexpr size_t kStackKeyValues = 1999 / sizeof(float);

// A group is default only when all four values are constants equal to 8, 0, 0, 0. A value that
// names a property makes it non-default, since what it will read is not known here.
bool IsDefaultStencilGroup(const ShaderStencilOps& group)
{
    const ShaderFloatValue* values[] = {&group.comp, &group.pass, &group.fail, &group.zFail};
    const float defaults[] = {8.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        if (values[i]->property.IsValid() || values[i]->value != defaults[i])
            return false;
    }
    return true;
}

const GfxBuiltinParams* DeviceBuiltins()
{
    // Null until a device exists, so state keys can be computed before then without touching the
    // device.
    return IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParams() : nullptr;
}
int32_t Truncate(float value, int32_t lowest = INT32_MIN, int32_t highest = INT32_MAX)
{
    return TruncateStateValue(value, lowest, highest);
}
} // namespace

int32_t TruncateStateValue(float value, int32_t lowest, int32_t highest)
{
    // NaN must be caught first, because fmin ignores it and would yield INT32_MAX.
    if (std::isnan(value))
        return lowest;
    // The limits are applied in double because a float cannot hold INT32_MAX exactly: it rounds up
    // to 2147483648, which would overflow the cast. For the range 0 to 2, 3.7 becomes 3 and then
    // 2, while -0.9 becomes 0.
    const double clamped = std::fmax(std::fmin(double(value), double(INT32_MAX)), double(INT32_MIN));
    const int32_t truncated = int32_t(clamped);
    return truncated < lowest ? lowest : truncated > highest ? highest : truncated;
}

float ShaderState::ReadValue(const ShaderFloatValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    if (!value.property.IsValid())
        return value.value;
    const ShaderValueLookup found =
        LookupShaderValue(material, global, DeviceBuiltins(), ShaderPropertyID{value.property.index}, kShaderPropertyFloat);
    float result = 0.0f;
    // Copying the bytes avoids assuming the type or alignment of the storage. The lookup is relied
    // on to supply a readable value.
    std::memcpy(&result, found.value, sizeof(result));
    return result;
}

void ShaderState::BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                    ShaderStateObjects& out) const
{
    auto read = [&](const ShaderFloatValue& value) { return ReadValue(value, material, global); };

    BlendStateDesc blendDesc;
    // All targets get plain overwrite values first, since without separate blending the loop below
    // fills only target 0.
    for (BlendTargetDesc& target : blendDesc.renderTarget)
    {
        target.writeMask = kColorWriteAll;
        target.srcBlend = kBlendOne;
        target.srcBlendAlpha = kBlendOne;
    }
    blendDesc.separateMRTBlend = separateBlend ? 1 : 0;
    for (int i = 0; i < GetBlendTargetCount(); ++i)
    {
        const ShaderBlendTarget& source = blend[i];
        BlendTargetDesc& target = blendDesc.renderTarget[i];
        // Clamping comes before the narrowing cast; otherwise 256 would wrap to 0 instead of
        // becoming 10.
        target.srcBlend = uint8_t(Truncate(read(source.srcBlend), 0, kMaxBlendFactor));
        target.dstBlend = uint8_t(Truncate(read(source.destBlend), 0, kMaxBlendFactor));
        target.srcBlendAlpha = uint8_t(Truncate(read(source.srcBlendAlpha), 0, kMaxBlendFactor));
        target.dstBlendAlpha = uint8_t(Truncate(read(source.destBlendAlpha), 0, kMaxBlendFactor));
        target.blendOp = uint8_t(Truncate(read(source.blendOp), 0, kMaxBlendOp));
        target.blendOpAlpha = uint8_t(Truncate(read(source.blendOpAlpha), 0, kMaxBlendOp));
        target.writeMask = uint8_t(Truncate(read(source.colMask), 0, kMaxWriteMask));
    }
    blendDesc.alphaToMask = read(alphaToMask) != 0.0f ? 1 : 0;

    DepthStateDesc depthDesc;
    // Any non-zero value turns depth writing on, even 0.5. Depth clipping below truncates first,
    // so there 0.5 means off.
    depthDesc.depthWrite = read(zWrite) != 0.0f ? 1 : 0;
    depthDesc.depthFunc = uint8_t(Truncate(read(zTest), 0, kMaxCompareFunction));

    RasterStateDesc rasterDesc;
    rasterDesc.cullMode = Truncate(read(culling), 0, kMaxCullMode);
    rasterDesc.depthBias = Truncate(read(offsetUnits));
    rasterDesc.slopeScaledDepthBias = read(offsetFactor);
    rasterDesc.depthClip = Truncate(read(zClip)) > 0 ? 1 : 0;

    StencilStateDesc stencilDesc;
    // Masks keep their low eight bits instead of being clamped: 255 stays 255, 256 becomes 0 and
    // -1 becomes 255.
    stencilDesc.readMask = uint8_t(Truncate(read(stencilReadMask)) & 0xFF);
    stencilDesc.writeMask = uint8_t(Truncate(read(stencilWriteMask)) & 0xFF);
    stencilDesc.stencilFuncFront = kFuncAlways;
    stencilDesc.stencilFuncBack = kFuncAlways;
    // The both-faces group serves the faces that culling leaves to it.
    const ShaderStencilOps* front = &stencilOpFront;
    const ShaderStencilOps* back = &stencilOpBack;
    // With culling off, a non-default stencilOp replaces both face groups. When front faces are
    // culled it serves the back only and the front keeps stencilOpFront; culling back faces is the
    // mirror case.
    if (!IsDefaultStencilGroup(stencilOp))
    {
        if (rasterDesc.cullMode != kCullFront)
            front = &stencilOp;
        if (rasterDesc.cullMode != kCullBack)
            back = &stencilOp;
    }
    auto face = [&](const ShaderStencilOps& group, uint8_t& func, uint8_t& passOp, uint8_t& failOp, uint8_t& zFailOp) {
        // A default group leaves its face at the preset always-pass function. One non-default face
        // is enough to enable stencil for the whole state.
        if (IsDefaultStencilGroup(group))
            return;
        func = uint8_t(Truncate(read(group.comp), 0, kMaxCompareFunction));
        passOp = uint8_t(Truncate(read(group.pass), 0, kMaxStencilOp));
        failOp = uint8_t(Truncate(read(group.fail), 0, kMaxStencilOp));
        zFailOp = uint8_t(Truncate(read(group.zFail), 0, kMaxStencilOp));
        stencilDesc.stencilEnable = 1;
    };
    face(*front, stencilDesc.stencilFuncFront, stencilDesc.stencilPassOpFront, stencilDesc.stencilFailOpFront,
         stencilDesc.stencilZFailOpFront);
    face(*back, stencilDesc.stencilFuncBack, stencilDesc.stencilPassOpBack, stencilDesc.stencilFailOpBack,
         stencilDesc.stencilZFailOpBack);

    // Only the four object pointers are written; setting the key is left to the caller.
    out.blend = device.CreateBlendState(blendDesc);
    out.depth = device.CreateDepthState(depthDesc);
    out.raster = device.CreateRasterState(rasterDesc);
    out.stencil = device.CreateStencilState(stencilDesc);
}

bool ShaderState::AddStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (const ShaderStateObjects& entry : stateObjectCache)
    {
        // The first objects built for a key stay, and later calls with other sheets do not rebuild
        // them. This also makes it harmless to meet a shared pass twice.
        if (entry.key == key)
            return false;
    }
    ShaderStateObjects entry;
    entry.key = key;
    BuildStateObjects(GetGfxDevice(), material, global, entry);
    // Growing the array may move its entries, so pointers from FindStateObjects must not be kept
    // across this call.
    stateObjectCache.push_back(entry);
    return true;
}

const ShaderStateObjects* ShaderState::FindStateObjects(int32_t key) const
{
    for (const ShaderStateObjects& entry : stateObjectCache)
    {
        if (entry.key == key)
            return &entry;
    }
    // An unknown key falls back to the state made when the pass was built, so callers need to
    // handle null only for an empty cache.
    return stateObjectCache.empty() ? nullptr : &stateObjectCache[0];
}

void RuntimeShader::AddStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (SubShader* subShader : subShaders)
    {
        for (Pass* pass : subShader->passes)
        {
            // Grab passes get no state objects.
            if (pass->kind == kPassKindNormal)
                pass->state.AddStateObjects(key, material, global);
        }
    }
}

int32_t RuntimeShader::ComputeStateKey(const dynamic_array<FastPropertyName>& names, const ShaderPropertySheet* material,
                                       const ShaderPropertySheet* global)
{
    // Key 0 is also the default key of ShaderStateObjects, so shaders whose state reads no
    // properties need no entry per material.
    if (names.empty())
        return 0;
    float stackValues[kStackKeyValues];
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* values = stackValues;
    // The stack holds 1999 / 4 = 499 values; 500 names or more use the temporary array, which must
    // outlive the hash below.
    if (names.size() > kStackKeyValues)
    {
        heapValues.resize(names.size());
        values = heapValues.data();
    }
    const GfxBuiltinParams* builtins = DeviceBuiltins();
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Values are stored in the order of the names, and the hash depends on that order, so keys
        // are comparable only when made from the same list.
        const ShaderValueLookup found = LookupShaderValue(material, global, builtins, ShaderPropertyID{names[i].index}, kShaderPropertyFloat);
        std::memcpy(&values[i], found.value, sizeof(float));
    }
    // Only the filled part is hashed, 12 bytes for three names, because the rest of the stack
    // array is uninitialised. Comparison is by bytes, so 0.0 and -0.0 count as different input.
    return int32_t(GfxGenericHashBytes(values, names.size() * sizeof(float)));
}
