#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
IAnalytics* gAnalytics = nullptr;
IAnimationStateNetworkProvider* gAnimationStateNetworkProvider = nullptr;
IAudio* gAudio = nullptr;
IGlobalIllumination* gGlobalIllumination = nullptr;
IPhysics* gPhysics = nullptr;
IPhysics2D* gPhysics2D = nullptr;
IInput* gInput = nullptr;
IMGUIModule* gIMGUIModule = nullptr;
void* gLowLevelNetworkingManager = nullptr;
void* gXRDisplayDescriptor = nullptr;
IVRDevice* gVRDevice = nullptr;
} // namespace

void SetIAnalytics(IAnalytics* analytics)
{
    gAnalytics = analytics;
}

void SendAnalyticsEvent(const char* eventName, const char* parameters)
{
    if (gAnalytics)
        gAnalytics->SendEvent(eventName, parameters);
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

void SetXRDisplayDescriptor(void* descriptor)
{
    gXRDisplayDescriptor = descriptor;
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
}
