/*
 * Holds two pieces of shared state for GPU instancing: the flags and limits derived from the
 * graphics caps, and a table of sixteen built-in values with their interned property ids. Start-up
 * interns the names, then registers UpdateInstancingGlobals as a caps callback, so the limits are
 * computed when that callback runs, not at start-up itself. Until then the globals keep their
 * defaults, which read as instancing unsupported. Accessors return references to the shared
 * objects without taking a lock.
 */
#include "Runtime/GfxDevice/InstancingProps.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr uint32_t kInstancingBufferSizeCap = 65536;

// Device types with constant buffers that instancing can size per draw.
bool SizesBuffersPerDraw(int32_t type)
{
    // A type not listed here still keeps kInstancingSupported, but ComputeInstancingGlobals
    // returns before giving it the flexible, exact or rounded flag.
    switch (type)
    {
    case 2:
    case 11:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

InstancingGlobals gInstancingGlobals;

struct InstancingBuiltinTable
{
    // The order must match InstancingBuiltinIndex, because GetInstancingBuiltin uses the index
    // directly. A group size counts the entry itself and those after it: the 3 on quarn_SHArArray
    // covers entries 4 to 6, the 4 on quarn_SHBrArray covers 7 to 10. Moving an entry therefore
    // breaks both the enum and the groups. The two ids stay -1 until InternNames runs.
    InstancingBuiltin entries[kInstancingBuiltinCount] = {
        {"quarn_RenderingLayerArray", "quarn_RenderingLayer", "float", 0, 1, false, -1, -1},
        {"quarn_LODFadeArray", "quarn_LODFade", "float2", 0, 2, false, -1, -1},
        {"quarn_SpriteFlipArray", "quarn_SpriteFlipArray", "float2", 2, 2, true, -1, -1},
        {"quarn_SpriteRendererColorArray", "quarn_SpriteRendererColorArray", "float4", 0, 4, true, -1, -1},
        {"quarn_SHArArray", "quarn_SHAr", "float4", 3, 4, true, -1, -1},
        {"quarn_SHAgArray", "quarn_SHAg", "float4", 0, 4, true, -1, -1},
        {"quarn_SHAbArray", "quarn_SHAb", "float4", 0, 4, true, -1, -1},
        {"quarn_SHBrArray", "quarn_SHBr", "float4", 4, 4, true, -1, -1},
        {"quarn_SHBgArray", "quarn_SHBg", "float4", 0, 4, true, -1, -1},
        {"quarn_SHBbArray", "quarn_SHBb", "float4", 0, 4, true, -1, -1},
        {"quarn_SHCArray", "quarn_SHC", "float4", 0, 4, true, -1, -1},
        {"quarn_ProbesOcclusionArray", "quarn_ProbesOcclusion", "float4", 0, 4, true, -1, -1},
        {"quarn_LightmapSTArray", "quarn_LightmapST", "float4", 2, 4, false, -1, -1},
        {"quarn_DynamicLightmapSTArray", "quarn_DynamicLightmapST", "float4", 0, 4, false, -1, -1},
        {"quarn_ObjectToWorldArray", "quarn_ObjectToWorldArray", "float4x4", 2, 16, false, -1, -1},
        {"quarn_WorldToObjectArray", "quarn_WorldToObjectArray", "float4x4", 0, 16, false, -1, -1},
    };
    int32_t baseInstanceID = -1;

    // Interned at start-up, after the property name table exists; names are
    // interned afresh on every start-up, so the ids are too.
    void InternNames()
    {
        for (InstancingBuiltin& entry : entries)
        {
            entry.arrayNameID = PropertyIDFromName(entry.arrayName).index;
            entry.sourceNameID = PropertyIDFromName(entry.sourceName).index;
        }
        baseInstanceID = PropertyIDFromName("quarn_BaseInstanceID").index;
    }
};

InstancingBuiltinTable gBuiltinTable;

const InstancingBuiltinTable& GetBuiltinTable()
{
    return gBuiltinTable;
}
} // namespace

InstancingGlobals ComputeInstancingGlobals(const GraphicsCaps& caps, int32_t deviceType)
{
    // Without instancing these defaults are returned as they are: no flags, buffer size 0 and an
    // instance limit of 0xFFFFFFFF.
    InstancingGlobals globals;
    if (!caps.hasInstancing)
        return globals;
    globals.flags = kInstancingSupported;
    // Caps reporting 131072 bytes give 65536 here, and caps reporting 16384 keep 16384.
    globals.maxConstantBufferSize = std::min(caps.maxConstantBufferSize, kInstancingBufferSizeCap);
    // With no constant-buffer size there is nothing to derive an instance count from, so the
    // flexible flag stays off even for a listed type.
    if (globals.maxConstantBufferSize == 0 || !SizesBuffersPerDraw(deviceType))
        return globals;
    globals.flags |= kInstancingFlexibleArraySize;
    if (deviceType == kGfxRendererMetal || deviceType == 21 || deviceType == 22)
        globals.flags |= kInstancingExactSizes;
    if (deviceType == kGfxRendererOpenGLES3x || deviceType == kGfxRendererOpenGLCore)
    {
        globals.flags |= kInstancingRoundedSizes;
        // Other device types keep the default limit of 0xFFFFFFFF, which in effect means no limit.
        globals.maxInstanceCountLimit = caps.maxInstanceCount;
    }
    return globals;
}

void UpdateInstancingGlobals()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    gInstancingGlobals = ComputeInstancingGlobals(caps, caps.renderer);
}

