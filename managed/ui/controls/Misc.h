#pragma once
// QuarnEngine.UI.Misc: how the package's own objects are destroyed.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
struct Misc : KavexObject
{
    // Nothing for a missing object. While playing, a game object leaves its
    // parent first and the destroy waits for the frame's end; otherwise at once.
    static void Destroy(Object* obj);
    // Nothing for a missing object. The running game has no editor: the
    // destroy waits for the frame's end.
    static void DestroyImmediate(Object* obj);
};
} // namespace QuarnEngine::UI
