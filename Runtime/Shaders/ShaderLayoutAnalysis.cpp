/*
 * Walks a shader's program variants and turns their reflected parameters into binding tables and a
 * verdict for each sub-shader. AnalyseSubProgramLayout clears the shader-wide layout, then runs
 * one LayoutAnalysis over the sub-shaders in turn. That object keeps adding to the shared layout,
 * while a PerDrawLayoutBuilder made afresh for each sub-shader collects the per-draw values and
 * the issues. Within a variant the textures come first, then the constant buffers, the object
 * matrices and last the values outside any buffer. Property names are compared as integer ids and
 * turned into text where a string test or an issue report needs it.
 */
#include "Runtime/Shaders/ShaderLayoutAnalysis.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/InstancingPerDrawLayout.h"
#include "Runtime/Shaders/BuiltinPerDrawBuffers.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// A null name is not exempt, and the match is exact, including case.
bool IsPerMaterialExemptName(const char* name)
{
    return name && (std::strcmp(name, "_PassValue") == 0 || std::strcmp(name, "_ObjectId") == 0);
}

namespace
{
// The position of a name here is the slot number that indexes builtinTextures in the bindings, so
// reordering the table changes which binding each slot holds.
const char* const kRendererTextureNames[kBuiltinRendererTextureCount] = {
    "quarn_DynamicLightmap", "quarn_DynamicDirectionality", "quarn_Lightmap",  "quarn_LightmapInd",
    "quarn_ProbeVolumeSH",   "quarn_SpecCube0",             "quarn_SpecCube1", "quarn_ShadowMask",
};

// Bytes per component by component type; types past the table count as 4.
constexpr int32_t kComponentSizes[] = {4, 4, 1, 2, 2, 4};

// The two object matrices, in the parameters' built-in matrix slots.
constexpr int32_t kObjectMatrixSlotCount = 2;
// Indexed by the same slot number that goes to GetBuiltinMatrixParam, so the order must follow the
// matrix slots.
const char* const kObjectMatrixNames[kObjectMatrixSlotCount] = {"quarn_ObjectToWorld", "quarn_WorldToObject"};

const char* NameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

int32_t RendererTextureSlot(const char* name)
{
    // Each name in the table starts with this prefix, so one short compare turns most other
    // textures away before the table is searched.
    if (std::strncmp(name, "quarn_", 6) != 0)
        return -1;
    for (int32_t slot = 0; slot < kBuiltinRendererTextureCount; ++slot)
    {
        if (std::strcmp(name, kRendererTextureNames[slot]) == 0)
            return slot;
    }
    return -1;
}

// Type 2 gives 1 byte and type 3 gives 2; a negative type, or one past the table such as 6, gives
// 4.
int32_t ComponentSize(int32_t type)
{
    return type >= 0 && type < int32_t(sizeof(kComponentSizes) / sizeof(kComponentSizes[0])) ? kComponentSizes[type] : 4;
}

// Holds the state of one run over a shader. m_Layout gathers results across the sub-shaders,
// whereas m_Builder and m_RendererTextureStage start again with each of them.
class LayoutAnalysis
{
public:
    LayoutAnalysis(ShaderConstantBufferLayout& layout, const ShaderPropertySheet* sheet)
        : m_Layout(layout), m_Sheet(sheet), m_PerMaterialName(PropertyNameFromString("QuarnPerMaterial")),
          m_PerDrawName(PropertyNameFromString("QuarnPerDraw"))
    {
    }

