// The renderer side of the streaming manager: registration, the enabled
// flag, and the per-slice refresh that stores bounds and area scale and
// rebuilds a renderer's texture entries from its mesh, materials and lightmap.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
// Smallest tiling product accepted as a divisor; a smaller product, zero and negative ones
// included, counts as 1.
constexpr float kStreamingMinTiling = 1e-6f;

// What a mesh lets the gathering take: material textures (and lightmaps)
// need the first UV set, lightmaps alone the second.
struct StreamingMeshGates
{
    bool materialTextures = false;
    bool lightmaps = false;
};

// A mesh without shared data passes neither gate, so its renderer ends up with an empty entry
// list.
StreamingMeshGates GetStreamingMeshGates(const Mesh& mesh)
{
    StreamingMeshGates gates;
    if (const SharedMeshData* shared = mesh.GetSharedMeshData())
    {
        gates.materialTextures = shared->GetVertexData().HasChannel(kShaderChannelTexCoord0);
        gates.lightmaps = shared->GetVertexData().HasChannel(kShaderChannelTexCoord1);
    }
    return gates;
}

// Gives null when the renderer has no game object or the object has no MeshFilter; callers also
// have to expect null from resolving the filter's mesh.
Mesh* StreamingRendererMesh(const Renderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    const Component* filter = gameObject->QueryComponentByType(MeshFilter::GetClassType());
    return filter ? static_cast<const MeshFilter*>(filter)->GetSharedMesh().Resolve() : nullptr;
}

// The product of the two largest axis lengths of the matrix.
float StreamingAreaScale(const Matrix4x4f& matrix)
{
    const Vector3f columns[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis)
        lengths[axis] = std::sqrt(Dot(columns[axis], columns[axis]));
    // The sort is ascending, so the two largest lengths sit at 1 and 2: axis lengths 2, 0.5 and 3
    // give 2 × 3 = 6. Lengths carry no sign, so mirrored axes give the same result.
    std::sort(lengths, lengths + 3);
    return lengths[1] * lengths[2];
}
} // namespace

// A renderer's streaming index is both its slot in m_Renderers and its record number in the
// streaming data, so the two must grow and shrink together. Adding a renderer that is already
// registered only refreshes its flags.
void TextureStreamingManager::AddRenderer(Renderer& renderer)
{
    if (!m_Populated)
        return;
    CompactDataIfNeeded(0.2f);
    const int32_t index = renderer.GetStreamingIndex();
    // An index in range is not enough: it may be left over from an earlier registration, so the
    // slot must also hold this very renderer.
    if (index < 0 || index >= int32_t(m_Renderers.size()) || m_Renderers[index] != &renderer)
    {
        renderer.SetStreamingIndex(WritableData().AddRenderer());
        m_Renderers.push_back(&renderer);
    }
    UpdateStreamingRendererFlags(renderer.GetStreamingIndex(), false);
}

void TextureStreamingManager::RemoveRenderer(Renderer& renderer)
{
    const int32_t index = renderer.GetStreamingIndex();
    if (index < 0 || index >= int32_t(m_Renderers.size()) || m_Renderers[index] != &renderer)
        return;
    WritableData().RemoveRenderer(index);
    // The last renderer fills the gap, so the order is not stable and the moved one needs its
    // index rewritten. With four renderers, removing index 1 puts the one from index 3 there. The
    // record removal above has to make the same move, or later indices would name the wrong
    // record.
    Renderer* moved = m_Renderers.back();
    m_Renderers[index] = moved;
    m_Renderers.pop_back();
    if (moved != &renderer)
        moved->SetStreamingIndex(index);
    renderer.SetStreamingIndex(-1);
}

// Requests an entry rebuild when the renderer goes from disabled to enabled, or on force while it
// is enabled. Force does nothing extra for a disabled renderer, because its later enabling sets
// the rebuild bit anyway.
void TextureStreamingManager::UpdateStreamingRendererFlags(int32_t index, bool force)
{
    const Renderer& renderer = *m_Renderers[index];
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    const bool enabled = gameObject && gameObject->IsActive() && renderer.GetEnabled();
    RendererStreamingRecord& record = WritableData().GetRenderer(index);
    // This test needs the enabled bit of the previous call, so it has to come before that bit is
    // overwritten.
    if (enabled && (!record.IsEnabled() || force))
        record.SetBit(RendererStreamingRecord::kRebuildBit, true);
    record.SetBit(RendererStreamingRecord::kEnabledBit, enabled);
}

// Only the renderer named by the material's owner id is affected. Its old entries are dropped at
// once, and the forced flag has them gathered again when UpdateRendererSlice reaches it.
void TextureStreamingManager::OnMaterialTextureChanged(const Material& material)
{
    if (!m_Populated)
        return;
    Object* owner = ResolveLoadedObject(material.GetOwnerRendererID());
    if (!owner || !owner->Is<Renderer>())
        return;
    const int32_t index = static_cast<Renderer*>(owner)->GetStreamingIndex();
    if (index < 0 || index >= int32_t(m_Renderers.size()) || m_Renderers[index] != owner)
        return;
    WritableData().ReleaseRendererEntries(index);
    UpdateStreamingRendererFlags(index, true);
}

