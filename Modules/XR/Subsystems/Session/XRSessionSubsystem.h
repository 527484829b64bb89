#pragma once
// The session kind: manifest array "sessions". The provider gets BeginFrame
// in list 0, Update then GetTrackingState in list 4, and the player's pause
// changes (list 7); a changed tracking state raises "InvokeTrackingStateChangedEvent".
#include <cstddef>
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

// Plug-in ABI, 48 bytes; all five functions are required.
struct QuarnXRSessionProvider
{
    void* userData;
    int32_t (*GetTrackingState)(QuarnSubsystemHandle handle, void* userData);
    void (*BeginFrame)(QuarnSubsystemHandle handle, void* userData);
    void (*Update)(QuarnSubsystemHandle handle, void* userData);
    void (*OnPause)(QuarnSubsystemHandle handle, void* userData);
    void (*OnResume)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRSessionProvider) == 48);
static_assert(offsetof(QuarnXRSessionProvider, OnResume) == 40);

// Plug-in ABI: the table under the session kind's GUID.
struct IQuarnXRSession
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterSessionProvider)(QuarnSubsystemHandle handle, const QuarnXRSessionProvider* provider);
};
static_assert(sizeof(IQuarnXRSession) == 16);

struct XRSessionKind
{
    static constexpr const char* kArrayName = "sessions";
    static constexpr const char* kDescriptorClass = "XRSessionSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRSessionSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRSessionSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRSessionSubsystem final : public XRKindSubsystem<XRSessionKind>
{
public:
    XRSessionSubsystem();

    int32_t Start() override;
    // Removes the list 7, 4 and 0 entries, in that order, then the base Stop.
    void Stop() override;

    int32_t RegisterSessionProvider(const QuarnXRSessionProvider* provider);
    // List 4: Update, then the tracking state; a change raises the event.
    void UpdateStep();
    void OnPauseChanged(bool paused);

    const QuarnXRSessionProvider& GetProvider() const { return m_Provider; }
    int32_t GetTrackingState() const { return m_TrackingState; }
    int32_t GetTrackingStateFrame() const { return m_TrackingStateFrame; }

private:
    QuarnXRSessionProvider m_Provider;
    int32_t m_TrackingStateFrame = 0;
    int32_t m_TrackingState = 0;
};

using XRSessionSubsystemDescriptor = XRKindDescriptor<XRSessionKind, XRSessionSubsystem>;
