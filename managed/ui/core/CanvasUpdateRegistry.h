#pragma once
// QuarnEngine.UI.CanvasUpdateRegistry: where UI elements wait for their
// layout and graphic rebuilds until the canvases render. Once per frame, on
// the canvas's will-render event, every queued element is rebuilt once per
// phase: the layout phases shallow elements first, then the clipping pass,
// then the graphic phases. Main thread only.
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine::UI
{
// The phase of a rebuild: three of the layout pass, two of the graphic pass.
enum CanvasUpdate : int32_t
{
    kCanvasUpdatePreLayout = 0,
    kCanvasUpdateLayout = 1,
    kCanvasUpdatePostLayout = 2,
    kCanvasUpdatePreRender = 3,
    kCanvasUpdateLatePreRender = 4,
    kCanvasUpdateMaxUpdateValue = 5,
};

// Anything the registry can queue: Rebuild (CanvasUpdate), transform (get),
// LayoutComplete, GraphicUpdateComplete, IsDestroyed.
struct ICanvasElement : KavexObject {};

struct CanvasUpdateRegistry : KavexObject
{
    bool m_PerformingLayoutUpdate;
    bool m_PerformingGraphicUpdate;
    IndexedSet* m_LayoutRebuildQueue;
    IndexedSet* m_GraphicRebuildQueue;

    // The one registry, made on first use and subscribed to the will-render event for good.
    static CanvasUpdateRegistry* get_instance();
    static void RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    // False when the element is already queued; accepted during the layout pass too.
    static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static void RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    // False when queued already, or (logged) while the graphic pass runs.
    static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    // Completes and dequeues the element on both sides; a side whose pass is
    // running logs an error and keeps it. None raises NullReferenceException.
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    void ctor();
    // The will-render handler. Whatever an element's calls throw is logged
    // and the update goes on; both queues and both flags end cleared.
    void PerformUpdate();
};
} // namespace QuarnEngine::UI
