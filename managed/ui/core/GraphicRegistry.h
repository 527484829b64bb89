#pragma once
// QuarnEngine.UI.GraphicRegistry: for every canvas, the enabled graphics that
// draw into it, in registration order. A canvas has an entry only while it
// has graphics. Main thread only.
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine
{
struct Canvas;
}

namespace QuarnEngine::UI
{
struct Graphic;

struct GraphicRegistry : KavexObject
{
    // The canvases with graphics, and at the same index each one's set of graphics.
    IndexedSet* m_Canvases;
    ObjectList* m_GraphicSets;

    static ObjectList* s_EmptyList;

    void ctor();
    static GraphicRegistry* get_instance();
    // A missing or destroyed canvas is ignored; a graphic is listed once.
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // The canvas's entry goes with its last graphic.
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // The canvas's graphics, or the shared empty list; callers only read it.
    static ObjectList* GetGraphicsForCanvas(Canvas* canvas);
    // The number of canvases with graphics.
    int32_t CanvasCount() { return m_Canvases->get_Count(); }
};
} // namespace QuarnEngine::UI
