#include "Runtime/Graphics/BlitQuad.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"

namespace
{
constexpr uint32_t kBlitQuadVertexCount = 4;
constexpr float kBlitQuadDepth = 0.1f;
// Position (bit 0) and the first texture coordinate (bit 4), as BlitQuadVertex lays them out.
constexpr uint32_t kBlitQuadChannels = 0x11;
} // namespace

bool DrawBlitQuad(GfxDevice& device, bool flip, const Rectf& sourceRect)
{
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    // 16-bit indices: a device without quads gets them made into triangles.
    if (!vbo.GetChunkUInt16Indices(sizeof(BlitQuadVertex), kBlitQuadVertexCount, 0, kPrimitiveQuads, &memory, &indices) || !memory)
        return false;
    float start = sourceRect.y;
    float end = sourceRect.y + sourceRect.height;
    if (flip)
    {
        const float swapped = start;
        start = end;
        end = swapped;
    }
    const float left = sourceRect.x;
    const float right = sourceRect.x + sourceRect.width;
    BlitQuadVertex* vertices = static_cast<BlitQuadVertex*>(memory);
    vertices[0] = {0.0f, 0.0f, kBlitQuadDepth, left, start};
    vertices[1] = {0.0f, 1.0f, kBlitQuadDepth, left, end};
    vertices[2] = {1.0f, 1.0f, kBlitQuadDepth, right, end};
    vertices[3] = {1.0f, 0.0f, kBlitQuadDepth, right, start};
    vbo.ReleaseChunk(kBlitQuadVertexCount, 0);
    return true;
}

void DrawBlitChunk(GfxDevice& device, uint32_t channels)
{
    // The layout's declaration comes from the device's own cache: a shared
    // one would outlive the device that made it.
    static const VertexFormat layout = [] {
        VertexChannelsInfo info;
        BuildDefaultSingleStreamLayout(info, kBlitQuadChannels, 0);
        return VertexFormat(info);
    }();
    const VertexChannelsInfo declared = layout.BuildDeclarationChannels(layout.GetKeyChannels(layout.GetDeclarationKey(channels)), nullptr);
    device.GetDynamicVBO().DrawChunk(device.GetVertexDeclaration(declared));
}
