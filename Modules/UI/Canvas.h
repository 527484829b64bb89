#pragma once
// The component that turns a transform subtree of UI elements into drawable batches. Canvases
// nest: a nested canvas takes its render mode, camera, scale and display from the root of its
// chain, its pixel-perfect setting from the nearest canvas that overrides it, and its sorting from
// the nearest canvas that overrides sorting.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Modules/UI/BatchGenerator.h"
#include "Modules/UI/CanvasElements.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class MessageIdentifier;
class RectTransform;
class Transform;
struct TransformAccess;

namespace UI
{
class CanvasBatchIntermediateRenderer;

enum CanvasRenderMode : int32_t
{
    kCanvasScreenSpaceOverlay = 0,
    kCanvasScreenSpaceCamera = 1,
    kCanvasWorldSpace = 2,
};

// Extra vertex channels a canvas writes.
enum CanvasShaderChannels : int32_t
{
    kCanvasChannelUV1 = 1,
    kCanvasChannelUV2 = 2,
    kCanvasChannelUV3 = 4,
    kCanvasChannelNormal = 8,
    kCanvasChannelTangent = 16,
};

class Canvas : public Behaviour
{
public:
    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    // Leaves the canvas without batches and with batches and element order dirty.
    virtual void ClearBatches();

    DECLARE_OBJECT_TRANSFER();

    // Hierarchy.
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas* GetRootCanvas();
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    bool IsBeingDestroyed() const { return m_BeingDestroyed != 0; }
    void UpdateParentCanvas();
    void AddNestedCanvas(Canvas* child);
    void RemoveNestedCanvas(Canvas* child);
    void OnCanvasHierarchyChanged();
    const Matrix4x4f& GetRootWorldToLocal() const { return m_RootWorldToLocal; }
    void CopyRootWorldToLocal();

    // Placement of a root screen-space canvas.
    void UpdateCanvasRectTransform(bool alignToCamera);
    void AlignWithCamera();

    // Properties.
    int32_t GetStoredRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    // The root's mode, where a camera mode without a live camera counts as an overlay.
    int32_t GetRenderMode();
    Camera* GetCamera();
    void SetCamera(Camera* camera);
    int32_t GetTargetDisplay();
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = static_cast<int8_t>(display); }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    float GetScaleFactor();
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit();
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect();
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    Canvas* GetSortingCanvas();
    int32_t GetSortingOrder();
    void SetSortingOrder(int32_t order);
    int32_t GetSortingLayerID();
    void SetSortingLayerID(int32_t id);
    int32_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    int32_t GetRenderOrder();
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    void SetSortingBucketNormalizedSize(float size) { m_SortingBucketNormalizedSize = size; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    void SetAdditionalShaderChannels(int32_t flags) { m_AdditionalShaderChannelsFlag = flags; }

    CanvasElementList& GetElementList() { return m_Elements; }
    BatchGenerator& GetBatchGenerator() { return m_Batches; }
    uint16_t GetElementFlags() const { return m_Elements.GetFlags(); }
    void SetElementFlags(uint16_t flags) { m_Elements.SetFlags(flags); }
    void ClearElementFlags() { m_Elements.ClearFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty); }
    bool IsBoundsDirty() const { return m_BoundsDirty != 0; }

    // The frame's update of this canvas and its nested children: transforms, element order,
    // dirty renderers and, when anything changed, the geometry jobs.
    void UpdateBatches(bool driveRectTransform);
    // The geometry bounds of this canvas and its nested canvases, recomputed only when dirty.
    void GetBounds(Vector3f& min, Vector3f& max);
    // The sorting cell size that the canvas's own rectangle asks for.
    int32_t ComputeCanvasCellSize();
    // Draws a screen-overlay canvas and its nested canvases to the current target.
    void RenderOverlayBatches();
    float GetHierarchyIndex() const { return m_HierarchyIndex; }
    // The product of the enabled canvas groups' alphas on this canvas and above it.
    float ComputeGroupAlpha();
    void ClearBoundsDirty() { m_BoundsDirty = 0; }
    // Hands the batches of a screen-camera or world canvas and its nested canvases to one
    // camera's render loop, numbering them with the running counter. Unforced, a camera that is
    // not active and enabled gets nothing.
    void EmitBatchesForCamera(Camera* camera, uint16_t& counter, bool force);
    // The draw requests still queued for cameras, newest first.
    CanvasBatchIntermediateRenderer*& GetDrawRequestsHead() { return m_DrawRequests; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    friend struct CanvasClassHooks;

    RectTransform* GetRectTransform() const;
    Transform* GetTransform() const;
    void BroadcastOverSubtree(const MessageIdentifier& message);
    void MarkBoundsDirtyUpTheChain();
    // The root changed: this canvas and its nested ones copy the new root's matrix and rebuild.
    void TakeNewRootSpace();
    // The override flag changed on a nested canvas: it moves between its parent's children and the manager's list.
    void ApplyOverrideSortingChange();
    void RefreshSortingLayerValue();
    void SetInterestedInChangeSystems(bool interested);
    void SyncTransformChanges();
    void RebuildElementList();
    void CollectElements(Transform* transform, int32_t& placement);
    void AddNestedPlaceholder(Canvas* child, int32_t& placement);
    bool NestedCanvasLess(Canvas* a, Canvas* b);
    void AssignAbsoluteDepths(int32_t& counter);
    void DrawOverlayBatch(const CanvasBatch& batch);
    void AddBatchRenderer(const CanvasBatch& batch, Camera* camera, uint16_t number);

    // Stored.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_AdditionalShaderChannelsFlag;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Run time.
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    Canvas* m_ParentCanvas;
    dynamic_array<Canvas*> m_NestedCanvases;
    float m_HierarchyIndex;
    Matrix4x4f m_RootWorldToLocal;
    CanvasElementList m_Elements;
    BatchGenerator m_Batches;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    uint8_t m_BoundsDirty;
    uint8_t m_BeingDestroyed;
    float m_CachedPlaneDistance;
    bool m_CachedPixelPerfect;
    bool m_CachedOverrideSorting;
    float m_CachedSortingBucketSize;
    int16_t m_SortingLayerValue;
    CanvasBatchIntermediateRenderer* m_DrawRequests = nullptr;
};

// The 64-bit sorting value of a canvas's draw requests: no sorting group in the high word, the
// sorting layer value and order, each moved into 16 bits, in the low word.
uint64_t CanvasDrawRequestSortingValue(int32_t layerValue, int32_t order);

// The size of a display in pixels: a secondary display's rendering size, else the main screen's.
void GetCanvasDisplaySize(int32_t display, float& width, float& height);

// The change systems the canvases registered; -1 before the canvas class starts up.
int32_t GetCanvasTRSChangeSystem();
int32_t GetCanvasSiblingChangeSystem();
int32_t GetCanvasParentChangeSystem();

// The instance ids of the canvases on the game objects of the transforms.
void CollectCanvasInstanceIDs(const TransformAccess* accesses, uint64_t count, dynamic_array<int32_t>& ids);

// The first canvas on the transform's game object or above it; null when there is none.
Canvas* FindCanvasOnSelfOrAncestors(Transform* transform);
} // namespace UI
