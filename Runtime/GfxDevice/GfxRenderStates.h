#pragma once
// Render-state descriptions and the device-owned state objects made from
// them. The device caches compare descriptions byte for byte, so every
// description is zero-filled (padding included) before its fields are set:
// the constructors do that, and copies keep the bytes.
#include <cstdint>
#include <cstring>

enum CompareFunction : uint8_t
{
    kFuncDisabled = 0, // behaves as Always
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLessEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGreaterEqual,
    kFuncAlways,
};

enum BlendMode : uint8_t
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
};

// 0-4 arithmetic, 5-20 the logical operations, 21-35 the advanced ones.
enum BlendOp : uint8_t
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    kBlendOpLogicalClear,
    kBlendOpFirstAdvanced = 21,
    kBlendOpLastAdvanced = 35,
};

enum StencilOp : uint8_t
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
};

enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront,
    kCullBack,
};


constexpr int kBlendStateTargetCount = 8;
// writeMask bits: 8 red, 4 green, 2 blue, 1 alpha.
constexpr uint8_t kColorWriteAll = 15;

struct BlendTargetDesc
{
    uint8_t writeMask;
    uint8_t srcBlend;
    uint8_t dstBlend;
    uint8_t srcBlendAlpha;
    uint8_t dstBlendAlpha;
    uint8_t blendOp;
    uint8_t blendOpAlpha;
};

struct BlendStateDesc
{
    BlendStateDesc() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    BlendTargetDesc renderTarget[kBlendStateTargetCount];
    // 0: target 0's settings apply to every target.
    uint8_t separateMRTBlend;
    uint8_t alphaToMask;
};

struct DepthStateDesc
{
    DepthStateDesc() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    uint8_t depthWrite;
    uint8_t depthFunc;
};

// The reference value is passed with SetStencilState, not stored here.
struct StencilStateDesc
{
    StencilStateDesc() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t stencilFuncFront;
    uint8_t stencilPassOpFront;
    uint8_t stencilFailOpFront;
    uint8_t stencilZFailOpFront;
    uint8_t stencilFuncBack;
    uint8_t stencilPassOpBack;
    uint8_t stencilFailOpBack;
    uint8_t stencilZFailOpBack;
};

struct RasterStateDesc
{
    RasterStateDesc() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    int32_t cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
    uint8_t depthClip;
};

// Byte-image equality, the comparison the state caches use.
template <class Desc>
bool SameStateDesc(const Desc& a, const Desc& b)
{
    return std::memcmp(&a, &b, sizeof(Desc)) == 0;
}

// Each state object starts with the description it was made from; back ends
// append their translated values.
struct CachedBlendState
{
    BlendStateDesc desc;
};
struct CachedDepthState
{
    DepthStateDesc desc;
};
struct CachedStencilState
{
    StencilStateDesc desc;
};
struct CachedRasterState
{
    RasterStateDesc desc;
};
