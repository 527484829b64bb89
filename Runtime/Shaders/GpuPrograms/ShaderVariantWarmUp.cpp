/*
 * Records which shader variants will be needed and draws a zeroed triangle with them, so the
 * device builds their programs ahead of use. Add files variants under their shader in a list
 * sorted by instance ID. WarmUp walks that list, collects the passes of the wanted type, applies
 * them with the variant's keywords and passes the resulting channel mask and stage programs to the
 * drawer. The drawer reuses one triangle written beforehand, so its draws do nothing until
 * PrepareTriangle has succeeded. The device's matrices are saved before the loop and put back
 * after it.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderVariantWarmUp.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"

namespace
{
// The sum of the channel sizes: 12 + 12 + 16 + 4 + 8 + 8 = 60 bytes, which must stay in step with
// the offsets in WarmUpChannels.
constexpr uint32_t kWarmUpVertexStride = 60;
constexpr uint32_t kWarmUpVertexCount = 3;
constexpr int32_t kWarmUpMaxPassType = 14;
// Tested before drawing: cut down to six bits, this value would look like a request for all six
// channels.
constexpr uint32_t kNothingApplied = 0xFFFFFFFFu;
constexpr uint32_t kWarmUpInstanceStep = 32;

// Position, normal, tangent, colour and two texture coordinates: 3, 3, 4
// floats, 4 bytes of colour, 2 and 2 floats.
VertexChannelsInfo WarmUpChannels(uint32_t wanted)
{
    struct Layout
    {
        uint8_t offset, format, dimension;
    };
    static const Layout kLayout[6] = {{0, 0, 3}, {12, 0, 3}, {24, 0, 4}, {40, 2, 4}, {44, 0, 2}, {52, 0, 2}};
    VertexChannelsInfo info;
    for (int32_t c = 0; c < 6; ++c)
    {
        // Bit c picks row c, so a mask of 17 (bits 0 and 4) fills in position and the first
        // texture coordinate. The other channels keep their default ChannelInfo.
        if (wanted & (1u << c))
            info.channels[c] = ChannelInfo{0, kLayout[c].offset, kLayout[c].format, kLayout[c].dimension};
    }
    return info;
}

// The pass is borrowed from the shader's parsed form, so a list of these must not outlive that
// form.
struct CollectedPass
{
    int32_t subShader;
    Pass* pass;
};

class WarmUpDrawer
{
public:
    explicit WarmUpDrawer(GfxDevice& device) : m_Device(device) {}

    // The zero triangle in the dynamic vertex buffer; false when none could be written.
    bool PrepareTriangle()
    {
        void* vertices = nullptr;
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        if (!vbo.GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, 0, kPrimitiveTriangles, &vertices, nullptr) || !vertices)
            return false;
        // Clears 60 * 3 = 180 bytes. The three vertices are then identical, so a shader that works
        // from their attributes gives a triangle without area.
        std::memset(vertices, 0, kWarmUpVertexStride * kWarmUpVertexCount);
        vbo.ReleaseChunk(kWarmUpVertexCount, 0);
        m_HasTriangle = true;
        return true;
    }

    void Draw(uint32_t channels, const ShaderKeywordSet& keywords, const Pass& pass, SubProgram* const* programs)
    {
        // There is no triangle on the null renderer or after a failed chunk; the pass has been
        // applied by then, but nothing is drawn.
        if (!m_HasTriangle)
            return;
        VertexDeclaration* declaration = m_Device.GetVertexDeclaration(WarmUpChannels(channels & 0x3Fu));
        const uint32_t limit = InstanceLimit(keywords, pass, programs);
        if (limit == 0)
        {
            m_Device.GetDynamicVBO().DrawChunk(declaration);
            return;
        }
        // Instance counts climb in steps of 32 and end on the limit itself: a limit of 100 draws
        // 32, 64, 96 and 100 instances, a limit of 20 draws 20 once.
        for (uint32_t n = kWarmUpInstanceStep; n < limit + kWarmUpInstanceStep; n += kWarmUpInstanceStep)
            DrawInstances(std::min(limit, n), declaration);
    }

private:
    // The batch's instances per draw when the variant draws instanced, else 0.
    uint32_t InstanceLimit(const ShaderKeywordSet& keywords, const Pass& pass, SubProgram* const* programs) const
    {
        // The keyword's index is looked up by name; a missing map or an unknown name gives -1, and
        // the variant then counts as not instanced.
        const ShaderGlobalKeywordMap* map = GetShaderGlobalKeywordMap();
        const int32_t instancing = map ? map->Find("INSTANCING_ON") : -1;
        if (instancing < 0 || !keywords.IsEnabled(instancing) || !pass.hasInstancingVariant ||
            !(GetGraphicsCaps().shaderCaps & kShaderCapsInstancing))
            return 0;
        // Stages without a program stay null. The batcher works out its layout from the parameters
        // of the others, and without a layout the caller falls back to the plain draw.
        const GpuProgramParameters* stages[kInstancingStageCount] = {};
        for (int32_t s = 0; s < kInstancingStageCount; ++s)
            stages[s] = programs[s] ? programs[s]->GetParameters() : nullptr;
        InstancingBatcher batcher;
        batcher.Initialize(stages);
        return batcher.HasLayout() ? batcher.GetMaxInstanceCount() : 0;
    }

    void DrawInstances(uint32_t count, VertexDeclaration* declaration)
    {
        const DynamicVBOChunkHandle chunk = m_Device.GetDynamicVBO().GetLastVertexChunk();
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        // Turns the chunk's byte offset into a vertex index: an offset of 600 is vertex 10.
        range.firstVertex = chunk.offset / kWarmUpVertexStride;
        range.vertexCount = kWarmUpVertexCount;
        range.instanceCount = count;
        GfxBuffer* streams[1] = {chunk.buffer};
        const int32_t strides[1] = {int32_t(kWarmUpVertexStride)};
        m_Device.DrawBuffers(nullptr, 0, streams, strides, 1, &range, 1, declaration);
    }

    GfxDevice& m_Device;
    bool m_HasTriangle = false;
};

// Appends to the list without clearing it. Passes come from all sub-shaders within the global LOD
// limit, not just from the first that fits.
void CollectPasses(const RuntimeShader& form, int32_t passType, dynamic_array<CollectedPass>& out)
{
    const int32_t maximumLOD = GetGlobalMaximumShaderLOD();
    for (int32_t s = 0; s < form.GetSubShaderCount(); ++s)
    {
        const SubShader& subShader = form.GetSubShader(s);
        if (subShader.lod > maximumLOD)
            continue;
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            Pass* pass = subShader.GetPass(p);
            if (pass->state.passType == passType)
                out.push_back(CollectedPass{s, pass});
        }
    }
}
} // namespace

void ShaderVariantCollection::Add(Shader* shader, const Variant& variant)
{
    // A null shader is filed under ID 0, so variants added without a shader share one entry.
    const int32_t id = shader ? shader->GetInstanceID() : 0;
    ShaderEntry* entry = std::lower_bound(m_Shaders.begin(), m_Shaders.end(), id,
                                          [](const ShaderEntry& e, int32_t wanted) { return e.shader.GetInstanceID() < wanted; });
    if (entry == m_Shaders.end() || entry->shader.GetInstanceID() != id)
    {
        ShaderEntry added;
        added.shader = PPtr<Shader>::FromInstanceID(id);
        // Inserting at the lower bound keeps the order that the binary search relies on. The
        // returned position is used from here on, since insertion may move the array.
        entry = m_Shaders.insert(entry, added);
    }
    // Duplicates are not filtered out: a variant added twice is drawn twice.
    entry->variants.push_back(variant);
}

void ShaderVariantCollection::WarmUp(bool force)
{
    if (m_WarmedUp && !force)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        // Nothing but the frame has been opened yet, so ending it is the whole cleanup.
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    WarmUpDrawer drawer(device);
    if (device.GetRenderer() != kGfxRendererNull)
        drawer.PrepareTriangle();

    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Setting the view resets the world matrix: the view goes first.
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);

    ShaderPassContext context;
    // Works on a copy, so the keywords set for the warm-up do not end up in the global context.
    if (const ShaderPassContext* global = GetShaderPassContext())
        context = *global;
    dynamic_array<CollectedPass> passes(kMemTempAlloc);
    for (const ShaderEntry& entry : m_Shaders)
    {
        const Shader* shader = entry.shader.Resolve();
        const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
        if (!form)
            continue;
        for (const Variant& variant : entry.variants)
        {
            if (variant.passType > kWarmUpMaxPassType)
                continue;
            passes.clear();
            CollectPasses(*form, variant.passType, passes);
            for (const CollectedPass& collected : passes)
            {
                if (collected.pass->kind == kPassKindGrab)
                    continue;
                // The passes share one context, so the variant's own keywords are put back before
                // each is applied.
                context.keywords = variant.keywordSet;
                SubProgram* programs[ShaderState::kStageCount] = {};
                const uint32_t channels = collected.pass->Apply(0, form->GetDefaultProperties(), context, nullptr, nullptr, programs, nullptr);
                if (channels == kNothingApplied)
                    continue;
                drawer.Draw(channels, context.keywords, *collected.pass, programs);
            }
        }
    }

    // The view goes first here too, or it would reset the world matrix just restored.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    if (beganFrame)
        device.EndFrame();
}
