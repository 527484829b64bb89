/*
 * Drives a display provider plugin on the graphics thread and makes its results available to the
 * main thread. The plugin-facing functions check their arguments and pass them to the subsystem
 * behind the handle, which keeps a copy of the provider's functions over working defaults. Start,
 * the frame hooks and Stop queue provider calls through Issue. Two pairs of blocks connect the
 * threads: setup blocks carry hints to the provider, frame blocks bring status, config and layout
 * back. SwapFrameBuffers exchanges both pairs when a graphics fence has passed, so a result
 * becomes visible only after a fence follows the call that made it.
 */
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include <cmath>
#include <cstring>
#include "Modules/XR/Subsystems/Display/VRDeviceToXRDisplay.h"
#include "Modules/XR/Subsystems/Display/XRDisplayLegacy.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRScriptNotifications.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/XR/Subsystems/Display/XRDisplaySubsystem.cpp";

// Shared by all displays rather than stored in one. A new value reaches a provider when
// UpdateFrameHints next copies it into the hints.
float gRenderViewportScale = 1.0f;
float gTextureResolutionScale = 1.0f;

// These defaults fill the provider entries from construction on, so the subsystem can call each
// entry without a null check, and a function the plugin leaves out counts as success.
int32_t DefaultUpdateDisplayState(QuarnSubsystemHandle, void*, XRDisplayState*)
{
    return kXRSuccess;
}
int32_t DefaultReportFrameAge(QuarnSubsystemHandle, void*, const XRFrameLayout*, float, float)
{
    return kXRSuccess;
}
int32_t DefaultStartGraphicsThread(QuarnSubsystemHandle, void*, XRFrameConfig*)
{
    return kXRSuccess;
}
int32_t DefaultProviderCall(QuarnSubsystemHandle, void*)
{
    return kXRSuccess;
}
// Leaves the layout untouched, so without a provider the frame keeps zero render passes.
int32_t DefaultFillNextFrame(QuarnSubsystemHandle, void*, const XRFrameHints*, XRFrameLayout*)
{
    return kXRSuccess;
}

XRDisplaySubsystem* DisplayOf(QuarnSubsystemHandle handle)
{
    return static_cast<XRDisplaySubsystem*>(static_cast<XRSubsystem*>(handle));
}

// A null source leaves the target as it is. This is what keeps the defaults in place when a plugin
// registers only some functions.
template <class T>
void CopyIfSet(T& target, T source)
{
    if (source)
        target = source;
}

// ---- IQuarnXRDisplay ----

int32_t RegisterDisplayStateProvider(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProvider* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    // The functions are copied out of the struct, so the caller may pass one from its stack, as
    // the legacy adapters do.
    DisplayOf(handle)->SetStateProvider(*provider);
    return kXRSuccess;
}

int32_t RegisterDisplayFrameProvider(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProvider* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    DisplayOf(handle)->SetFrameProvider(*provider);
    return kXRSuccess;
}

int32_t CreateTexture(QuarnSubsystemHandle handle, const XRTextureDesc* desc, uint32_t* outId)
{
    // The None formats are the highest values accepted; anything above them is refused before it
    // can reach the texture manager.
    if (!handle || !desc || !outId || desc->colorFormat > kXRColorFormatNone || desc->depthFormat > kXRDepthFormatNone)
        return kXRInvalidArguments;
    // A request that does not fit the queue is refused; nothing is written.
    return DisplayOf(handle)->GetTextureManager().RequestCreateTexture(*desc, outId) ? kXRSuccess : kXRFailure;
}

int32_t QueryTextureDesc(QuarnSubsystemHandle handle, uint32_t id, XRTextureDesc* out)
{
    if (!handle || !out)
        return kXRInvalidArguments;
    return DisplayOf(handle)->GetTextureManager().QueryTextureDesc(id, out) ? kXRSuccess : kXRFailure;
}

