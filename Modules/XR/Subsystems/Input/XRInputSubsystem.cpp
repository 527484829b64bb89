#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
IQuarnXRInput* gInputTable = nullptr;
IQuarnXRInputLegacy1* gInputTableLegacy1 = nullptr;
IQuarnXRInputLegacy2* gInputTableLegacy2 = nullptr;

// ---- Provider defaults ----

void DefaultBeginUpdate(QuarnSubsystemHandle, void*) {}
int32_t DefaultDescribeDevice(QuarnSubsystemHandle, void*, uint32_t, IQuarnXRInputDeviceDefinition*)
{
    return kXRSuccess;
}
int32_t DefaultFillDeviceState(QuarnSubsystemHandle, void*, uint32_t, uint32_t, XRInputDeviceState*)
{
    return kXRFailure;
}
int32_t DefaultHandleDeviceEvent(QuarnSubsystemHandle, void*, uint32_t, uint32_t, void*, uint32_t)
{
    return kXRFailure;
}
int32_t DefaultQueryDeviceStateAtTime(QuarnSubsystemHandle, void*, int64_t, uint32_t, XRInputDeviceState*)
{
    return kXRFailure;
}

constexpr QuarnXRInputProvider kDefaultInputProvider{nullptr, &DefaultBeginUpdate, &DefaultDescribeDevice, &DefaultFillDeviceState,
                                                     &DefaultHandleDeviceEvent, &DefaultQueryDeviceStateAtTime};

// ---- Older provider forms ----
// A legacy provider is copied into a record the instance owns; the adapted
// provider's user data is that copy and its functions call the copy's.

const QuarnXRInputProviderLegacy& LegacyCopy(void* userData)
{
    return *static_cast<const QuarnXRInputProviderLegacy*>(userData);
}
void ForwardBeginUpdate(QuarnSubsystemHandle handle, void* userData)
{
    LegacyCopy(userData).BeginUpdate(handle, LegacyCopy(userData).userData);
}
int32_t ForwardDescribeDevice(QuarnSubsystemHandle handle, void* userData, uint32_t id, IQuarnXRInputDeviceDefinition* definition)
{
    return LegacyCopy(userData).DescribeDevice(handle, LegacyCopy(userData).userData, id, definition);
}
int32_t ForwardFillDeviceState(QuarnSubsystemHandle handle, void* userData, uint32_t id, uint32_t kind, XRInputDeviceState* state)
{
    return LegacyCopy(userData).FillDeviceState(handle, LegacyCopy(userData).userData, id, kind, state);
}
int32_t ForwardHandleDeviceEvent(QuarnSubsystemHandle handle, void* userData, uint32_t type, uint32_t id, void* buffer, uint32_t size)
{
    return LegacyCopy(userData).HandleDeviceEvent(handle, LegacyCopy(userData).userData, type, id, buffer, size);
}

XRInputSubsystem* InputFromHandle(QuarnSubsystemHandle handle)
{
    return static_cast<XRInputSubsystem*>(static_cast<XRSubsystem*>(handle));
}

// Copies the legacy provider into a record of the instance and fills the
// adapted form's five shared fields with forwarders where the original has functions.
template <class Adapted>
void AdaptLegacyProvider(XRInputSubsystem& input, const QuarnXRInputProviderLegacy& legacy, Adapted& adapted)
{
    auto* copy = static_cast<QuarnXRInputProviderLegacy*>(AllocateMemory(sizeof(QuarnXRInputProviderLegacy), alignof(void*), kMemVR, 0, __FILE__, __LINE__));
    *copy = legacy;
    input.AddOwnedRecord(copy);
    adapted.userData = copy;
    adapted.BeginUpdate = legacy.BeginUpdate ? &ForwardBeginUpdate : nullptr;
    adapted.DescribeDevice = legacy.DescribeDevice ? &ForwardDescribeDevice : nullptr;
    adapted.FillDeviceState = legacy.FillDeviceState ? &ForwardFillDeviceState : nullptr;
    adapted.HandleDeviceEvent = legacy.HandleDeviceEvent ? &ForwardHandleDeviceEvent : nullptr;
}