    // True when the sub-shader passed every check.
    bool AnalyseSubShader(SubShader& subShader)
    {
        // The builder lives on the stack for this call only; m_Builder lends it to the private
        // methods and is set back to null before returning.
        PerDrawLayoutBuilder builder;
        m_Builder = &builder;
        subShader.perDrawLayout.Reset();
        subShader.batchingIssue = kBatchingNotAnalysed;
        subShader.batchingIssueName.clear();
        // Reset per sub-shader, not per pass: two passes that read built-in renderer textures in
        // different stages also raise the issue.
        m_RendererTextureStage = -1;
        int32_t variantCount = 0;
        for (Pass* pass : subShader.passes)
        {
            for (int32_t stage = 0; stage < ShaderState::kStageCount; ++stage)
            {
                Program* program = pass->state.programs[stage];
                if (!program)
                    continue;
                program->ForEachVariant([&](SubProgram& variant) {
                    ++variantCount;
                    AnalyseVariant(variant, stage, pass->name.c_str());
                });
            }
        }
        // Without a single variant nothing was checked, so the sub-shader must not count as
        // compatible.
        if (variantCount == 0)
            builder.SetIssue(kBatchingNotAnalysed, "");
        // Finish runs before the error code is read, so that an issue it finds still counts in the
        // verdict.
        builder.Finish();
        m_Builder = nullptr;
        // The per-draw layout is copied out only on success; after a failure the sub-shader keeps
        // the reset one from the start of the call.
        if (builder.GetErrorCode() == kBatchingCompatible)
        {
            builder.CopyTo(subShader.perDrawLayout);
            subShader.batchingIssue = kBatchingCompatible;
            return true;
        }
        subShader.batchingIssue = builder.GetErrorCode();
        subShader.batchingIssueName = builder.GetErrorProperty();
        return false;
    }

private:
    // Matches the id under whatever kind the sheet stores it; without a sheet no value counts as a
    // material property.
    bool IsMaterialProperty(int32_t id) const { return m_Sheet && m_Sheet->HasProperty(ShaderPropertyID{id}); }

    void AnalyseVariant(SubProgram& variant, int32_t stage, const char* passName)
    {
        // Bindings are cleared before the parameter check, so a variant without parameters ends
        // with none rather than those of an earlier analysis.
        variant.ResetConstantBufferBindings();
        const GpuProgramParameters* params = variant.GetParameters();
        if (!params)
            return;
        SubProgramBufferBindings& bindings = variant.GetBufferBindings();
        AnalyseTextures(variant, *params, stage);
        for (const GpuConstantBuffer& buffer : params->GetConstantBuffers())
            AnalyseConstantBuffer(bindings, buffer, passName);
        AnalyseObjectMatrices(*params);
        // Two passes over the same list, plain values first and matrices second, so a loose plain
        // value is reported ahead of a loose matrix.
        AnalyseLooseValues(*params, false);
        AnalyseLooseValues(*params, true);
    }

    void AnalyseTextures(SubProgram& variant, const GpuProgramParameters& params, int32_t stage)
    {
        SubProgramBufferBindings& bindings = variant.GetBufferBindings();
        const bool sheetHasEntries = m_Sheet && m_Sheet->GetPropertyCount() > 0;
        for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
        {
            const char* name = NameOf(texture.name);
            const int32_t rendererSlot = RendererTextureSlot(name);
            if (rendererSlot >= 0)
            {
                // The first stage seen reading such a texture becomes the only one allowed for the
                // rest of the sub-shader.
                if (m_RendererTextureStage == -1)
                    m_RendererTextureStage = stage;
                else if (m_RendererTextureStage != stage)
                    m_Builder->SetIssue(kBatchingRendererTexturesInStages, name);
                bindings.builtinTextures[rendererSlot] = {texture.index, texture.samplerIndex};
                ++bindings.builtinTextureCount;
                // Built-in renderer textures stay out of the shader's material texture table.
                continue;
            }
            // A texture is recorded only when the sheet declares its name as a texture. The
            // left-hand test also keeps a null sheet from being dereferenced.
            if (!sheetHasEntries || m_Sheet->FindPropertyIndex(ShaderPropertyID{texture.name}, kShaderPropertyTexture) < 0)
                continue;
            const int32_t slot = FindOrAddMaterialTexture(texture.name, texture.dimension);
            // With the table full the slot is -1 and the texture gets no binding entry.
            if (slot >= 0)
                variant.AddConstantBufferBinding(slot, texture.index, texture.samplerIndex);
        }
    }

    // The texture's index in the shader's table; -1 when the table is full.
    int32_t FindOrAddMaterialTexture(int32_t name, int32_t dimension)
    {
        // The table is short, so a linear search will do. A texture already present keeps the
        // dimension of its first use.
        for (uint32_t i = 0; i < m_Layout.materialTextureCount; ++i)
        {
            if (m_Layout.materialTextures[i].name == name)
                return int32_t(i);
        }
        if (m_Layout.materialTextureCount >= uint32_t(kMaxMaterialTextures))
            return -1;
        m_Layout.materialTextures[m_Layout.materialTextureCount] = {name, dimension};
        return int32_t(m_Layout.materialTextureCount++);
    }