int32_t DestroyTexture(QuarnSubsystemHandle handle, uint32_t id)
{
    if (!handle)
        return kXRInvalidArguments;
    // Id 0 is reported as a failure, not as an invalid argument.
    if (id == 0)
        return kXRFailure;
    return DisplayOf(handle)->GetTextureManager().RequestDestroyTexture(id) ? kXRSuccess : kXRFailure;
}

int32_t GetLegacyNativePointer(QuarnSubsystemHandle /*handle*/, void** out)
{
    if (!out)
        return kXRInvalidArguments;
    // The device is global, so the handle plays no part. Without a device the call fails and the
    // output is left unwritten.
    const IVRDevice* device = GetIVRDevice();
    if (!device)
        return kXRFailure;
    // The second native device takes precedence; the first is the fallback when there is none.
    void* second = device->GetNativeDevice2();
    *out = second ? second : device->GetNativeDevice();
    return kXRSuccess;
}

void FillDisplayInterface(void* memory)
{
    FillXRDisplayInterface(*static_cast<IQuarnXRDisplay*>(memory));
}
} // namespace

// Visible outside this file because the legacy tables copy their shared entries from a table
// filled here.
void FillXRDisplayInterface(IQuarnXRDisplay& table)
{
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterDisplayStateProvider = &RegisterDisplayStateProvider;
    table.RegisterDisplayFrameProvider = &RegisterDisplayFrameProvider;
    table.CreateTexture = &CreateTexture;
    table.QueryTextureDesc = &QueryTextureDesc;
    table.DestroyTexture = &DestroyTexture;
    table.GetLegacyNativePointer = &GetLegacyNativePointer;
}

namespace
{
// ---- Frame list hooks ----

template <void (XRDisplaySubsystem::*Step)()>
void DisplayStep(void* display)
{
    (static_cast<XRDisplaySubsystem*>(display)->*Step)();
}
} // namespace

float GetXRRenderViewportScale()
{
    return gRenderViewportScale;
}
void SetXRRenderViewportScale(float scale)
{
    gRenderViewportScale = scale;
}
float GetXRTextureResolutionScale()
{
    return gTextureResolutionScale;
}
void SetXRTextureResolutionScale(float scale)
{
    gTextureResolutionScale = scale;
}

void XRDisplayKind::RegisterInterface()
{
    // The current interface goes first, as RegisterXRDisplayLegacyInterfaces requires. The size
    // must match the type FillDisplayInterface casts to.
    RegisterXRKindInterface(kXRDisplaySubsystemGUID, sizeof(IQuarnXRDisplay), &FillDisplayInterface);
    RegisterXRDisplayLegacyInterfaces();
}

XRSubsystemDescriptor* CreateXRDisplayPrototype()
{
    return XRNew<XRDisplaySubsystemDescriptor>(__FILE__, __LINE__);
}

// ---- Descriptor ----

XRSubsystem* XRDisplaySubsystemDescriptor::CreateInstance() const
{
    return XRNew<XRDisplaySubsystem>(__FILE__, __LINE__);
}

XRJsonObject* XRDisplaySubsystemDescriptor::CreateJsonObject(const char* manifestText) const
{
    auto* object = XRNew<XRKindJsonObject<XRDisplaySubsystemDescriptor>>(__FILE__, __LINE__, XRDisplayKind::kArrayName);
    object->Read(manifestText, XRDisplayKind::kDescriptorClass);
    return object;
}

// The last adopted descriptor replaces the published one. If A is adopted and then B, releasing A
// leaves B published, while releasing B publishes null.
void XRDisplaySubsystemDescriptor::OnAdopted()
{
    SetXRDisplayDescriptor(this);
}

void XRDisplaySubsystemDescriptor::OnReleased()
{
    // A later adopted descriptor stays published.
    if (GetXRDisplayDescriptor() == this)
        SetXRDisplayDescriptor(nullptr);
}

void XRDisplaySubsystemDescriptor::LoadDeviceByName(const char* /*name*/)
{
    // Loads nothing: the name is ignored and the caller gets a warning only.
    SubmitLogEntry(MakeLogEntry("Use SubsystemManager to load XR devices.", kLogModeWarningWithFileLine, kSourceFile, __LINE__));
}

