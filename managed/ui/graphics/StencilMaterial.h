#pragma once
// QuarnEngine.UI.StencilMaterial: the process-wide cache of copies of a
// material that differ only in their stencil state. Equal requests share one
// copy, counted by references; the copy is destroyed with its last release.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// The engine's stencil operations and compare functions, by code.
enum StencilOp : int32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
};
enum StencilCompareFunction : int32_t
{
    kStencilCompareEqual = 3,
    kStencilCompareAlways = 8,
};
inline constexpr int32_t kColorWriteMaskAll = 15;

struct StencilMaterialEntry : KavexObject
{
    Material* baseMat;
    Material* customMat;
    int32_t count;
    int32_t stencilId;
    int32_t operation;
    int32_t compareFunction;
    int32_t readMask;
    int32_t writeMask;
    bool useAlphaClip;
    int32_t colorMask;

    void ctor() { compareFunction = kStencilCompareAlways; }
};

struct StencilMaterial : KavexObject
{
    // The base material for a request that changes nothing (id 0 or less
    // with every colour channel written) or a missing base; with a warning,
    // for a base lacking one of the stencil properties.
    static Material* Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction, int32_t colorWriteMask,
                         int32_t readMask, int32_t writeMask);
    // Read and write masks 255.
    static Material* Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction, int32_t colorWriteMask)
    {
        return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
    }
    // Obsolete: null.
    static Material* AddObsolete(Material*, int32_t) { return nullptr; }
    // One release of a copy; the last destroys it. Anything else is ignored.
    static void Remove(Material* customMat);
    // Destroys every copy, whatever its count.
    static void ClearAll();
};
} // namespace QuarnEngine::UI
