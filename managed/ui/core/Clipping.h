#pragma once
// QuarnEngine.UI.Clipping: the clip rectangle of a chain of rectangular masks.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
struct Clipping : KavexObject
{
    // The intersection of the masks' canvas rects (each asked for its
    // canvasRect); an empty list or an empty intersection (edges that only
    // touch included) gives validRect false and the zero rect.
    static Rect FindCullAndClipWorldRect(ObjectList* rectMaskParents, bool& validRect);
};
} // namespace QuarnEngine::UI
