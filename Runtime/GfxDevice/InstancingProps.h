#pragma once
// What GPU instancing may do on this device, and the per-instance values the
// engine itself supplies to an instanced shader. The flags are computed from
// the graphics caps and the device type whenever the caps are final.
#include <cstdint>

struct GraphicsCaps;

enum InstancingGlobalFlagBits : uint32_t
{
    kInstancingSupported = 1u << 0,
    // A draw's instance count follows from the constant-buffer size, not from
    // the array size the shader declares.
    kInstancingFlexibleArraySize = 1u << 1,
    // Instance counts rounded up to 32, buffer sizes to 2048 bytes.
    kInstancingRoundedSizes = 1u << 2,
    // Buffers sized exactly for the instance count.
    kInstancingExactSizes = 1u << 3,
};

struct InstancingGlobals
{
    uint32_t flags = 0;
    uint32_t maxConstantBufferSize = 0;
    uint32_t maxInstanceCountLimit = 0xFFFFFFFFu;
};

// The flags, buffer size cap and instance limit for these caps on a device type.
InstancingGlobals ComputeInstancingGlobals(const GraphicsCaps& caps, int32_t deviceType);
// Recomputes the globals from GetGraphicsCaps() and its renderer. Main thread.
void UpdateInstancingGlobals();
const InstancingGlobals& GetInstancingGlobals();
// Tests set the globals directly.
void SetInstancingGlobals(const InstancingGlobals& globals);

bool IsInstancingSupported();
bool UsesRoundedInstancingSizes();
// Clears bits 25 and 26 of the word, then sets 25 for mode 1 or 26 for mode 2.
uint32_t SetInstancingModeFlags(uint32_t flags, int32_t mode);

// Built-in per-instance values, by index.
enum InstancingBuiltinIndex : uint8_t
{
    kInstancingRenderingLayer = 0,
    kInstancingLODFade = 1,
    kInstancingSpriteFlip = 2,
    kInstancingSpriteColor = 3,
    kInstancingSHAr = 4,
    kInstancingSHBr = 7,
    kInstancingSHC = 10,
    kInstancingProbesOcclusion = 11,
    kInstancingLightmapST = 12,
    kInstancingDynamicLightmapST = 13,
    kInstancingObjectToWorld = 14,
    kInstancingWorldToObject = 15,
    kInstancingBuiltinCount = 16,
    kInstancingNotBuiltin = 255,
};

struct InstancingBuiltin
{
    // The member's name inside the shader's instancing struct.
    const char* arrayName;
    // The property whose value the engine supplies.
    const char* sourceName;
    const char* declaredType;
    // Above 1 on the first member of a group written as one block when its
    // members lie back to back.
    uint8_t groupSize;
    uint8_t components;
    // Values come from sprite or light-probe data.
    bool fromSpriteOrProbes;
    // Interned ids of the two names.
    int32_t arrayNameID;
    int32_t sourceNameID;
};

const InstancingBuiltin& GetInstancingBuiltin(int32_t index);
// The interned id of "quarn_BaseInstanceID".
int32_t GetBaseInstanceIDProperty();

// One per-instance value of an instancing layout (sorted by buffer, then offset).
struct InstancedProperty
{
    // The built-in's source name or the struct member's name.
    int32_t name = -1;
    uint8_t buffer = 0;
    uint8_t builtin = kInstancingNotBuiltin;
    // Low four bits the element type; 16 vector, 32 matrix.
    uint8_t type = 0;
    uint8_t components = 0;
    uint16_t offset = 0;
    uint16_t stride = 0;
};

enum InstancedElementType : uint8_t
{
    kInstancedFloat = 0,
    kInstancedHalf = 1,
    kInstancedInt = 2,
    kInstancedTypeMask = 0x0F,
    kInstancedVector = 16,
    kInstancedMatrix = 32,
};

uint32_t GetInstancedElementSize(uint8_t type);
// Bytes of instance 0's value.
inline uint32_t GetInstancedPropertyBytes(const InstancedProperty& p)
{
    return p.components * GetInstancedElementSize(p.type);
}
