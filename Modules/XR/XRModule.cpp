// The XR module's entry. Its start-up makes the subsystem registry, registers
// one prototype per subsystem kind and makes sure the module's services
// exist; the registry then finds plug-ins just before each graphics device.
#include "Modules/XR/PreInit/XRPreInit.h"
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/Tracing/XRTrace.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
// Lets the body of XRModuleStartup run once per engine start.
ModuleFlag gXRModuleFlag;
ModuleDescriptor gXRDescriptor;

// The XR services the VR module reaches through its Runtime/Modules slot.
class XRForVR final : public IXRForVR
{
public:
    uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t kindMask) override
    {
        // The leading :: here and in the next three methods reaches the free function; without it
        // the name would find this member, which would call itself without end.
        return ::CreateLegacyVRSubsystems(namePattern, kindMask);
    }
    bool StartLegacyVRSubsystems() override { return ::StartLegacyVRSubsystems(); }
    void StopLegacyVRSubsystems() override { ::StopLegacyVRSubsystems(); }
    void DestroyLegacyVRSubsystems() override { ::DestroyLegacyVRSubsystems(); }
    CallbackArray<>* GetFrameList(uint32_t index) override
    {
        // The array follows the list numbers 0 to 6, so its order must match theirs. Lists 7 and 8
        // pass a bool and do not fit the return type; they and 9 give null, as does a larger
        // index: 2 gives update, 7 gives null.
        XRFrameCallbacks& lists = GetXRFrameCallbacks();
        CallbackArray<>* plain[] = {&lists.earlyUpdate, &lists.earlyUpdateLate, &lists.update, &lists.fixedUpdate,
                                    &lists.frameStarted, &lists.frameComplete, &lists.postPresent};
        return index < sizeof(plain) / sizeof(plain[0]) ? plain[index] : nullptr;
    }
    IVRDevice* GetLegacyVRDevice() override { return GetLegacyVRDeviceFromShim(); }
    bool ForgetVRDevice(IVRDevice* device) override
    {
        // False tells the caller that no shim is installed and nothing was forgotten; true says
        // only that the request was passed on, not that the device was known.
        IVRDeviceShim& shim = GetIVRDeviceShim();
        if (!shim.IsInstalled())
            return false;
        shim.ForgetWrappedDevice(device);
        return true;
    }
    void SetBackupTracking(IXRInputBackupTrackingProvider* provider) override
    {
        XRInputTrackingFacade::Get().SetLegacyTracking(provider);
    }
    // Takes the provider as well, so the facade is told whose tracking to clear.
    void ClearBackupTracking(IXRInputBackupTrackingProvider* provider) override
    {
        XRInputTrackingFacade::Get().ClearLegacyTracking(provider);
    }
    bool TryGetTrackedNodePosition(int32_t node, Vector3f& out) override
    {
        return XRInputTracking::Get().TryGetNodePosition(node, out);
    }
    void SetupVRInput(const VRInputPluginEntries& entries, IVRHaptics* haptics) override
    {
        GetVRInputSubsystem().Setup(entries, haptics);
    }
    void ShutdownVRInput() override { GetVRInputSubsystem().Shutdown(); }
    void ApplyVRNodeStates(const VRNodeState* records, int32_t count) override
    {
        GetVRInputSubsystem().ApplyNodeStates(records, count);
    }
    void ApplyVRControllers(const VRControllerRecord* records, int32_t count) override
    {
        GetVRInputSubsystem().ApplyControllers(records, count);
    }
};
// Has static storage because SetXRForVR is given its address, which has to outlive the start-up
// call.
XRForVR gXRForVR;
} // namespace

// Resets the descriptor to empty on each call and returns the same address each time.
const ModuleDescriptor* GetModuleDescriptor_XR()
{
    gXRDescriptor = {nullptr, 0};
    return &gXRDescriptor;
}

// InitializeXRModule: once per engine start (the flag clears at module clean-up).
void XRModuleStartup()
{
    // A repeated call within one engine start leaves here, before any service is touched.
    if (!gXRModuleFlag.BeginStartup())
        return;
    // The frame lists come first because other XR services register on them.
    GetXRFrameCallbacks();
    // The pre-init step must come before discovery on the before-graphics-device list.
    GetXRPreInit();
    XRPreInit::EnsureRegistered();
    XRSubsystemManager& manager = GetXRSubsystemManager();
    // Follows the pre-init registration above, which keeps pre-init ahead of discovery; swapping
    // the two would reverse them.
    manager.RegisterEngineCallbacks();
    // The manager may still hold its prototypes from an earlier start, and registering again would
    // list each kind twice.
    if (manager.GetPrototypes().empty())
        RegisterXRSubsystemPrototypes(manager);
    // The returned reference is dropped; the call is made so that the instance, and with it the
    // trace interface, exists.
    GetXRTrace();
    GetXRStats();
    RegisterXRStatsInterface();
    StartXRInputListeners();
    // Comes last, so the VR module gets the slot only after the services behind it have been set
    // up.
    SetXRForVR(&gXRForVR);
}

// Tells only the flag; no service is destroyed by this function itself.
void XRModuleShutdown()
{
    gXRModuleFlag.BeginShutdown();
}
