/*
 * Applies a pass to the graphics device and returns the vertex channels the draw has to supply. A
 * grab pass is handed to the registered binder and draws nothing. Any other pass runs in a fixed
 * order: select a variant per stage, swap in the error shader if selection asks for it, send the
 * programs with their values, then set the blend, depth, raster and stencil state. The hash
 * function at the end only reads: it sums up a pass, its keywords and the material values its
 * variants use.
 */
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/RenderStateOverrides.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/PassProgramValues.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
constexpr uint32_t kNothingToDraw = 0xFFFFFFFFu;

const RuntimeShader* gErrorShaderForm = nullptr;
GrabPassBinder gGrabPassBinder = nullptr;

const Pass* ErrorShaderPass()
{
    if (!gErrorShaderForm || gErrorShaderForm->GetSubShaderCount() == 0)
        return nullptr;
    // An index outside the list falls back to sub-shader 0: with two sub-shaders, both -1 and 2
    // give 0.
    const int32_t active = gErrorShaderForm->activeSubShader;
    const SubShader& subShader = gErrorShaderForm->GetSubShader(active >= 0 && active < gErrorShaderForm->GetSubShaderCount() ? active : 0);
    return subShader.GetPassCount() > 0 ? subShader.GetPass(0) : nullptr;
}

void ClearPrograms(SubProgram** outPrograms)
{
    if (!outPrograms)
        return;
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
        outPrograms[stage] = nullptr;
}
} // namespace

void SetErrorShaderRuntimeForm(const RuntimeShader* form)
{
    gErrorShaderForm = form;
}

const RuntimeShader* GetErrorShaderRuntimeForm()
{
    return gErrorShaderForm;
}

void SetGrabPassBinder(GrabPassBinder binder)
{
    gGrabPassBinder = binder;
}

// On each return path outPrograms, when given, is either filled or cleared, so a caller never
// reads programs left from an earlier pass. It needs room for kStageCount pointers.
uint32_t Pass::Apply(int32_t stateKey, const ShaderPropertySheet* material, const ShaderPassContext& context, const ShaderOwner* owner,
                     CameraGrabState* cameraGrab, SubProgram** outPrograms, const RenderStateOverride* stateOverride)
{
    GfxDevice& device = GetGfxDevice();
    // Counted before the early exits, so grab passes and passes that give up count as well.
    device.IncrementSetPassCalls();
    if (kind == kPassKindGrab)
    {
        if (gGrabPassBinder)
            gGrabPassBinder(*this, const_cast<ShaderPassContext&>(context), cameraGrab); // the grab is seen by the passes after it
        ClearPrograms(outPrograms);
        return kNothingToDraw;
    }

    SubProgram* variants[ShaderState::kStageCount] = {};
    const ShaderState* drawState = &state;
    const int32_t selection = state.SelectVariants(owner, variants, context.keywords);
    if (selection == ShaderState::kSelectGiveUp)
    {
        ClearPrograms(outPrograms);
        return kNothingToDraw;
    }
    if (selection == ShaderState::kSelectUseErrorShader)
    {
        const Pass* errorPass = ErrorShaderPass();
        if (!errorPass)
        {
            ClearPrograms(outPrograms);
            return kNothingToDraw;
        }
        // Every slot is overwritten, so no variant of the failed selection is mixed with the error
        // shader. Variant 0 is taken whatever the keywords are, and because this path bypasses
        // variant selection it must create the device program itself.
        for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
        {
            Program* program = errorPass->state.programs[stage];
            variants[stage] = program && program->GetVariantCount() > 0 ? program->GetVariant(0) : nullptr;
            if (variants[stage])
                variants[stage]->CreateGpuProgram();
        }
        // The render state has to come from the same pass as the programs.
        drawState = &errorPass->state;
    }
    if (outPrograms)
        std::memcpy(outPrograms, variants, sizeof(variants));

    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        // Both locals end with this block, so the pointers handed to the device hold only for the
        // duration of the call.
        dynamic_array<uint8_t> values(kMemTempAlloc);
        PassProgramStages stages;
        WriteGpuProgramParameters(variants, material, &context.properties, values, stages);
        threadable->SetShadersThreadable(stages.programs, stages.parameters, values.data());
    }
    else
    {
        // The device client packs the values itself, into its command stream.
        device.SetShadersMainThread(variants, material, &context.properties);
    }
    // The programs just set took the current built-in values.
    device.ClearBuiltinParamsDirtyMask();

    // Read after the programs were created, since installing a device program can replace the
    // variant's source mask. Without a vertex variant the result is kNothingToDraw, although
    // programs and state are still set.
    const uint32_t channels = variants[kShaderStageVertex] ? variants[kShaderStageVertex]->GetSourceMask() : kNothingToDraw;

    ShaderStateObjects objects;
    // A state with usesAbsentProperties skips the lookup and is built from both sheets on each
    // apply, as is a state with no entry for stateKey.
    const ShaderStateObjects* cached = drawState->usesAbsentProperties ? nullptr : drawState->FindStateObjects(stateKey);
    // The entry is copied, so the overrides below change this draw and not the cached objects.
    if (cached)
        objects = *cached;
    else
        drawState->BuildStateObjects(device, material, &context.properties, objects);
    int32_t stencilRef = TruncateStateValue(drawState->ReadValue(drawState->stencilRef, material, &context.properties), INT32_MIN, INT32_MAX);
    if (stateOverride)
        ApplyRenderStateOverrides(*stateOverride, objects, stencilRef);
    device.SetBlendState(objects.blend);
    device.SetDepthState(objects.depth);
    device.SetRasterState(objects.raster);
    // With stencil state disabled only the reference value is sent, and the stencil state bound
    // earlier stays in place.
    if (context.stencilStateEnabled)
        device.SetStencilState(objects.stencil, stencilRef);
    else
        device.SetStencilRef(stencilRef);
    return channels;
}

uint32_t ComputePassValueHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet& material)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The header holds the pass pointer in bytes 0 to 7 and the keyword words from byte 8, which
    // must fit the remaining 40. It is zeroed so that bytes neither copy writes cannot make equal
    // inputs hash differently. Because a pointer goes in, the hash means nothing outside this run.
    buffer.resize_zeroed(48);
    const Pass* self = &pass;
    std::memcpy(buffer.data(), &self, sizeof(self));
    std::memcpy(buffer.data() + 8, keywords.words, sizeof(keywords.words));
    for (const Program* program : pass.state.programs)
    {
        if (!program)
            continue;
        // This search creates no device program and caches no choice, so hashing leaves the
        // program as it was.
        const SubProgram* variant = program->FindBestVariant(keywords);
        if (variant && variant->GetParameters())
            variant->GetParameters()->PrepareValuesFromSheet(material, buffer);
    }
    return GfxGenericHashBytes(buffer.data(), buffer.size());
}
