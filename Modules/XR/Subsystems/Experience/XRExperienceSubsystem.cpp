#include "Modules/XR/Subsystems/Experience/XRExperienceSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t ExperienceFunctionDefault(QuarnSubsystemHandle, void*)
{
    return kXRFailure;
}
constexpr QuarnXRExperienceProvider kExperienceDefaults{nullptr, &ExperienceFunctionDefault, &ExperienceFunctionDefault, &ExperienceFunctionDefault};

int32_t RegisterExperienceProviderSlot(QuarnSubsystemHandle handle, const QuarnXRExperienceProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRExperienceSubsystem*>(handle)->RegisterExperienceProvider(provider);
}

int32_t AllocateBoundarySlot(QuarnSubsystemHandle handle, QuarnSubsystemHandle boundary, uint32_t count, Vector3f** out)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRExperienceSubsystem*>(handle)->AllocateBoundary(boundary, count, out);
}

void NotifyExperienceTypeChangedSlot(QuarnSubsystemHandle handle)
{
    if (handle)
        static_cast<XRExperienceSubsystem*>(handle)->NotifyExperienceTypeChanged();
}

void NotifyBoundaryChangedSlot(QuarnSubsystemHandle handle)
{
    if (handle)
        static_cast<XRExperienceSubsystem*>(handle)->NotifyBoundaryChanged();
}

void FillExperienceInterface(void* memory)
{
    IQuarnXRExperience& table = *static_cast<IQuarnXRExperience*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterExperienceProvider = &RegisterExperienceProviderSlot;
    table.AllocateBoundary = &AllocateBoundarySlot;
    table.NotifyExperienceTypeChanged = &NotifyExperienceTypeChangedSlot;
    table.NotifyBoundaryChanged = &NotifyBoundaryChangedSlot;
}

void PumpExperience(void* instance)
{
    static_cast<XRExperienceSubsystem*>(instance)->Pump();
}
} // namespace

XRExperienceSubsystem::XRExperienceSubsystem() : m_Provider(kExperienceDefaults), m_Boundary(kMemVR)
{
}

int32_t XRExperienceSubsystem::Start()
{
    if (IsRunning())
        return kXRSuccess;
    m_ExperienceTypeChanged.store(0, std::memory_order_relaxed);
    m_BoundaryChanged.store(0, std::memory_order_relaxed);
    m_ExperienceTypeDirty = 1;
    m_BoundaryDirty = 1;
    const int32_t result = BaseStart();
    if (result == kXRSuccess)
        GetXRFrameCallbacks().postPresent.Register(&PumpExperience, this);
    return result;
}

void XRExperienceSubsystem::Stop()
{
    if (!IsRunning())
        return;
    BaseStop();
    GetXRFrameCallbacks().postPresent.Unregister(&PumpExperience, this);
}

void XRExperienceSubsystem::Shutdown()
{
    BaseShutdown();
    m_Boundary.clear_dealloc();
}

int32_t XRExperienceSubsystem::RegisterExperienceProvider(const QuarnXRExperienceProvider* provider)
{
    const void* defaults[] = {reinterpret_cast<const void*>(&ExperienceFunctionDefault), reinterpret_cast<const void*>(&ExperienceFunctionDefault),
                              reinterpret_cast<const void*>(&ExperienceFunctionDefault)};
    return ApplyXRProviderRule(XRProviderRule::kAllOrNothing, this, provider, &m_Provider, defaults, 3);
}

int32_t XRExperienceSubsystem::AllocateBoundary(QuarnSubsystemHandle boundary, uint32_t count, Vector3f** out)
{
    if (!out || *out || boundary != GetHandle())
        return kXRInvalidArguments;
    *out = XRResizeZeroed(m_Boundary, count, true);
    return kXRSuccess;
}

void XRExperienceSubsystem::Pump()
{
    if (m_ExperienceTypeChanged.exchange(0, std::memory_order_acquire))
    {
        m_ExperienceTypeDirty = 1;
        RaiseXRKindEvent(*this, "InvokeExperienceTypeChanged");
    }
    if (m_BoundaryChanged.exchange(0, std::memory_order_acquire))
    {
        m_BoundaryDirty = 1;
        RaiseXRKindEvent(*this, "InvokeBoundaryChanged");
    }
}

void XRExperienceKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRExperienceSubsystemGUID, sizeof(IQuarnXRExperience), &FillExperienceInterface);
}

XRSubsystemDescriptor* CreateXRExperiencePrototype()
{
    return XRNew<XRExperienceSubsystemDescriptor>(__FILE__, __LINE__);
}
