#pragma once
// Process-wide interface slots through which the core reaches optional
// modules. A module fills its slot when it starts and clears it when it
// stops; a null slot means the module is absent.
class IAnimationStateNetworkProvider;
class IAudio;
class IGlobalIllumination;
class IMGUIModule;
class IInput;
class IPhysics;
class IVRDevice;

class IAnalytics
{
public:
    virtual ~IAnalytics() = default;
    virtual void SendEvent(const char* eventName, const char* parameters) = 0;
};

void SetIAnalytics(IAnalytics* analytics);
// Forwards to the analytics interface; nothing when the slot is empty.
void SendAnalyticsEvent(const char* eventName, const char* parameters);

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);

// Nothing fills this slot; it always answers null.
void* GetUnregisteredModuleInterface();

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);

// Read by the 3D physics manager; nothing fills it.
IPhysics* GetIPhysics();

IGlobalIllumination* GetIGlobalIllumination();
void SetIGlobalIllumination(IGlobalIllumination* globalIllumination);

// The immediate-mode GUI module (Runtime/Modules/IMGUIModuleInterface.h).
IMGUIModule* GetIMGUIModule();
void SetIMGUIModule(IMGUIModule* module);

IInput* GetIInput();
void SetIInput(IInput* input);

// Write-only slots: stored, read by nothing yet.
void SetLowLevelNetworkingManager(void* manager);
void SetXRDisplayDescriptor(void* descriptor);

IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* device);

// Clears every slot.
void ResetModuleInterfacesForTests();
