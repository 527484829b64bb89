/*
 * Turns a list of render objects into the flat list of forward passes to draw. Each object first
 * gets a sub-shader, then a callback appends its light block and reports its pixel lights, and
 * these together with the material decide which passes apply. Surviving passes become entries
 * whose flags pack the pass index, the light mode and a few markers. Entries and light block
 * offsets refer to objects by index, so the object list must keep its order while they are in use.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightUtilities.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// The pass groups whose first sub-shader serves an object.
constexpr int32_t kForwardGroupVertexLit = 0;
constexpr int32_t kForwardGroupVertexLitLightmapped = 1;
constexpr int32_t kForwardGroupForward = 2;
// Lightmap indices from 0xFFFE on mean none.
constexpr uint16_t kForwardFirstNoLightmap = 0xFFFE;

// The light-mode tag values by pass type.
const char* const kForwardLightModeNames[kPassTypeCount] = {
    "ALWAYS",          "VERTEX",  "VERTEXLM", "VERTEXLMRGBM",  "FORWARDBASE",   "FORWARDADD", "PREPASSBASE",    "PREPASSFINAL",
    "SHADOWCASTER",    "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};

// The material keeps disabled passes as tag ids, so the light mode is turned into its name and
// then into an id to search for.
bool ForwardLightModeDisabled(const SharedMaterialData* material, int32_t lightMode)
{
    // The range check protects the name table. With no material or an empty list nothing is
    // disabled, and the tag lookup is saved.
    if (!material || material->disabledPassIDs.empty() || lightMode < 0 || lightMode >= kPassTypeCount)
        return false;
    const ShaderTagID tag = ShaderTags::TagNameToId(kForwardLightModeNames[lightMode]);
    return std::find(material->disabledPassIDs.begin(), material->disabledPassIDs.end(), tag) != material->disabledPassIDs.end();
}

// Passes of type Always are drawn under both kinds of lighting. Vertex lighting otherwise picks
// Vertex or VertexLM by whether the object is lightmapped; forward lighting takes ForwardBase, and
// ForwardAdd only if there is a pixel light to add.
bool ForwardPassApplicable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool vertexLit, bool hasPixelLights,
                           const SharedMaterialData* material)
{
    if ((passFlags & kPassOptionSoftVegetation) != 0 && !softVegetation)
        return false;
    bool drawn;
    if (vertexLit)
        drawn = lightMode == kPassTypeAlways || (lightMode == kPassTypeVertex && !lightmapped) || (lightMode == kPassTypeVertexLM && lightmapped);
    else
        drawn = lightMode == kPassTypeAlways || lightMode == kPassTypeForwardBase || (lightMode == kPassTypeForwardAdd && hasPixelLights);
    return drawn && !ForwardLightModeDisabled(material, lightMode);
}

const SharedMaterialData* ForwardObjectMaterial(const RenderNode& node, const RenderObjectData& object)
{
    // The lowest bit is not part of the slot: indices 6 and 7 both lead to slot 3. A slot past the
    // end gives null, which disables no pass.
    const int32_t slot = object.materialIndex >> 1;
    return node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
}

} // namespace

bool IsForwardPassApplicable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool vertexLit,
                             bool hasPixelLights, const SharedMaterialData& material)
{
    return ForwardPassApplicable(softVegetation, passFlags, lightMode, lightmapped, vertexLit, hasPixelLights, &material);
}

// Refills the three output lists from scratch and returns whether any entry is a grab pass.
// Entries come out in object order and, within an object, in pass order; sorting them is a
// separate step.
bool BuildForwardPassEntries(dynamic_array<RenderObjectData>& objects, RenderObjectData* alsoWriteTo, const RenderNode* nodes,
                             const ForwardPassEntryBuildSettings& settings, dynamic_array<uint32_t>& lightBlockOffsets,
                             dynamic_array<uint8_t>& lightBlocks, dynamic_array<ForwardPassEntry>& passEntries)
{
    lightBlockOffsets.clear();
    lightBlocks.clear();
    passEntries.clear();
    lightBlockOffsets.reserve(objects.size());
    bool anyGrab = false;
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& object = objects[i];
        // Pushed before any check can skip the object, so that lightBlockOffsets[i] always belongs
        // to object i.
        lightBlockOffsets.push_back(static_cast<uint32_t>(lightBlocks.size()));
        if (object.nodeIndex >= settings.nodeCount)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const bool lightmapped = node.rendererData.lightmapIndex < kForwardFirstNoLightmap;

        const RuntimeShader* form = object.shader ? object.shader->GetParsedForm() : nullptr;
        bool vertexLit = false;
        int32_t subShaderIndex = object.subShaderIndex;
        // -1 means no sub-shader has been chosen yet. The forward group is tried first unless
        // vertex lighting is forced, then the vertex-lit group that matches the object's lightmap
        // state.
        if (subShaderIndex == -1)
        {
            subShaderIndex = form && !settings.forceVertexLit ? form->firstSubShaderForGroup[kForwardGroupForward] : -1;
            if (subShaderIndex == -1)
            {
                subShaderIndex = form ? form->firstSubShaderForGroup[lightmapped ? kForwardGroupVertexLitLightmapped : kForwardGroupVertexLit] : -1;
                vertexLit = true;
            }
            if (subShaderIndex == -1)
                continue;
            // The choice is kept on the object, and also in the second list, which must run
            // parallel to objects.
            object.subShaderIndex = static_cast<int16_t>(subShaderIndex);
            if (alsoWriteTo)
                alsoWriteTo[i].subShaderIndex = object.subShaderIndex;
        }
        // An index that was already set on the object has not been checked against this shader, so
        // the range is tested before use.
        if (!form || subShaderIndex < 0 || subShaderIndex >= form->GetSubShaderCount())
            continue;

        const SubShader& subShader = form->GetSubShader(subShaderIndex);
        // Tells the callback which lights the sub-shader can use, so that a shader without an add
        // pass gets no additional pixel lights.
        uint8_t lightFlags = (lightmapped ? kForwardLightsStaticLightmap : 0) | (vertexLit ? kForwardLightsAllVertex : 0);
        if (!vertexLit)
        {
            lightFlags |= subShader.hasForwardAddPass ? 0 : kForwardLightsNoAdditionalPixel;
            lightFlags |= subShader.forwardBaseOnlyDirectional ? kForwardLightsNone : 0;
        }
        // The callback appends to lightBlocks, starting at the offset stored above. Without one
        // the count is 0 and ForwardAdd passes drop out.
        const int32_t pixelLights = settings.writeLightBlock ? settings.writeLightBlock(settings.userData, i, lightFlags, lightBlocks) : 0;
        const SharedMaterialData* material = ForwardObjectMaterial(node, object);
        const int32_t passCount = subShader.GetPassCount();
        int32_t applicable = 0;
        // Only none, one or several matters here, so counting stops at two.
        for (int32_t p = 0; p < passCount && applicable < 2; ++p)
        {
            const Pass& pass = *subShader.GetPass(p);
            if (ForwardPassApplicable(settings.softVegetation, pass.optionFlags, pass.state.passType, lightmapped, vertexLit, pixelLights > 0, material))
                ++applicable;
        }
        // Goes to the first pass that is emitted, not to pass 0: if pass 0 does not apply, pass 1
        // carries it. The sort orders read this flag.
        uint32_t first = kForwardPassFirstOfObject;
        const uint32_t several = applicable >= 2 ? kForwardPassObjectHasSeveral : 0u;
        for (int32_t p = 0; p < passCount && applicable > 0; ++p)
        {
            const Pass* pass = subShader.GetPass(p);
            const int32_t lightMode = pass->state.passType;
            if (!ForwardPassApplicable(settings.softVegetation, pass->optionFlags, lightMode, lightmapped, vertexLit, pixelLights > 0, material))
                continue;
            const uint32_t grab = pass->kind == kPassKindGrab ? kForwardPassGrab : 0u;
            anyGrab = anyGrab || grab != 0;
            // The masks keep the pass index and the light mode inside their own bits, so neither
            // can spill into the markers.
            const uint32_t flags = (static_cast<uint32_t>(p) & kForwardPassIndexMask) |
                                   ((static_cast<uint32_t>(lightMode) << kForwardPassLightModeShift) & kForwardPassLightModeMask) | first |
                                   several | grab;
            passEntries.push_back(ForwardPassEntry{pass, i, flags});
            first = 0;
        }
    }
    return anyGrab;
}

