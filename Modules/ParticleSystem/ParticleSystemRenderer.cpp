/*
 * Keeps the settings of a particle system's renderer and turns them into the vertex layout, index
 * data and instance buffer used for drawing. Loaded data arrives through Transfer, then
 * AwakeFromLoad resolves the mesh references and UpdateCachedMesh packs the usable meshes to the
 * front of the cache in m_Data. UpdateVertexLayout derives the stream list and layout from that
 * cache, the render mode and the material; a zero m_LayoutHash marks the result as stale, so code
 * that changes one of these inputs clears it. PrepareMeshParticleData then fills a mesh table,
 * with index data and vertex totals on the plain path or instance counts and a compute buffer on
 * the instanced one.
 */
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StripToTriangles.h"
#include "Runtime/Graphics/Mesh/SubMeshIndices.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRendererSourceFile[] = "Modules/ParticleSystem/ParticleSystemRenderer";
Type gParticleSystemRendererType;
constexpr int32_t kRendererVersion = 6;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Instance buffer capacities grow in steps of this many particles.
constexpr uint32_t kInstanceCapacityStep = 32;
// Mask of stored version 1 data that used the default streams.
constexpr int32_t kLegacyDefaultStreamMask = 27;

// Returns null when the renderer has no game object or the object has no particle system, so
// callers test the result.
ParticleSystem* SystemOfRenderer(const ParticleSystemRenderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject ? static_cast<ParticleSystem*>(gameObject->QueryComponentByType(ParticleSystem::GetClassType())) : nullptr;
}

// The streams each bit of a version 2 stream mask stood for.
struct LegacyStreamBit
{
    uint8_t count;
    uint8_t streams[3];
};
// Indexed by bit number, so the order of the rows is part of the stored format. All 14 rows
// together give 23 streams.
constexpr LegacyStreamBit kLegacyStreamBits[14] = {
    {1, {kParticleVertexStreamPosition}},
    {1, {kParticleVertexStreamNormal}},
    {1, {kParticleVertexStreamTangent}},
    {1, {kParticleVertexStreamColor}},
    {2, {kParticleVertexStreamUV, kParticleVertexStreamUV2}},
    {3, {kParticleVertexStreamUV2, kParticleVertexStreamFrameBlend, kParticleVertexStreamFrameIndex}},
    {2, {kParticleVertexStreamCenter, kParticleVertexStreamVertexIndex}},
    {2, {kParticleVertexStreamSizeXYZ, kParticleVertexStreamSizeX}},
    {2, {kParticleVertexStreamRotationXYZ, kParticleVertexStreamRotationZ}},
    {2, {kParticleVertexStreamVelocity, kParticleVertexStreamCustom1X}},
    {2, {kParticleVertexStreamNormalizedAge, kParticleVertexStreamInverseStartLifetime}},
    {1, {kParticleVertexStreamCustom1XYZW}},
    {1, {kParticleVertexStreamCustom2XYZW}},
    {2, {kParticleVertexStreamSeedRandomXYZ, kParticleVertexStreamAgeRandomX}},
};

// Expands a stored mask into a stream list in bit order, ends it with kParticleVertexStreamCount
// and zeroes the rest. Mask 27 has bits 0, 1, 3 and 4 set and gives Position, Normal, Color, UV,
// UV2 and the end marker. Bits from 14 up are ignored.
void StreamsFromLegacyMask(uint8_t* list, int32_t mask)
{
    int32_t n = 0;
    for (int bit = 0; bit < 14; ++bit)
    {
        if ((mask >> bit & 1) == 0)
            continue;
        for (int i = 0; i < kLegacyStreamBits[bit].count; ++i)
            list[n++] = kLegacyStreamBits[bit].streams[i];
    }
    list[n++] = kParticleVertexStreamCount;
    std::fill(list + n, list + kParticleStreamListBytes, uint8_t(0));
}

