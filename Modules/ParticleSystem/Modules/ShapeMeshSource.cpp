// Where the mesh shapes take their geometry from: the source of the shape's
// type resolved and checked, the emission cache built from it, the colours
// of its sub-meshes' materials, and the mesh data, bones and texture pixels
// held for one emission.
#include <algorithm>
#include <new>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

struct ShapeMeshUserLink
{
    // While linked, this node sits in the mesh's list of users, so it must be taken out of that
    // list before its memory is freed.
    MeshUserNode node;
};

namespace
{
const char kShapeMeshSourceFile[] = "Modules/ParticleSystem/Modules/ShapeMeshSource";
// Filled by InternShapeColorNames, which the static entry at the end of the file registers;
// SubMeshMaterialColor checks that the index is valid before using it.
FastPropertyName gShapeColorName;
FastPropertyName gShapeTintColorName;

void InternShapeColorNames(void*)
{
    gShapeColorName.Init("_Color");
    gShapeTintColorName.Init("_TintColor");
}

void LogShapeMessage(const char* message, int32_t mode, const Object* context, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kShapeMeshSourceFile, line);
    // Without a context object the entry carries instance ID 0.
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

template <class T>
T* ResolveShapeSource(int32_t instanceID)
{
    // Gives null when the ID leads to no object, so callers test the result before using it.
    return PPtr<T>::FromInstanceID(instanceID).Resolve();
}

// A mesh can be read on the CPU when scripts may read it or its vertices are kept.
bool IsReadableMesh(const Mesh& mesh)
{
    return mesh.GetIsReadable() || mesh.GetKeepVertices();
}

void WarnWhenStaticallyBatchable(const Renderer& renderer, const char* format)
{
    if (!renderer.CanBePartOfStaticBatch())
        return;
    // The format must contain exactly one %s, which takes the renderer's name.
    LogShapeMessage(Format(format, renderer.GetName()).c_str(), kLogModeWarningWithFileLine, &renderer, __LINE__);
}

// The renderer's current bounds, with its transform data brought up to date first.
void SourceBoundsOf(Renderer& renderer, Vector3f& center, Vector3f& extent)
{
    renderer.UpdateTransformInfo();
    // These are world-space bounds, unlike the local bounds ResolveSource takes for a plain mesh.
    // Reading them before UpdateTransformInfo could return the box of an earlier pose.
    const AABB& bounds = renderer.GetWorldAABB();
    center = bounds.m_Center;
    extent = bounds.m_Extent;
}

ColorRGBA SubMeshMaterialColor(const Renderer* renderer, int32_t subMesh)
{
    const ColorRGBA white(255, 255, 255, 255);
    // The sub-mesh index doubles as the material index, so a renderer with fewer materials than
    // sub-meshes leaves the remaining ones white.
    if (!renderer || subMesh >= renderer->GetMaterialCount())
        return white;
    Material* material = renderer->ResolveMaterial(subMesh);
    if (!material)
        return white;
    // The order is a priority: the first property the material has decides, so _TintColor counts
    // only when _Color is absent.
    for (const FastPropertyName* name : {&gShapeColorName, &gShapeTintColorName})
    {
        const ShaderPropertyID id{name->index};
        if (id.IsValid() && material->HasProperty(id))
        {
            const Vector4f c = material->GetColor(id);
            return ToColorBytes(ColorRGBAf(c.x, c.y, c.z, c.w));
        }
    }
    return white;
}
} // namespace

ShapeModule::~ShapeModule()
{
    // The order matters: snapshots are released and the node leaves the mesh's list before its
    // memory goes. The node was built by placement new, so its destructor is called by hand before
    // FreeMemory.
    FinishEmission();
    UnlinkFromMesh();
    if (m_MeshUser)
    {
        m_MeshUser->~ShapeMeshUserLink();
        FreeMemory(m_MeshUser, kMemParticles);
        m_MeshUser = nullptr;
    }
}

void ShapeModule::ClearMeshSource()
{
    // Drops the pointers and bounds only. The emission cache, the link to the mesh and any held
    // snapshot stay as they are, for the callers to deal with.
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
    m_SourceBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    m_SourceBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
}

