// A canvas's per-frame update: transform changes, element order with the placeholders of nested
// canvases, absolute depths, dirty renderers and the geometry jobs; and its bounds.
#include <algorithm>
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace UI
{
namespace CanvasUpdateDetail
{
// Stands in for a bucket size of exactly 0, which SortingBucketSizeOf treats as not set.
constexpr float kDefaultSortingBucketSize = 0.1f;
constexpr int32_t kCellSizeWithoutRect = 120;
// The largest float below 2^31. Clamping to it keeps the later cast to int32_t in range;
// 2147483647 itself would round up to 2^31 as a float.
constexpr float kLargestCellSize = 2147483520.0f;

float SortingBucketSizeOf(Canvas* root)
{
    const float size = root->GetSortingBucketNormalizedSize();
    return size == 0.0f ? kDefaultSortingBucketSize : size;
}

// Looks the id up afresh and checks the type, so an id whose object has gone or is not a canvas
// gives null.
Canvas* CanvasFromID(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object && object->Is<Canvas>() ? static_cast<Canvas*>(object) : nullptr;
}

// Takes every change of the system (taking clears them for every canvas) and applies it to the canvases on the moved transforms.
template <typename Apply>
void TakeCanvasChanges(int32_t system, Apply apply)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch || system < 0)
        return;
    // Asking whether any transform changed is itself a take: it would clear
    // the very changes read next, so the changes are taken once, here.
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (dispatch->GetChangedTransforms(system, changed) == 0)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Reacting to one change may move transform blocks: hold instance ids.
    CollectCanvasInstanceIDs(changed.data(), changed.size(), ids);
    for (const int32_t id : ids)
    {
        // The lookup happens just before each use, because applying an earlier change may have
        // affected the canvases still to come.
        if (Canvas* canvas = CanvasFromID(id))
            apply(*canvas);
    }
}
} // namespace CanvasUpdateDetail

using namespace CanvasUpdateDetail;

float Canvas::ComputeGroupAlpha()
{
    return ComputeCanvasGroupAlpha(GetTransform());
}

// The cell size is the longer side of this canvas's own rectangle times the root's bucket size,
// and at least 1. An 800 x 600 rectangle with the default 0.1 gives 80; a 4 x 4 one gives 0.4,
// which truncates to 0 and is raised to 1.
int32_t Canvas::ComputeCanvasCellSize()
{
    RectTransform* rect = GetRectTransform();
    if (!rect)
        return kCellSizeWithoutRect;
    const Rectf area = rect->GetRect();
    const float scaled = std::fabs(std::max(area.width, area.height)) * SortingBucketSizeOf(GetRootCanvas());
    return std::max(1, static_cast<int32_t>(std::min(scaled, kLargestCellSize)));
}

// Works on every changed canvas, not just this one: the first canvas to update takes all pending
// changes, and the others find their flags already set when their turn comes.
void Canvas::SyncTransformChanges()
{
    TakeCanvasChanges(GetCanvasTRSChangeSystem(), [](Canvas& canvas) {
        canvas.CopyRootWorldToLocal();
        canvas.m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
    });
    // A canvas's place among its siblings is recorded in its parent's element list, so the parent
    // is the one marked.
    TakeCanvasChanges(GetCanvasSiblingChangeSystem(), [](Canvas& canvas) {
        if (canvas.m_ParentCanvas)
            canvas.m_ParentCanvas->m_Elements.SetFlags(kCanvasElementOrderDirty);
    });
}

// The order of steps matters. Jobs scheduled earlier were given a pointer into the element array,
// so they are waited for before anything edits it. Transform and renderer changes come next
// because they can mark the order dirty, and only then are the flags tested.
void Canvas::UpdateBatches(bool driveRectTransform)
{
    WaitForCanvasJobs(m_Batches);
    if (driveRectTransform)
        UpdateCanvasRectTransform(true);
    SyncTransformChanges();
    const float groupAlpha = ComputeGroupAlpha();
    ProcessCanvasRendererChanges();
    if ((m_Elements.GetFlags() & kCanvasElementOrderDirty) != 0)
        RebuildElementList();
    // Must follow the rebuild: the list is cleared there, so values written earlier would be lost.
    // It must also precede scheduling, so that the jobs see this frame's values.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(this);
    if ((m_Elements.GetFlags() & kCanvasBatchesDirty) != 0)
    {
        Canvas* root = GetRootCanvas();
        const CanvasJobSettings settings{static_cast<uint8_t>(GetRenderMode() != kCanvasWorldSpace), SortingBucketSizeOf(root),
                                         ComputeCanvasCellSize(), m_AdditionalShaderChannelsFlag};
        dynamic_array<CanvasElement>& elements = m_Elements.GetElements();
        // With a group alpha of 0 the jobs get a count of 0, but scheduling, clearing the flag and
        // marking the bounds still take place.
        const uint32_t count = groupAlpha > 0.0f ? static_cast<uint32_t>(elements.size()) : 0;
        ScheduleCanvasJobs(m_Batches, count, elements.data(), m_Elements.GetVertexTotal(), m_Elements.GetIndexTotal(), settings);
        m_Elements.ClearFlags(kCanvasBatchesDirty);
        MarkBoundsDirtyUpTheChain();
    }
    // Children are updated even if this canvas had nothing to do, since each one keeps its own
    // flags.
    for (Canvas* child : m_NestedCanvases)
        child->UpdateBatches(driveRectTransform);
}