// The source line is taken here, so messages sent through this helper share one file and line and
// are told apart by their text and instance ID.
void LogRendererMessage(const char* message, int32_t mode, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(message, mode, kRendererSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

void LogRendererWarning(const char* message, int32_t instanceID)
{
    LogRendererMessage(message, kLogModeWarningWithFileLine, instanceID);
}

// Reached through the user nodes that UpdateCachedMesh links to each cached mesh; the message's
// pointer is the mesh going away.
void ParticleRendererMeshDeleted(Object* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDestroyed(static_cast<const Mesh*>(data.GetPointer()));
}

// Vertex data the writers can read: kept on the CPU with float positions
// (an empty mesh has nothing to read and passes).
bool HasCPUVertexData(const Mesh& mesh)
{
    if (!mesh.GetIsReadable() && !mesh.GetKeepVertices())
        return false;
    const VertexData& vertices = mesh.GetVertexData();
    return vertices.GetVertexCount() == 0 || ReadableMeshChannel(vertices, kShaderChannelPosition, kChannelFormatFloat32, 3).pointer;
}

// An entry without shared data counts as zero vertices, so it adds nothing to the vertex budget.
uint32_t EntryVertexCount(const ParticleMeshEntry& entry)
{
    return entry.m_SharedData ? entry.m_SharedData->GetVertexCount() : 0;
}
} // namespace

// The bounds start inverted, minimum above maximum, so the first mesh merged in with Min and Max
// replaces them completely.
ParticleSystemRendererData::ParticleSystemRendererData()
    : m_MeshBoundsMin(kInfinity, kInfinity, kInfinity), m_MeshBoundsMax(-kInfinity, -kInfinity, -kInfinity)
{
}

// Shadows and probe usage start switched off. The user nodes get their owner here, before a mesh
// can link one, because the node's object is what receives the mesh's deletion message.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem)
{
    SetShadowCastingMode(kShadowCastingOff);
    SetReceiveShadows(false);
    GetRendererData().flags &= ~kRendererProbeUsageMask;
    for (MeshUserNode& node : m_MeshUsers)
        node.m_Object = this;
    Reset();
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (dynamic_array<uint32_t>& indices : m_ConvertedIndices)
        indices.clear_dealloc();
}

QUARN_IMPLEMENT_CLASS(ParticleSystemRenderer, Renderer, 199, .isSealed = true,
                      .initializeClass = &ParticleSystemRenderer::InitializeClass,
                      .cleanupClass = &ParticleSystemRenderer::CleanupClass)

void ParticleSystemRenderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(&gParticleSystemRendererType, kOnDidModifyMeshDelete, &ParticleRendererMeshDeleted, nullptr);
    RegisterRenderNodePrepareCallbacks(kRendererParticleSystem, &AddRenderNodesMainThread, &AddRenderNodesThreaded, nullptr, nullptr, nullptr);
    RegisterBoundsUpdater();
}

// Kept apart from InitializeClass so that the registration can be made on its own.
void ParticleSystemRenderer::RegisterBoundsUpdater()
{
    // The bounds follow the particle systems' transform changes too.
    const int32_t interest = GetParticleSystemTRSInterest();
    // The interest is a bit number: 3 becomes the mask 8. A negative value means there is none and
    // gives an empty mask, which also avoids a shift by a negative count.
    RegisterLineTypeTransformUpdate(kRendererParticleSystem, interest >= 0 ? uint64_t(1) << interest : 0, &UpdateBoundsCallback);
}

// Registering null callbacks replaces the ones set in InitializeClass, so the render queue no
// longer calls into this class.
void ParticleSystemRenderer::CleanupClass()
{
    RegisterRenderNodePrepareCallbacks(kRendererParticleSystem, nullptr, nullptr, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().UnregisterRendererKind(kRendererParticleSystem);
}

// The nodes leave the meshes' user lists while the object is still whole; a node left behind would
// let a mesh message a deleted renderer. The base class cleanup comes last.
void ParticleSystemRenderer::CleanupBeforeDelete()
{
    UnlinkMeshUsers();
    ReleaseInstanceBuffer();
    Renderer::CleanupBeforeDelete();
}

// Transfer writes the mesh references and the mask interaction straight into their fields, so the
// state derived from them is rebuilt here, after the base class has finished its own loading.
void ParticleSystemRenderer::AwakeFromLoad(int32_t mode)
{
    Renderer::AwakeFromLoad(mode);
    KeepMaterialSlots();
    UpdateCachedMesh();
    UpdateMaskInteractionProperty();
}

// Only grows the material list; a renderer with more slots keeps them.
void ParticleSystemRenderer::KeepMaterialSlots()
{
    if (GetMaterialCount() < kMaterialSlotCount)
        SetMaterialCount(kMaterialSlotCount);
}

// Brings loaded values into range. The comparisons are written so that a NaN minimum fails the
// test and becomes 0.
void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    ParticleSystemRendererData& d = m_Data;
    d.m_MinParticleSize = d.m_MinParticleSize > 0.0f ? d.m_MinParticleSize : 0.0f;
    // Runs after the minimum is fixed, since it leans on it: a minimum of 0.5 with a maximum of
    // 0.2 ends as 0.5 for both, and a NaN maximum also takes the minimum.
    d.m_MaxParticleSize = d.m_MaxParticleSize > d.m_MinParticleSize ? d.m_MaxParticleSize : d.m_MinParticleSize;
    // Written so that NaN ends at 0 too.
    auto unit = [](float value) { return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; };
    d.m_NormalDirection = unit(d.m_NormalDirection);
    d.m_Flip = Vector3f(unit(d.m_Flip.x), unit(d.m_Flip.y), unit(d.m_Flip.z));
}

void ParticleSystemRenderer::AfterReset()
{
    Renderer::AfterReset();
    Reset();
}

