/*
 * Fills the vertex grid and index list of a nine-sliced GUI quad, and supplies the vertex
 * declaration and profiler marker for drawing it.
 */
#include "Runtime/Camera/RenderLayers/GUITextureVertices.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
ProfilerMarker gGUITextureDrawMarker(0, "GUITexture.Draw", 8);
} // namespace

void WriteGUINineSliceGeometry(GUITextureVertex* vertices, uint16_t* indices, const float xs[4], const float ys[4], const float us[4],
                               const float vs[4], uint32_t color)
{
    for (int32_t row = 0; row < 4; ++row)
    {
        // Neighbouring cells share their corners, so 16 vertices serve all nine cells.
        for (int32_t column = 0; column < 4; ++column)
            vertices[row * 4 + column] = GUITextureVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    }
    for (uint16_t row = 0; row < 3; ++row)
    {
        for (uint16_t column = 0; column < 3; ++column)
        {
            // Row 1, column 2 gives v = 6 and the triangles (6, 10, 7) and (7, 10, 11), both wound
            // the same way. Nine cells of six indices make 54.
            const uint16_t v = uint16_t(row * 4 + column);
            const uint16_t cell[6] = {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5)};
            for (uint16_t corner : cell)
                *indices++ = corner;
        }
    }
}

VertexDeclaration* GetGUITextureVertexDeclaration(GfxDevice& device, uint32_t channels)
{
    VertexFormat* format = gVertexFormatPositionColorUV.GetVertexFormat();
    // A null format gives a null declaration.
    return format ? format->GetVertexDeclaration(device, channels) : nullptr;
}

const ProfilerMarker& GetGUITextureDrawMarker()
{
    return gGUITextureDrawMarker;
}
