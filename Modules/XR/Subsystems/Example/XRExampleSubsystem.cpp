#include "Modules/XR/Subsystems/Example/XRExampleSubsystem.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kExampleSourceFile = "Modules/XR/Subsystems/Example/XRExampleSubsystem";
const char* const kNullText = "(null)";

int32_t ExampleFirstDefault(QuarnSubsystemHandle, void*, const XRExampleArguments*)
{
    return 0;
}
int32_t ExampleSecondDefault(QuarnSubsystemHandle, void*, uint64_t)
{
    return 0;
}

int32_t RegisterExampleProviderSlot(QuarnSubsystemHandle handle, const QuarnXRExampleProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRExampleSubsystem*>(handle)->RegisterExampleProvider(provider);
}

int32_t PrintExampleState(QuarnSubsystemHandle handle, const char* tag)
{
    if (!handle || !tag)
        return kXRInvalidArguments;
    static_cast<XRExampleSubsystem*>(handle)->PrintState(tag);
    return kXRSuccess;
}

int32_t PrintExampleFlag(QuarnSubsystemHandle handle, const uint8_t* flag)
{
    if (!handle || !flag)
        return kXRInvalidArguments;
    static_cast<XRExampleSubsystem*>(handle)->PrintFlag(*flag);
    return kXRSuccess;
}

// An older provider's copy, the newer provider's user data.
template <class OldProvider>
struct ExampleLegacyRecord
{
    OldProvider old;
};

// Calls the old first function with the fields of the newer record that its own has.
template <class OldProvider, class OldArguments, class NewArguments>
int32_t ForwardExampleFirst(QuarnSubsystemHandle handle, void* record, const NewArguments* arguments)
{
    const OldProvider& old = static_cast<ExampleLegacyRecord<OldProvider>*>(record)->old;
    OldArguments converted{};
    converted.flag = arguments->flag;
    converted.value = arguments->value;
    if constexpr (sizeof(OldArguments) >= sizeof(XRExampleArgumentsV2))
        converted.wide = arguments->wide;
    return old.First(handle, old.userData, &converted);
}

template <class OldProvider>
int32_t ForwardExampleSecond(QuarnSubsystemHandle handle, void* record, uint64_t value)
{
    const OldProvider& old = static_cast<ExampleLegacyRecord<OldProvider>*>(record)->old;
    return old.Second(handle, old.userData, value);
}

// One step of the older registrations: the old provider copied into a record
// the instance owns, a newer provider forwarding to it, the newer registration.
template <class OldProvider, class OldArguments, class NewProvider, class NewArguments>
int32_t AdaptExampleProvider(QuarnSubsystemHandle handle, const OldProvider* provider, int32_t (*next)(QuarnSubsystemHandle, const NewProvider*))
{
    if (!handle || !provider)
        return next(handle, nullptr);
    auto* instance = static_cast<XRExampleSubsystem*>(handle);
    auto* record = XRNew<ExampleLegacyRecord<OldProvider>>(kExampleSourceFile, __LINE__, ExampleLegacyRecord<OldProvider>{*provider});
    instance->AddOwnedRecord(record);
    const NewProvider newer{record, provider->First ? &ForwardExampleFirst<OldProvider, OldArguments, NewArguments> : nullptr,
                            provider->Second ? &ForwardExampleSecond<OldProvider> : nullptr};
    return next(handle, &newer);
}

int32_t RegisterExampleProviderV2(QuarnSubsystemHandle handle, const QuarnXRExampleProviderV2* provider)
{
    return AdaptExampleProvider<QuarnXRExampleProviderV2, XRExampleArgumentsV2, QuarnXRExampleProvider, XRExampleArguments>(handle, provider, &RegisterExampleProviderSlot);
}

int32_t RegisterExampleProviderV1(QuarnSubsystemHandle handle, const QuarnXRExampleProviderV1* provider)
{
    return AdaptExampleProvider<QuarnXRExampleProviderV1, XRExampleArgumentsV1, QuarnXRExampleProviderV2, XRExampleArgumentsV2>(handle, provider, &RegisterExampleProviderV2);
}

// The older tables' print slot forwards to the current one.
int32_t ForwardPrintExampleState(QuarnSubsystemHandle handle, const char* tag)
{
    return PrintExampleState(handle, tag);
}

template <class Table>
void FillExampleTable(Table& table)
{
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.PrintExampleFlag = &PrintExampleFlag;
}

void FillExampleInterface(void* memory)
{
    auto& table = *static_cast<IQuarnXRExample*>(memory);
    FillExampleTable(table);
    table.RegisterExampleProvider = &RegisterExampleProviderSlot;
    table.PrintExampleState = &PrintExampleState;
}

void FillExampleLegacy1Interface(void* memory)
{
    auto& table = *static_cast<IQuarnXRExampleLegacy1*>(memory);
    FillExampleTable(table);
    table.RegisterExampleProvider = &RegisterExampleProviderV1;
    table.PrintExampleState = &ForwardPrintExampleState;
}

void FillExampleLegacy2Interface(void* memory)
{
    auto& table = *static_cast<IQuarnXRExampleLegacy2*>(memory);
    FillExampleTable(table);
    table.RegisterExampleProvider = &RegisterExampleProviderV2;
    table.PrintExampleState = &ForwardPrintExampleState;
}
} // namespace

XRExampleSubsystem::XRExampleSubsystem() : m_Provider{nullptr, &ExampleFirstDefault, &ExampleSecondDefault}
{
}

int32_t XRExampleSubsystem::RegisterExampleProvider(const QuarnXRExampleProvider* provider)
{
    const void* defaults[] = {reinterpret_cast<const void*>(&ExampleFirstDefault), reinterpret_cast<const void*>(&ExampleSecondDefault)};
    return ApplyXRProviderRule(XRProviderRule::kCopy, this, provider, &m_Provider, defaults, 2);
}

const char* XRExampleSubsystem::PluginName() const
{
    const XRSubsystemDescriptor* descriptor = GetDescriptor();
    const XRPluginRecord* plugin = descriptor ? descriptor->GetPlugin() : nullptr;
    return plugin ? plugin->name.c_str() : kNullText;
}

void XRExampleSubsystem::PrintState(const char* tag) const
{
    ConsolePrintf("[%s] name: %s\ntheBool:%d\ntheFloat:%f\ntheString:%s\ntheDouble:%f\n\n", tag, PluginName(), m_Bool ? 1 : 0, static_cast<double>(m_Float),
                  m_String ? m_String : kNullText, m_Double);
}

void XRExampleSubsystem::PrintFlag(uint8_t flag) const
{
    ConsolePrintf("name: %s\ntheBool:%d\n\n", PluginName(), static_cast<int>(flag));
}

void XRExampleKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRExampleSubsystemGUID, sizeof(IQuarnXRExample), &FillExampleInterface);
    RegisterXRKindInterface(kXRExampleSubsystemLegacyGUIDs[0], sizeof(IQuarnXRExampleLegacy1), &FillExampleLegacy1Interface);
    RegisterXRKindInterface(kXRExampleSubsystemLegacyGUIDs[1], sizeof(IQuarnXRExampleLegacy2), &FillExampleLegacy2Interface);
}

XRSubsystemDescriptor* CreateXRExamplePrototype()
{
    return XRNew<XRExampleSubsystemDescriptor>(__FILE__, __LINE__);
}