int32_t NoQueryAtTime(QuarnSubsystemHandle, void*, int64_t, uint32_t, XRInputDeviceState*)
{
    return kXRFailure;
}

// ---- Interface entries ----

int32_t EntryRegisterInputProvider(QuarnSubsystemHandle handle, const QuarnXRInputProvider* provider)
{
    return handle ? InputFromHandle(handle)->RegisterInputProvider(provider) : kXRInvalidArguments;
}
int32_t EntryRegisterLegacy2Provider(QuarnSubsystemHandle handle, const QuarnXRInputProviderLegacy* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    XRInputSubsystem& input = *InputFromHandle(handle);
    if (!provider)
        return input.RegisterInputProvider(nullptr);
    QuarnXRInputProvider adapted{};
    AdaptLegacyProvider(input, *provider, adapted);
    adapted.QueryDeviceStateAtTime = &NoQueryAtTime;
    return input.RegisterInputProvider(&adapted);
}
int32_t EntryRegisterLegacy1Provider(QuarnSubsystemHandle handle, const QuarnXRInputProviderLegacy* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    if (!provider)
        return EntryRegisterLegacy2Provider(handle, nullptr);
    QuarnXRInputProviderLegacy adapted{};
    AdaptLegacyProvider(*InputFromHandle(handle), *provider, adapted);
    return EntryRegisterLegacy2Provider(handle, &adapted);
}
int32_t EntryReportDeviceConnected(QuarnSubsystemHandle handle, uint32_t id)
{
    return handle ? InputFromHandle(handle)->ReportDeviceConnected(id) : kXRInvalidArguments;
}
int32_t EntryReportDeviceDisconnected(QuarnSubsystemHandle handle, uint32_t id)
{
    return handle ? InputFromHandle(handle)->ReportDeviceDisconnected(id) : kXRInvalidArguments;
}
int32_t EntryGetLegacyNativePointer(QuarnSubsystemHandle handle, void** out)
{
    return handle ? InputFromHandle(handle)->GetLegacyNativePointer(out) : kXRInvalidArguments;
}

template <auto Member, class... Args>
int32_t DefinitionEntry(XRDefinitionPtr definition, Args... args)
{
    return definition ? (definition->*Member)(args...) : kXRInvalidArguments;
}
template <auto Member, class... Args>
uint32_t FeatureEntry(XRDefinitionPtr definition, Args... args)
{
    return definition ? (definition->*Member)(args...) : kXRInvalidFeatureIndex;
}

template <class Table>
void FillSharedEntries(Table& table)
{
    using D = IQuarnXRInputDeviceDefinition;
    using S = XRInputDeviceState;
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.ReportDeviceConnected = &EntryReportDeviceConnected;
    table.ReportDeviceDisconnected = &EntryReportDeviceDisconnected;
    table.GetLegacyNativePointer = &EntryGetLegacyNativePointer;
    table.SetName = &DefinitionEntry<&D::SetName, const char*>;
    table.SetRole = &DefinitionEntry<&D::SetRole, uint32_t>;
    table.SetManufacturer = &DefinitionEntry<&D::SetManufacturer, const char*>;
    table.SetSerialNumber = &DefinitionEntry<&D::SetSerialNumber, const char*>;
    table.AddFeature = &FeatureEntry<&D::AddFeature, const char*, uint32_t>;
    table.AddCustomFeature = &FeatureEntry<&D::AddCustomFeature, const char*, uint32_t>;
    table.AddFeatureWithUsage = &FeatureEntry<&D::AddFeatureWithUsage, const char*, uint32_t, const char*>;
    table.AddFeatureUsage = &DefinitionEntry<&D::AddFeatureUsage, uint32_t, const char*>;
    table.SetCustomValue = &S::SetCustomValue;
    table.SetBinaryValue = &S::SetBinaryValue;
    table.SetDiscreteValue = &S::SetDiscreteValue;
    table.SetAxis1DValue = &S::SetAxis1DValue;
    table.SetAxis2DValue = &S::SetAxis2DValue;
    table.SetAxis3DValue = &S::SetAxis3DValue;
    table.SetRotationValue = &S::SetRotationValue;
}