// Replaces whatever the list held. Ids keep the order of the manager's descriptors and appear
// once: a, b, a gives a, b. The descriptors are not filtered by kind here.
void XRDisplaySubsystemDescriptor::GetSupportedDevices(VRDeviceNameList& devices)
{
    devices.clear();
    for (const XRSubsystemDescriptor* descriptor : GetXRSubsystemManager().GetNativeDescriptors())
    {
        bool listed = false;
        for (const core::string& id : devices)
            listed = listed || id == descriptor->GetId();
        if (!listed)
            devices.push_back(descriptor->GetId());
    }
}

void XRDisplaySubsystemDescriptor::SetEnabled(bool /*enabled*/)
{
    SubmitLogEntry(MakeLogEntry("XRSettings.enabled is deprecated: Use XRDisplaySubsystem.Start() and XRDisplaySubsystem.Stop().",
                                kLogModeWarningWithFileLine, kSourceFile, __LINE__));
}

// ---- Subsystem ----

XRDisplaySubsystem::XRDisplaySubsystem()
    : m_StateProvider{nullptr, &DefaultUpdateDisplayState, &DefaultReportFrameAge},
      m_FrameProvider{nullptr, &DefaultStartGraphicsThread, &DefaultProviderCall, &DefaultFillNextFrame, &DefaultProviderCall}
{
    // Zeroed blocks give readers defined values before the first fill: no render passes, no
    // changed bits, fill time zero.
    std::memset(static_cast<void*>(m_SetupBlocks), 0, sizeof(m_SetupBlocks));
    std::memset(static_cast<void*>(m_FrameBlocks), 0, sizeof(m_FrameBlocks));
    for (SetupBlock& block : m_SetupBlocks)
    {
        // Both blocks point at the member, not at a copy, so a provider registered later is seen
        // through either. The whole-block copy in SwapFrameBuffers preserves these pointers.
        block.provider = &m_FrameProvider;
        block.handle = GetHandle();
    }
    m_Front = &m_SetupBlocks[0];
    m_Back = &m_SetupBlocks[1];
    m_Current = &m_FrameBlocks[0];
    m_Next = &m_FrameBlocks[1];
    // Graphics thread callbacks receive the address of this record and find the display through
    // it. Its config stays empty until RunStart fills it.
    m_CallRecord = {this, {}};
}

XRDisplaySubsystem::~XRDisplaySubsystem()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    if (m_PauseHandlerRegistered)
        lists.pauseChanged.Unregister(&OnPauseChanged, this);
    // A display destroyed without Shutdown leaves no answers behind.
    VRDeviceToXRDisplay::Unregister(*this);
    // Done whether or not the display was stopped, because the lists hold this object as a raw
    // context pointer.
    UnregisterFrameCallbacks();
}

// The user data is always replaced, the functions only where the new provider sets them.
void XRDisplaySubsystem::SetStateProvider(const QuarnXRDisplayStateProvider& provider)
{
    m_StateProvider.userData = provider.userData;
    CopyIfSet(m_StateProvider.UpdateDisplayState, provider.UpdateDisplayState);
    CopyIfSet(m_StateProvider.ReportFrameAge, provider.ReportFrameAge);
}

void XRDisplaySubsystem::SetFrameProvider(const QuarnXRDisplayFrameProvider& provider)
{
    m_FrameProvider.userData = provider.userData;
    CopyIfSet(m_FrameProvider.StartGraphicsThread, provider.StartGraphicsThread);
    CopyIfSet(m_FrameProvider.SubmitFrame, provider.SubmitFrame);
    CopyIfSet(m_FrameProvider.FillNextFrame, provider.FillNextFrame);
    CopyIfSet(m_FrameProvider.StopGraphicsThread, provider.StopGraphicsThread);
}