// Returns the settings to their defaults but carries the cached mesh pointers over, because the
// user nodes linked to those meshes are not touched here. The mesh bounds do go back to the empty
// box until UpdateCachedMesh runs.
void ParticleSystemRenderer::Reset()
{
    Mesh* cached[4];
    std::copy(std::begin(m_Data.m_CachedMeshes), std::end(m_Data.m_CachedMeshes), cached);
    m_Data = ParticleSystemRendererData();
    std::copy(std::begin(cached), std::end(cached), m_Data.m_CachedMeshes);
}

// Slot 0 is the material whose shader CanUseGPUInstancing examines, so a new one there can switch
// between the instanced and the plain layout. Other slots have no effect on the layout.
void ParticleSystemRenderer::SetMaterial(int32_t instanceID, int32_t slot)
{
    Renderer::SetMaterial(instanceID, slot);
    if (slot == 0)
        m_Data.m_LayoutHash = 0;
}

// The mode picks the default streams and whether instancing is considered, so a real change makes
// the layout stale. Setting the same mode again keeps it.
void ParticleSystemRenderer::SetRenderMode(int32_t mode)
{
    if (mode != m_Data.m_RenderMode)
        m_Data.m_LayoutHash = 0;
    m_Data.m_RenderMode = static_cast<uint16_t>(mode);
}

void ParticleSystemRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    UpdateMaskInteractionProperty();
}

// The system follows transform changes only while the renderer is shown on an active object.
// Transforms may have moved unnoticed while it was hidden, so showing it asks for fresh bounds. A
// null system skips just the first part.
void ParticleSystemRenderer::SetVisible(bool visible, ParticleSystem* system)
{
    if (system)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        system->SetTransformChangeInterest(visible && gameObject && gameObject->IsActive());
    }
    if (visible)
        RequestBoundsUpdate();
    SetRenderingAllowed(visible);
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = SystemOfRenderer(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = SystemOfRenderer(*this))
        system->RendererBecameInvisible();
}

// Rebuilds the whole cache, not one slot, because cached meshes are packed and a change in one
// slot can shift those after it. The slot is not range checked here.
void ParticleSystemRenderer::SetMeshInstanceID(int slot, int32_t instanceID)
{
    m_Mesh[slot].SetInstanceID(instanceID);
    UpdateCachedMesh();
}

