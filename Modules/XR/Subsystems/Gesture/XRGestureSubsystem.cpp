#include "Modules/XR/Subsystems/Gesture/XRGestureSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t GestureFunctionDefault(QuarnSubsystemHandle, void*)
{
    return 0;
}
void GestureUpdateDefault(QuarnSubsystemHandle, void*) {}
constexpr QuarnXRGestureProvider kGestureDefaults{nullptr, &GestureFunctionDefault, &GestureFunctionDefault, &GestureFunctionDefault,
                                                  &GestureUpdateDefault};

int32_t RegisterGestureProviderSlot(QuarnSubsystemHandle handle, const QuarnXRGestureProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRGestureSubsystem*>(handle)->RegisterGestureProvider(provider);
}

template <int32_t Type, class Payload>
int32_t PushGesture(QuarnSubsystemHandle handle, const Payload* event)
{
    if (!handle || !event)
        return kXRInvalidArguments;
    static_cast<XRGestureSubsystem*>(handle)->Push(Type, event, sizeof(Payload));
    return kXRSuccess;
}

void FillGestureInterface(void* memory)
{
    IQuarnXRGesture& table = *static_cast<IQuarnXRGesture*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterGestureProvider = &RegisterGestureProviderSlot;
    table.PushHoldEvent = &PushGesture<kXRGestureHold, NativeGestureHoldEvent>;
    table.PushManipulationEvent = &PushGesture<kXRGestureManipulation, NativeGestureManipulationEvent>;
    table.PushNavigationEvent = &PushGesture<kXRGestureNavigation, NativeGestureNavigationEvent>;
    table.PushRecognitionEvent = &PushGesture<kXRGestureRecognition, NativeGestureRecognitionEvent>;
    table.PushTappedEvent = &PushGesture<kXRGestureTapped, NativeGestureTappedEvent>;
}

void PumpGestures(void* instance)
{
    static_cast<XRGestureSubsystem*>(instance)->Pump();
}

const char* GestureMethod(int32_t type)
{
    switch (type)
    {
    case kXRGestureHold:
        return "InvokeHoldChanged";
    case kXRGestureManipulation:
        return "InvokeManipulationChanged";
    case kXRGestureNavigation:
        return "InvokeNavigationChanged";
    case kXRGestureRecognition:
        return "InvokeRecognitionChanged";
    case kXRGestureTapped:
        return "InvokeTappedChanged";
    default:
        return nullptr;
    }
}
} // namespace

XRGestureSubsystem::XRGestureSubsystem() : m_Provider(kGestureDefaults), m_Queue(kQueueBytes)
{
}

int32_t XRGestureSubsystem::Start()
{
    if (IsRunning())
        return kXRSuccess;
    const int32_t result = BaseStart();
    if (result == kXRSuccess)
        GetXRFrameCallbacks().earlyUpdateLate.Register(&PumpGestures, this);
    return result;
}

void XRGestureSubsystem::Stop()
{
    if (!IsRunning())
        return;
    BaseStop();
    GetXRFrameCallbacks().earlyUpdateLate.Unregister(&PumpGestures, this);
}

int32_t XRGestureSubsystem::RegisterGestureProvider(const QuarnXRGestureProvider* provider)
{
    const void* defaults[] = {reinterpret_cast<const void*>(kGestureDefaults.FirstFunction), reinterpret_cast<const void*>(kGestureDefaults.SecondFunction),
                              reinterpret_cast<const void*>(kGestureDefaults.ThirdFunction), reinterpret_cast<const void*>(kGestureDefaults.Update)};
    return ApplyXRProviderRule(XRProviderRule::kCopy, this, provider, &m_Provider, defaults, 4);
}

void XRGestureSubsystem::Push(int32_t type, const void* payload, uint32_t size)
{
    XRGestureRecord record{};
    record.type = type;
    std::memcpy(record.payload, payload, size < sizeof(record.payload) ? size : sizeof(record.payload));
    void* slot = m_Queue.Reserve(sizeof(record));
    if (!slot)
        return; // full: dropped
    m_Queue.Commit(slot, &record, 0, sizeof(record));
}

void XRGestureSubsystem::Pump()
{
    m_Provider.Update(GetHandle(), m_Provider.userData);
    XRGestureRecord record;
    while (m_Queue.Read(&record))
    {
        if (const char* method = GestureMethod(record.type))
            RaiseXRKindEvent(*this, method, {XRKindEventArgument::Pointer(record.payload)});
    }
}

void XRGestureKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRGestureSubsystemGUID, sizeof(IQuarnXRGesture), &FillGestureInterface);
}

XRSubsystemDescriptor* CreateXRGesturePrototype()
{
    return XRNew<XRGestureSubsystemDescriptor>(__FILE__, __LINE__);
}