const InstancingGlobals& GetInstancingGlobals()
{
    return gInstancingGlobals;
}

void SetInstancingGlobals(const InstancingGlobals& globals)
{
    gInstancingGlobals = globals;
}

bool IsInstancingSupported()
{
    return (gInstancingGlobals.flags & kInstancingSupported) != 0;
}

bool UsesRoundedInstancingSizes()
{
    // ComputeInstancingGlobals sets the rounded flag only together with the flexible one, but
    // SetInstancingGlobals can store any mix, so both are tested.
    const uint32_t both = kInstancingFlexibleArraySize | kInstancingRoundedSizes;
    return (gInstancingGlobals.flags & both) == both;
}

uint32_t SetInstancingModeFlags(uint32_t flags, int32_t mode)
{
    // Clearing both bits first keeps them exclusive: 0x04000000 with mode 1 becomes 0x02000000. A
    // mode other than 1 or 2 leaves both clear.
    flags &= ~((1u << 25) | (1u << 26));
    if (mode == 1)
        flags |= 1u << 25;
    else if (mode == 2)
        flags |= 1u << 26;
    return flags;
}

const InstancingBuiltin& GetInstancingBuiltin(int32_t index)
{
    // The index is not checked and must be 0 to 15; kInstancingNotBuiltin (255) has to be ruled
    // out by the caller.
    return GetBuiltinTable().entries[index];
}

int32_t GetBaseInstanceIDProperty()
{
    return GetBuiltinTable().baseInstanceID;
}

uint32_t GetInstancedElementSize(uint8_t type)
{
    // The mask drops the vector and matrix bits: 17, a half vector, gives 1 and so 2 bytes, while
    // 32, a float matrix, gives 0 and so 4.
    return (type & kInstancedTypeMask) == kInstancedHalf ? 2 : 4;
}

namespace
{
ProfilerMarker gInstancingDeviceIdleMarker(kProfilerCategoryRender, "RenderLoopDevice.Idle");

void InitializeInstancingProps(void*)
{
    gBuiltinTable.InternNames();
    GlobalCallbacks::Get().gfxCapsInitialized.Register(&UpdateInstancingGlobals);
}

void CleanupInstancingProps(void*)
{
    // Must name the same function that start-up registered. The interned ids stay in the table
    // until the next start-up overwrites them.
    GlobalCallbacks::Get().gfxCapsInitialized.Unregister(&UpdateInstancingGlobals);
}
} // namespace

// The instancing flags follow every change of the caps. Runs after the property
// name table (order 0) so the built-in names intern.
static StaticInitCleanupEntry gInstancingPropsStaticInit(&InitializeInstancingProps, &CleanupInstancingProps, 1);