template <class Table>
void FillRecordEntries(Table& table)
{
    table.SetBoneValue = &XRInputDeviceState::SetBoneValue;
    table.SetHandValue = &XRInputDeviceState::SetHandValue;
    table.SetEyesValue = &XRInputDeviceState::SetEyesValue;
}

void FillInputInterface(void* memory)
{
    IQuarnXRInput& table = *static_cast<IQuarnXRInput*>(memory);
    FillSharedEntries(table);
    FillRecordEntries(table);
    table.RegisterInputProvider = &EntryRegisterInputProvider;
    table.SetCanQueryForDeviceStateAtTime = &DefinitionEntry<&IQuarnXRInputDeviceDefinition::SetCanQueryForDeviceStateAtTime, bool>;
    table.SetStateTimestamp = &XRInputDeviceState::SetStateTimestamp;
    gInputTable = &table;
}

void FillInputInterfaceLegacy1(void* memory)
{
    IQuarnXRInputLegacy1& table = *static_cast<IQuarnXRInputLegacy1*>(memory);
    FillSharedEntries(table);
    table.RegisterInputProvider = &EntryRegisterLegacy1Provider;
    gInputTableLegacy1 = &table;
}

void FillInputInterfaceLegacy2(void* memory)
{
    IQuarnXRInputLegacy2& table = *static_cast<IQuarnXRInputLegacy2*>(memory);
    FillSharedEntries(table);
    FillRecordEntries(table);
    table.RegisterInputProvider = &EntryRegisterLegacy2Provider;
    gInputTableLegacy2 = &table;
}

// A connection message in one queue node: {provider id, kind} in the first payload word.
enum InputMessageKind : uint32_t
{
    kInputMessageConnected = 0,
    kInputMessageDisconnected = 1,
};
} // namespace

void XRInputKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRInputSubsystemGUID, sizeof(IQuarnXRInput), &FillInputInterface);
    RegisterXRKindInterface(kXRInputSubsystemLegacyGUIDs[0], sizeof(IQuarnXRInputLegacy1), &FillInputInterfaceLegacy1);
    RegisterXRKindInterface(kXRInputSubsystemLegacyGUIDs[1], sizeof(IQuarnXRInputLegacy2), &FillInputInterfaceLegacy2);
}

const IQuarnXRInput* GetXRInputInterface()
{
    return gInputTable;
}
const IQuarnXRInputLegacy1* GetXRInputInterfaceLegacy1()
{
    return gInputTableLegacy1;
}
const IQuarnXRInputLegacy2* GetXRInputInterfaceLegacy2()
{
    return gInputTableLegacy2;
}

XRSubsystemDescriptor* CreateXRInputPrototype()
{
    return XRNew<XRInputSubsystemDescriptor>(__FILE__, __LINE__);
}

XRSubsystem* XRInputSubsystemDescriptor::CreateInstance() const
{
    return XRNew<XRInputSubsystem>(__FILE__, __LINE__);
}

XRJsonObject* XRInputSubsystemDescriptor::CreateJsonObject(const char* manifestText) const
{
    auto* object = XRNew<XRKindJsonObject<XRInputSubsystemDescriptor>>(__FILE__, __LINE__, XRInputKind::kArrayName);
    object->Read(manifestText, XRInputKind::kDescriptorClass);
    return object;
}

// ---- Instance ----

XRInputSubsystem::XRInputSubsystem()
    : m_Provider(kDefaultInputProvider), m_Devices(kMemVR), m_Pending(CreateAtomicQueue(kMemVR)), m_Recycled(CreateAtomicQueue(kMemVR))
{
}