    // Applies three separate tests to one buffer: material values belong in "QuarnPerMaterial",
    // built-in per-draw values in "QuarnPerDraw", and a buffer of either name may also carry
    // instancing data.
    void AnalyseConstantBuffer(SubProgramBufferBindings& bindings, const GpuConstantBuffer& buffer, const char* passName)
    {
        if (buffer.name == m_PerMaterialName)
            AnalysePerMaterialBuffer(bindings, buffer, passName);
        else
        {
            for (const GpuValueParameter& member : buffer.values)
            {
                if (IsMaterialProperty(member.name))
                {
                    m_Builder->SetIssue(kBatchingMaterialValueInOtherBuffer, NameOf(member.name));
                    // One misplaced material value is enough to settle the issue for this buffer.
                    break;
                }
            }
        }
        if (buffer.name == m_PerDrawName)
        {
            m_Builder->SetBufferSize(buffer.size);
            for (const GpuValueParameter& member : buffer.values)
                m_Builder->AddValue(member);
            // -1 means not bound yet, so the first matching buffer of the variant keeps its bind
            // index.
            if (bindings.perDrawBindIndex == -1)
                bindings.perDrawBindIndex = buffer.bindIndex;
        }
        else
        {
            // This branch also covers "QuarnPerMaterial": a built-in per-draw name is out of place
            // there too.
            for (const GpuValueParameter& member : buffer.values)
            {
                const char* name = NameOf(member.name);
                if (IsBuiltinPerDrawPropertyName(name))
                    m_Builder->SetIssue(kBatchingPerDrawValueElsewhere, name);
            }
        }
        int32_t arraySize = 0;
        const uint32_t bits = GetInstancingPerDrawLayout(buffer, arraySize);
        if (bits != 0)
        {
            if (bindings.instancingBindIndex == -1)
                bindings.instancingBindIndex = buffer.bindIndex;
            bindings.instancingBits = bits;
            bindings.instancingArraySize = arraySize;
            // The shader-wide mask is the union over the variants; 1 from one variant and 4 from
            // another give 5.
            m_Layout.instancingPerDrawMask |= bits;
        }
    }

    void AnalysePerMaterialBuffer(SubProgramBufferBindings& bindings, const GpuConstantBuffer& buffer, const char* passName)
    {
        // The first declaration met anywhere in the shader fixes the size that later ones must
        // match, across sub-shaders as well.
        if (m_Layout.perMaterialBufferSize == -1)
            m_Layout.perMaterialBufferSize = buffer.size;
        if (buffer.size != m_Layout.perMaterialBufferSize)
        {
            m_Builder->SetIssue(kBatchingPerMaterialSizeDiffers, passName);
            // Leaves before the bind index and members are recorded, so a buffer of another size
            // adds nothing to the layout.
            return;
        }
        if (bindings.perMaterialBindIndex == -1)
            bindings.perMaterialBindIndex = buffer.bindIndex;
        for (const GpuValueParameter& member : buffer.values)
        {
            // Entries stay distinct by name: a member declared again by another variant adds no
            // second one.
            const bool known = std::any_of(m_Layout.perMaterialLayout.begin(), m_Layout.perMaterialLayout.end(),
                                           [&](const PerMaterialConstant& entry) { return entry.name == member.name; });
            if (known)
                continue;
            // The matrix flag decides first, then the column count: a four-column value is a
            // vector and a one-column value a float.
            const ShaderPropertyKind kind = (member.flags & GpuProgramParameters::kValueFlagMatrix) != 0 ? kShaderPropertyMatrix
                                            : member.columns >= 2                                       ? kShaderPropertyVector
                                                                                                        : kShaderPropertyFloat;
            const char* name = NameOf(member.name);
            if (IsMaterialProperty(member.name))
            {
                // The name is known to the sheet, so a negative offset means it is stored under
                // another kind than the program declares. m_Sheet cannot be null here, because
                // IsMaterialProperty returned true.
                if (m_Sheet->FindPropertyOffset(ShaderPropertyID{member.name}, kind) < 0)
                    m_Builder->SetIssue(kBatchingPerMaterialKindDiffers, name);
            }
            else if (!IsPerMaterialExemptName(name))
                m_Builder->SetIssue(kBatchingPerMaterialNotAProperty, name);
            // In an array each row takes four components whatever its column count. A 4x4 matrix
            // gives 16 components, while an array of 10 one-row floats gives 1 * 10 * 4 = 40, or
            // 160 bytes at component type 0.
            const int32_t components = member.arraySize <= 0 ? int32_t(member.rows) * member.columns : int32_t(member.rows) * member.arraySize * 4;
            m_Layout.perMaterialLayout.push_back(
                {member.name, kind, member.index, components, components * ComponentSize(member.type), member.type});
        }
    }

