#pragma once
// What the batched render loop needs of one program variant to draw with
// values kept in constant buffers: where its per-material, per-draw and
// instancing buffers bind, the slots of the built-in per-renderer textures it
// reads, and where each material texture it reads binds. Filled by the
// layout analysis after the shader is built.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// The built-in per-renderer textures, by slot.
constexpr int kBuiltinRendererTextureCount = 8;
// Material textures a shader's table and a variant's bindings hold.
constexpr int kMaxMaterialTextures = 64;

struct SubProgramTextureSlot
{
    int32_t bindIndex = -1;
    int32_t samplerIndex = -1;
};

struct SubProgramMaterialTextureBinding
{
    // Index in the shader's material texture table.
    int32_t slot = -1;
    int32_t bindIndex = -1;
    int32_t samplerIndex = -1;
};

struct SubProgramBufferBindings
{
    int32_t builtinTextureCount = 0;
    SubProgramTextureSlot builtinTextures[kBuiltinRendererTextureCount];
    int32_t perMaterialBindIndex = -1;
    int32_t perDrawBindIndex = -1;
    int32_t instancingBindIndex = -1;
    uint32_t instancingBits = 0;
    int32_t instancingArraySize = 0;
    int32_t materialTextureCount = 0;
    // At most kMaxMaterialTextures; most variants read few or none, so the
    // entries are allocated as they are added.
    dynamic_array<SubProgramMaterialTextureBinding> materialTextures{kMemShader};

    // Back to the state before an analysis; the instancing array size stays.
    void Reset();
    // False (nothing written) once all entries are taken.
    bool AddMaterialTexture(int32_t slot, int32_t bindIndex, int32_t samplerIndex);
};
