#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

static_assert(alignof(core::string) == alignof(void*), "VRDeviceNameList is the default list of strings");

namespace
{
IAnalytics* gAnalytics = nullptr;
IAnimationStateNetworkProvider* gAnimationStateNetworkProvider = nullptr;
IAudio* gAudio = nullptr;
IGlobalIllumination* gGlobalIllumination = nullptr;
GIFrameStep gGIFrameStep = nullptr;
IPhysics* gPhysics = nullptr;
IPhysics2D* gPhysics2D = nullptr;
IInput* gInput = nullptr;
IMGUIModule* gIMGUIModule = nullptr;
void* gLowLevelNetworkingManager = nullptr;
IVRDeviceInitialization* gXRDisplayDescriptor = nullptr;
IVRDevice* gVRDevice = nullptr;
PhysicsModule* gPhysicsModule = nullptr;
TextRenderingModule* gTextRenderingModule = nullptr;
void* gUISystem = nullptr;
ICaptureScreenshot* gCaptureScreenshot = nullptr;
IWind* gWindManager = nullptr;
int32_t gSplashScreenState = 0;
ParticlesModule* gParticlesModule = nullptr;
PhysicsManager2D* gPhysicsManager2D = nullptr;
PhysicsRaycast* gPhysicsRaycast = nullptr;
IXRPreInit* gXRPreInit = nullptr;
IXRForVR* gXRForVR = nullptr;
IOcclusionCulling* gOcclusionCulling = nullptr;
} // namespace

void SetIAnalytics(IAnalytics* analytics)
{
    gAnalytics = analytics;
}

void SendAnalyticsEvent(const char* eventName, const char* parameters)
{
    if (gAnalytics)
        gAnalytics->SendEventWithParamsV1(core::string(eventName), parameters);
}

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider()
{
    return gAnimationStateNetworkProvider;
}

void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    gAnimationStateNetworkProvider = provider;
}

void* GetUnregisteredModuleInterface()
{
    return nullptr;
}

IAudio* GetIAudio()
{
    return gAudio;
}

void SetIAudio(IAudio* audio)
{
    gAudio = audio;
}

IPhysics* GetIPhysics()
{
    return gPhysics;
}

void SetIPhysics(IPhysics* physics)
{
    gPhysics = physics;
}

IPhysics2D* GetIPhysics2D()
{
    return gPhysics2D;
}

void SetIPhysics2D(IPhysics2D* physics)
{
    gPhysics2D = physics;
}

IGlobalIllumination* GetIGlobalIllumination()
{
    return gGlobalIllumination;
}

void SetIGlobalIllumination(IGlobalIllumination* globalIllumination)
{
    gGlobalIllumination = globalIllumination;
}

void SetGIFrameStep(GIFrameStep step)
{
    gGIFrameStep = step;
}

GIFrameStep GetGIFrameStep()
{
    return gGIFrameStep;
}

IInput* GetIInput()
{
    return gInput;
}

void SetIInput(IInput* input)
{
    gInput = input;
}

void SetLowLevelNetworkingManager(void* manager)
{
    gLowLevelNetworkingManager = manager;
}

void SetXRDisplayDescriptor(IVRDeviceInitialization* initialization)
{
    gXRDisplayDescriptor = initialization;
}

IVRDeviceInitialization* GetXRDisplayDescriptor()
{
    return gXRDisplayDescriptor;
}

IMGUIModule* GetIMGUIModule()
{
    return gIMGUIModule;
}

void SetIMGUIModule(IMGUIModule* module)
{
    gIMGUIModule = module;
}

IVRDevice* GetIVRDevice()
{
    return gVRDevice;
}

void SetIVRDevice(IVRDevice* device)
{
    gVRDevice = device;
}

namespace
{
template <class... Arguments>
void IgnoreVRDeviceArguments(const Arguments&...)
{
}

// The list's slot numbers run on without a gap from 2 to 133.
constexpr int32_t kVRDeviceSlots[] = {
#define QUARN_VR_DEVICE_SLOT(slot, Result, Name, Parameters, Arguments, Qualifier, Default) slot,
    QUARN_VR_DEVICE_OPERATIONS(QUARN_VR_DEVICE_SLOT)
#undef QUARN_VR_DEVICE_SLOT
};

constexpr bool VRDeviceSlotsRunOn()
{
    for (size_t i = 0; i < sizeof(kVRDeviceSlots) / sizeof(kVRDeviceSlots[0]); ++i)
        if (kVRDeviceSlots[i] != static_cast<int32_t>(i) + 2)
            return false;
    return true;
}
static_assert(sizeof(kVRDeviceSlots) / sizeof(kVRDeviceSlots[0]) == 132, "two destructor slots and 132 operations");
static_assert(VRDeviceSlotsRunOn(), "the VR device operations are listed in slot order");
} // namespace

