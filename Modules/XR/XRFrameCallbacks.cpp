/*
 * Connects the player loop, the frame hooks and the engine's pause event to one shared set of
 * callback lists. Constructing that set installs the static functions below, and each of them
 * fetches the set through GetXRFrameCallbacks and fires its lists. The set also holds one pending
 * graphics fence, where 0 stands for none.
 */
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Modules/XR/XRFrameCallbacks";
// The device's present timing at which the fence wait presents.
constexpr int32_t kPresentTimingBeforeFenceWait = 3;

XRFrameCallbacks* gFrameCallbacks = nullptr;

void EarlyUpdate()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdate.Invoke();
    lists.earlyUpdateLate.Invoke();
}

void Update()
{
    GetXRFrameCallbacks().update.Invoke();
}

void FixedUpdate()
{
    GetXRFrameCallbacks().fixedUpdate.Invoke();
}

void FrameStarted()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    // With nobody on list 9 the wait is skipped, and a pending fence stays pending.
    if (lists.graphicsFencePassed.GetCount() > 0)
        lists.WaitForGraphicsFence();
    lists.frameStarted.Invoke();
}

// The player calls the two hooks below only on frames it renders.
void FrameComplete()
{
    GetXRFrameCallbacks().frameComplete.Invoke();
}

void PostPresent()
{
    GetXRFrameCallbacks().postPresent.Invoke();
}

void PauseChanged(bool paused)
{
    GetXRFrameCallbacks().pauseChanged.Invoke(paused);
}

void CreateAtStartup(void*)
{
    GetXRFrameCallbacks();
}

// The pointer is cleared before the delete, so GetXRFrameCallbacks cannot hand out the object
// while it is being destroyed.
void DestroyAtCleanup(void*)
{
    XRFrameCallbacks* lists = gFrameCallbacks;
    gFrameCallbacks = nullptr;
    XRDelete(lists);
}
} // namespace

XRFrameCallbacks::XRFrameCallbacks()
{
    InstallFrameFunctions();
}

XRFrameCallbacks::~XRFrameCallbacks()
{
    CallbackArray<bool>& pause = GlobalCallbacks::Get().playerPauseChanged;
    pause.Unregister(&PauseChanged);
}

void XRFrameCallbacks::InstallFrameFunctions()
{
    RegisterPlayerLoopSystem("Initialization/XREarlyUpdate", &EarlyUpdate);
    RegisterPlayerLoopSystem("EarlyUpdate/XRUpdate", &Update);
    RegisterPlayerLoopSystem("FixedUpdate/XRFixedUpdate", &FixedUpdate);
    // The three hooks are plain assignments, so repeating them is harmless; the pause list is
    // asked first, so a second call adds no second entry.
    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    hooks.xrFrameStarted = &FrameStarted;
    hooks.xrFrameComplete = &FrameComplete;
    hooks.xrPostPresent = &PostPresent;
    CallbackArray<bool>& pause = GlobalCallbacks::Get().playerPauseChanged;
    if (!pause.IsRegistered(&PauseChanged))
        pause.Register(&PauseChanged);
}

void XRFrameCallbacks::InsertGraphicsFence()
{
    m_PendingFence = IsGfxDeviceCreated() ? GetGfxDevice().InsertCPUFence() : 0;
}

void XRFrameCallbacks::WaitForGraphicsFence()
{
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.FlushPresentIfTiming(kPresentTimingBeforeFenceWait);
        // Inserted after the possible present, so a fence made here follows it. One inserted
        // earlier through InsertGraphicsFence is waited on as it is.
        if (m_PendingFence == 0)
            InsertGraphicsFence();
        device.WaitOnCPUFence(static_cast<uint32_t>(m_PendingFence));
    }
    // Cleared before list 9 fires, so a callback there may insert the next fence without losing
    // it. The list fires even without a graphics device.
    m_PendingFence = 0;
    graphicsFencePassed.Invoke();
}

XRFrameCallbacks& GetXRFrameCallbacks()
{
    // The pointer is set only once the constructor has returned, so code run by the constructor
    // must not call this function, or it would build a second set.
    if (!gFrameCallbacks)
        gFrameCallbacks = XRNew<XRFrameCallbacks>(kSourceFile, __LINE__);
    return *gFrameCallbacks;
}

// Before the other XR services, which register on the lists.
static StaticInitCleanupEntry gXRFrameCallbacksStaticInit(&CreateAtStartup, &DestroyAtCleanup, -100);