void ShapeModule::LinkToMesh(Mesh& mesh)
{
    // The node is allocated at the first link and kept for later meshes; UnlinkFromMesh takes it
    // out of the list without freeing it.
    if (!m_MeshUser)
    {
        void* memory = AllocateMemory(sizeof(ShapeMeshUserLink), alignof(ShapeMeshUserLink), kMemParticles, 0, __FILE__, __LINE__);
        if (!memory)
            return;
        m_MeshUser = new (memory) ShapeMeshUserLink();
    }
    MeshUserNode& node = m_MeshUser->node;
    node.m_Object = m_Owner;
    // Already in this mesh's list, so nothing moves. For another mesh the node must leave its old
    // list before joining the new one, since it can be in just one list at a time.
    if (node.IsInList() && m_LinkedMesh == &mesh)
        return;
    node.RemoveFromList();
    mesh.AddObjectUser(node);
    m_LinkedMesh = &mesh;
}

void ShapeModule::UnlinkFromMesh()
{
    if (m_MeshUser)
        m_MeshUser->node.RemoveFromList();
    m_LinkedMesh = nullptr;
}

void ShapeModule::ForgetMesh()
{
    // The mesh goes away: a link left behind would be written through later.
    UnlinkFromMesh();
    m_CachedMesh = nullptr;
}

void ShapeModule::ClampMeshMaterialIndex()
{
    if (!m_CachedMesh)
        return;
    const int32_t count = m_CachedMesh->GetSubMeshCount();
    // Index 5 on a mesh of 3 sub-meshes becomes 2. The zero case is separate because std::clamp
    // needs a lower bound no greater than the upper one, and count - 1 would be -1.
    m_MeshMaterialIndex = count > 0 ? std::clamp(m_MeshMaterialIndex, 0, count - 1) : 0;
}

void ShapeModule::ResolveSource()
{
    // Starts from nothing, so a type or reference that yields no source ends with null pointers
    // and, through BuildEmissionCache below, an empty cache.
    ClearMeshSource();
    switch (type)
    {
    case kShapeMesh:
        m_CachedMesh = ResolveShapeSource<Mesh>(m_Mesh.instanceID);
        if (m_CachedMesh && m_CachedMesh->GetSubMeshCount() > 0)
        {
            // The box of the first sub-mesh, in the mesh's local space, stands for the whole
            // source; a mesh without sub-meshes keeps zero bounds.
            const AABB& bounds = m_CachedMesh->GetSubMesh(0).localAABB;
            m_SourceBoundsCenter = bounds.m_Center;
            m_SourceBoundsExtent = bounds.m_Extent;
        }
        break;
    case kShapeMeshRenderer:
        if (MeshRenderer* renderer = ResolveShapeSource<MeshRenderer>(m_MeshRenderer.instanceID))
        {
            m_CachedMesh = renderer->GetCachedMesh();
            SourceBoundsOf(*renderer, m_SourceBoundsCenter, m_SourceBoundsExtent);
            WarnWhenStaticallyBatchable(*renderer, "GameObject %s can be used for static batching. If the mesh becomes part of a static batch, it "
                                                   "cannot be used for particle mesh emission. To prevent this, disable the static property for "
                                                   "the GameObject.");
        }
        break;
    case kShapeSkinnedMeshRenderer:
        if (SkinnedMeshRenderer* renderer = ResolveShapeSource<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.instanceID))
        {
            m_CachedMesh = renderer->GetSkin().GetMesh();
            SourceBoundsOf(*renderer, m_SourceBoundsCenter, m_SourceBoundsExtent);
            WarnWhenStaticallyBatchable(*renderer, "GameObject %s may be used for static batching. If the mesh becomes part of a static batch, it "
                                                   "cannot be used for particle mesh emission. To prevent this, disable the static property for "
                                                   "the GameObject.");
        }
        break;
    case kShapeSprite: m_CachedSprite = ResolveShapeSource<Sprite>(m_Sprite.instanceID); break;
    case kShapeSpriteRenderer:
        if (SpriteRenderer* renderer = ResolveShapeSource<SpriteRenderer>(m_SpriteRenderer.instanceID))
            m_CachedSprite = renderer->GetSprite();
        break;
    default: break;
    }
    if (m_CachedMesh && IsReadableMesh(*m_CachedMesh))
    {
        LinkToMesh(*m_CachedMesh);
        // Has to come before BuildEmissionCache, which records the index it was built with.
        // Clamping afterwards would make IsSourceCurrent see a difference and resolve the source
        // again.
        ClampMeshMaterialIndex();
    }
    else if (m_CachedMesh)
    {
        LogShapeMessage(Format("Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module",
                               m_CachedMesh->GetName())
                            .c_str(),
                        kLogModeWarningWithFileLine, nullptr, __LINE__);
        // The reference that led to the mesh is cleared, so the warning is not repeated.
        if (type == kShapeMesh)
            m_Mesh = {};
        else if (type == kShapeMeshRenderer)
            m_MeshRenderer = {};
        else if (type == kShapeSkinnedMeshRenderer)
            m_SkinnedMeshRenderer = {};
        ClearMeshSource();
    }
    // Covers a source that is gone, unreadable or now a sprite: the node must not stay in the list
    // of a mesh no longer used.
    if (!m_CachedMesh)
        UnlinkFromMesh();
    BuildEmissionCache();
}