#define QUARN_VR_DEVICE_DEFINE(slot, Result, Name, Parameters, Arguments, Qualifier, Default) \
    Result IVRDevice::Name Parameters Qualifier                                               \
    {                                                                                          \
        IgnoreVRDeviceArguments Arguments;                                                     \
        Default                                                                                \
    }
QUARN_VR_DEVICE_OPERATIONS(QUARN_VR_DEVICE_DEFINE)
#undef QUARN_VR_DEVICE_DEFINE

void ResetModuleInterfacesForTests()
{
    gAnalytics = nullptr;
    gAnimationStateNetworkProvider = nullptr;
    gAudio = nullptr;
    gGlobalIllumination = nullptr;
    gPhysics = nullptr;
    gPhysics2D = nullptr;
    gInput = nullptr;
    gIMGUIModule = nullptr;
    gLowLevelNetworkingManager = nullptr;
    gXRDisplayDescriptor = nullptr;
    gVRDevice = nullptr;
    gPhysicsModule = nullptr;
    gTextRenderingModule = nullptr;
    gUISystem = nullptr;
    gCaptureScreenshot = nullptr;
    gWindManager = nullptr;
    gSplashScreenState = 0;
    gParticlesModule = nullptr;
    gPhysicsManager2D = nullptr;
    gPhysicsRaycast = nullptr;
    gXRPreInit = nullptr;
    gXRForVR = nullptr;
    gOcclusionCulling = nullptr;
}

PhysicsModule* GetPhysicsModule() { return gPhysicsModule; }
void SetPhysicsModule(PhysicsModule* module) { gPhysicsModule = module; }
TextRenderingModule* GetTextRenderingModule() { return gTextRenderingModule; }
void SetTextRenderingModule(TextRenderingModule* module) { gTextRenderingModule = module; }
void SetUISystem(void* system) { gUISystem = system; }
ICaptureScreenshot* GetCaptureScreenshot() { return gCaptureScreenshot; }
void SetCaptureScreenshot(ICaptureScreenshot* capture) { gCaptureScreenshot = capture; }
IWind* GetWindManager() { return gWindManager; }
IWind* SetWindManager(IWind* manager) { return gWindManager = manager; }
ParticlesModule* GetParticlesModule() { return gParticlesModule; }
void SetParticlesModule(ParticlesModule* module) { gParticlesModule = module; }
PhysicsManager2D* GetPhysicsManager2D() { return gPhysicsManager2D; }
void SetPhysicsManager2D(PhysicsManager2D* manager) { gPhysicsManager2D = manager; }
PhysicsRaycast* GetPhysicsRaycast() { return gPhysicsRaycast; }
void SetPhysicsRaycast(PhysicsRaycast* raycast) { gPhysicsRaycast = raycast; }
void SetXRPreInit(IXRPreInit* preInit) { gXRPreInit = preInit; }
IXRPreInit* GetXRPreInitInterface() { return gXRPreInit; }
void SetXRForVR(IXRForVR* xr) { gXRForVR = xr; }
IXRForVR* GetXRForVR() { return gXRForVR; }

void* GetPhysicsExtensionInterface() { return nullptr; }
void* GetFocusChangeInterface() { return nullptr; }
ITerrainManager* GetITerrainManager() { return nullptr; }
void* GetPlayerLoopHookInterface() { return nullptr; }
IOcclusionCulling* GetOcclusionCullingInterface() { return gOcclusionCulling; }
void SetOcclusionCullingInterface(IOcclusionCulling* occlusion) { gOcclusionCulling = occlusion; }

void SetSplashScreenState(int32_t state)
{
    if (gSplashScreenState == state)
        return;
    gSplashScreenState = state;
    GlobalCallbacks::Get().splashScreenStateChanged.Invoke(state);
}

void ResetSplashScreenStateForTests() { gSplashScreenState = 0; }
