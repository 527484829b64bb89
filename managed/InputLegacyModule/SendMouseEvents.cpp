// QuarnEngine.SendMouseEvents: mouse down, drag, up and hover messages to the
// objects that the cameras see under the emulated mouse. Three hit slots: the
// GUI element, the 3D and the 2D physics hit.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kHitSlotCount = 3;
// The send option that needs no receiver.
constexpr int32_t kDontRequireReceiver = 1;

struct HitInfo
{
    GameObject* target = nullptr;
    KavexObject* camera = nullptr;

    bool IsSet() const { return target && camera; }
    bool operator==(const HitInfo& other) const { return target == other.target && camera == other.camera; }
};

struct MouseEventState
{
    bool mouseUsed = false;
    HitInfo lastHits[kHitSlotCount];
    HitInfo mouseDownHits[kHitSlotCount];
    HitInfo currentHits[kHitSlotCount];
};

MouseEventState gMouseEvents;

void SendMouseMessage(const HitInfo& hit, const char* message)
{
    static const KavexInternalCallSite<bool(GameObject*, KavexString*, KavexObject*, int32_t)> site(
        &gKavexClassSlot<GameObject>, "SendMessage", 3);
    site(hit.target, KavexStringNew(message), nullptr, kDontRequireReceiver);
}

void SendEvents(int32_t slot, const HitInfo& hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& mouseDown = gMouseEvents.mouseDownHits[slot];
    if (down)
    {
        if (hit.IsSet())
        {
            mouseDown = hit;
            SendMouseMessage(hit, "OnMouseDown");
        }
    }
    else if (held)
    {
        if (mouseDown.IsSet())
            SendMouseMessage(mouseDown, "OnMouseDrag");
    }
    else if (mouseDown.IsSet())
    {
        if (hit == mouseDown)
            SendMouseMessage(mouseDown, "OnMouseUpAsButton");
        SendMouseMessage(mouseDown, "OnMouseUp");
        mouseDown = HitInfo();
    }

    HitInfo& last = gMouseEvents.lastHits[slot];
    if (!(hit == last))
    {
        if (last.IsSet())
            SendMouseMessage(last, "OnMouseExit");
        if (hit.IsSet())
        {
            SendMouseMessage(hit, "OnMouseEnter");
            SendMouseMessage(hit, "OnMouseOver");
        }
    }
    else if (hit.IsSet())
        SendMouseMessage(hit, "OnMouseOver");
    last = hit;
}
} // namespace

void SendMouseEvents::SetMouseMoved()
{
    gMouseEvents.mouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t)
{
    for (HitInfo& hit : gMouseEvents.currentHits)
        hit = HitInfo();
    // The hit test walks the camera list; until the cameras' script API
    // exists there is no camera to see a hit, so every current hit stays empty.
    for (int32_t slot = 0; slot < kHitSlotCount; ++slot)
        SendEvents(slot, gMouseEvents.currentHits[slot]);
    gMouseEvents.mouseUsed = false;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kInputLegacyModuleImage, "QuarnEngine", "SendMouseEvents", SendMouseEvents, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.StaticMethod<&Self::SetMouseMoved>("SetMouseMoved");
    kx.StaticMethod<&Self::DoSendMouseEvents>("DoSendMouseEvents");
KX_END()