void ShapeModule::BuildEmissionCache()
{
    SharedMeshData* data = nullptr;
    const Object* context = nullptr;
    // The acquired data is a counted reference, held just while the cache is built and released at
    // the end. Emission takes its own reference in the snapshot functions.
    if (m_CachedMesh)
    {
        data = m_CachedMesh->AcquireSharedMeshData();
        context = m_CachedMesh;
    }
    else if (m_CachedSprite)
    {
        data = m_CachedSprite->GetRenderData().AcquireData();
        context = m_CachedSprite;
    }
    if (!data)
    {
        // With the arrays emptied, the weight and vertex count go to zero as well, so the cache
        // does not describe a source that is no longer there.
        m_Primitives.resize_uninitialized(0);
        m_PrimitiveLookup.resize_uninitialized(0);
        m_SubMeshColors.resize_uninitialized(0);
        m_TotalWeight = 0.0f;
        m_CachedVertexCount = 0;
        return;
    }
    BuildEmissionCacheFrom(*data, context);
    data->Release();
}

void ShapeModule::BuildEmissionCacheFrom(const SharedMeshData& data, const Object* context)
{
    MeshEmissionCacheRequest request;
    request.useMeshMaterialIndex = m_UseMeshMaterialIndex;
    request.meshMaterialIndex = m_MeshMaterialIndex;
    // Vertex placement picks by primitive number or vertex number, without weights, so the lookup
    // serves edges and triangles only.
    request.buildLookup = placementMode != kShapePlacementVertex;
    request.checkBoneWeights = type == kShapeSkinnedMeshRenderer;
    // These three copies are what IsSourceCurrent compares with the live settings. They are stored
    // before the build, so a failed build also counts as made with them.
    m_CachedMeshMaterialIndex = m_MeshMaterialIndex;
    m_CachedUseMeshMaterialIndex = m_UseMeshMaterialIndex;
    m_CachedUseMeshColors = m_UseMeshColors;
    uint32_t usedSubMeshes = 0;
    if (!BuildMeshEmissionCache(data, request, {m_Primitives, m_PrimitiveLookup, m_TotalWeight, m_PrimitiveKind, usedSubMeshes}))
    {
        LogShapeMessage("Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag",
                        kLogModeWarningWithFileLine, context, __LINE__);
        m_SubMeshColors.resize_uninitialized(0);
        m_CachedVertexCount = 0;
        // On failure the source pointers are cleared too, so callers that go on using them must
        // test them again, as the snapshot functions do.
        m_CachedMesh = nullptr;
        m_CachedSprite = nullptr;
        UnlinkFromMesh();
        return;
    }
    m_CachedVertexCount = data.GetVertexCount();
    // Until the materials are read at the next emission, every sub-mesh is white.
    m_SubMeshColors.resize_uninitialized(usedSubMeshes);
    std::fill(m_SubMeshColors.begin(), m_SubMeshColors.end(), ColorRGBA(255, 255, 255, 255));
}

