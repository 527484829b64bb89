// The Input module's entry. Start-up publishes the input-system interface and
// installs the three update hooks of the player loop; shutdown takes them away.
#include <new>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/InputModuleInterface.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
// Startup and shutdown must use the same names, since shutdown removes a system by registering
// null under its name.
constexpr const char kInputFixedUpdateSystem[] = "FixedUpdate/NewInputFixedUpdate";
constexpr const char kInputFrameUpdateSystem[] = "PreUpdate/NewInputUpdate";

// Forwards the module interface to the backend's free functions and holds no state of its own.
// Initialize and Shutdown are left to the interface's user: the module's start-up and shutdown
// functions below do not call them.
class InputModuleInterfaceImpl final : public IInput
{
public:
    void Initialize() override { InitializeInputBackend(); }
    void Shutdown() override { ShutdownInputBackend(); }
    void NotifyDeviceConfigurationChanged(int32_t deviceId, double time) override
    {
        QueueDeviceEvent(kInputEventDeviceConfigChanged, deviceId, time);
    }
    double GetCurrentTime() override { return GetInputTime(); }
    void SetRunState(int64_t state) override { SetInputRunState(state); }
    bool QueueEvent(InputEventHeader* event) override { return QueueInputEvent(event); }
    // The body needs the leading :: because a plain name would find this member and call itself.
    // The interface returns nothing, so a refused event goes unnoticed here.
    void QueueValueEvent(uint32_t type, int32_t deviceId, uint32_t value, double time) override
    {
        ::QueueValueEvent(type, deviceId, value, time);
    }
    void RemoveDevice(int32_t deviceId, double time) override { RemoveInputDevice(deviceId, time); }
    int32_t RegisterDevice(const DeviceDescriptionFields& fields, InputDeviceCallbacks* callbacks) override
    {
        return RegisterDeviceFromFields(fields, callbacks);
    }
    int32_t RegisterDevice(const core::string& description, InputDeviceCallbacks* callbacks) override
    {
        return RegisterInputDevice(description, callbacks);
    }
    int32_t RegisterDevice(const DeviceDescriptionFieldsWithCapabilities& fields, InputDeviceCallbacks* callbacks) override
    {
        return RegisterDeviceFromFields(fields, callbacks);
    }
};

ModuleFlag gInputModuleFlag;
ModuleDescriptor gInputDescriptor;
InputModuleInterfaceImpl* gInputModuleInterface = nullptr;

void RunInputFixedStepUpdate()
{
    RunInputUpdate(kInputUpdateFixedStep);
}

void RunInputFrameUpdate()
{
    RunInputUpdate(kInputUpdateFrame);
}

void RunInputPreRenderUpdate()
{
    RunInputUpdate(kInputUpdatePreRender);
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Input()
{
    gInputDescriptor = {nullptr, 0};
    return &gInputDescriptor;
}

// Does nothing when the flag declines the start, so the interface is not built twice. The object
// is constructed and published before the update hooks are installed.
void InputModuleStartup()
{
    if (!gInputModuleFlag.BeginStartup())
        return;
    // Raw memory plus placement new, so shutdown has to run the destructor itself and free with
    // the same kMemInput label.
    void* memory = AllocateMemory(sizeof(InputModuleInterfaceImpl), 16, kMemInput, 0, __FILE__, __LINE__);
    gInputModuleInterface = new (memory) InputModuleInterfaceImpl();
    SetIInput(gInputModuleInterface);
    RegisterPlayerLoopSystem(kInputFixedUpdateSystem, &RunInputFixedStepUpdate);
    RegisterPlayerLoopSystem(kInputFrameUpdateSystem, &RunInputFrameUpdate);
    // The pre-render update hangs on a hook field of the table instead of a named system, and has
    // to be cleared separately.
    GetPlayerLoopSystemTable().hooks.inputFrameStarted = &RunInputPreRenderUpdate;
}

// Takes down the hooks first, then the published pointer, and destroys the object last, so that
// SetIInput no longer holds its address when the memory is freed.
void InputModuleShutdown()
{
    if (!gInputModuleFlag.BeginShutdown())
        return;
    RegisterPlayerLoopSystem(kInputFixedUpdateSystem, nullptr);
    RegisterPlayerLoopSystem(kInputFrameUpdateSystem, nullptr);
    GetPlayerLoopSystemTable().hooks.inputFrameStarted = nullptr;
    SetIInput(nullptr);
    gInputModuleInterface->~InputModuleInterfaceImpl();
    FreeMemory(gInputModuleInterface, kMemInput);
    // Leaves no stale address behind; a later start-up would assign a new object.
    gInputModuleInterface = nullptr;
}