XRInputSubsystem::~XRInputSubsystem()
{
    DrainAndDestroyAtomicQueues(m_Pending, m_Recycled, kMemVR);
    for (XRInputDevice* device : m_Devices)
        XRDelete(device);
}

bool XRInputSubsystem::DisablesLegacyInput() const
{
    const auto* descriptor = static_cast<const XRInputSubsystemDescriptor*>(GetDescriptor());
    return descriptor && descriptor->GetFields().disablesLegacyInput;
}

int32_t XRInputSubsystem::Initialize()
{
    const int32_t result = BaseInitialize();
    if (result == kXRSuccess)
        m_RegistryIndex = static_cast<int32_t>(XRInputDeviceRegistry::Get().RegisterSubsystem(this));
    return result;
}

int32_t XRInputSubsystem::Start()
{
    if (IsRunning())
        return kXRSuccess;
    const int32_t result = BaseStart();
    if (result == kXRSuccess && DisablesLegacyInput())
        XRInputDeviceRegistry::Get().SetLegacyInputEnabled(false);
    return result;
}

void XRInputSubsystem::Stop()
{
    if (!IsRunning())
        return;
    if (DisablesLegacyInput())
        XRInputDeviceRegistry::Get().SetLegacyInputEnabled(true);
    BaseStop();
}

void XRInputSubsystem::Shutdown()
{
    XRInputDeviceRegistry& registry = XRInputDeviceRegistry::Get();
    for (XRInputDevice* device : m_Devices)
    {
        registry.OnDeviceDisconnected(device);
        XRDelete(device);
    }
    m_Devices.clear_dealloc();
    if (m_RegistryIndex >= 0)
        registry.UnregisterSubsystem(static_cast<uint32_t>(m_RegistryIndex));
    m_RegistryIndex = -1;
    BaseShutdown();
}

int32_t XRInputSubsystem::RegisterInputProvider(const QuarnXRInputProvider* provider)
{
    if (!provider || !provider->DescribeDevice || !provider->FillDeviceState || !provider->HandleDeviceEvent)
    {
        m_Provider = kDefaultInputProvider;
        return kXRInvalidArguments;
    }
    m_Provider.userData = provider->userData;
    m_Provider.BeginUpdate = provider->BeginUpdate ? provider->BeginUpdate : &DefaultBeginUpdate;
    m_Provider.DescribeDevice = provider->DescribeDevice;
    m_Provider.FillDeviceState = provider->FillDeviceState;
    m_Provider.HandleDeviceEvent = provider->HandleDeviceEvent;
    m_Provider.QueryDeviceStateAtTime = provider->QueryDeviceStateAtTime;
    return kXRSuccess;
}

int32_t XRInputSubsystem::ReportDevice(uint32_t providerId, uint32_t kind)
{
    if (providerId == kXRInvalidProviderDeviceId)
        return kXRInvalidArguments;
    AtomicNode* node = m_Recycled->Dequeue();
    if (!node)
    {
        node = static_cast<AtomicNode*>(AllocateMemory(sizeof(AtomicNode), alignof(AtomicNode), kMemVR, 0, __FILE__, __LINE__));
        node->m_Next = nullptr;
    }
    node->SetData(0, reinterpret_cast<void*>(static_cast<uintptr_t>(providerId) | (static_cast<uintptr_t>(kind) << 32)));
    m_Pending->Enqueue(node);
    return kXRSuccess;
}

int32_t XRInputSubsystem::ReportDeviceConnected(uint32_t providerId)
{
    return ReportDevice(providerId, kInputMessageConnected);
}

int32_t XRInputSubsystem::ReportDeviceDisconnected(uint32_t providerId)
{
    return ReportDevice(providerId, kInputMessageDisconnected);
}

