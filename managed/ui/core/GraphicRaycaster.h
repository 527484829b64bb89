#pragma once
// QuarnEngine.UI.GraphicRaycaster: the raycaster of a canvas. It tests the
// canvas's graphics against the pointer, drops what faces away, lies behind
// the camera or behind a blocking physics object, and appends one result per
// hit graphic, the one drawn last first.
#include <cstdint>
#include <utility>
#include <vector>
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Canvas;
}

namespace QuarnEngine::UI
{
// BlockingObjects: which physics objects hide the graphics behind them.
enum BlockingObjects : int32_t
{
    kBlockingNone = 0,
    kBlocking2D = 1,
    kBlocking3D = 2,
    kBlockingAll = 3,
};

struct GraphicRaycaster : BaseRaycaster
{
    KavexBoolean m_IgnoreReversedGraphics;
    int32_t m_BlockingObjects;
    LayerMask m_BlockingMask;
    Canvas* m_Canvas;
    ObjectList* m_RaycastResults;

    static ObjectList* s_SortedGraphics;

    void ctor();
    bool get_ignoreReversedGraphics() { return static_cast<bool>(m_IgnoreReversedGraphics); }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = KavexBoolean::From(value); }
    int32_t get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(int32_t value) { m_BlockingObjects = value; }
    Canvas* get_canvas();
    // An overlay canvas's sorting order; else the base's lowest value.
    int32_t get_sortOrderPriority();
    // An overlay canvas's root render order; else the base's lowest value.
    int32_t get_renderOrderPriority();
    // None for an overlay canvas or a camera canvas without a camera; else
    // the canvas's camera, or the main camera.
    Camera* get_eventCamera();
    void Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList);
    // Where the ray meets the graphic's plane; false behind the ray's origin,
    // for a plane parallel to the ray, or when the distance is not finite.
    static bool DistanceAlongRay(Vector3 forward, Vector3 position, Ray ray, float& distance);
    // The canvas's graphics under the point that take raycasts and accept it,
    // highest depth first, appended to results.
    static void Raycast(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, ObjectList* foundGraphics,
                        ObjectList* results);

private:
    // The hits of the static Raycast with their depths, highest depth first.
    static void CollectHits(Camera* eventCamera, Vector2 pointerPosition, ObjectList* foundGraphics,
                            std::vector<std::pair<int32_t, KavexObject*>>& kept);
};
} // namespace QuarnEngine::UI