void Canvas::RebuildElementList()
{
    WaitForCanvasJobs(m_Batches);
    m_Elements.Clear();
    // -1 means "not placed in this rebuild". It has to be reset before collecting, because
    // AddNestedPlaceholder skips a child that already has an index.
    for (Canvas* child : m_NestedCanvases)
        child->m_HierarchyIndex = -1.0f;
    int32_t placement = 0;
    if (Transform* transform = GetTransform())
        CollectElements(transform, placement);
    // Sorting comes after collecting, since the comparison reads the hierarchy indices assigned
    // there.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [this](Canvas* a, Canvas* b) { return NestedCanvasLess(a, b); });
    int32_t counter = 0;
    // Numbering restarts at the sorting canvas, because a change in this list shifts the depths of
    // everything numbered after it.
    GetSortingCanvas()->AssignAbsoluteDepths(counter);
    m_Elements.ClearFlags(kCanvasElementOrderDirty);
    // Raising the batch flag here sends UpdateBatches into its scheduling branch in the same call.
    m_Elements.SetFlags(kCanvasBatchesDirty);
}

// Depth-first walk that binds a renderer before its children and its pop element after them. An
// object A with children B and C gives A, B, C, A's pop. An object without an active renderer adds
// nothing itself, but its children are still visited.
void Canvas::CollectElements(Transform* transform, int32_t& placement)
{
    GameObject* gameObject = transform->GetGameObjectPtr();
    CanvasRenderer* renderer = nullptr;
    if (gameObject && gameObject->IsActive())
    {
        if (Component* found = gameObject->QueryComponentByType(CanvasRenderer::GetClassType()))
            renderer = static_cast<CanvasRenderer*>(found);
    }
    bool ownRenderer = false;
    if (renderer)
    {
        Canvas* owner = FindCanvasOnSelfOrAncestors(transform);
        if (owner == this)
        {
            renderer->BindElement(m_Elements, this, CanvasRenderer::kMainElement);
            ownRenderer = true;
        }
        else if (owner)
        {
            Canvas* child = owner;
            // Climbs from the owner to the canvas directly below this one. If A contains B and B
            // contains C, a renderer owned by C makes A add a placeholder for B.
            while (child->m_ParentCanvas && child->m_ParentCanvas != this)
                child = child->m_ParentCanvas;
            if (child->m_ParentCanvas == this)
            {
                AddNestedPlaceholder(child, placement);
                // The subtree is left here because its renderers belong to the nested canvas's own
                // list.
                return;
            }
        }
    }
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        CollectElements(transform->GetChild(i), placement);
    if (ownRenderer && renderer->HasPopInstruction() && gameObject->IsActive())
        renderer->BindElement(m_Elements, this, CanvasRenderer::kPopElement);
}

