/*
 * Turns a recorded buffer's instance ids and entries into live pointers and render-node indices
 * that the executor can look up by list index. Create runs the setup steps in a fixed order and
 * only then marks the state as set up; target and temporary lookups refuse to answer before that.
 * The side lists stay parallel to the buffer's own lists, so an index stored in a record works
 * unchanged, and a failed lookup gives null or -1. Destroy undoes Create: it returns the state's
 * own temporaries, drops the material data references and frees the memory.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/CurrentView.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.cpp";

// The line comes from the caller's __LINE__, because taking it here would report this helper for
// every error.
void LogStateError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// Both an index outside the list and a listed object that did not resolve come out as null, so
// callers need a single check. With three items, index 2 is the last one found, while 3 and -1
// give null.
template <class T>
T* ResolveListed(const dynamic_array<T*>& list, int32_t index)
{
    return index >= 0 && uint64_t(index) < list.size() ? list[uint64_t(index)] : nullptr;
}

template <class T>
void ResolveIDs(const dynamic_array<int32_t>& ids, dynamic_array<T*>& objects)
{
    // The slots start with garbage, which is fine only because the loop writes each one. An id
    // that no longer resolves keeps its slot as null; dropping it would shift every later index.
    objects.resize_uninitialized(ids.size());
    for (uint64_t i = 0; i < ids.size(); ++i)
        objects[i] = PPtr<T>::FromInstanceID(ids[i]).Resolve();
}

// The mesh's own draw record in the queue's pages; its references go with
// the queue's clean-up.
bool FillMeshEntryNode(RenderNode& node, Mesh& mesh, PerThreadPageAllocator& allocator)
{
    // Changed vertices or indices are uploaded before the draw data is filled from the mesh, so
    // that the data describes the current buffers.
    if (mesh.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        mesh.CreateGpuBuffers();
    // The data lives in the queue's page memory and is not freed here. On failure the node has not
    // been touched yet, and the caller blanks it.
    void* memory = allocator.Allocate(sizeof(MeshRenderNodeData));
    if (!memory)
        return false;
    MeshRenderNodeData* data = new (memory) MeshRenderNodeData();
    FillMeshRenderNodeData(*data, mesh, nullptr);
    node.meshValue = mesh.GetMeshID();
    node.customData = data;
    // Set once the data is complete, since the callback has to find a fully filled record when the
    // queue cleans up.
    node.cleanupCallback = &CleanupMeshNode;
    return true;
}
} // namespace

// Keeps a reference to the buffer, not a copy, so the buffer must outlive the state. Taking the
// address of m_OwnTemporaries before that member is constructed is fine, because nothing reads
// through the pointer yet.
RenderingCommandBufferState::RenderingCommandBufferState(const RenderingCommandBuffer& buffer, dynamic_array<TempRTPair>* temporaries)
    : m_Buffer(buffer), m_Temporaries(temporaries ? temporaries : &m_OwnTemporaries), m_OwnTemporaries(kMemDynamicArray),
      m_RenderTextures(kMemTempAlloc), m_Textures(kMemTempAlloc), m_Materials(kMemTempAlloc), m_Shaders(kMemTempAlloc),
      m_MaterialData(kMemTempAlloc), m_NodeIndices(kMemTempAlloc)
{
}

RenderingCommandBufferState::~RenderingCommandBufferState()
{
    // Only the state's own list is emptied. Temporaries in a list supplied by the caller stay
    // alive and remain the caller's to release.
    ReleaseTempTargets();
    m_Temporaries = nullptr;
    // Balances the AcquireSharedData calls made in ResolveLists; entries for missing materials are
    // null and hold no reference.
    for (SharedMaterialData* data : m_MaterialData)
    {
        if (data)
            data->Release();
    }
}

// Returns null when the allocation fails. The lists are resolved before the renderer entries are
// added, because AddRendererEntries looks its materials up in m_Materials.
RenderingCommandBufferState* RenderingCommandBufferState::Create(const RenderingCommandBuffer& buffer, RenderNodeQueue* queue,
                                                                 dynamic_array<TempRTPair>* temporaries, RenderTexture* const* targetOverride)
{
    void* memory = AllocateMemory(sizeof(RenderingCommandBufferState), alignof(RenderingCommandBufferState), kMemTempAlloc, 0, kSourceFile,
                                  __LINE__);
    if (!memory)
        return nullptr;
    RenderingCommandBufferState* state = new (memory) RenderingCommandBufferState(buffer, temporaries);
    state->ResolveLists();
    state->SetupBuiltinTargets(targetOverride);
    state->AddRendererEntries(queue);
    // Set last: until then GetAndCheckRT and FindTempRTPair log an error and find nothing.
    state->m_IsSetUp = true;
    return state;
}

void RenderingCommandBufferState::Destroy(RenderingCommandBufferState* state)
{
    if (!state)
        return;
    // Placement new in Create means the destructor has to be called by hand, and the memory goes
    // back under the same kMemTempAlloc label it was taken from.
    state->~RenderingCommandBufferState();
    FreeMemory(state, kMemTempAlloc);
}

void RenderingCommandBufferState::ResolveLists()
{
    ResolveIDs(m_Buffer.GetRenderTextures(), m_RenderTextures);
    ResolveIDs(m_Buffer.GetTextures(), m_Textures);
    ResolveIDs(m_Buffer.GetMaterials(), m_Materials);
    // Shaders and material data share the material's index, so one index from a record reaches all
    // three. A missing material leaves null in each.
    m_Shaders.resize_uninitialized(m_Materials.size());
    m_MaterialData.resize_uninitialized(m_Materials.size());
    for (uint64_t i = 0; i < m_Materials.size(); ++i)
    {
        Material* material = m_Materials[i];
        m_MaterialData[i] = material ? material->AcquireSharedData() : nullptr;
        m_Shaders[i] = material ? material->GetShaderOrDefault() : nullptr;
    }
}

// Without a current camera the slots keep their initial null, apart from an overridden camera
// target.
void RenderingCommandBufferState::SetupBuiltinTargets(RenderTexture* const* targetOverride)
{
    if (const Camera* camera = GetCurrentViewCamera())
    {
        for (int32_t type = 0; type < kBuiltinTargetTypeCount; ++type)
        {
            // The active target stored here is a snapshot from setup. GetAndCheckRT asks for the
            // active one again, since commands may change it while the buffer runs.
            m_BuiltinTargets[type] =
                type == kBuiltinTargetCurrentActive ? RenderTexture::GetActiveTargetOwner(0) : GetCurrentViewBuiltinTarget(*camera, type);
        }
    }
    // Applied after the camera's targets so that it wins. The extra pointer level separates no
    // override (null pointer) from an override whose target is itself null.
    if (targetOverride)
        m_BuiltinTargets[kBuiltinTargetCameraTarget] = *targetOverride;
}

void RenderingCommandBufferState::AddRendererEntries(RenderNodeQueue* target)
{
    const dynamic_array<RenderingRendererEntry>& entries = m_Buffer.GetRendererEntries();
    // Filled before the early return, so GetNodeIndex answers -1 for every entry when there is no
    // queue.
    m_NodeIndices.resize_filled(entries.size(), -1);
    if (entries.empty() || !target)
        return;
    RenderNodeQueue& queue = *target;
    dynamic_array<RenderNode>& nodes = queue.GetNodes();
    // The queue grows once, by one slot per entry, so each entry's index is known up front. With
    // 10 nodes already queued and 3 entries, the array grows to 13 and entry 2 gets node 12.
    const uint64_t first = nodes.size();
    nodes.resize(first + entries.size());
    PerThreadPageAllocator allocator(queue.GetAllocator());
    for (uint64_t i = 0; i < entries.size(); ++i)
    {
        const RenderingRendererEntry& entry = entries[i];
        const uint32_t nodeIndex = uint32_t(first + i);
        Material* material = GetMaterial(entry.materialIndex);
        int32_t result = -1;
        // An entry without a live material resolves neither object and ends as a blank node. The
        // mesh id is tried only when no renderer was found.
        Renderer* renderer = material && entry.rendererID != 0 ? PPtr<Renderer>::FromInstanceID(entry.rendererID).Resolve() : nullptr;
        Mesh* mesh = material && !renderer && entry.meshID != 0 ? PPtr<Mesh>::FromInstanceID(entry.meshID).Resolve() : nullptr;
        if (renderer)
        {
            renderer->UpdateTransformInfo();
            renderer->InvokeVisibilityCallbacks();
            RenderNodeAddContext add;
            add.nodeIndex = nodeIndex;
            add.allocator = &allocator;
            // The renderer reports the node it filled, or -1, which leads to the blank node below.
            result = renderer->AddAsRenderNode(queue, add);
        }
        else if (mesh)
        {
            // An instanced draw needs a material with instancing enabled; otherwise the entry is
            // dropped with a message tied to the material's id, so it does not repeat on each
            // execution.
            if ((entry.flags & kRendererEntryInstanced) && !material->GetEnableInstancingVariants())
            {
                const core::string message = Format(
                    "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.", material->GetName());
                LogStringOnce(message.c_str(), kLogModeError, material->GetInstanceID());
            }
            else if (FillMeshEntryNode(nodes[nodeIndex], *mesh, allocator))
                result = int32_t(nodeIndex);
        }
        // A node its entry could not fill is left as a blank node.
        if (result == -1)
            nodes[nodeIndex] = RenderNode();
        m_NodeIndices[i] = result;
    }
}

void RenderingCommandBufferState::ReleaseTempTargets()
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (const TempRTPair& pair : m_OwnTemporaries)
    {
        if (pool && pair.texture)
            pool->ReleaseTempBuffer(pair.texture);
    }
    // Clearing the list makes a second call harmless, as no texture is handed back to the pool
    // twice.
    m_OwnTemporaries.clear();
}

// Types are tested from the most specific down: the live active target, the built-in slots 2 to
// 19, then any other type by name. A missing temporary sets the texture to null, whereas name -1
// leaves the caller's value alone and still succeeds.
bool RenderingCommandBufferState::GetAndCheckRT(int32_t targetType, int32_t nameID, const char* label, Texture*& texture) const
{
    if (!m_IsSetUp)
    {
        LogStateError(Format("CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution", m_Buffer.GetName()),
                      __LINE__);
        return false;
    }
    if (targetType == kBuiltinTargetCurrentActive)
    {
        texture = RenderTexture::GetActiveTargetOwner(0);
        return true;
    }
    if (targetType >= kBuiltinTargetCameraTarget && targetType < kBuiltinTargetTypeCount)
    {
        texture = m_BuiltinTargets[targetType];
        // A null camera target counts as found, because it stands for the back buffer; for types 3
        // to 19 null is a failure.
        if (texture || targetType == kBuiltinTargetCameraTarget)
            return true;
        const core::string message =
            Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", targetType, m_Buffer.GetName(), label);
        LogStringOnce(message.c_str(), kLogModeWarningWithFileLine, 0);
        return false;
    }
    if (nameID == -1)
        return true;
    const TempRTPair* pair = FindTempRTPair(nameID);
    texture = pair ? pair->texture : nullptr;
    if (texture)
        return true;
    const core::string message = Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                        PropertyNameFromID(ShaderPropertyID{nameID}), m_Buffer.GetName(), label);
    LogStringOnce(message.c_str(), kLogModeWarningWithFileLine, 0);
    return false;
}

TempRTPair* RenderingCommandBufferState::FindTempRTPair(int32_t nameID) const
{
    if (!m_IsSetUp)
    {
        LogStateError(Format("CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution", m_Buffer.GetName(),
                             PropertyNameFromID(ShaderPropertyID{nameID})),
                      __LINE__);
        return nullptr;
    }
    // A linear search, so with duplicate names the earliest pair wins. The result points into the
    // list and must not be kept across changes to it.
    for (TempRTPair& pair : *m_Temporaries)
    {
        if (pair.nameID == nameID)
            return &pair;
    }
    return nullptr;
}

Texture* RenderingCommandBufferState::GetTargetByRef(const RenderTargetObjectRef& ref, const char* label) const
{
    // A non-zero id decides alone: if that texture is gone the result is null, with no fallback to
    // type and name.
    if (ref.textureID != 0)
        return PPtr<Texture>::FromInstanceID(ref.textureID).Resolve();
    // Starts as null because GetAndCheckRT can succeed without writing it, as it does for name -1.
    Texture* texture = nullptr;
    return GetAndCheckRT(ref.targetType, ref.nameID, label, texture) ? texture : nullptr;
}

RenderTexture* RenderingCommandBufferState::GetRenderTexture(int32_t index) const
{
    return ResolveListed(m_RenderTextures, index);
}

Texture* RenderingCommandBufferState::GetTexture(int32_t index) const
{
    return ResolveListed(m_Textures, index);
}

Material* RenderingCommandBufferState::GetMaterial(int32_t index) const
{
    return ResolveListed(m_Materials, index);
}

Shader* RenderingCommandBufferState::GetShader(int32_t index) const
{
    return ResolveListed(m_Shaders, index);
}

SharedMaterialData* RenderingCommandBufferState::GetMaterialData(int32_t index) const
{
    return ResolveListed(m_MaterialData, index);
}

int32_t RenderingCommandBufferState::GetNodeIndex(int32_t entry) const
{
    return entry >= 0 && uint64_t(entry) < m_NodeIndices.size() ? m_NodeIndices[uint64_t(entry)] : -1;
}
