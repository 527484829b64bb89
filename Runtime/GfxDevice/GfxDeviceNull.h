#pragma once
// The null device (type 4): draws nothing and records every call it receives,
// in order, so that a player without a rendering API runs and tests can see
// what the engine asked of its device.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/dynamic_array.h"

enum class GfxDeviceCallKind : uint8_t
{
    kFinishPendingGraphicsJobs,
    kSyncRendering,
    kInvalidateState,
    kReleaseDeviceResources,
    kSetColorSpaceLinear, // value: 1 linear, 0 gamma
    kInsertPluginEvent,   // value: the plug-in's value
    kBeforePluginRender,
    kAfterPluginRender,
};

struct GfxDeviceCall
{
    GfxDeviceCallKind kind;
    uint64_t value;
};

// The operation's name ("SyncRendering").
const char* GetGfxDeviceCallName(GfxDeviceCallKind kind);

class GfxDeviceNull final : public GfxDevice
{
public:
    // Sees each call as it is recorded (tests that order device calls among others).
    using CallListener = void (*)(const GfxDeviceCall& call);

    GfxDeviceNull();

    void FinishPendingGraphicsJobs() override;
    void SyncRendering() override;
    void InvalidateState() override;
    void ReleaseDeviceResources() override;
    void SetColorSpaceLinear(bool linear) override;
    // Runs the callback at once with (value, 0): the null device has no command queue.
    void InsertPluginEvent(GfxPluginEventFunction callback, uint64_t value) override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;

    const dynamic_array<GfxDeviceCall>& GetRecordedCalls() const { return m_Calls; }
    void ClearRecordedCalls() { m_Calls.clear(); }
    void SetCallListener(CallListener listener) { m_Listener = listener; }

private:
    void Record(GfxDeviceCallKind kind, uint64_t value = 0);

    dynamic_array<GfxDeviceCall> m_Calls;
    CallListener m_Listener = nullptr;
};