void ShapeModule::UpdateSubMeshColors()
{
    // With mesh colours off, the list keeps the white it was filled with when the cache was built.
    if (!m_UseMeshColors || m_SubMeshColors.empty() || !m_CachedMesh)
        return;
    const Renderer* renderer = nullptr;
    if (type == kShapeMeshRenderer)
        renderer = ResolveShapeSource<MeshRenderer>(m_MeshRenderer.instanceID);
    else if (type == kShapeSkinnedMeshRenderer)
        renderer = ResolveShapeSource<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.instanceID);
    // A plain mesh has no renderer to ask, so its sub-meshes all come out white.
    const int32_t count = m_CachedMesh->GetSubMeshCount();
    size_t slot = 0;
    for (int32_t j = 0; j < count && slot < m_SubMeshColors.size(); ++j)
    {
        if (m_UseMeshMaterialIndex && j != m_MeshMaterialIndex)
            continue;
        // Slots count only the sub-meshes in use, so they differ from sub-mesh numbers when one is
        // selected: with material index 2, sub-mesh 2 fills slot 0. This must match the
        // subMeshSlot numbers the pickers look up.
        m_SubMeshColors[slot++] = SubMeshMaterialColor(renderer, j);
    }
}

bool ShapeModule::IsSourceCurrent() const
{
    // A changed setting makes the cache stale even when the source object is the same.
    if (m_CachedMeshMaterialIndex != m_MeshMaterialIndex || m_CachedUseMeshMaterialIndex != m_UseMeshMaterialIndex ||
        m_CachedUseMeshColors != m_UseMeshColors)
        return false;
    switch (type)
    {
    // Two nulls compare equal, so true does not mean there is a mesh; PrepareEmission tests
    // m_CachedMesh as well. The renderer cases instead give false when the renderer is missing.
    case kShapeMesh: return ResolveShapeSource<Mesh>(m_Mesh.instanceID) == m_CachedMesh;
    case kShapeMeshRenderer:
    {
        const MeshRenderer* renderer = ResolveShapeSource<MeshRenderer>(m_MeshRenderer.instanceID);
        return renderer && renderer->GetCachedMesh() == m_CachedMesh;
    }
    case kShapeSkinnedMeshRenderer:
    {
        SkinnedMeshRenderer* renderer = ResolveShapeSource<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.instanceID);
        return renderer && renderer->GetSkin().GetMesh() == m_CachedMesh;
    }
    case kShapeSprite: return ResolveShapeSource<Sprite>(m_Sprite.instanceID) == m_CachedSprite;
    case kShapeSpriteRenderer:
    {
        const SpriteRenderer* renderer = ResolveShapeSource<SpriteRenderer>(m_SpriteRenderer.instanceID);
        return renderer && renderer->GetSprite() == m_CachedSprite;
    }
    default: return false;
    }
}

void ShapeModule::TakeMeshSnapshot()
{
    // Needs a non-null m_CachedMesh. The reference taken here keeps the data alive for the pickers
    // until FinishEmission.
    m_MeshDataSnapshot = m_CachedMesh->AcquireSharedMeshData();
    // Data of another size than the cache was built for (changed without
    // word) would send the pickers past its vertices.
    if (m_MeshDataSnapshot && m_MeshDataSnapshot->GetVertexCount() != m_CachedVertexCount)
    {
        BuildEmissionCacheFrom(*m_MeshDataSnapshot, m_CachedMesh);
        // A failed rebuild has cleared m_CachedMesh, so the snapshot is released at once and
        // PrepareEmission goes on to resolve the source afresh.
        if (!m_CachedMesh)
            FinishEmission();
    }
    if (m_MeshDataSnapshot)
        UpdateSubMeshColors();
}