// Registered from Initialize to Shutdown rather than from Start to Stop, since it must still be
// listening to restart a display that a pause has stopped. Repeated notifications do no harm, as
// Start and Stop return early when there is nothing to do.
void XRDisplaySubsystem::OnPauseChanged(void* display, bool paused)
{
    XRDisplaySubsystem& self = *static_cast<XRDisplaySubsystem*>(display);
    if (paused)
        self.Stop();
    else
        self.Start();
}

int32_t XRDisplaySubsystem::Initialize()
{
    const int32_t result = BaseInitialize();
    if (result != kXRSuccess)
        return result;
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    // The flag keeps a repeated Initialize from adding the handler twice, and tells Shutdown and
    // the destructor whether there is one to remove.
    if (!m_PauseHandlerRegistered)
    {
        lists.pauseChanged.Register(&OnPauseChanged, this);
        m_PauseHandlerRegistered = true;
    }
    // The legacy VR bridge: its frame hints update comes first on list 4.
    VRDeviceToXRDisplay::Register(*this);
    return kXRSuccess;
}

// Each hook is a separate DisplayStep function with this display as context.
// UnregisterFrameCallbacks must name the same list, function and display for every entry added
// here.
void XRDisplaySubsystem::RegisterFrameCallbacks()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdateLate.Register(&DisplayStep<&XRDisplaySubsystem::UpdateState>, this);
    lists.frameStarted.Register(&DisplayStep<&XRDisplaySubsystem::CheckGraphicsThread>, this);
    lists.frameComplete.Register(&DisplayStep<&XRDisplaySubsystem::IssueSubmit>, this);
    lists.postPresent.Register(&DisplayStep<&XRDisplaySubsystem::IssueFill>, this);
    lists.graphicsFencePassed.Register(&DisplayStep<&XRDisplaySubsystem::SwapFrameBuffers>, this);
}

void XRDisplaySubsystem::UnregisterFrameCallbacks()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.graphicsFencePassed.Unregister(&DisplayStep<&XRDisplaySubsystem::SwapFrameBuffers>, this);
    lists.frameComplete.Unregister(&DisplayStep<&XRDisplaySubsystem::IssueSubmit>, this);
    lists.postPresent.Unregister(&DisplayStep<&XRDisplaySubsystem::IssueFill>, this);
    lists.frameStarted.Unregister(&DisplayStep<&XRDisplaySubsystem::CheckGraphicsThread>, this);
    lists.earlyUpdateLate.Unregister(&DisplayStep<&XRDisplaySubsystem::UpdateState>, this);
}

// Success means that the start was queued, not that the provider accepted it. The provider's own
// result goes into the frame block's status, and CheckGraphicsThread stops the display if it is a
// failure.
int32_t XRDisplaySubsystem::Start()
{
    if (IsRunning())
        return kXRSuccess;
    const int32_t result = BaseStart();
    if (result != kXRSuccess)
        return result;
    // Comes before the first fence, because SwapFrameBuffers hangs on graphicsFencePassed and has
    // to be registered to publish the result of the start call.
    RegisterFrameCallbacks();
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    Issue(kCallStart);
    lists.InsertGraphicsFence();
    // The start call must have finished before the first fill is queued. The fill gets a fence
    // too, but nobody waits for it here.
    lists.WaitForGraphicsFence();
    Issue(kCallFill);
    lists.InsertGraphicsFence();
    return kXRSuccess;
}

void XRDisplaySubsystem::Stop()
{
    if (!IsRunning())
        return;
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    Issue(kCallStop);
    lists.InsertGraphicsFence();
    // Waits while the hooks are still registered, so the provider's stop has run before the base
    // state changes and the hooks go.
    lists.WaitForGraphicsFence();
    BaseStop();
    UnregisterFrameCallbacks();
}