// Counts references that resolve, whatever their position. This can exceed the number of cached
// meshes, since UpdateCachedMesh also leaves out meshes it cannot use.
int32_t ParticleSystemRenderer::GetMeshCount() const
{
    int32_t count = 0;
    for (const PPtr<Mesh>& mesh : m_Mesh)
        count += mesh.Resolve() ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::UnlinkMeshUsers()
{
    for (MeshUserNode& node : m_MeshUsers)
        if (node.IsInList())
            node.RemoveFromList();
}

// Rebuilds the packed cache from the four references. Accepted meshes take positions 0, 1, 2 and
// so on, so with slots 0 and 2 filled the cache holds them at 0 and 1. Converted indices and user
// nodes use the same packed position as their mesh.
void ParticleSystemRenderer::UpdateCachedMesh()
{
    m_Data.m_MeshBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_Data.m_MeshBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    int32_t count = 0;
    // The packed count never exceeds the current slot, so clearing by slot number only reaches
    // entries that no accepted mesh has claimed yet.
    auto dropSlot = [this](int slot) {
        if (m_MeshUsers[slot].IsInList())
            m_MeshUsers[slot].RemoveFromList();
        m_ConvertedIndices[slot].clear();
    };
    for (int slot = 0; slot < kMeshSlotCount; ++slot)
    {
        m_Data.m_CachedMeshes[slot] = nullptr;
        Mesh* mesh = m_Mesh[slot].Resolve();
        if (!mesh)
        {
            dropSlot(slot);
            continue;
        }
        if (!HasCPUVertexData(*mesh))
        {
            LogRendererMessage(Format("No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in the "
                                      "importer to work on the particle system renderer",
                                      mesh->GetName(), GetName())
                                   .c_str(),
                               kLogModeWarningWithFileLine, GetInstanceID());
            // Clearing the reference keeps the warning from coming back at each rebuild and takes
            // the mesh out of GetMeshCount. A mesh refused below for its sub mesh count keeps its
            // reference.
            m_Mesh[slot].SetInstanceID(0);
            dropSlot(slot);
            continue;
        }
        if (mesh->GetSubMeshCount() != 1)
        {
            LogRendererMessage("Particle system meshes will only work with exactly one (1) sub mesh", kLogModeError, GetInstanceID());
            dropSlot(slot);
            continue;
        }
        m_Data.m_CachedMeshes[count] = mesh;
        dynamic_array<uint32_t>& converted = m_ConvertedIndices[count];
        // An empty array tells PrepareMeshParticleData to use the mesh's own indices, so leftovers
        // from an earlier strip must go even when this mesh is a triangle list.
        converted.clear();
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        if (subMesh.topology == kMeshTopologyTriangleStrip)
        {
            // Converted from the indices as stored, 16- or 32-bit.
            const SubMeshIndices strip(*mesh->GetSharedMeshData(), subMesh);
            if (strip.indexSize == 4)
            {
                // The array is sized before the conversion, which writes through the raw pointer
                // and cannot grow it. The output is 32-bit for both widths of source index.
                converted.resize_uninitialized(3 * CountStripTriangles(reinterpret_cast<const uint32_t*>(strip.data), strip.count));
                StripToTriangleList(reinterpret_cast<const uint32_t*>(strip.data), strip.count, converted.data());
            }
            else
            {
                converted.resize_uninitialized(3 * CountStripTriangles(reinterpret_cast<const uint16_t*>(strip.data), strip.count));
                StripToTriangleList(reinterpret_cast<const uint16_t*>(strip.data), strip.count, converted.data());
            }
        }
        if (m_MeshUsers[slot].IsInList())
            m_MeshUsers[slot].RemoveFromList();
        // A mesh in two slots hears its deletion through the first link.
        if (std::find(m_Data.m_CachedMeshes, m_Data.m_CachedMeshes + count, mesh) == m_Data.m_CachedMeshes + count)
            mesh->AddObjectUser(m_MeshUsers[count]);
        const AABB& bounds = mesh->GetBounds();
        m_Data.m_MeshBoundsMin = Min(m_Data.m_MeshBoundsMin, bounds.GetMin());
        m_Data.m_MeshBoundsMax = Max(m_Data.m_MeshBoundsMax, bounds.GetMax());
        ++count;
    }
}

// Does not stop at the first match, because one mesh can fill two positions while just one of them
// is linked. Positions are emptied but not packed again; that waits for the next UpdateCachedMesh.
void ParticleSystemRenderer::OnMeshDestroyed(const Mesh* mesh)
{
    for (int k = 0; k < kMeshSlotCount; ++k)
    {
        if (!mesh || m_Data.m_CachedMeshes[k] != mesh)
            continue;
        m_Data.m_CachedMeshes[k] = nullptr;
        if (m_MeshUsers[k].IsInList())
            m_MeshUsers[k].RemoveFromList();
    }
}

// Picks a particle's mesh from its own stored index or, where that is absent or -1, from a hash of
// its random seed. The result depends only on the arguments, so counting passes and later passes
// agree for the same particle. The index must be valid for randomSeed, which is read unchecked.
uint32_t ParticleSystemRenderer::GetParticleMeshIndex(uint32_t meshCount, const ParticleSystemParticles& particles, uint32_t index)
{
    if (particles.usesMeshIndex && index < particles.meshIndex.size() && particles.meshIndex[index] != -1)
    {
        const int32_t own = particles.meshIndex[index];
        // With three meshes a stored index of 5 becomes 2 and one of -2 becomes 0; -1 never gets
        // here, as it selects the seed path.
        if (own < 0 || meshCount == 0)
            return 0;
        return std::min(static_cast<uint32_t>(own), meshCount - 1);
    }
    const uint32_t s = particles.randomSeed[index] - 1135456673u;
    const uint32_t t = s * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t x = s ^ (s << 11);
    const uint32_t r = t ^ x ^ (x >> 8) ^ (t >> 19);
    // With no meshes the raw hash comes back, which is no valid table index, so callers make sure
    // there is a mesh before they use it.
    return meshCount == 0 ? r : r % meshCount;
}

// Needs the setting, device support for instancing and compute, and a parsed shader on material 0.
// One pass with a procedural instancing variant in the active sub shader is enough; the passes of
// other sub shaders do not count.
bool ParticleSystemRenderer::CanUseGPUInstancing() const
{
    // The instance records live in a shader storage buffer.
    if (!m_Data.m_EnableGPUInstancing || !IsInstancingSupported() || (GetGraphicsCaps().shaderCaps & kShaderCapsCompute) == 0)
        return false;
    const Material* material = ResolveMaterial(0);
    const Shader* shader = material ? material->GetShaderOrDefault() : nullptr;
    const RuntimeShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed)
        return false;
    const int32_t active = shader->GetActiveSubShaderIndex();
    if (active < 0 || active >= parsed->GetSubShaderCount())
        return false;
    const SubShader& subShader = parsed->GetSubShader(active);
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
        if (subShader.GetPass(i)->hasProceduralInstancingVariant)
            return true;
    return false;
}

