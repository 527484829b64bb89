#pragma once
// What every XR subsystem kind shares: the descriptors that plug-in manifests
// list, the running instances with their lifecycle, the lifecycle provider a
// plug-in registers, and the library handle of a plug-in.
#include <cstddef>
#include <cstdint>
#include "Modules/XR/XRLibrary.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class JSONRead;
class XRJsonObject;
class XRSubsystem;
struct XRPluginRecord;

// The result of every XR interface slot and provider function.
enum XRSubsystemErrorCode : int32_t
{
    kXRSuccess = 0,
    kXRFailure = 1,
    kXRInvalidArguments = 2,
    kXRNotSupported = 3,
};

// Plug-in names and ids handed to RegisterLifecycleProvider stay below this.
constexpr size_t kQuarnXRStringSize = 128;

// The plug-in ABI's handle of an instance: the instance's address, opaque to plug-ins.
using QuarnSubsystemHandle = void*;

// Plug-in ABI, 40 bytes. The user-data argument of each call is the
// provider's user data, or an XRManagedProviderContext for managed providers.
struct QuarnLifecycleProvider
{
    void* userData;
    int32_t (*Initialize)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*Start)(QuarnSubsystemHandle handle, void* userData);
    void (*Stop)(QuarnSubsystemHandle handle, void* userData);
    void (*Shutdown)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnLifecycleProvider) == 40);
static_assert(offsetof(QuarnLifecycleProvider, Shutdown) == 32);

// Plug-in ABI, 392 bytes, built zero-filled on the caller's stack for one
// lifecycle call: a plug-in copies what it needs before returning.
struct XRManagedProviderContext
{
    void* userData;
    char manifestPath[256];
    char id[128];
};
static_assert(sizeof(XRManagedProviderContext) == 392);
static_assert(offsetof(XRManagedProviderContext, manifestPath) == 8);
static_assert(offsetof(XRManagedProviderContext, id) == 264);

class XRSubsystemDescriptor;

// A descriptor's registered provider, with a pointer back to its descriptor.
struct XRLifecycleBinding
{
    XRSubsystemDescriptor* descriptor = nullptr;
    QuarnLifecycleProvider provider = {};
};

class XRSubsystemDescriptor
{
public:
    XRSubsystemDescriptor();
    // The lifecycle binding points back at its own descriptor: no copies.
    XRSubsystemDescriptor(const XRSubsystemDescriptor&) = delete;
    XRSubsystemDescriptor& operator=(const XRSubsystemDescriptor&) = delete;
    virtual ~XRSubsystemDescriptor() = default;

    // A new instance of the kind under the "VR" label.
    virtual XRSubsystem* CreateInstance() const = 0;
    // The kind's descriptors of one manifest; the caller owns the object.
    virtual XRJsonObject* CreateJsonObject(const char* manifestText) const = 0;
    virtual const char* GetManagedClass() const = 0;
    // Builds and registers the kind's interface table(s); once per kind.
    virtual void RegisterProviderInterface() const = 0;
    virtual const char* GetJsonArrayName() const = 0;
    // The legacy VR roles the kind can back (bit set).
    virtual uint32_t GetLegacyVRRoles() const { return 0; }
    virtual void OnAdopted() {}
    virtual void OnReleased() {}

    // The common manifest keys, then the kind's own (ReadKindFields).
    void ReadFields(JSONRead& reader);

    const core::string& GetId() const { return m_Id; }
    bool OverridesLegacyVR() const { return m_OverrideLegacyVR; }
    const core::string& GetSupportName() const { return m_SupportName; }
    const core::string& GetSupportVersion() const { return m_SupportVersion; }
    XRPluginRecord* GetPlugin() const { return m_Plugin; }
    void SetPlugin(XRPluginRecord* plugin) { m_Plugin = plugin; }
    const QuarnLifecycleProvider& GetLifecycleProvider() const { return m_Lifecycle.provider; }
    void SetLifecycleProvider(const QuarnLifecycleProvider& provider) { m_Lifecycle.provider = provider; }
    // Managed-provider descriptors name a support library version.
    bool IsManagedProvider() const { return !m_SupportVersion.empty(); }

    // The lifecycle calls; the handle is the instance.
    int32_t CallInitialize(XRSubsystem& instance) const;
    int32_t CallStart(XRSubsystem& instance) const;
    void CallStop(XRSubsystem& instance) const;
    void CallShutdown(XRSubsystem& instance) const;

protected:
    virtual void ReadKindFields(JSONRead& /*reader*/) {}

private:
    // Fills the context when the descriptor names a support library; the user data to pass.
    void* LifecycleUserData(XRManagedProviderContext& context) const;

    core::string m_Id;
    bool m_OverrideLegacyVR = false;
    XRPluginRecord* m_Plugin = nullptr;
    XRLifecycleBinding m_Lifecycle;
    core::string m_SupportName;
    core::string m_SupportVersion;
};

class XRSubsystem
{
public:
    XRSubsystem();
    XRSubsystem(const XRSubsystem&) = delete;
    XRSubsystem& operator=(const XRSubsystem&) = delete;
    // Frees the owned records and releases the managed wrapper; no Shutdown.
    virtual ~XRSubsystem();

    virtual int32_t Initialize() = 0;
    virtual int32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void Shutdown() = 0;
    virtual const char* GetManagedClass() const = 0;

    bool IsRunning() const { return m_Running; }
    QuarnSubsystemHandle GetHandle() { return this; }
    XRSubsystemDescriptor* GetDescriptor() const { return m_Descriptor; }
    void SetDescriptor(XRSubsystemDescriptor* descriptor) { m_Descriptor = descriptor; }
    // A record allocated under "VR", freed with the instance.
    void AddOwnedRecord(void* record);
    size_t GetOwnedRecordCount() const { return m_OwnedRecords.size(); }
    void SetManagedWrapper(ScriptingObjectPtr object, bool weak);
    // The cached object of a strong handle, else the weak handle's target; null when none.
    ScriptingObjectPtr GetManagedWrapper() const;

protected:
    // The base operations that every kind routes its lifecycle to.
    int32_t BaseInitialize();
    int32_t BaseStart();
    void BaseStop();
    void BaseShutdown();

private:
    ScriptingGCHandle m_ManagedWrapper;
    dynamic_array<void*> m_OwnedRecords;
    bool m_Running = false;
    XRSubsystemDescriptor* m_Descriptor = nullptr;
};

// The descriptors of one kind read from one manifest; it owns them.
class XRJsonObject
{
public:
    explicit XRJsonObject(const char* arrayName) : m_ArrayName(arrayName) {}
    XRJsonObject(const XRJsonObject&) = delete;
    XRJsonObject& operator=(const XRJsonObject&) = delete;
    virtual ~XRJsonObject() = default;

    const char* GetArrayName() const { return m_ArrayName; }
    virtual uint32_t GetDescriptorCount() const = 0;
    // No bounds check: callers stay below the count.
    virtual XRSubsystemDescriptor* GetDescriptor(uint32_t index) = 0;

private:
    const char* m_ArrayName;
};

// Slot 0 of every kind's interface table. 2 for an over-long name or id or an
// incomplete provider, else the manager's match: 0 when a descriptor took it, 1 when none did.
int32_t RegisterLifecycleProvider(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);

// Hands an analytics record of string members {name: value, ...} to the analytics module.
struct XRAnalyticsMember
{
    const char* name;
    const char* value;
};
void SendXRAnalyticsEvent(const char* eventName, const XRAnalyticsMember* members, size_t count);
