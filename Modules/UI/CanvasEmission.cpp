// Screen-camera and world canvases reach the cameras as draw requests, once per camera and frame,
// and before a camera that a script renders on its own.
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasBatchDrawing.h"
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
namespace CanvasEmissionDetail
{
constexpr float kCameraZTestMode = 4.0f;
// The upper word is the same in every request, so the layer and order in the lower word alone
// decide how two canvas requests compare.
constexpr uint64_t kNoSortingGroupWord = 0xFFFFF000ull << 32;

// Canvas bounds start reversed, with min at plus infinity and max at minus infinity, and keep
// those values until something grows them. All three axes must be infinite: a box that is
// unbounded on one axis only still counts as set.
bool BoundsAreEmpty(const Vector3f& min, const Vector3f& max)
{
    const bool minUnset = std::isinf(min.x) && min.x > 0 && std::isinf(min.y) && min.y > 0 && std::isinf(min.z) && min.z > 0;
    const bool maxUnset = std::isinf(max.x) && max.x < 0 && std::isinf(max.y) && max.y < 0 && std::isinf(max.z) && max.z < 0;
    return minUnset || maxUnset;
}

// Display -1 matches every camera; the camera's own display must be one that is running.
bool CameraShowsDisplay(const Camera& camera, int32_t display)
{
    const int32_t own = camera.GetTargetDisplay();
    // At least one display counts as running, so a camera on display 0 passes even when the engine
    // reports none. With two running, a camera set to display 2 is refused even for display -1.
    const int32_t running = GetEngineDisplayCount() > 1 ? GetEngineDisplayCount() : 1;
    return (display == -1 || display == own) && own >= 0 && own < running;
}

Camera* ResolveCamera(int32_t instanceID)
{
    return PPtr<Camera>::FromInstanceID(instanceID).Resolve();
}
} // namespace CanvasEmissionDetail

using namespace CanvasEmissionDetail;

// Adding 32768 moves the signed 16-bit range to 0..65535, so negative values compare below
// positive ones as unsigned bits. Layer 0 with order 0 gives the lower word 0x80008000 and order
// -1 gives 0x80007FFF, which is smaller. The layer sits above the order and wins whenever two
// layers differ.
uint64_t CanvasDrawRequestSortingValue(int32_t layerValue, int32_t order)
{
    const uint32_t layerPart = static_cast<uint32_t>(layerValue + 32768) & 0xFFFFu;
    const uint32_t orderPart = static_cast<uint32_t>(order + 32768) & 0xFFFFu;
    return kNoSortingGroupWord | (static_cast<uint64_t>(layerPart) << 16) | orderPart;
}

// Walks the batches in drawing order and descends into a nested canvas at its placeholder. The
// counter is shared by reference through the recursion: one own batch, a child with two and
// another own batch are numbered 1, 2, 3 and 4.
void Canvas::EmitBatchesForCamera(Camera* camera, uint16_t& counter, bool force)
{
    // The batch job fills the list read below, so it has to be finished first.
    WaitForCanvasJobs(m_Batches);
    if (camera && !force && !camera->IsAddedToManager())
        return;
    const dynamic_array<CanvasBatch>& batches = m_Batches.GetBatches();
    // A canvas for which no job chain ran has no batches and so no placeholders to follow; its
    // children are still handed over, in list order.
    if (batches.empty())
    {
        for (Canvas* child : m_NestedCanvases)
            child->EmitBatchesForCamera(camera, counter, force);
        return;
    }
    // Placeholders are matched to children by position alone: the second nested batch stands for
    // the second entry of m_NestedCanvases, so both must keep the same order.
    uint64_t nextChild = 0;
    for (const CanvasBatch& batch : batches)
    {
        if (batch.nestedCanvas)
        {
            // The child may have gone since the rebuild: nothing is left to hand over for it.
            if (nextChild < m_NestedCanvases.size())
                m_NestedCanvases[nextChild++]->EmitBatchesForCamera(camera, counter, force);
            continue;
        }
        ++counter;
        AddBatchRenderer(batch, camera, counter);
    }
}