int32_t XRInputSubsystem::GetLegacyNativePointer(void** out) const
{
    if (!out)
        return kXRInvalidArguments;
    IVRDevice* device = GetIVRDevice();
    if (!device)
        return kXRFailure;
    *out = device->GetNativeDevice();
    return kXRSuccess;
}

void XRInputSubsystem::Update(XRInputUpdateKind kind)
{
    if (kind == kXRInputUpdateFrame)
    {
        m_Provider.BeginUpdate(GetHandle(), m_Provider.userData);
        while (AtomicNode* node = m_Pending->Dequeue())
        {
            const uintptr_t payload = reinterpret_cast<uintptr_t>(node->GetData(0));
            m_Recycled->Enqueue(node);
            const uint32_t providerId = static_cast<uint32_t>(payload);
            if (static_cast<uint32_t>(payload >> 32) == kInputMessageConnected)
                AddDevice(providerId);
            else
                RemoveDevice(providerId);
        }
    }
    for (XRInputDevice* device : m_Devices)
        m_Provider.FillDeviceState(GetHandle(), m_Provider.userData, GetXRInputProviderDeviceId(device->GetId()), kind, &device->state);
}

void XRInputSubsystem::AddDevice(uint32_t providerId)
{
    if (FindDevice(providerId))
        return;
    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(static_cast<uint32_t>(m_RegistryIndex), providerId));
    m_Provider.DescribeDevice(GetHandle(), m_Provider.userData, providerId, &definition);
    XRInputDevice* device = XRNew<XRInputDevice>(__FILE__, __LINE__, definition);
    m_Devices.push_back(device);
    XRInputDeviceRegistry::Get().OnDeviceConnected(device);
}

void XRInputSubsystem::RemoveDevice(uint32_t providerId)
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        XRInputDevice* device = m_Devices[i];
        if (GetXRInputProviderDeviceId(device->GetId()) != providerId)
            continue;
        XRInputDeviceRegistry::Get().OnDeviceDisconnected(device);
        m_Devices.erase(m_Devices.begin() + i);
        XRDelete(device);
        return;
    }
}

XRInputDevice* XRInputSubsystem::GetDevice(XRInputDeviceId id)
{
    if (m_RegistryIndex < 0 || GetXRInputSubsystemIndex(id) != static_cast<uint32_t>(m_RegistryIndex))
        return nullptr;
    return FindDevice(GetXRInputProviderDeviceId(id));
}

dynamic_array<XRInputDeviceId> XRInputSubsystem::GetDeviceIds() const
{
    dynamic_array<XRInputDeviceId> ids(kMemVR);
    for (const XRInputDevice* device : m_Devices)
        ids.push_back(device->GetId());
    return ids;
}

XRInputDevice* XRInputSubsystem::FindDevice(uint32_t providerId)
{
    for (XRInputDevice* device : m_Devices)
        if (GetXRInputProviderDeviceId(device->GetId()) == providerId)
            return device;
    return nullptr;
}

int32_t XRInputSubsystem::HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size)
{
    if (!m_Provider.HandleDeviceEvent)
        return kXRFailure;
    return m_Provider.HandleDeviceEvent(GetHandle(), m_Provider.userData, eventType, GetXRInputProviderDeviceId(id), buffer, size);
}

const char* XRInputSubsystem::GetId() const
{
    return GetDescriptor() ? GetDescriptor()->GetId().c_str() : nullptr;
}

int32_t XRInputSubsystem::QueryDeviceStateAtTime(XRInputDeviceId id, int64_t time)
{
    XRInputDevice* device = GetDevice(id);
    if (!device)
        return kXRInvalidArguments;
    if (!device->definition.canQueryForDeviceStateAtTime)
        return kXRNotSupported;
    if (!m_Provider.QueryDeviceStateAtTime)
        return kXRFailure;
    return m_Provider.QueryDeviceStateAtTime(GetHandle(), m_Provider.userData, time, GetXRInputProviderDeviceId(id), &device->stateAtTime);
}
