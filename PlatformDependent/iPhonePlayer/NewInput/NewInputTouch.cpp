// The kit's touches as touchscreen state records: each finger gets an id of
// its own (1, 2, 3 …, never reused) from its first event to its last.
#include <cstring>
#include "Modules/Input/InputBackend.h"
#include "Platform/Shell/ShellTouch.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/TouchTable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char kNewInputTouchSourceFile[] = "PlatformDependent/iPhonePlayer/NewInput/NewInputTouch";
constexpr uint32_t kTouchscreenFormat = MakeInputFourCC("TOUC");

enum TouchPhaseCode : uint8_t
{
    kTouchPhaseBegan = 1,
    kTouchPhaseMoved = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCancelled = 4,
};

#pragma pack(push, 4)
struct TouchscreenStateEvent
{
    InputStateEventHeader header;
    int32_t touchId;
    float x;
    float y;
    uint8_t unused[8];
    float pressure;
    float radiusX;
    float radiusY;
    uint8_t phase;
    uint8_t reserved[2];
    uint8_t flags;
};
#pragma pack(pop)
static_assert(sizeof(TouchscreenStateEvent) == 60 && offsetof(TouchscreenStateEvent, phase) == 56);

void ReportTouchError(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kNewInputTouchSourceFile, __LINE__));
}

bool AllocateTouchId(NewInputBackend& backend, const ShellTouch* touch, int32_t& id)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(touch);
    if (backend.touchIds.find(key) != backend.touchIds.end())
    {
        ReportTouchError("Touch was already allocated");
        return false;
    }
    id = backend.lastTouchId == -1 ? 1 : int32_t(uint32_t(backend.lastTouchId) + 1u);
    backend.lastTouchId = id;
    backend.touchIds.insert(key, id);
    return true;
}

bool ReleaseTouchId(NewInputBackend& backend, const ShellTouch* touch, int32_t& id)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(touch);
    auto found = backend.touchIds.find(key);
    if (found == backend.touchIds.end())
    {
        ReportTouchError("Touch was already deallocated");
        return false;
    }
    id = found->second;
    backend.touchIds.erase(key);
    return true;
}

// The touch's id and phase code for this event; false skips the touch.
bool ResolveTouch(NewInputBackend& backend, const ShellTouch* touch, int32_t& id, uint8_t& phase)
{
    switch (touch->GetPhase())
    {
        case kShellTouchBegan:
            phase = kTouchPhaseBegan;
            return AllocateTouchId(backend, touch, id);
        case kShellTouchMoved:
        case kShellTouchStationary:
        {
            auto found = backend.touchIds.find(reinterpret_cast<uintptr_t>(touch));
            if (found == backend.touchIds.end())
            {
                // A finger whose start was never seen begins here.
                phase = kTouchPhaseBegan;
                return AllocateTouchId(backend, touch, id);
            }
            phase = kTouchPhaseMoved;
            id = found->second;
            return true;
        }
        case kShellTouchEnded:
            phase = kTouchPhaseEnded;
            return ReleaseTouchId(backend, touch, id);
        default:
            phase = kTouchPhaseCancelled;
            return ReleaseTouchId(backend, touch, id);
    }
}
} // namespace

void HandleNewInputTouches(NewInputBackend& backend, const ShellTouchSet& touches)
{
    for (uint32_t i = 0; i < touches.GetCount(); ++i)
    {
        const ShellTouch* touch = touches.At(i);
        if (touch->GetType() == kShellTouchStylus)
        {
            HandleNewInputStylusTouch(backend, *touch);
            continue;
        }
        const int32_t kitPhase = touch->GetPhase();
        if (kitPhase < 0 || kitPhase > kShellTouchCancelled)
        {
            const core::string message = Format("Unknown touch event: %d", kitPhase);
            ReportTouchError(message.c_str());
            continue;
        }
        int32_t id = 0;
        uint8_t phase = 0;
        if (!ResolveTouch(backend, touch, id, phase))
            continue;

        TouchscreenStateEvent event = {};
        event.header.header = {kInputEventState, uint16_t(sizeof(event)), uint16_t(backend.touchscreenDeviceId),
                               UptimeToInputTime(touch->GetTimestamp()), 0};
        event.header.stateFormat = kTouchscreenFormat;
        event.touchId = id;
        const ShellPoint location = touch->LocationInView(touch->GetView());
        const Vector2f position = ViewPointToScreenPixels(location.x, location.y, ShellGetTouchView());
        event.x = position.x;
        event.y = position.y;
        event.pressure = IsForceTouchAvailable() ? float(touch->GetForce()) : 1.0f;
        event.radiusX = event.radiusY = float(touch->GetMajorRadius());
        event.phase = phase;
        event.flags = touch->GetType() == kShellTouchIndirect ? 1 : 0;
        QueueInputEvent(&event.header.header);
    }
}