void TextureStreamingManager::UpdateRendererSlice(int32_t slice)
{
    const int32_t count = int32_t(m_Renderers.size());
    int64_t first = 0;
    int64_t last = count;
    if (m_RenderersPerFrame > 0)
    {
        // The product is taken in 64 bits so a large slice number cannot overflow. With 10
        // renderers and 4 per frame, slice 2 covers 8 and 9, while slice 3 starts at 12, past the
        // end, and does nothing. A per-frame count of 0 or less covers all renderers in one pass.
        first = int64_t(slice) * m_RenderersPerFrame;
        last = std::min<int64_t>(count, first + m_RenderersPerFrame);
    }
    for (int64_t j = first; j < last; ++j)
    {
        const int32_t index = int32_t(j);
        // Refreshing the flags first lets a renderer that was just enabled be rebuilt in this same
        // pass.
        UpdateStreamingRendererFlags(index, false);
        if (m_Data->GetRenderer(index).NeedsRebuild())
        {
            RebuildRendererEntries(index);
            WritableData().GetRenderer(index).SetBit(RendererStreamingRecord::kRebuildBit, false);
        }
        Renderer& renderer = *m_Renderers[index];
        // The record is looked up after the rebuild, not held across it, since the rebuild changes
        // the data through WritableData itself. Bounds and scale are stored for disabled renderers
        // too.
        RendererStreamingRecord& record = WritableData().GetRenderer(index);
        record.worldBounds = renderer.GetWorldAABB();
        record.areaScale = StreamingAreaScale(renderer.GetTransformInfo().worldMatrix);
    }
}

void TextureStreamingManager::RebuildRendererEntries(int32_t index)
{
    const Renderer& renderer = *m_Renderers[index];
    const Mesh* mesh = StreamingRendererMesh(renderer);
    if (!mesh)
        return;
    const StreamingMeshGates gates = GetStreamingMeshGates(*mesh);
    // AddRendererTextureEntry appends to this shared member, so without the clear the entries of
    // the previously rebuilt renderer would be kept as well.
    m_GatheredEntries.clear();
    if (gates.materialTextures)
    {
        const float metric = mesh->GetMeshMetric(0);
        for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            const Material* material = renderer.ResolveMaterial(slot);
            if (!material)
                continue;
            // Each texture property is passed on separately, so a texture used by two properties
            // or two materials yields two entries.
            for (const auto& texEnv : material->GetSavedProperties().m_TexEnvs)
                AddRendererTextureEntry(texEnv.value.m_Texture.GetInstanceID(), metric, texEnv.value.m_Scale.x, texEnv.value.m_Scale.y);
        }
    }
    const uint16_t lightmapIndex = renderer.GetRendererData().lightmapIndex;
    // Either UV set admits the lightmaps, but the metric used is always number 1, with the
    // lightmap scale acting as tiling. An index beyond the installed lightmaps adds nothing.
    if ((gates.materialTextures || gates.lightmaps) && lightmapIndex < m_Lightmaps.size())
    {
        const float metric = mesh->GetMeshMetric(1);
        const Vector4f& scale = renderer.GetRendererData().lightmapScaleOffset;
        AddRendererTextureEntry(m_Lightmaps[lightmapIndex].colorTextureID, metric, scale.x, scale.y);
        AddRendererTextureEntry(m_Lightmaps[lightmapIndex].directionalTextureID, metric, scale.x, scale.y);
    }
    TextureStreamingData& data = WritableData();
    data.ReleaseRendererEntries(index);
    data.AllocateRendererEntries(index, uint32_t(m_GatheredEntries.size()), m_GatheredEntries.data());
}

// Appends an entry only for a loaded Texture2D that streams and is registered; other ids are
// skipped silently. The entry stores the texture's record number, not its instance id.
void TextureStreamingManager::AddRendererTextureEntry(int32_t textureInstanceID, float uvMetric, float tilingX, float tilingY)
{
    Object* object = ResolveLoadedObject(textureInstanceID);
    if (!object || !object->Is<Texture2D>())
        return;
    const Texture2D& texture = *static_cast<const Texture2D*>(object);
    const int32_t record = texture.GetStreamingIndex();
    if (!IsStreamingTexture(texture) || record < 0 || record >= int32_t(m_StreamingTextures.size()) || m_StreamingTextures[record] != &texture)
        return;
    WritableData().GetTexture(record).SetReferenced(true);
    const float tiling = tilingX * tilingY;
    // The negated comparison also catches NaN, which fails every ordered comparison, and isfinite
    // catches infinity. A metric of 16 with tiling 4 × 2 becomes 2; with tiling 0 × 2 it stays 16.
    const float divisor = !(tiling >= kStreamingMinTiling) || !std::isfinite(tiling) ? 1.0f : tiling;
    m_GatheredEntries.push_back(RendererTextureEntry{record, uvMetric / divisor});
}
