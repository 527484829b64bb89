// The VR module's entry and the VRModule object.
#include "Modules/VR/VRModule.h"
#include "Modules/VR/Cardboard/VRDaydream.h"
#include "Modules/VR/Vuforia/VRVuforia.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kVRModuleSourceFile = "Modules/VR/VRModule.cpp";

ModuleFlag gVRModuleFlag;
ModuleDescriptor gVRDescriptor;
VRModule* gModule = nullptr;
VRModule::DeviceLoadedRecorder gDeviceLoadedRecorder = nullptr;

void LogWarning(const core::string& message, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kVRModuleSourceFile, line));
}

VRDeviceDefinition MakeBuiltin(const char* name, const char* secondName)
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strncpy(definition.name, name, kVRNameLength - 1);
    std::strncpy(definition.secondName, secondName, kVRNameLength - 1);
    return definition;
}

void DestroyDevice(VRDevice* device)
{
    // Under the XR device shim the shim stays registered and drops the device.
    IXRForVR* xr = GetXRForVR();
    if (!xr || !xr->ForgetVRDevice(device))
        SetIVRDevice(nullptr);
    device->~VRDevice();
    FreeMemory(device, kMemVR);
}

// The hooks: each does nothing without the module.
void CreateDeviceBeforeGraphicsHook()
{
    if (gModule)
        gModule->CreateDeviceBeforeGraphics();
}
void StopIfActiveHook()
{
    if (gModule)
        if (VRDevice* device = GetLegacyVRDevice())
            device->StopIfActive();
}
void EnsureDeviceInitializedHook()
{
    if (gModule)
        gModule->EnsureDeviceInitialized();
}
void UnloadHook()
{
    if (gModule)
        gModule->CancelRequestAndUnload();
}
void ApplyAudioDriversHook()
{
    if (gModule)
        if (VRDevice* device = GetLegacyVRDevice())
            device->ApplyAudioDrivers();
}
void ModuleUpdateHook()
{
    if (gModule)
        gModule->Update();
}
void SceneLoadedHook(RuntimeScene*, AwakeFromLoadQueue&, int32_t loadMode)
{
    // A single-scene load replaces the tracked objects: their poses go.
    if (loadMode == 0)
        if (VRDevice* device = GetLegacyVRDevice())
            device->ResetInput();
}

template <class... Args>
void RegisterOnce(CallbackArray<Args...>& list, void (*function)(Args...))
{
    if (!list.IsRegistered(function))
        list.Register(function);
}
} // namespace

VRDevice* GetLegacyVRDevice()
{
    IXRForVR* xr = GetXRForVR();
    return dynamic_cast<VRDevice*>(xr ? xr->GetLegacyVRDevice() : GetIVRDevice());
}

void RegisterBuiltinVRDevices()
{
    RegisterVRPluginInterface();
    VRPluginInterface* table = GetVRPluginInterface();

    VRDaydream::RegisterCardboardDevice();
    VRVuforia::RegisterVuforiaDevice();
    const VRDeviceDefinition none = MakeBuiltin("None", "None");
    table->registerDeviceDefinition(&none);
}

VRModule::VRModule() : m_RequestedDeviceNames(kMemVR), m_LoadedDeviceName("None")
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RegisterOnce(callbacks.initializedGfxDevice, &CreateDeviceBeforeGraphicsHook);
    RegisterOnce(callbacks.playerCleanup, &StopIfActiveHook);
    RegisterOnce(callbacks.unfired40, &EnsureDeviceInitializedHook);
    RegisterOnce(callbacks.beforeLoadFirstScene, &EnsureDeviceInitializedHook);
    RegisterOnce(callbacks.unfired42, &UnloadHook);
    RegisterOnce(callbacks.audioConfigurationChanged, &ApplyAudioDriversHook);
    if (IXRForVR* xr = GetXRForVR())
        if (CallbackArray<>* list = xr->GetFrameList(1))
            list->Register(&ModuleUpdateHook);
    callbacks.sceneLoadedAfterAwake.Register(&SceneLoadedHook);
}

