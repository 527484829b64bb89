/*
 * Copies a sprite's geometry into new managed arrays for scripts. Each getter acquires the shared
 * mesh data, checks that the channel it depends on is there as floats, allocates the array, fills
 * it and releases the data. Positions and texture coordinates share one channel copy; the texture
 * coordinates have the render data prepared before it runs.
 */
#include "Runtime/2D/ScriptBindings/SpriteAccessLegacy.h"
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
ScriptingArrayPtr NewSpriteVector2Array(uint32_t count)
{
    ScriptingClassPtr vector2 = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Vector2");
    return Scripting::NewScriptingArray(vector2, sizeof(Vector2f), count);
}

// The x and y of a float channel of every vertex; empty without the channel.
ScriptingArrayPtr CopySpriteChannel2D(const Sprite& sprite, int channel)
{
    SharedMeshData* geometry = sprite.GetRenderData().AcquireData();
    const VertexData& vertices = geometry->GetVertexData();
    // A null pointer from the iterator means the channel cannot be read; the count then drops to 0
    // and the loop never touches the pointer.
    const StridedChannel source = GetChannelStrideIterator(vertices, channel, kChannelFormatFloat32, 2);
    const uint32_t count = source.pointer ? vertices.GetVertexCount() : 0;
    ScriptingArrayPtr array = NewSpriteVector2Array(count);
    if (array && count != 0)
    {
        Vector2f* out = Scripting::GetScriptingArrayStart<Vector2f>(array);
        // The source steps by its stride while the output is packed: with a stride of 20, vertex 3
        // is read at byte 60 and written at byte 24.
        for (uint32_t i = 0; i < count; ++i)
            memcpy(&out[i], source.pointer + size_t(i) * source.stride, sizeof(Vector2f));
    }
    // Balances AcquireData. A failed allocation only skips the copy, so this is reached either
    // way.
    geometry->Release();
    return array;
}
} // namespace

ScriptingArrayPtr SpriteAccessLegacy::GetSpriteVertices(const Sprite& sprite)
{
    return CopySpriteChannel2D(sprite, kShaderChannelPosition);
}

ScriptingArrayPtr SpriteAccessLegacy::GetSpriteIndices(const Sprite& sprite)
{
    SharedMeshData* geometry = sprite.GetRenderData().AcquireData();
    const dynamic_array<uint8_t>& bytes = geometry->GetIndexBuffer();
    // Indices without positions to name are no triangles.
    const bool positions = GetChannelStrideIterator(geometry->GetVertexData(), kShaderChannelPosition, kChannelFormatFloat32, 2).pointer;
    // The index buffer is raw bytes, two to an index: 12 bytes give 6 indices, and an odd last
    // byte would be dropped.
    const uint32_t count = positions ? uint32_t(bytes.size() / sizeof(uint16_t)) : 0;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingArrayPtr array = Scripting::NewScriptingArray(common ? common->uInt16 : nullptr, sizeof(uint16_t), count);
    if (array && count != 0)
        memcpy(Scripting::GetScriptingArrayStart<uint16_t>(array), bytes.data(), size_t(count) * sizeof(uint16_t));
    geometry->Release();
    return array;
}

ScriptingArrayPtr SpriteAccessLegacy::GetSpriteUVs(Sprite& sprite)
{
    sprite.PrepareRenderData(true);
    return CopySpriteChannel2D(sprite, kShaderChannelTexCoord0);
}
