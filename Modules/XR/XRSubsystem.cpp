/*
 * Runs the part of the lifecycle that the subsystem kinds have in common and checks the providers
 * that plug-ins register. A call on an instance goes from its Base method to the descriptor, which
 * calls the plug-in's function with the instance's address and a user-data pointer. A descriptor's
 * provider starts zero-filled and is set through RegisterLifecycleProvider and the manager; until
 * then initialize and start fail, and stop and shutdown call nothing. Start and stop also send
 * analytics events, written as JSON here.
 */
#include "Modules/XR/XRSubsystem.h"
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bounded copy of at most size - 1 bytes, always terminated.
void CopyBounded(char* destination, const char* source, size_t size)
{
    // size must be at least 1, or size - 1 wraps. With size 128, a text of 200 characters is cut
    // to 127 and the terminator goes to index 127.
    size_t length = std::strlen(source);
    if (length > size - 1)
        length = size - 1;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

bool HasTerminatorWithin(const char* text, size_t size)
{
    // strnlen looks at no more than size characters. With size 128, a text of 127 passes, while
    // one of 128 gives 128 and is refused.
    return strnlen(text, size) < size;
}

// The text as a JSON string literal.
void AppendJSONString(core::string& out, const char* text)
{
    out += '"';
    for (const char* c = text; *c; ++c)
    {
        // Unsigned, so that a UTF-8 byte of 0x80 or more can't turn negative and be taken for a
        // control character below 0x20.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '"' || ch == '\\')
        {
            out += '\\';
            out += *c;
        }
        else if (ch < 0x20)
        {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
        else
            out += *c;
    }
    out += '"';
}

void SendSubsystemEvent(const char* eventName, const XRSubsystemDescriptor* descriptor)
{
    const XRAnalyticsMember member{"subsystem", descriptor ? descriptor->GetId().c_str() : ""};
    SendXRAnalyticsEvent(eventName, &member, 1);
}
} // namespace

// ---- Descriptor ---------------------------------------------------------------------------

XRSubsystemDescriptor::XRSubsystemDescriptor() : m_Id(kMemString), m_SupportName(kMemString), m_SupportVersion(kMemString)
{
    m_Lifecycle.descriptor = this;
}

void XRSubsystemDescriptor::ReadFields(JSONRead& reader)
{
    reader.TransferString(m_Id, "id");
    reader.TransferBool(m_OverrideLegacyVR, "overrideLegacyVR");
    JSONRead::MemberScope scope;
    // Without managedInfo the support name and version stay as they were, empty on a new
    // descriptor, and IsManagedProvider stays false.
    if (reader.BeginMember("managedInfo", 0, "XRManagedProviderDescriptor", false, scope))
    {
        reader.TransferString(m_SupportName, "supportName");
        reader.TransferString(m_SupportVersion, "supportVersion");
        reader.EndMember(scope);
    }
    ReadKindFields(reader);
}

void* XRSubsystemDescriptor::LifecycleUserData(XRManagedProviderContext& context) const
{
    if (m_SupportName.empty())
        return m_Lifecycle.provider.userData;
    // The zero fill leaves manifestPath an empty string when the descriptor has no plug-in record.
    std::memset(&context, 0, sizeof(context));
    context.userData = m_Lifecycle.provider.userData;
    if (m_Plugin)
        CopyBounded(context.manifestPath, m_Plugin->manifestPath.c_str(), sizeof(context.manifestPath));
    CopyBounded(context.id, m_Id.c_str(), sizeof(context.id));
    // This points into the caller's stack frame, which is why each Call method declares the
    // context itself and keeps it until the provider returns.
    return &context;
}

int32_t XRSubsystemDescriptor::CallInitialize(XRSubsystem& instance) const
{
    if (!m_Lifecycle.provider.Initialize)
        return kXRFailure;
    XRManagedProviderContext context;
    return m_Lifecycle.provider.Initialize(instance.GetHandle(), LifecycleUserData(context));
}

int32_t XRSubsystemDescriptor::CallStart(XRSubsystem& instance) const
{
    if (!m_Lifecycle.provider.Start)
        return kXRFailure;
    XRManagedProviderContext context;
    return m_Lifecycle.provider.Start(instance.GetHandle(), LifecycleUserData(context));
}

void XRSubsystemDescriptor::CallStop(XRSubsystem& instance) const
{
    if (!m_Lifecycle.provider.Stop)
        return;
    XRManagedProviderContext context;
    m_Lifecycle.provider.Stop(instance.GetHandle(), LifecycleUserData(context));
}

void XRSubsystemDescriptor::CallShutdown(XRSubsystem& instance) const
{
    if (!m_Lifecycle.provider.Shutdown)
        return;
    XRManagedProviderContext context;
    m_Lifecycle.provider.Shutdown(instance.GetHandle(), LifecycleUserData(context));
}

// ---- Instance -----------------------------------------------------------------------------

XRSubsystem::XRSubsystem() : m_OwnedRecords(kMemVR)
{
}

XRSubsystem::~XRSubsystem()
{
    for (void* record : m_OwnedRecords)
        FreeMemory(record, kMemVR);
    m_OwnedRecords.clear_dealloc();
    if (m_ManagedWrapper.HasTarget())
        m_ManagedWrapper.ReleaseAndClear();
}

void XRSubsystem::AddOwnedRecord(void* record)
{
    m_OwnedRecords.push_back(record);
}

void XRSubsystem::SetManagedWrapper(ScriptingObjectPtr object, bool weak)
{
    m_ManagedWrapper.Acquire(object, weak ? kGCHandleWeak : kGCHandleStrong);
}

ScriptingObjectPtr XRSubsystem::GetManagedWrapper() const
{
    if (!m_ManagedWrapper.HasTarget())
        return nullptr;
    return m_ManagedWrapper.Resolve();
}

int32_t XRSubsystem::BaseInitialize()
{
    return m_Descriptor ? m_Descriptor->CallInitialize(*this) : kXRFailure;
}

int32_t XRSubsystem::BaseStart()
{
    if (m_Running)
        return kXRSuccess;
    const int32_t result = m_Descriptor ? m_Descriptor->CallStart(*this) : kXRFailure;
    // Only kXRSuccess marks the instance as running, so a failed start can be tried again and
    // BaseStop ignores it. The event below goes out for failed starts too.
    m_Running = result == kXRSuccess;
    SendSubsystemEvent("xrSubsystemStart", m_Descriptor);
    return result;
}

void XRSubsystem::BaseStop()
{
    if (!m_Running)
        return;
    if (m_Descriptor)
        m_Descriptor->CallStop(*this);
    m_Running = false;
    SendSubsystemEvent("xrSubsystemStop", m_Descriptor);
}

void XRSubsystem::BaseShutdown()
{
    // The kind's own stop steps run first.
    if (m_Running)
        Stop();
    if (m_Descriptor)
        m_Descriptor->CallShutdown(*this);
}

// ---- Plug-in entry ------------------------------------------------------------------------

int32_t RegisterLifecycleProvider(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider)
{
    if (!pluginName || !id || !HasTerminatorWithin(pluginName, kQuarnXRStringSize) || !HasTerminatorWithin(id, kQuarnXRStringSize))
    {
        ConsolePrintf("[XR] pluginName or id longer than kQuarnXRStringSize.\n");
        return kXRInvalidArguments;
    }
    if (!provider || !provider->Initialize || !provider->Start || !provider->Stop || !provider->Shutdown)
    {
        ConsolePrintf("[XR] Invalid QuarnLifecycleProvider.\n");
        return kXRInvalidArguments;
    }
    // A match copies the provider into the descriptor, so the plug-in's struct need only live for
    // this call. The copied function pointers still lead into the plug-in, so its library has to
    // stay loaded while they are used.
    return GetXRSubsystemManager().MatchLifecycleProvider(pluginName, id, *provider);
}

void SendXRAnalyticsEvent(const char* eventName, const XRAnalyticsMember* members, size_t count)
{
    // One member named "id" with value "a" gives {"id":"a"}, and a count of 0 gives {}. Names and
    // values must not be null, as AppendJSONString reads them at once.
    core::string payload(kMemTempAlloc);
    payload += '{';
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            payload += ',';
        AppendJSONString(payload, members[i].name);
        payload += ':';
        AppendJSONString(payload, members[i].value);
    }
    payload += '}';
    SendAnalyticsEvent(eventName, payload.c_str());
}