// Recomputes streams, layout and vertex format when the hash is 0 or the caller forces it;
// otherwise the cached result stands. The channel formats are copied out in either case if the
// caller passes an array.
void ParticleSystemRenderer::UpdateVertexLayout(bool force, uint16_t* formats)
{
    ParticleSystemRendererData& d = m_Data;
    if (d.m_LayoutHash == 0 || force)
    {
        uint8_t* list = d.m_ActiveVertexStreams;
        int32_t n = 0;
        uint16_t initialStride = 0;
        const bool meshMode = d.m_RenderMode == kParticleRenderModeMesh;
        const bool instanced = meshMode && CanUseGPUInstancing();
        // A custom list wins over the defaults in both modes. In mesh mode without a custom list
        // or a cached mesh, no branch applies and the list holds just its end marker.
        if (d.m_UseCustomVertexStreams)
        {
            n = CountParticleVertexStreams(d.m_VertexStreams);
            std::memcpy(list, d.m_VertexStreams, static_cast<size_t>(n));
        }
        else if (meshMode && d.m_CachedMeshes[0])
        {
            const uint32_t channels = d.m_CachedMeshes[0]->GetVertexData().GetChannelMask();
            uint32_t uvChannels = 0;
            // Finds the highest UV set present plus one, not the number of sets: a mesh with UV0
            // and UV2 gives 3, so the streams stay consecutive.
            for (uint32_t uv = 0; uv < 4; ++uv)
                if (channels >> (kShaderChannelTexCoord0 + uv) & 1u)
                    uvChannels = uv + 1;
            if (instanced)
            {
                list[n++] = kParticleVertexStreamPosition;
                list[n++] = kParticleVertexStreamColor;
                list[n++] = kParticleVertexStreamFrameIndex;
            }
            else
            {
                if (uvChannels >= 2)
                    initialStride = 8;
                list[n++] = kParticleVertexStreamPosition;
                if (channels >> kShaderChannelNormal & 1u)
                    list[n++] = kParticleVertexStreamNormal;
                if (channels >> kShaderChannelTangent & 1u)
                    list[n++] = kParticleVertexStreamTangent;
                list[n++] = kParticleVertexStreamColor;
                for (uint32_t uv = 0; uv < uvChannels; ++uv)
                    list[n++] = static_cast<uint8_t>(kParticleVertexStreamUV + uv);
            }
        }
        else if (!meshMode)
        {
            const uint8_t billboard[] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor,
                                         kParticleVertexStreamUV};
            std::memcpy(list, billboard, sizeof(billboard));
            n = sizeof(billboard);
        }
        list[n] = kParticleVertexStreamCount;
        // Bytes behind the marker are zeroed so that nothing remains there of a longer list built
        // earlier.
        std::fill(list + n + 1, list + kParticleStreamListBytes, uint8_t(0));

        ParticleVertexLayout layout;
        ComputeParticleVertexLayout(list, d.m_UseCustomVertexStreams, instanced, initialStride, layout, GetInstanceID());
        std::copy(std::begin(layout.formats), std::end(layout.formats), d.m_ChannelFormats);
        d.m_ChannelMask = layout.channelMask;
        d.m_VertexStride = layout.vertexStride;
        d.m_BlockSize = layout.blockSize;
        // The instanced path counts the mesh's UV channels, not the list's.
        d.m_UVStreamCount = layout.uvStreamCount;
        if (instanced && !d.m_UseCustomVertexStreams && d.m_CachedMeshes[0])
        {
            const uint32_t channels = d.m_CachedMeshes[0]->GetVertexData().GetChannelMask();
            uint16_t uvChannels = 0;
            for (uint32_t uv = 0; uv < 4; ++uv)
                if (channels >> (kShaderChannelTexCoord0 + uv) & 1u)
                    uvChannels = static_cast<uint16_t>(uv + 1);
            d.m_UVStreamCount = uvChannels;
        }
        d.m_UsesNoiseTotal = layout.noiseTotal ? 1 : 0;
        d.m_UsesNoiseStep = layout.noiseStep ? 1 : 0;
        VertexChannelsInfo channels;
        BuildVertexChannelsInfo(channels, d.m_ChannelFormats, d.m_ChannelMask, 0);
        m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(channels);
        // Stored last, once everything it vouches for is in place.
        d.m_LayoutHash = HashParticleStreamList(list);
    }
    if (formats)
        std::copy(std::begin(d.m_ChannelFormats), std::end(d.m_ChannelFormats), formats);
}

// Safe to call repeatedly, as a missing buffer returns at once. Without a device there is nothing
// to wait for.
void ParticleSystemRenderer::ReleaseInstanceBuffer()
{
    if (!m_InstanceBuffer)
        return;
    // The device may still read the buffer: wait until it passed a fence.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    // The buffer was built with placement new in memory from AllocateMemory, so its destructor is
    // called by hand and the memory goes back under the same label.
    m_InstanceBuffer->~ComputeBuffer();
    FreeMemory(m_InstanceBuffer, kMemParticles);
    m_InstanceBuffer = nullptr;
}