// The order matters: stop the provider, detach the VR bridge, then let the graphics thread pass a
// last fence before the base shuts down. The textures go last, when no queued provider call can
// still use them.
void XRDisplaySubsystem::Shutdown()
{
    if (IsRunning())
        Stop();
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    VRDeviceToXRDisplay::Unregister(*this);
    lists.InsertGraphicsFence();
    lists.WaitForGraphicsFence();
    BaseShutdown();
    if (m_PauseHandlerRegistered)
    {
        lists.pauseChanged.Unregister(&OnPauseChanged, this);
        m_PauseHandlerRegistered = false;
    }
    m_Textures.DestroyAll();
}

// ---- Main thread, per frame ----

void XRDisplaySubsystem::UpdateState()
{
    // Runs first and on every update, even if the provider's state call then fails.
    m_Textures.RegisterPending();
    // The provider writes straight into m_State, so the old value must be saved to detect a
    // change. Only a successful call that changes the byte notifies anyone.
    const uint8_t focusLost = m_State.focusLost;
    if (m_StateProvider.UpdateDisplayState(GetHandle(), m_StateProvider.userData, &m_State) != kXRSuccess || m_State.focusLost == focusLost)
        return;
    const bool lost = m_State.focusLost != 0;
    GetXRFrameCallbacks().focusChanged.Invoke(lost);
    // Scripts are told whether the display has focus, the opposite of the native callback. When
    // the byte goes from 0 to 1, focusChanged receives true and scripts receive false.
    NotifyXRScriptsWithBool("QuarnEngine.Experimental.XR", "XRDisplaySubsystem", "InvokeDisplayFocusChanged", !lost);
}

void XRDisplaySubsystem::UpdateFrameHints()
{
    XRFrameHints hints;
    // Values whose source is missing stay zero: without a main camera both clip planes are 0.
    std::memset(&hints, 0, sizeof(hints));
    const XRFrameLayout& layout = m_Current->layout;
    // Single pass needs one culling result for both eyes. Two passes with culling indices 0 and 0
    // qualify, 0 and 1 do not. Before the first fill the zeroed layout compares 0 with 0 and
    // qualifies.
    const bool oneCulling = layout.renderPassCount == 1 || layout.renderPasses[0].cullingViewIndex == layout.renderPasses[1].cullingViewIndex;
    const XRSubsystemManager* manager = GetXRSubsystemManagerPtr();
    hints.singlePassAllowed = manager && manager->HasDisplayDescriptor() && m_Current->config.noSinglePass == 0 && oneCulling;
    const float s = GetXRRenderViewportScale();
    hints.viewport = Rectf(0.0f, 0.0f, s, s);
    hints.textureResolutionScale = GetXRTextureResolutionScale();
    if (const Camera* camera = static_cast<const Camera*>(FindMainCamera()))
    {
        hints.nearPlane = camera->GetNear();
        hints.farPlane = camera->GetFar();
    }
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        hints.linearColorSpace = settings->GetColorSpace() == 1;
        hints.no32BitDisplayBuffer = !settings->m_Use32BitDisplayBuffer;
    }

    XRFrameHints& back = m_Back->hints;
    // Starts from the bits already set, so a change noted earlier is not lost when hints are
    // updated several times before a swap.
    uint64_t changed = back.changedMask;
    if (hints.singlePassAllowed != back.singlePassAllowed)
        changed |= kXRHintSinglePassChanged;
    const float now[4] = {hints.viewport.x, hints.viewport.y, hints.viewport.width, hints.viewport.height};
    const float before[4] = {back.viewport.x, back.viewport.y, back.viewport.width, back.viewport.height};
    // Differences up to 1e-4 set no bit: going from 1.0 to 0.99995 goes unmarked, though the new
    // value is still copied below. Clip planes and colour settings are also copied without a bit
    // of their own.
    for (int32_t i = 0; i < 4; ++i)
        if (std::fabs(now[i] - before[i]) > 1e-4f)
            changed |= kXRHintViewportChanged;
    if (std::fabs(hints.textureResolutionScale - back.textureResolutionScale) > 1e-6f)
        changed |= kXRHintScaleChanged;
    // Stops short of the mask, which is written separately because the fresh hints hold zero
    // there.
    std::memcpy(&back, &hints, offsetof(XRFrameHints, changedMask));
    back.changedMask = changed;
}

