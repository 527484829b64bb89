#pragma once
// The small decisions taken while a stored shader becomes its runtime form:
// each is a pure rule so the build steps that use them stay short.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Containers/CoreString.h"

struct ShaderBindChannel;
struct ShaderTagMap;

namespace ShaderBuildRules
{
// A fallback that names the shader itself would loop: it stays empty.
core::string FallbackNameFor(const core::string& ownName, const core::string& fallbackName);

enum DefaultValueKind
{
    kDefaultValueNone,
    kDefaultValueVector,
    kDefaultValueFloat,
    kDefaultValueTexture,
};

struct DefaultPropertyRule
{
    DefaultValueKind kind = kDefaultValueNone;
    // Converted from gamma to linear when rendering in linear colour space.
    bool isColor = false;
};

// How a stored property (type 0 Color, 1 Vector, 2 Float, 3 Range, 4 Texture)
// enters the default property sheet; flag 0x10 marks a colour kept as is,
// 0x20 a value treated as a colour whatever its type.
DefaultPropertyRule DefaultPropertyRuleFor(int32_t type, uint32_t flags);

// A use-pass text "shader name/pass name", split at its last '/'. False when
// there is no '/' or the text starts with it; the shader name keeps at most
// 255 characters.
bool SplitUsePassName(const core::string& text, core::string& shaderName, core::string& passName);

// Entry k holds the first pass whose light mode id is k + 1, or -1; a pass
// without a light mode (id 0) counts as defaultLightMode. The table is as long
// as the largest id. Ids below 1 are reported and left out.
void BuildLightModePassTable(const int32_t* passLightModes, const char* const* passNames, size_t passCount,
    int32_t defaultLightMode, dynamic_array<int16_t>& table);

// A lit pass without a light mode of its own draws in the "Vertex" mode.
void AddVertexLightModeWhenLit(ShaderTagMap& tags, bool lighting);

// Shadow casters stored with the constant offsets 1, 1 draw without bias.
bool ClearsShadowCasterBias(bool isShadowCaster, float offsetUnits, int32_t unitsProperty, float offsetFactor,
    int32_t factorProperty);

// Constant buffers are sized in whole 16-byte registers.
uint32_t RoundedConstantBufferSize(uint32_t size);

enum ConstantBufferKind : uint8_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferPerInstance = 1,
    kConstantBufferBuiltinStereo = 2,
};

// The kind of a buffer by its name on the given device type. A built-in stereo
// or draw-call buffer of the wrong size is kept as ordinary and its expected
// size returned through mismatchExpected (0 when nothing is wrong).
ConstantBufferKind ConstantBufferKindFor(const char* name, int32_t deviceType, uint32_t roundedSize,
    uint32_t& mismatchExpected);

// A stored variant serves this device when it is for every tier (above 2) or
// the active one, and the device has every capability bit it needs.
bool VariantSuitsDevice(int32_t variantTier, uint32_t requiredCaps, int32_t activeTier, uint32_t shaderCaps);

constexpr int kVertexChannelCount = 14;

// The input slot of every vertex channel (-1 unbound). Program types 23 to 25
// number their inputs from 13; older bundles start lower, which is reported
// once per lower target and renumbered from there.
void FillInputSlots(int32_t programType, const ShaderBindChannel* bindings, size_t count,
    int32_t (&inputSlots)[kVertexChannelCount]);
} // namespace ShaderBuildRules