// Reuses the buffer while it is large enough and its stride matches exactly, so a falling particle
// count does not reallocate. The renderer owns the result; callers must not keep it across a later
// call that may replace it.
ComputeBuffer* ParticleSystemRenderer::PrepareInstanceBuffer(uint32_t particleCount, uint32_t stride)
{
    if (m_InstanceBuffer && m_InstanceBuffer->GetCount() >= particleCount && m_InstanceBuffer->GetStride() == stride)
        return m_InstanceBuffer;
    ReleaseInstanceBuffer();
    // Rounds up to whole steps: 1 to 32 particles give 32 and 33 give 64. The sum is done in 64
    // bits so that it cannot wrap for counts near the 32-bit limit.
    const uint64_t capacity = (uint64_t(particleCount) + kInstanceCapacityStep - 1) / kInstanceCapacityStep * kInstanceCapacityStep;
    void* memory = AllocateMemory(sizeof(ComputeBuffer), 8, kMemParticles, 0, kRendererSourceFile, __LINE__);
    m_InstanceBuffer = new (memory) ComputeBuffer(capacity, stride, kComputeBufferDefault, 0);
    return m_InstanceBuffer;
}

// Passes the mask interaction to shaders as a float, 1 for any mode but none. It must run after
// each change of the field, which is why both the setter and AwakeFromLoad call it.
void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    static FastPropertyName sMaskInteractionEnabled;
    if (!sMaskInteractionEnabled.IsValid())
        sMaskInteractionEnabled.Init("_MaskInteractionEnabled");
    ShaderPropertySheet* sheet = GetCustomPropertiesForWriting();
    if (!sheet)
        return;
    sheet->Reserve(1);
    sheet->SetFloat(ShaderPropertyID{sMaskInteractionEnabled.index}, m_MaskInteraction != kSpriteMaskInteractionNone ? 1.0f : 0.0f);
}

// Without a manager the fence is not stored anywhere.
void ParticleSystemRenderer::PushFenceHolder(const JobFence& fence)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->PushFenceHolder(fence);
}

// Fills the table for the cached meshes. The caller sets m_Instanced beforehand, as it chooses the
// path. Returns false only on the plain path, when 32-bit indices are needed and the device lacks
// them.
bool ParticleSystemRenderer::PrepareMeshParticleData(ParticleSystemRenderer& renderer, ParticleMeshTable& meshes, ParticleSystem& system,
                                                     const ParticleGeometryView& view, ParticleSystemRendererData& settings)
{
    int32_t k = 0;
    // Stops at the first empty position, which relies on the cache being packed from the front.
    while (k < kMeshSlotCount && settings.m_CachedMeshes[k] && settings.m_CachedMeshes[k]->GetSharedMeshData())
        ++k;
    meshes.m_MeshCount = k;
    for (int32_t m = 0; m < k; ++m)
    {
        ParticleMeshEntry& entry = meshes.m_Entries[m];
        entry = ParticleMeshEntry();
        entry.m_SharedData = settings.m_CachedMeshes[m]->AcquireSharedMeshData();
    }
    meshes.m_OutputIndexFormat = 0;
    meshes.m_VertexCount = 0;
    meshes.m_IndexCount = 0;
    const ParticleSystemParticles& particles = system.GetParticles();
    // Instanced drawing does not expand particles into one index list, so the vertex and index
    // totals stay 0 and the 16-bit limits below do not apply.
    if (meshes.m_Instanced)
    {
        PrepareInstanceBuffer(renderer, meshes, particles, system.GetModules(), view, settings);
        return true;
    }

    const bool wideIndices = GetGraphicsCaps().has32BitIndexBuffer;
    const uint32_t n = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    for (int32_t m = 0; m < k; ++m)
    {
        ParticleMeshEntry& entry = meshes.m_Entries[m];
        const dynamic_array<uint32_t>& converted = renderer.GetConvertedIndices(m);
        if (!converted.empty())
        {
            entry.m_IndexData = converted.data();
            entry.m_IndexCount = static_cast<uint32_t>(converted.size());
            entry.m_IndexFormat = 1;
        }
        else
        {
            const SharedMeshData& data = *entry.m_SharedData;
            const SubMeshIndices indices(data, data.GetSubMeshes()[0]);
            entry.m_IndexData = indices.data;
            entry.m_IndexCount = indices.count;
            entry.m_IndexFormat = indices.indexSize == 4 ? 1u : 0u;
        }
        if (meshes.m_OutputIndexFormat == 0)
        {
            meshes.m_OutputIndexFormat = entry.m_IndexFormat;
            // With 24 vertices per mesh, 2730 particles make 65520 and keep 16-bit indices, while
            // 2731 make 65544 and need 32-bit ones. Once the format is 1, later meshes cannot
            // lower it.
            if (wideIndices && uint64_t(EntryVertexCount(entry)) * n >= 65536u)
                meshes.m_OutputIndexFormat = 1;
            if (!converted.empty())
                meshes.m_OutputIndexFormat = 1;
        }
    }

    // The particles that fit under the vertex limit, in buffer order.
    const uint64_t limit = wideIndices ? 0xFFFFFFFFull : 0xFFFFull;
    // The totals are 64-bit so that the sum can pass the limit without wrapping.
    uint64_t vertices = 0;
    uint64_t indices = 0;
    uint32_t taken = 0;
    for (; taken < n && k > 0; ++taken)
    {
        const ParticleMeshEntry& entry = meshes.m_Entries[k == 1 ? 0 : GetParticleMeshIndex(static_cast<uint32_t>(k), particles, taken)];
        // A particle is taken whole or not at all, and the first one that does not fit ends the
        // loop even if a later, smaller mesh would. At the 16-bit limit of 65535, meshes of 24
        // vertices stop after 2730 particles.
        if (vertices + EntryVertexCount(entry) >= limit)
            break;
        vertices += EntryVertexCount(entry);
        indices += entry.m_IndexCount;
    }
    // Several meshes may need more vertices than the first one's count said:
    // the output widens with them where the device can.
    if (wideIndices && vertices >= 0xFFFFu)
        meshes.m_OutputIndexFormat = 1;
    meshes.m_VertexCount = static_cast<uint32_t>(vertices);
    meshes.m_IndexCount = static_cast<uint32_t>(std::min<uint64_t>(indices, 0xFFFFFFFFull));
    if (taken < n && taken > 0)
    {
        // The product uses the first mesh's size and may fall below the limit when a larger mesh
        // used up the room, so the reported number is raised to at least one above it.
        const uint64_t estimate = std::max<uint64_t>(uint64_t(n) * EntryVertexCount(meshes.m_Entries[0]), limit + 1);
        LogRendererMessage(Format("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %u)",
                                  static_cast<size_t>(estimate), static_cast<unsigned>(limit))
                               .c_str(),
                           kLogModeWarningWithFileLine, 0);
    }
    return meshes.m_OutputIndexFormat != 1 || wideIndices;
}