VRModule::~VRModule()
{
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Unregister(&SceneLoadedHook);
    UnloadDevice();
}

void VRModule::Create()
{
    if (gModule)
        return;
    gModule = new (AllocateMemory(sizeof(VRModule), alignof(VRModule), kMemVR, 0, kVRModuleSourceFile, __LINE__)) VRModule();
}

void VRModule::Destroy()
{
    VRModule* module = gModule;
    if (!module)
        return;
    module->~VRModule();
    FreeMemory(module, kMemVR);
    gModule = nullptr;
}

VRModule* VRModule::Get()
{
    return gModule;
}

void VRModule::SetDeviceLoadedRecorderForTests(DeviceLoadedRecorder recorder)
{
    gDeviceLoadedRecorder = recorder;
}

void VRModule::RequestDeviceChange(const dynamic_array<core::string>& names, bool enable, bool warnIfAlreadyLoaded)
{
    VRModule* module = gModule;
    if (!module)
        return;
    if (VRDevice* device = GetLegacyVRDevice(); device && device->GetPluginFlag185())
    {
        LogWarning(Format("VRDevice %s cannot be unloaded on this platform. Requested VRDevice %s will not be loaded.", device->GetDeviceName().c_str(),
                          names.empty() ? "" : names[0].c_str()),
                   __LINE__);
        return;
    }
    module->m_LoadRequested = true;
    module->m_RequestedDeviceNames = names;
    module->m_EnableAfterLoad = enable;
    module->m_WarnIfAlreadyLoaded = warnIfAlreadyLoaded;
}

void VRModule::CreateDeviceBeforeGraphics()
{
    RegisterBuiltinVRDevices();
    LoadDevice(GetRequestedVRDeviceNames(), false);
}

void VRModule::EnsureDeviceInitialized()
{
    VRDevice* device = GetLegacyVRDevice();
    if (device)
    {
        const dynamic_array<core::string> requested = GetRequestedVRDeviceNames();
        if (requested.empty() || device->GetDeviceName() != requested[0])
        {
            UnloadDevice();
            device = nullptr;
        }
    }
    if (m_DeviceInitialized)
        return;
    if (device)
    {
        m_DeviceInitialized = device->Initialize(!m_LoadRequested || m_EnableAfterLoad);
        if (m_DeviceInitialized)
            return;
    }
    LoadDevice(GetRequestedVRDeviceNames(), true);
}

void VRModule::LoadDevice(const dynamic_array<core::string>& names, bool initialize)
{
    const core::string previous = m_LoadedDeviceName;
    UnloadDevice();
    for (const core::string& name : names)
    {
        const VRDeviceDefinition* definition = FindVRDeviceDefinition(name.c_str());
        if (!definition)
            continue;
        if (std::strncmp(definition->name, "None", kVRNameLength) == 0)
        {
            m_LoadedDeviceName = "None";
            m_DeviceInitialized = false;
            break;
        }
        if (m_WarnIfAlreadyLoaded && !name.empty() && StrICmp(name.c_str(), previous.c_str()) == 0)
            LogWarning(Format("Invalid request to load VR Device %s that is already loaded. This might cause the device to unload on some device "
                              "configurations.",
                              name.c_str()),
                       __LINE__);

        VRDevice* device = new (AllocateMemory(sizeof(VRDevice), alignof(VRDevice), kMemVR, 0, kVRModuleSourceFile, __LINE__)) VRDevice(definition);
        SetIVRDevice(device);
        if (initialize && !device->Initialize(!m_LoadRequested || m_EnableAfterLoad))
        {
            device->Shutdown();
            DestroyDevice(device);
            continue;
        }
        m_LoadedDeviceName = ReadVRName(definition->name);
        m_DeviceInitialized = initialize;
        m_DeviceLoadedNotificationPending = true;
        const auto saved = m_SavedDeviceScales.find(name);
        if (saved != m_SavedDeviceScales.end())
        {
            device->SetRenderScale(saved->second.renderScale);
            device->SetRenderViewportScale(saved->second.renderViewportScale);
        }
        if (initialize)
        {
            m_SavedTargetFrameRate = float(GetTargetFrameRate());
            SetTargetFrameRate(int32_t(device->GetRefreshRate()));
            ConsolePrintf("[VRDevice] Successfully created device %s.\n", name.c_str());
        }
        break;
    }
    m_WarnIfAlreadyLoaded = false;
}

