/*
 * Turns changed transforms into renderer matrices and world bounds in three stages. A prepare
 * callback allocates the job data, the update callback walks the changed transforms and the
 * renderers of one kind on them, and the finalize callback handles the deferred renderers and
 * frees the data. The deferred list is the state that update batches share, and they add to it
 * under its lock. Finalize reads it without the lock, so it must run after the last batch has
 * ended, and it must run once for each prepared block.
 */
#include "Runtime/Graphics/RendererTransformUpdate.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/RendererTransformUpdate";

struct StandardRendererUpdate : RendererUpdateJobData
{
    RendererScene* scene = nullptr;
    RendererKind kind = kRendererUnknown;
    int32_t frame = 0;
    // Statically batched renderers whose batch root lies in another hierarchy:
    // that one may be in use by other jobs, so they wait for the main thread.
    Mutex deferredLock;
    dynamic_array<Renderer*> deferred{kMemTempJobAlloc};
};

// Returns null when the allocation fails, and the finalize callback accepts that. The block is
// released there under the same memory label.
StandardRendererUpdate* NewStandardUpdate(RendererScene& scene, RendererKind kind)
{
    void* const memory = AllocateMemory(sizeof(StandardRendererUpdate), alignof(StandardRendererUpdate), kMemTempJobAlloc, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    StandardRendererUpdate* const data = new (memory) StandardRendererUpdate();
    data->scene = &scene;
    data->kind = kind;
    const TimeManager* const time = GetTimeManagerPtr();
    // Without a time manager each update counts as frame 0.
    data->frame = time ? time->GetFrameCount() : 0;
    return data;
}

// Say a renderer stands at A and moves to B and then to C within frame 10. The first update stores
// A as previous and B as current; the second finds frame 10 already noted and only replaces B with
// C, so motion is still measured from A.
void ApplyTransform(StandardRendererUpdate& data, Renderer& renderer, const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    RendererTransformInfo& info = renderer.GetTransformInfo();
    // The previous matrix rolls once per frame; the first update after entering the scene has none.
    if (renderer.GetLastTransformFrame() != data.frame)
    {
        info.previousWorldMatrix = renderer.GetLastTransformFrame() == -1 ? worldMatrix : info.worldMatrix;
        info.transformChangeFrame = static_cast<uint32_t>(data.frame);
        renderer.SetLastTransformFrame(data.frame);
    }
    info.worldMatrix = worldMatrix;
    info.transformType = transformType;
    TransformAABB(info.localAABB, worldMatrix, info.worldAABB);
    const SceneHandle handle = renderer.GetSceneHandle();
    // A single update may also run for a renderer outside the scene, whose handle is -1: its own
    // bounds are set and the scene's array is left alone.
    if (handle != kInvalidSceneHandle && static_cast<uint32_t>(handle) < data.scene->GetBoundingBoxCount())
        data.scene->GetBoundingBox(handle) = info.worldAABB;
}

// A renderer that is not statically batched uses the transform that changed. A batched one takes
// the identity, its root's matrix at once, or its root's matrix later in the finalize callback.
void UpdateOneRenderer(StandardRendererUpdate& data, Renderer& renderer, const TransformAccess& access)
{
    if (!renderer.IsStaticallyBatched())
    {
        ApplyTransform(data, renderer, CalculateLocalToWorldMatrix(access), GetCombinedScaleKind(access));
        return;
    }
    // Combined meshes are in world space already: drawn under their batch root.
    Transform* const root = renderer.GetRenderingTransform();
    if (!root || root == Renderer::GetIdentityTransform())
    {
        ApplyTransform(data, renderer, Matrix4x4f::identity, kNoScale);
        return;
    }
    // A root in the hierarchy being processed can be read here directly; the changed transform
    // itself does not enter the result.
    if (root->GetHierarchyUnchecked() == access.hierarchy)
    {
        const TransformAccess rootAccess{root->GetHierarchyUnchecked(), root->GetSlotUnchecked()};
        ApplyTransform(data, renderer, CalculateLocalToWorldMatrix(rootAccess), GetCombinedScaleKind(rootAccess));
        return;
    }
    // Batches of the same pass can reach this together, so the shared list is locked for the push.
    Mutex::AutoLock lock(data.deferredLock);
    data.deferred.push_back(&renderer);
}

struct ChangedTransform
{
    StandardRendererUpdate& data;
    const TransformAccess& access;
};

void UpdateRendererOfKind(Renderer& renderer, void* userData)
{
    const ChangedTransform& changed = *static_cast<const ChangedTransform*>(userData);
    // A game object can carry renderers of several kinds; the others are left to the update of
    // their own kind.
    if (renderer.GetRendererKind() == changed.data.kind)
        UpdateOneRenderer(changed.data, renderer, changed.access);
}

// The change bits are ignored: the matrix and the bounds are worked out afresh whatever changed.
void UpdateStandardRenderers(RendererUpdateJobData& base, const TransformAccess* accesses, const uint64_t*, uint32_t count)
{
    StandardRendererUpdate& data = static_cast<StandardRendererUpdate&>(base);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Transform* const transform = accesses[i].hierarchy->transforms[accesses[i].index];
        ChangedTransform changed{data, accesses[i]};
        if (const GameObject* const gameObject = transform ? transform->GetGameObjectPtr() : nullptr)
            ForEachRendererOf(*gameObject, &UpdateRendererOfKind, &changed);
    }
}

RendererUpdateJobData* PrepareStandardUpdate(RendererScene& scene, int32_t, RendererKind kind)
{
    return NewStandardUpdate(scene, kind);
}

// Only the kind is taken from the renderer. The update then covers each renderer of that kind on
// the same game object, which is needed because they share the change bits that the single update
// clears.
RendererUpdateJobData* PrepareStandardSingleUpdate(RendererScene& scene, Renderer& renderer, int32_t)
{
    return NewStandardUpdate(scene, renderer.GetRendererKind());
}

// Called with null when prepare gave no data.
void FinalizeStandardUpdate(RendererUpdateJobData* base, int32_t)
{
    if (!base)
        return;
    StandardRendererUpdate* const data = static_cast<StandardRendererUpdate*>(base);
    // The update batches are over, so roots in other hierarchies can be read now. A renderer whose
    // root has gone since keeps its earlier matrix and bounds.
    for (Renderer* renderer : data->deferred)
    {
        Transform* const root = renderer->GetRenderingTransform();
        if (root)
            ApplyTransform(*data, *renderer, root->GetLocalToWorldMatrix(), root->GetCombinedScaleKind());
    }
    // The block was built with placement new, so the destructor is called by hand to release the
    // list and the mutex before the memory goes back.
    data->~StandardRendererUpdate();
    FreeMemory(data, kMemTempJobAlloc);
}
} // namespace

// Passes no extra change bits, so the kind reacts to its own dispatch system alone.
void RegisterStandardRendererTransformUpdate(RendererKind kind)
{
    GetRendererUpdateManager().RegisterRendererKind(kind, 0, &UpdateStandardRenderers, &PrepareStandardUpdate, &PrepareStandardSingleUpdate,
                                                    &FinalizeStandardUpdate);
}
