#pragma once
// After a shader's runtime form is built, its program variants are walked
// once to prepare drawing with material and per-draw values kept in constant
// buffers: a shader-wide table of the material textures the programs read,
// the layout of the per-material buffer "QuarnPerMaterial", the instancing
// bits, each variant's buffer and texture bindings, and for each sub-shader
// whether the batched render loop can draw it (issue 0) or why not. Nothing
// is logged; the results are only recorded.
#include <cstdint>
#include "Runtime/Shaders/ShaderImpl/SubProgramBufferBindings.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeShader;

// Why a sub-shader cannot be drawn by the batched render loop. The per-draw
// layout check adds its own codes (PerDrawLayoutIssue).
enum BatchingIssue : int32_t
{
    kBatchingCompatible = 0,
    kBatchingNotAnalysed = 1,
    kBatchingPerDrawValueElsewhere = 9,
    kBatchingMaterialValueInOtherBuffer = 10,
    kBatchingMaterialValueLoose = 11,
    kBatchingRendererTexturesInStages = 12,
    kBatchingPerMaterialSizeDiffers = 15,
    kBatchingPerMaterialKindDiffers = 16,
    kBatchingPerMaterialNotAProperty = 19,
};

struct MaterialTextureEntry
{
    int32_t name = -1;
    int32_t dimension = 0;
};

// One member of "QuarnPerMaterial" (24 bytes).
struct PerMaterialConstant
{
    int32_t name;
    // ShaderPropertyKind: float, vector or matrix.
    int32_t kind;
    int32_t offset;
    int32_t componentCount;
    int32_t byteSize;
    int32_t componentType;
};
static_assert(sizeof(PerMaterialConstant) == 24);

// The shader-wide results.
struct ShaderConstantBufferLayout
{
    // Distinct material textures in order of first use; past the count the
    // entries keep name -1. Textures beyond the table are not recorded.
    uint32_t materialTextureCount = 0;
    MaterialTextureEntry materialTextures[kMaxMaterialTextures];
    // One entry per distinct member name, sorted by offset.
    dynamic_array<PerMaterialConstant> perMaterialLayout{kMemDynamicArray};
    // -1 until a variant declares the buffer.
    int32_t perMaterialBufferSize = -1;
    uint32_t instancingPerDrawMask = 0;
    // Some sub-shader passed every check.
    bool batchingCompatible = false;
};

// "_PassValue" and "_ObjectId" may sit in "QuarnPerMaterial" without being
// material properties.
bool IsPerMaterialExemptName(const char* name);

// Analyses every variant of every pass of every sub-shader of the runtime
// form into the layout, the variants' bindings and the sub-shaders' issues.
// False, with nothing changed, without a runtime form.
bool AnalyseSubProgramLayout(RuntimeShader* runtimeShader, ShaderConstantBufferLayout& layout);