void XRDisplaySubsystem::SwapFrameBuffers()
{
    // The back block, with the latest hints, becomes the one the graphics thread reads. Copying it
    // into the new back block gives UpdateFrameHints the values last handed over to compare with,
    // and clearing the mask there hands over each change once.
    SetupBlock* front = m_Back;
    m_Back = m_Front;
    m_Front = front;
    *m_Back = *m_Front;
    m_Back->hints.changedMask = 0;

    // The finished frame becomes current and is copied into the next one, so a provider that
    // changes only part of the layout builds on the last. A failed status is carried along too,
    // which makes RunSubmit and RunFill skip their calls until RunStart sets it anew.
    FrameBlock* current = m_Next;
    m_Next = m_Current;
    m_Current = current;
    *m_Next = *m_Current;
}

void XRDisplaySubsystem::CheckGraphicsThread()
{
    if (m_Current->status != kXRSuccess)
    {
        ConsolePrintf("Error on graphics thread: %d\n", m_Current->status);
        // Stopping also removes this hook, so the error is not printed again every frame.
        Stop();
        return;
    }
    const float age = float(GetTimeSinceStartup() - m_Current->fillTime);
    const float threshold = m_Current->config.frameAgeThreshold;
    // The limit is inclusive: with a threshold of 0.5, an age of 0.5 is reported and 0.25 is not.
    // A threshold of 0 reports at every check.
    if (threshold <= age)
        m_StateProvider.ReportFrameAge(GetHandle(), m_StateProvider.userData, &m_Current->layout, age, threshold);
}

void XRDisplaySubsystem::IssueSubmit()
{
    Issue(kCallSubmit);
}

void XRDisplaySubsystem::IssueFill()
{
    Issue(kCallFill);
    // Without this fence the new layout would not be swapped in for the main thread.
    GetXRFrameCallbacks().InsertGraphicsFence();
}

// Combines the bits over all passes and views. One pass with two views on slices 0 and 1 sets both
// bits; two passes with a single view on slice 0 set none.
uint32_t XRDisplaySubsystem::GetFrameShape() const
{
    uint32_t shape = 0;
    const XRFrameLayout& layout = m_Current->layout;
    for (int32_t pass = 0; pass < GetRenderPassCount(); ++pass)
    {
        const int32_t views = GetEyeViewCount(pass);
        if (views > 1)
            shape |= kXRFrameShapeMultipleEyeViews;
        for (int32_t view = 0; view < views; ++view)
            if (layout.renderPasses[pass].eyes[view].textureArraySlice != 0)
                shape |= kXRFrameShapeArraySlices;
    }
    return shape;
}

// The count comes from the provider, so it is clamped before it is used as an array bound: -1
// gives 0, and anything above the maximum gives the maximum.
int32_t XRDisplaySubsystem::GetRenderPassCount() const
{
    const int32_t count = m_Current->layout.renderPassCount;
    return count < 0 ? 0 : (count > kXRMaxRenderPasses ? kXRMaxRenderPasses : count);
}

int32_t XRDisplaySubsystem::GetEyeViewCount(int32_t pass) const
{
    // A pass outside the clamped range has no views, so loops over it simply do nothing.
    if (pass < 0 || pass >= GetRenderPassCount())
        return 0;
    const int32_t count = m_Current->layout.renderPasses[pass].eyeViewCount;
    return count < 0 ? 0 : (count > kXRMaxEyeViews ? kXRMaxEyeViews : count);
}

// An index out of range yields an all-zero view instead of reading past the array.
XRCullingViewDesc XRDisplaySubsystem::GetCullingView(int32_t index) const
{
    XRCullingViewDesc view;
    if (index >= 0 && index < kXRMaxCullingViews)
        std::memcpy(static_cast<void*>(&view), &m_Current->layout.cullingViews[index], sizeof(view));
    else
        std::memset(static_cast<void*>(&view), 0, sizeof(view));
    return view;
}