    void AnalyseObjectMatrices(const GpuProgramParameters& params)
    {
        for (int32_t slot = 0; slot < kObjectMatrixSlotCount; ++slot)
        {
            const GpuProgramParameters::BuiltinMatrixParam& matrix = params.GetBuiltinMatrixParam(slot);
            // A negative offset marks a matrix this program does not use.
            if (matrix.offset < 0)
                continue;
            // The 64-bit key holds the buffer's name id in its low half and its size in the high
            // half: 0x0000010000000007 is name 7 with size 256.
            const int32_t bufferName = int32_t(uint32_t(matrix.constantBuffer));
            const int32_t bufferSize = int32_t(uint32_t(matrix.constantBuffer >> 32));
            const GpuConstantBuffer* holder = nullptr;
            for (const GpuConstantBuffer& buffer : params.GetConstantBuffers())
            {
                // Name and size must both agree, since the key identifies a buffer by the pair.
                if (buffer.name == bufferName && buffer.size == bufferSize)
                {
                    holder = &buffer;
                    break;
                }
            }
            // A matrix whose buffer is not listed is treated like one in the wrong buffer.
            if (!holder || holder->name != m_PerDrawName)
            {
                m_Builder->SetIssue(kBatchingPerDrawValueElsewhere, kObjectMatrixNames[slot]);
                continue;
            }
            // Built-in matrices are kept apart from the buffer's value list, so an equivalent
            // value is made here for the builder. Zero initialisation leaves the fields not set
            // below at 0.
            GpuValueParameter value = {};
            value.name = PropertyNameFromString(kObjectMatrixNames[slot]);
            value.index = matrix.offset;
            value.rows = uint8_t(matrix.rows);
            value.columns = uint8_t(matrix.columns);
            value.flags = GpuProgramParameters::kValueFlagMatrix;
            m_Builder->AddValue(value);
        }
    }

    void AnalyseLooseValues(const GpuProgramParameters& params, bool matrices)
    {
        for (const GpuValueParameter& value : params.GetValueParams())
        {
            const bool isMatrix = (value.flags & GpuProgramParameters::kValueFlagMatrix) != 0;
            if (isMatrix == matrices && IsMaterialProperty(value.name))
            {
                m_Builder->SetIssue(kBatchingMaterialValueLoose, NameOf(value.name));
                // One loose value settles the issue, so each call reports at most one.
                return;
            }
        }
    }

    ShaderConstantBufferLayout& m_Layout;
    // May be null, in which case no property counts as a material one.
    const ShaderPropertySheet* m_Sheet;
    // Both buffer names are resolved once in the constructor, so each buffer is matched by
    // comparing integers.
    const int32_t m_PerMaterialName;
    const int32_t m_PerDrawName;
    // Points at a local of AnalyseSubShader and is null outside that call.
    PerDrawLayoutBuilder* m_Builder = nullptr;
    // The program slot that read the first built-in per-renderer texture; -1 none yet.
    int32_t m_RendererTextureStage = -1;
};
} // namespace

bool AnalyseSubProgramLayout(RuntimeShader* runtimeShader, ShaderConstantBufferLayout& layout)
{
    if (!runtimeShader)
        return false;
    // The analysis appends to the layout and reads its own earlier entries, so results of a
    // previous run must go first.
    layout.perMaterialLayout.clear_dealloc();
    layout.materialTextureCount = 0;
    for (MaterialTextureEntry& entry : layout.materialTextures)
        entry = MaterialTextureEntry();
    layout.perMaterialBufferSize = -1;
    layout.instancingPerDrawMask = 0;
    LayoutAnalysis analysis(layout, runtimeShader->GetDefaultProperties());
    bool compatible = false;
    // The call stands left of the || on purpose: the other way round, the first compatible
    // sub-shader would stop the rest from being analysed.
    for (SubShader* subShader : runtimeShader->subShaders)
        compatible = analysis.AnalyseSubShader(*subShader) || compatible;
    // Entries were added in the order the variants declared them; sorting by offset gives the
    // order in memory.
    if (layout.perMaterialLayout.size() > 1)
        std::sort(layout.perMaterialLayout.begin(), layout.perMaterialLayout.end(),
                  [](const PerMaterialConstant& a, const PerMaterialConstant& b) { return a.offset < b.offset; });
    layout.batchingCompatible = compatible;
    // True means the analysis ran, not that a sub-shader is compatible; batchingCompatible tells
    // that.
    return true;
}