void ShapeModule::TakeSpriteSnapshot()
{
    // The render data is brought up to date before it is acquired, so the snapshot and the vertex
    // count check use the prepared geometry.
    m_CachedSprite->PrepareRenderData(false);
    m_MeshDataSnapshot = m_CachedSprite->GetRenderData().AcquireData();
    if (m_MeshDataSnapshot && m_MeshDataSnapshot->GetVertexCount() != m_CachedVertexCount)
    {
        BuildEmissionCacheFrom(*m_MeshDataSnapshot, m_CachedSprite);
        if (!m_CachedSprite)
            FinishEmission();
    }
}

void ShapeModule::PrepareEmission(const Object& system, const Matrix4x4f& worldToLocal)
{
    // A snapshot still held means this emission is already prepared, so a second call before
    // FinishEmission skips to the texture.
    if (IsMeshShapeType(type) && !m_MeshDataSnapshot)
    {
        const bool current = IsSourceCurrent();
        if (current && m_CachedMesh)
            TakeMeshSnapshot();
        // Clears the sprite pointer too, so a stale source takes the ResolveSource path below,
        // while a sprite that is still current goes straight to its snapshot.
        if (!current)
            ClearMeshSource();
        if (!current || !m_CachedMesh)
        {
            if (m_CachedSprite)
            {
                TakeSpriteSnapshot();
            }
            else
            {
                ResolveSource();
                if (m_CachedMesh)
                    TakeMeshSnapshot();
                else if (m_CachedSprite)
                    TakeSpriteSnapshot();
            }
        }
        if (type == kShapeSkinnedMeshRenderer && m_MeshDataSnapshot)
        {
            if (SkinnedMeshRenderer* renderer = ResolveShapeSource<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.instanceID))
                m_SkinningSnapshot = renderer->GetSkin().PrepareSkin(worldToLocal);
        }
        // Vertex placement does not use the weights, so a total of zero matters just for edges and
        // triangles, where primitives are chosen by weight.
        if (m_MeshDataSnapshot && m_TotalWeight == 0.0f && placementMode != kShapePlacementVertex)
            LogShapeMessage("Particle System is trying to spawn on a mesh with zero surface area", kLogModeWarningWithFileLine, &system,
                            __LINE__);
    }
    RefreshTexture();
}

void ShapeModule::RefreshTexture()
{
    Texture2D* texture = ResolveShapeSource<Texture2D>(m_Texture.instanceID);
    if (texture == m_CachedTexture)
        return;
    // Stored before the pixels are read, so a texture that cannot be read is reported once and not
    // tried again until a different one is resolved.
    m_CachedTexture = texture;
    if (texture)
    {
        if (!texture->IsReadable())
            LogShapeMessage("Ensure Read/Write is enabled on the Particle System's Texture.", kLogModeError, texture, __LINE__);
        const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
        if (width > 0 && height > 0)
        {
            // Widened before multiplying: 65536 by 32768 is 2^31, one more than a 32-bit signed
            // integer holds.
            const size_t count = size_t(width) * size_t(height);
            m_TexturePixels.resize_uninitialized(count);
            if (texture->GetPixels32(0, m_TexturePixels.data(), count))
                return;
        }
    }
    // Reached with no texture, with an empty size or after a failed read; a successful read has
    // already returned. The pixels of the previous texture are thus not kept for the new one.
    m_TexturePixels.resize_uninitialized(0);
}

void ShapeModule::FinishEmission()
{
    // Both pointers are set to null after release, so calling this again, as the destructor may
    // after a normal finish, does not release anything twice.
    if (m_MeshDataSnapshot)
    {
        m_MeshDataSnapshot->Release();
        m_MeshDataSnapshot = nullptr;
    }
    if (m_SkinningSnapshot)
    {
        MeshSkinning::ReleaseSkinData(m_SkinningSnapshot);
        m_SkinningSnapshot = nullptr;
    }
}

// Registers InternShapeColorNames to run at static initialisation; the null argument leaves it
// without a cleanup function.
static StaticInitCleanupEntry gShapeMeshSourceStaticInit(&InternShapeColorNames, nullptr, 0);
