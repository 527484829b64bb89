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
    kHandleInvalidState,  // value: 1 recovered
    kSetSRGBWrite,        // value: 1 on
    kBeginFrame,
    kEndFrame,
    kResetFrameStats,
    kSetActiveDisplay,    // value: the display
    kSetStereoActiveEye,  // value: the eye
    kPresentFrame,
    kFlushPresentIfTiming, // value: the timing
    kSetBackBufferActive,
    kCreateRenderSurface, // value: 1 colour, 0 depth
    kDestroyRenderSurface,
    kDeleteTexture,       // value: the texture id
    kSetRenderTargets,    // value: the colour surface count
};

struct GfxDeviceCall
{
    GfxDeviceCallKind kind;
    uint64_t value;
};

// The operation's name ("SyncRendering").
const char* GetGfxDeviceCallName(GfxDeviceCallKind kind);

class GfxDeviceNull : public GfxDevice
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

    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void BeginFrame() override;
    void EndFrame() override;
    bool IsInsideFrame() const override { return m_InsideFrame; }
    // 1 (present now) unless a test chose another decision.
    int32_t GetPresentDecision() override { return m_PresentDecision; }
    void ResetFrameStats() override;
    void SetActiveDisplay(int32_t displayIndex) override;
    void SetStereoActiveEye(int32_t eye) override;
    void PresentFrame() override;
    void FlushPresentIfTiming(int32_t timing) override;
    void SetBackBufferActive() override;
    RenderSurfaceBase* CreateRenderSurfaceWithoutStorage(bool color, const RenderSurfaceDesc& desc) override;
    void DestroyRenderSurface(RenderSurfaceBase* surface) override;
    void DeleteTexture(TextureID id) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // The set-up of the last SetRenderTargets.
    const RenderTargetSetup& GetLastRenderTargets() const { return m_LastRenderTargets; }

    int32_t GetActiveDisplay() const { return m_ActiveDisplay; }
    int32_t GetStereoActiveEye() const { return m_Eye; }
    uint32_t GetPresentCount() const { return m_Presents; }
    // Test switches: the device's state, whether it recovers, its present decision.
    void SetValidState(bool valid) { m_Valid = valid; }
    void SetRecoverable(bool recoverable) { m_Recoverable = recoverable; }
    void SetPresentDecision(int32_t decision) { m_PresentDecision = decision; }
    // Off: calls are not kept (long runs); the listener still sees them.
    void SetRecording(bool recording) { m_Recording = recording; }

    const dynamic_array<GfxDeviceCall>& GetRecordedCalls() const { return m_Calls; }
    void ClearRecordedCalls() { m_Calls.clear(); }
    void SetCallListener(CallListener listener) { m_Listener = listener; }

private:
    void Record(GfxDeviceCallKind kind, uint64_t value = 0);

    dynamic_array<GfxDeviceCall> m_Calls;
    RenderTargetSetup m_LastRenderTargets;
    CallListener m_Listener = nullptr;
    bool m_Recording = true;
    bool m_Valid = true;
    bool m_Recoverable = false;
    bool m_SRGBWrite = false;
    bool m_InsideFrame = false;
    int32_t m_PresentDecision = 1;
    int32_t m_ActiveDisplay = 0;
    int32_t m_Eye = 0;
    uint32_t m_Presents = 0;
};