void Canvas::AddNestedPlaceholder(Canvas* child, int32_t& placement)
{
    // A child that sorts itself is listed with the manager and drawn from there.
    if (child->m_HierarchyIndex != -1.0f || std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), child) == m_NestedCanvases.end())
        return;
    CanvasElement& element = m_Elements.AddPlaceholder();
    Matrix4x4f toCanvas = m_RootWorldToLocal;
    Rectf area(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* rect = child->GetRectTransform())
    {
        MultiplyMatrices4x4(toCanvas, rect->GetLocalToWorldMatrix());
        area = rect->GetRect();
    }
    element.transform = toCanvas;
    // Taking min and max of both edges copes with negative sizes: x = 10 and width = -4 give 6 to
    // 10.
    element.localMin = Vector3f(std::min(area.x, area.GetXMax()), std::min(area.y, area.y + area.height), 0.0f);
    element.localMax = Vector3f(std::max(area.x, area.GetXMax()), std::max(area.y, area.y + area.height), 0.0f);
    element.canvasMin = Vector3f(INFINITY, INFINITY, INFINITY);
    element.canvasMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    // Bit 0 of the counter picks x and bit 1 picks y, which covers all four corners. Under
    // rotation any of them can be the extreme one.
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        const Vector3f local((corner & 1) ? element.localMax.x : element.localMin.x, (corner & 2) ? element.localMax.y : element.localMin.y, 0.0f);
        const Vector3f point = toCanvas.MultiplyPoint3(local);
        element.canvasMin = Vector3f(std::min(element.canvasMin.x, point.x), std::min(element.canvasMin.y, point.y), std::min(element.canvasMin.z, point.z));
        element.canvasMax = Vector3f(std::max(element.canvasMax.x, point.x), std::max(element.canvasMax.y, point.y), std::max(element.canvasMax.z, point.z));
    }
    element.rect = MakeCanvasRectForms(element.canvasMin, element.canvasMax);
    child->m_HierarchyIndex = static_cast<float>(placement++);
}

// Compares by sorting layer (ignored when the root is an overlay), then sorting order, then
// hierarchy index. Unplaced canvases go last: indices 0, -1, 2 sort as 0, 2, -1. Two unplaced ones
// compare equal, which keeps the ordering valid for stable_sort.
bool Canvas::NestedCanvasLess(Canvas* a, Canvas* b)
{
    if (GetRootCanvas()->GetRenderMode() != kCanvasScreenSpaceOverlay && a->m_SortingLayerValue != b->m_SortingLayerValue)
        return a->m_SortingLayerValue < b->m_SortingLayerValue;
    const int32_t orderA = a->GetSortingCanvas()->m_SortingOrder;
    const int32_t orderB = b->GetSortingCanvas()->m_SortingOrder;
    if (orderA != orderB)
        return orderA < orderB;
    if (a->m_HierarchyIndex == -1.0f)
        return false;
    return a->m_HierarchyIndex < b->m_HierarchyIndex || b->m_HierarchyIndex == -1.0f;
}

// Numbers bound elements and nested canvases through one shared counter, so depths run on across
// canvases. With two handles at element indices 0 and 2 and a nested canvas holding two elements,
// the depths are 0, then 1 and 2 inside the nested canvas, then 3.
void Canvas::AssignAbsoluteDepths(int32_t& counter)
{
    uint64_t nextChild = 0;
    int32_t position = 0;
    for (CanvasElementHandle* handle : m_Elements.GetHandles())
    {
        if (handle && handle->IsBound())
        {
            // An element index ahead of the position means a placeholder was passed. The next
            // canvas in sorted order is numbered there.
            while (handle->elementIndex > position && nextChild < m_NestedCanvases.size())
            {
                m_NestedCanvases[nextChild++]->AssignAbsoluteDepths(counter);
                ++position;
            }
            handle->absoluteDepth = counter++;
        }
        ++position;
    }
    // Nested canvases not reached between handles are numbered after the last element.
    while (nextChild < m_NestedCanvases.size())
        m_NestedCanvases[nextChild++]->AssignAbsoluteDepths(counter);
}

// Returns cached bounds, recomputed only when dirty by merging the job results with each child's
// bounds. Own x from 0 to 100 and a child from -20 to 50 give -20 to 100.
void Canvas::GetBounds(Vector3f& min, Vector3f& max)
{
    if (m_BoundsDirty)
    {
        // The batch bounds are results of the geometry jobs, so the jobs must finish before they
        // are read.
        WaitForCanvasJobs(m_Batches);
        m_BoundsMin = m_Batches.GetBoundsMin();
        m_BoundsMax = m_Batches.GetBoundsMax();
        for (Canvas* child : m_NestedCanvases)
        {
            Vector3f childMin, childMax;
            child->GetBounds(childMin, childMax);
            m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, childMin.x), std::min(m_BoundsMin.y, childMin.y), std::min(m_BoundsMin.z, childMin.z));
            m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, childMax.x), std::max(m_BoundsMax.y, childMax.y), std::max(m_BoundsMax.z, childMax.z));
        }
        m_BoundsDirty = 0;
    }
    min = m_BoundsMin;
    max = m_BoundsMax;
}
} // namespace UI