// ---- Graphics thread ----

void XRDisplaySubsystem::Issue(GraphicsCall call)
{
    // Indexed by GraphicsCall, so the order here must match the enumerators' values.
    static const GfxMarkerCallback kCalls[] = {&RunOnGraphicsThread<kCallStart>, &RunOnGraphicsThread<kCallSubmit>,
                                               &RunOnGraphicsThread<kCallFill>, &RunOnGraphicsThread<kCallStop>};
    // With no graphics device the call runs at once on the calling thread. Otherwise only the
    // record's address is queued, so the display must outlive the call; the waits in Stop and
    // Shutdown serve that.
    if (IsGfxDeviceCreated())
        GetGfxDevice().InsertCallbackWithData(kCalls[call], 0, &m_CallRecord, 0);
    else
        kCalls[call](0, &m_CallRecord);
}

template <XRDisplaySubsystem::GraphicsCall Call>
void XRDisplaySubsystem::RunOnGraphicsThread(int32_t /*eventId*/, void* record)
{
    XRDisplaySubsystem& self = *static_cast<GraphicsCallRecord*>(record)->display;
    switch (Call)
    {
    case kCallStart: self.RunStart(); break;
    case kCallSubmit: self.RunSubmit(); break;
    case kCallFill: self.RunFill(); break;
    case kCallStop: self.RunStop(); break;
    }
}

// Reads the config from the call record, not from a frame block, because the frame blocks change
// places with every swap. Must be paired with AfterProviderCall around the same provider call.
void XRDisplaySubsystem::BeforeProviderCall() const
{
    if (m_CallRecord.config.resetDeviceState != 0 && IsGfxDeviceCreated())
        GetRealGfxDevice().BeforePluginRender();
}

void XRDisplaySubsystem::AfterProviderCall() const
{
    if (m_CallRecord.config.resetDeviceState != 0 && IsGfxDeviceCreated())
        GetRealGfxDevice().AfterPluginRender();
}

void XRDisplaySubsystem::RunStart()
{
    FrameBlock& next = *m_Next;
    // Overwrites the status without looking at it, so a new start clears an earlier failure. The
    // call is not wrapped in BeforeProviderCall, since the config that asks for it is only being
    // filled in here.
    next.status = m_FrameProvider.StartGraphicsThread(GetHandle(), m_FrameProvider.userData, &next.config);
    m_CallRecord.config = next.config;
}

void XRDisplaySubsystem::RunSubmit()
{
    FrameBlock& next = *m_Next;
    if (next.status != kXRSuccess)
        return;
    BeforeProviderCall();
    next.status = m_FrameProvider.SubmitFrame(GetHandle(), m_FrameProvider.userData);
    AfterProviderCall();
}

void XRDisplaySubsystem::RunFill()
{
    FrameBlock& next = *m_Next;
    if (next.status != kXRSuccess)
        return;
    BeforeProviderCall();
    // Works on a copy, so the override below leaves the front block as the main thread wrote it.
    XRFrameHints hints = m_Front->hints;
    // The main thread derives its hint from the current frame block, which may not have held this
    // config yet; the check here enforces it for every fill.
    if (m_CallRecord.config.noSinglePass != 0)
        hints.singlePassAllowed = 0;
    next.status = m_FrameProvider.FillNextFrame(GetHandle(), m_FrameProvider.userData, &hints, &next.layout);
    next.fillTime = GetTimeSinceStartup();
    AfterProviderCall();
    // Records which viewport this layout was made for, as the main thread may have moved on to
    // another by the time it reads the layout.
    next.viewportHint = m_Front->hints.viewport;
}

void XRDisplaySubsystem::RunStop()
{
    // Called even after a failure, so the provider can still release what it set up. The status
    // left here lasts until the next RunStart.
    m_Next->status = m_FrameProvider.StopGraphicsThread(GetHandle(), m_FrameProvider.userData);
}