void VRModule::UnloadDevice()
{
    m_LoadedDeviceName = "None";
    m_DeviceInitialized = false;
    m_DeviceLoadedNotificationPending = false;
    VRDevice* device = GetLegacyVRDevice();
    if (!device)
        return;
    m_SavedDeviceScales[device->GetDeviceName()] = {device->GetRenderScale(), device->GetRenderViewportScale()};
    device->Shutdown();
    SetIVRDevice(nullptr);
    SetTargetFrameRate(int32_t(m_SavedTargetFrameRate));
    DestroyDevice(device);
}

void VRModule::CancelRequestAndUnload()
{
    m_LoadRequested = false;
    m_EnableAfterLoad = false;
    UnloadDevice();
}

void VRModule::UpdateDeviceQuitAndPause()
{
    VRDevice* device = GetLegacyVRDevice();
    if (device && device->PollDevice())
        if (InputManager* input = GetInputManagerPtr())
            input->RequestQuit(0);
    if (device)
        device->HandleDevicePauseRequest();
}

void VRModule::Update()
{
    UpdateDeviceQuitAndPause();
    if (VRDevice* device = GetLegacyVRDevice())
    {
        device->UpdateConnection();
        if (device->TakeReloadRequest())
        {
            dynamic_array<core::string> own(kMemVR);
            own.push_back(device->GetDeviceName());
            RequestDeviceChange(own, device->GetEnabled(), false);
        }
    }
    if (m_LoadRequested && IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != kGfxRendererNull)
        LoadDevice(m_RequestedDeviceNames, true);
    m_LoadRequested = false;
    if (m_EnableAfterLoad)
    {
        if (VRDevice* device = GetLegacyVRDevice())
        {
            if (!device->GetActive())
                device->StartRendering();
            if (device->GetActive())
                m_EnableAfterLoad = false;
        }
    }
    if (IVRDevice* vr = GetIVRDevice())
        vr->UpdateSplashScreen();
    if (GetIVRDevice() && m_DeviceLoadedNotificationPending)
    {
        InvokeDeviceLoaded(m_LoadedDeviceName);
        m_DeviceLoadedNotificationPending = false;
    }
}

void VRModule::InvokeDeviceLoaded(const core::string& name)
{
    if (gDeviceLoadedRecorder)
    {
        gDeviceLoadedRecorder(name.c_str());
        return;
    }
    if (!GetScriptingManager())
        return;
    static ScriptingMethodPtr method = nullptr;
    if (!method)
    {
        if (!CommonScriptingClasses::GetClassOrError("QuarnEngine.VRModule.dll", "QuarnEngine.XR", "XRDevice"))
            return;
        method = CommonScriptingClasses::GetMethod("QuarnEngine.VRModule.dll", "QuarnEngine.XR", "XRDevice", "InvokeDeviceLoaded");
        if (!method)
            return;
    }
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddString(name.c_str());
    invocation.Invoke();
}

// The module's entry: start-up creates the module, clean-up destroys it.
const ModuleDescriptor* GetModuleDescriptor_VR()
{
    gVRDescriptor = {nullptr, 0};
    return &gVRDescriptor;
}

void VRModuleStartup()
{
    if (!gVRModuleFlag.BeginStartup())
        return;
    VRModule::Create();
    // Published at start-up: a pre-initialisation library registers its
    // device through it before the module picks one.
    RegisterVRPluginInterface();
}

void VRModuleShutdown()
{
    if (!gVRModuleFlag.BeginShutdown())
        return;
    VRModule::Destroy();
}