void Canvas::AddBatchRenderer(const CanvasBatch& batch, Camera* camera, uint16_t number)
{
    Vector3f min, max;
    GetBounds(min, max);
    // The caller has already used up the number, so a skipped batch leaves a gap in the numbering
    // but never a duplicate.
    if (BoundsAreEmpty(min, max))
        return;
    CanvasBatchIntermediateRenderer::Settings settings;
    settings.canvas = this;
    settings.buffers = m_Batches.m_Buffers;
    settings.channelMask = m_Batches.m_VertexChannelMask;
    // A nested canvas is placed by the root's matrix too, not by its own transform.
    if (Transform* rootTransform = GetRootCanvas()->GetTransform())
        settings.matrix = rootTransform->GetLocalToWorldMatrix();
    settings.batchNumber = number;
    // Centre and half size: min (0, 0, 0) and max (100, 50, 0) give (50, 25, 0) for both.
    settings.localBounds = AABB((min + max) * 0.5f, (max - min) * 0.5f);
    settings.material = batch.materialID;
    settings.layer = GetGameObjectPtr() ? GetGameObject().GetLayer() : 0;
    settings.camera = camera;
    settings.usesClipRect = BatchUsesClipRect(m_Batches, batch);
    CanvasBatchIntermediateRenderer* request = CanvasBatchIntermediateRenderer::Create(settings);
    if (!request)
        return;
    Canvas* sorting = GetSortingCanvas();
    request->SetSortingData(CanvasDrawRequestSortingValue(sorting->GetSortingLayerValue(), sorting->GetSortingOrder()));
    for (uint32_t i = 0; i < batch.subBatchCount; ++i)
    {
        // The sub-batches of all batches share one array; a batch owns subBatchCount entries from
        // firstSubBatch on.
        const CanvasSubBatch& subBatch = m_Batches.GetSubBatches()[batch.firstSubBatch + i];
        request->AddSubBatch(subBatch.range, subBatch.sheet);
    }
}

void CanvasManager::EmitGeometryForCameras(int32_t selector, int32_t display)
{
    SetCanvasZTestMode(kCameraZTestMode);
    const RenderManager& renderManager = GetRenderManager();
    // Declared outside both loops, so numbers keep rising across canvases and cameras within one
    // pass.
    uint16_t counter = 0;
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        const int32_t mode = canvas->GetRenderMode();
        if (mode != kCanvasScreenSpaceCamera && mode != kCanvasWorldSpace)
            continue;
        // Cameras with a target texture first.
        for (const int32_t bit : {kEmitForTargetTextureCameras, kEmitForScreenCameras})
        {
            if ((selector & bit) == 0)
                continue;
            const RenderManager::CameraIDList& cameras =
                bit == kEmitForScreenCameras ? renderManager.GetOnscreenCameras() : renderManager.GetOffscreenCameras();
            for (const int32_t id : cameras)
            {
                Camera* camera = ResolveCamera(id);
                if (!camera || !CameraShowsDisplay(*camera, display))
                    continue;
                // A screen-camera canvas goes to its own camera only, a world canvas to every
                // camera that passes the display test.
                if (mode == kCanvasScreenSpaceCamera && canvas->GetCamera() != camera)
                    continue;
                canvas->EmitBatchesForCamera(camera, counter, false);
            }
        }
    }
    const RenderManager::CameraIDList& named =
        selector == kEmitForScreenCameras ? renderManager.GetOnscreenCameras() : renderManager.GetOffscreenCameras();
    // The event follows in a loop of its own, once all canvases have handed over their batches.
    for (const int32_t id : named)
    {
        Camera* camera = ResolveCamera(id);
        if (camera && CameraShowsDisplay(*camera, display))
            m_GeometryEmitted.Invoke(*camera, *camera);
    }
}

void CanvasManager::EmitGeometryForCamera(Camera& camera)
{
    SetCanvasZTestMode(kCameraZTestMode);
    uint16_t counter = 0;
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        const int32_t mode = canvas->GetRenderMode();
        // Forced, so a camera that is not added to the manager gets its batches as well.
        if (mode == kCanvasWorldSpace || (mode == kCanvasScreenSpaceCamera && canvas->GetCamera() == &camera))
            canvas->EmitBatchesForCamera(&camera, counter, true);
    }
    m_GeometryEmitted.Invoke(camera, camera);
}
} // namespace UI