// Counts the instances per mesh, sizes the instance buffer and sets the texture sheet values. It
// expects the entries' shared data to be acquired already, since it reads the first mesh's
// channels.
void ParticleSystemRenderer::PrepareInstanceBuffer(ParticleSystemRenderer& renderer, ParticleMeshTable& meshes,
                                                   const ParticleSystemParticles& particles, const ParticleSystemModules& modules,
                                                   const ParticleGeometryView& view, ParticleSystemRendererData& settings)
{
    const uint32_t n = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    const uint32_t k = static_cast<uint32_t>(std::max(meshes.m_MeshCount, 0));
    for (uint32_t m = 0; m < k; ++m)
        meshes.m_Entries[m].m_InstanceCount = 0;
    // One mesh takes all particles without hashing. With several, the counts add up to the
    // particle count, as each particle picks exactly one entry.
    if (k == 1)
        meshes.m_Entries[0].m_InstanceCount = n;
    else if (k > 1)
        for (uint32_t p = 0; p < n; ++p)
            ++meshes.m_Entries[GetParticleMeshIndex(k, particles, p)].m_InstanceCount;
    uint32_t stride = 0;
    uint32_t blockSize = 0;
    ComputeParticleInstanceRecord(settings.m_ActiveVertexStreams, stride, blockSize, renderer.GetInstanceID());
    // An empty record needs no buffer, and the stride in the table then stays 0.
    const ComputeBuffer* buffer = stride > 0 ? renderer.PrepareInstanceBuffer(n, stride) : nullptr;
    meshes.m_InstanceStride = buffer ? buffer->GetStride() : 0;
    settings.m_BlockSize = static_cast<uint16_t>(blockSize);
    meshes.m_UseMeshColors = k > 0 && meshes.m_Entries[0].m_SharedData->GetVertexData().HasChannel(kShaderChannelColor);
    const uint32_t flags = view.m_Flags;
    if (modules.uv.GetEnabled() && (flags & kGeometryFlagTextureSheet) != 0)
    {
        // Tile counts of 0 are read as 1, which keeps the divisions below finite. A sheet of 4 by
        // 2 tiles that affects UV channel 0 gives 1, 4, 0.25 and 0.5.
        const float tilesX = static_cast<float>(std::max(flags & kGeometryFlagTilesXMask, 1u));
        const float tilesY = static_cast<float>(std::max((flags & kGeometryFlagTilesYMask) >> kGeometryFlagTilesYShift, 1u));
        const bool channel0 = settings.m_UVStreamCount >= 1 && ((flags & kGeometryFlagUVChannelMask) >> kGeometryFlagUVChannelShift & 1u) != 0;
        meshes.m_ShiftData[0] = channel0 ? 1.0f : 0.0f;
        meshes.m_ShiftData[1] = tilesX;
        meshes.m_ShiftData[2] = 1.0f / tilesX;
        meshes.m_ShiftData[3] = 1.0f / tilesY;
    }
    else
    {
        // A factor of 0 with one tile each way stands for no texture sheet.
        meshes.m_ShiftData[0] = 0.0f;
        meshes.m_ShiftData[1] = meshes.m_ShiftData[2] = meshes.m_ShiftData[3] = 1.0f;
    }
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kRendererVersion);
    Renderer::Transfer(transfer);
    ParticleSystemRendererData& d = m_Data;
    // Remembered so that the comparison after the transfer can tell whether the layout's inputs
    // changed.
    const uint16_t renderModeBefore = d.m_RenderMode;
    const bool instancingBefore = d.m_EnableGPUInstancing;
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    transfer.Transfer(d.m_SortMode, "m_SortMode");
    transfer.Transfer(d.m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(d.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(d.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(d.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(d.m_LengthScale, "m_LengthScale");
    transfer.Transfer(d.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(d.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(d.m_ShadowBias, "m_ShadowBias");
    transfer.Transfer(d.m_RenderAlignment, "m_RenderAlignment", kNotAnimatableFlag);
    transfer.Transfer(d.m_Pivot, "m_Pivot");
    transfer.Transfer(d.m_Flip, "m_Flip");
    transfer.Transfer(d.m_UseCustomVertexStreams, "m_UseCustomVertexStreams", kNotAnimatableFlag);
    transfer.Transfer(d.m_EnableGPUInstancing, "m_EnableGPUInstancing", kNotAnimatableFlag);
    transfer.Transfer(d.m_ApplyActiveColorSpace, "m_ApplyActiveColorSpace", kNotAnimatableFlag);
    transfer.Transfer(d.m_AllowRoll, "m_AllowRoll", kNotAnimatableFlag);
    transfer.Align();

    // Stored as the streams before the end marker, at most 46; an absent
    // field keeps the list.
    dynamic_array<uint8_t> streams(kMemTempAlloc);
    // Seeding the temporary with the current list is what lets a missing field leave it unchanged;
    // when writing, it is the data that gets stored.
    streams.resize_uninitialized(static_cast<size_t>(CountParticleVertexStreams(d.m_VertexStreams)));
    // copy_n, not memcpy: an empty list has no storage to copy to or from.
    std::copy_n(d.m_VertexStreams, streams.size(), streams.data());
    transfer.Transfer(streams, "m_VertexStreams");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (streams.size() > kParticleVertexStreamCount)
            LogRendererWarning(Format("The vertex stream list of %zu entries keeps its first %d", streams.size(),
                                      static_cast<int>(kParticleVertexStreamCount))
                                   .c_str(),
                               GetInstanceID());
        // One byte stays free for the end marker that follows, which a list of full length would
        // otherwise push out.
        const size_t n = std::min<size_t>(streams.size(), kParticleVertexStreamCount);
        std::copy_n(streams.data(), n, d.m_VertexStreams);
        d.m_VertexStreams[n] = kParticleVertexStreamCount;
        std::fill(d.m_VertexStreams + n + 1, d.m_VertexStreams + kParticleStreamListBytes, uint8_t(0));
        d.m_LayoutHash = 0;
    }

    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");

    // These fallbacks come before the comparison below so that instancing being turned off by them
    // is noticed there as well.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(5))
            d.m_ApplyActiveColorSpace = false;
        if (transfer.IsVersionAtMost(4))
            d.m_EnableGPUInstancing = false;
    }
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        if (d.m_RenderMode != renderModeBefore || d.m_EnableGPUInstancing != instancingBefore)
            d.m_LayoutHash = 0;
    }
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The upgrades read m_RenderMode, so they have to follow its transfer.
        if (transfer.IsVersionAtMost(3) && d.m_RenderMode == kParticleRenderModeMesh)
            d.m_RenderAlignment = kParticleRenderSpaceLocal;
        // Halves the pivot of old stretched particles: a stored 1 becomes 0.5.
        if (transfer.IsVersionAtMost(3) && d.m_RenderMode == kParticleRenderModeStretch)
            d.m_Pivot = d.m_Pivot * 0.5f;
        if (transfer.IsVersionAtMost(2))
        {
            // The mask starts at the default, so data without the field gets the default streams.
            int32_t mask = kLegacyDefaultStreamMask;
            transfer.Transfer(mask, "m_VertexStreamMask");
            StreamsFromLegacyMask(d.m_VertexStreams, mask);
            // Version 1 data counts as customised only if its mask differs from the default.
            // Version 2 data keeps the flag that was read above.
            if (transfer.IsVersionAtMost(1) && mask != kLegacyDefaultStreamMask)
                d.m_UseCustomVertexStreams = true;
        }
    }
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)
