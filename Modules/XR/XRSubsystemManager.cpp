/*
 * Finds XR plug-ins by their manifests, keeps their records and descriptors, and creates and
 * destroys subsystem instances on top of the plug-in libraries. InitializeSubsystems registers the
 * interface tables and then scans the folder; the scan loads no library, which waits for
 * CreateSubsystem. Pointers run from instance to descriptor to plug-in record, so teardown deals
 * with instances first and with records and descriptors after them. Prototypes survive a rescan
 * and are deleted only with the manager. Callers reach one shared manager, made on first use,
 * through the free functions at the end.
 */
#include "Modules/XR/XRSubsystemManager.h"
#include <cstring>
#include "Modules/XR/XRMemory.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Modules/XR/XRScriptNotifications.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/PlayerPaths.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Modules/XR/XRSubsystemManager";
constexpr const char* kManagerClass = "SubsystemManager";
constexpr const char* kDescriptorsClass = "Internal_SubsystemDescriptors";
constexpr const char* kInstancesClass = "Internal_SubsystemInstances";

XRSubsystemManager* gManager = nullptr;
core::string* gFolderForTests = nullptr;

void InitializeSubsystemsCallback()
{
    GetXRSubsystemManager().InitializeSubsystems();
}

void RebuildManagedStateCallback()
{
    // Uses the pointer getter so that a rebuild after the manager is gone doesn't create a new
    // one.
    if (XRSubsystemManager* manager = GetXRSubsystemManagerPtr())
        manager->RebuildManagedState();
}

template <class T>
void EraseValue(dynamic_array<T*>& array, T* value)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (array[i] == value)
        {
            array.erase(array.begin() + i);
            return;
        }
    }
}

XRPluginRecord* FindSupportPlugin(const dynamic_array<XRPluginRecord*>& plugins, const XRSubsystemDescriptor& descriptor)
{
    for (XRPluginRecord* plugin : plugins)
    {
        // Both strings must match exactly: a descriptor asking for "1.0" isn't served by a plug-in
        // of version "1.0.0".
        if (plugin->name == descriptor.GetSupportName() && plugin->version == descriptor.GetSupportVersion())
            return plugin;
    }
    return nullptr;
}

core::string SubsystemsFolder()
{
    if (gFolderForTests && !gFolderForTests->empty())
        return *gFolderForTests;
    return AppendPathName(TextSpan(GetDataFolder().c_str()), TextSpan(kXRSubsystemsFolderName));
}

void CreateManagerAtStartup(void*)
{
    GetXRSubsystemManager();
}

void DestroyManagerAtCleanup(void*)
{
    DestroyXRSubsystemManager();
    if (gFolderForTests)
    {
        XRDelete(gFolderForTests);
        gFolderForTests = nullptr;
    }
}
} // namespace

XRSubsystemManager::XRSubsystemManager()
    : m_Plugins(kMemVR), m_Prototypes(kMemVR), m_JsonObjects(kMemVR), m_NativeDescriptors(kMemVR), m_ManagedDescriptors(kMemDynamicArray),
      m_Instances(kMemVR), m_LegacyVRInstances(kMemDynamicArray)
{
}

XRSubsystemManager::~XRSubsystemManager()
{
    // Instances need their descriptors and plug-in records to shut down, so they go before
    // ClearDescriptors. The prototypes aren't in the lists it empties and are deleted here.
    DestroyAllInstances();
    ClearDescriptors();
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
        XRDelete(prototype);
    m_Prototypes.clear_dealloc();
}

void XRSubsystemManager::RegisterEngineCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.initializedGfxDevice.IsRegistered(&InitializeSubsystemsCallback))
        callbacks.initializedGfxDevice.Register(&InitializeSubsystemsCallback);
    if (!callbacks.beforeEngineCleanup.IsRegistered(&DestroyXRSubsystemManager))
        callbacks.beforeEngineCleanup.Register(&DestroyXRSubsystemManager);
    if (!callbacks.unfired2.IsRegistered(&RebuildManagedStateCallback))
        callbacks.unfired2.Register(&RebuildManagedStateCallback);
}

void XRSubsystemManager::RegisterPrototype(XRSubsystemDescriptor* prototype)
{
    // The manager takes ownership and deletes the prototype in its destructor; a null is ignored.
    // The order of registration is the order in which AdoptDescriptors tries the kinds.
    if (prototype)
        m_Prototypes.push_back(prototype);
}

void XRSubsystemManager::InitializeSubsystems()
{
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
        prototype->RegisterProviderInterface();
    DiscoverPlugins();
}

void XRSubsystemManager::DiscoverPlugins()
{
    NotifyXRScripts(kManagerClass, "Internal_ReloadSubsystemsStarted");
    // A rescan starts from nothing: every live instance is shut down and deleted, so instance
    // pointers held from before are dead afterwards. Instances must go before the descriptors they
    // point to.
    DestroyAllInstances();
    ClearDescriptors();

    const core::string root = SubsystemsFolder();
    dynamic_array<core::string> entries(kMemTempAlloc);
    GetFolderContentsAtPath(root.c_str(), false, entries, kFolderContentsFullPath);
    ConsolePrintf("[XR] Discovering subsystems at path %s\n", root.c_str());
    for (const core::string& entry : entries)
        ReadManifest(AppendPathName(TextSpan(entry.c_str()), TextSpan(kXRManifestFileName)));

    for (const XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
    {
        const XRPluginRecord* plugin = descriptor->GetPlugin();
        const XRAnalyticsMember members[] = {
            {"id", descriptor->GetId().c_str()},
            {"plugin_name", plugin ? plugin->name.c_str() : ""},
            {"version", plugin ? plugin->version.c_str() : ""},
            {"library_name", plugin ? plugin->libraryName.c_str() : ""},
        };
        SendXRAnalyticsEvent("xrSubsystemInfo", members, sizeof(members) / sizeof(members[0]));
    }
    NotifyXRScripts(kManagerClass, "Internal_ReloadSubsystemsCompleted");
}

void XRSubsystemManager::ReadManifest(const core::string& manifestPath)
{
    if (!IsFileCreated(manifestPath.c_str()))
        return;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!ReadFileContents(manifestPath.c_str(), bytes))
    {
        ConsolePrintf("[XR] Failed reading JSON file %s\n", manifestPath.c_str());
        return;
    }
    // The text is read as a C string, so the file's bytes need a terminator. text points into
    // bytes and is good only until this method returns.
    bytes.push_back(0);
    const char* text = reinterpret_cast<const char*>(bytes.data());

    XRPluginRecord* plugin = XRNew<XRPluginRecord>(kSourceFile, __LINE__);
    if (!ReadXRPluginManifestHeader(text, *plugin))
    {
        ConsolePrintf("[XR] Failed to parse json header for %s (did you forget to include name field?)\n", manifestPath.c_str());
        XRDelete(plugin);
        return;
    }
    plugin->manifestPath = manifestPath;
    if (plugin->libraryName.empty())
        ConsolePrintf("[XR] No library name supplied for plugin '%s' - we're assuming this plugin is meant only for managed providers. "
                      "Native providers can't work without the \"libraryName\" field!\n",
                      plugin->name.c_str());
    // From here m_Plugins owns the record. It stays even when no descriptor is adopted, because
    // FindSupportPlugin searches this list by name and version.
    m_Plugins.push_back(plugin);
    if (m_Prototypes.empty())
    {
        ConsolePrintf("[XR] No descriptors registered (did the subsystems get stripped?)\n");
        return;
    }
    AdoptDescriptors(*plugin, manifestPath.c_str(), text);
}

void XRSubsystemManager::AdoptDescriptors(XRPluginRecord& plugin, const char* manifestPath, const char* text)
{
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
    {
        // The object owns the descriptors it parsed, so it must be kept for as long as any of them
        // is adopted.
        XRJsonObject* object = prototype->CreateJsonObject(text);
        const uint32_t count = object ? object->GetDescriptorCount() : 0;
        const char* key = prototype->GetJsonArrayName();
        if (count == 0)
        {
            ConsolePrintf("[XR] No descriptors matched for  %s in %s.\n", key, manifestPath);
            XRDelete(object);
            continue;
        }
        ConsolePrintf("[XR] %d '%s' descriptors matched in %s\n", static_cast<int>(count), key, manifestPath);
        bool adopted = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            XRSubsystemDescriptor* descriptor = object->GetDescriptor(i);
            // A plug-in without a library of its own can only run on a support library, so its
            // descriptor must give both name and version. One with only a support name is skipped,
            // while others from the same manifest can still be taken.
            const bool usable =
                !plugin.libraryName.empty() || (!descriptor->GetSupportName().empty() && !descriptor->GetSupportVersion().empty());
            if (!usable)
            {
                ConsolePrintf("[XR] Subsystem descriptor for '%s' in plugin '%s' doesn't have valid \"managedInfo\" data and the plugin lists "
                              "no \"libraryName\", so this provider won't be available!\n",
                              descriptor->GetId().c_str(), plugin.name.c_str());
                continue;
            }
            if (std::strcmp(key, "displays") == 0)
                m_DisplayAdopted = true;
            // OnAdopted runs before SetPlugin, so an override finds no plug-in record on a new
            // descriptor yet.
            descriptor->OnAdopted();
            descriptor->SetPlugin(&plugin);
            // The flag belongs to the whole plug-in: its descriptors then serve as match targets
            // in MatchLifecycleProvider, and are neither published to scripts nor considered for
            // legacy VR.
            if (plugin.supportsManagedProviders)
                m_ManagedDescriptors.push_back(descriptor);
            else
                m_NativeDescriptors.push_back(descriptor);
            adopted = true;
        }
        if (adopted)
            m_JsonObjects.push_back(object);
        else
            XRDelete(object);
    }
}

int32_t XRSubsystemManager::MatchLifecycleProvider(const char* pluginName, const char* id, const QuarnLifecycleProvider& provider)
{
    auto matches = [&](const XRSubsystemDescriptor* descriptor) {
        const XRPluginRecord* plugin = descriptor->GetPlugin();
        return plugin && plugin->name == pluginName && descriptor->GetId() == id;
    };
    // First the direct case, where the plug-in registers for its own descriptor. The first match
    // takes the provider and ends the search.
    for (XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
    {
        if (!matches(descriptor))
            continue;
        ConsolePrintf("[XR] %s successfully registered Provider for %s\n", pluginName, id);
        descriptor->SetLifecycleProvider(provider);
        return kXRSuccess;
    }
    // Then the support case: name and id belong to a support plug-in, and the provider goes to
    // every native descriptor that asks for that plug-in. If "Support" version "1.2" registers and
    // two native descriptors name "Support" and "1.2", both get the provider, matched is 2 and the
    // result is kXRSuccess.
    for (const XRSubsystemDescriptor* support : m_ManagedDescriptors)
    {
        if (!matches(support))
            continue;
        const XRPluginRecord* supportPlugin = support->GetPlugin();
        int32_t matched = 0;
        for (XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
        {
            if (descriptor->GetSupportName() == supportPlugin->name && descriptor->GetSupportVersion() == supportPlugin->version)
            {
                descriptor->SetLifecycleProvider(provider);
                ++matched;
            }
        }
        if (matched > 0)
        {
            ConsolePrintf("[XR] '%s' successfully registered lifecycle provider for '%i' matching managed providers\n", pluginName, matched);
            return kXRSuccess;
        }
        ConsolePrintf("[XR] '%s' failed to find any matching lifecycle providers - this should only be called from the plugin when a matching "
                      "subsystem is being created, so this failure case should never happen!",
                      pluginName);
        return kXRFailure;
    }
    ConsolePrintf("[XR] %s failed to register Provider for %s (json name or id doesn't match?)\n", pluginName, id);
    return kXRFailure;
}

namespace
{
// The plug-in record whose library an instance of the descriptor runs on:
// the support plug-in's for a managed provider, else the descriptor's own.
XRPluginRecord* LibraryOwner(const dynamic_array<XRPluginRecord*>& plugins, const XRSubsystemDescriptor& descriptor)
{
    if (descriptor.IsManagedProvider())
        return FindSupportPlugin(plugins, descriptor);
    return descriptor.GetPlugin();
}
} // namespace

XRSubsystem* XRSubsystemManager::CreateSubsystem(XRSubsystemDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    const char* id = descriptor->GetId().c_str();
    // A descriptor has at most one live instance here. Asking again gives the same pointer and
    // counts nothing, so a single DestroySubsystem ends it for every holder.
    for (XRSubsystem* instance : m_Instances)
    {
        if (instance->GetDescriptor() == descriptor)
        {
            ConsolePrintf("[XR] Subsystem %s already instantiated, returning reference\n", id);
            return instance;
        }
    }
    XRPluginRecord* plugin = descriptor->GetPlugin();
    // The library is loaded before the instance is made, because BaseInitialize needs a provider
    // on the descriptor and fails without one. For a managed provider that is the support
    // plug-in's library, not the one of the descriptor's own plug-in.
    if (descriptor->IsManagedProvider())
    {
        XRPluginRecord* support = FindSupportPlugin(m_Plugins, *descriptor);
        if (!support)
        {
            ConsolePrintf("[XR] Failed to find managed-provider support library '%s' for subsystem provider '%s' in plugin '%s' - can't create "
                          "provider! Did you forget to include the package that supports managed providers at this version?\n",
                          descriptor->GetSupportName().c_str(), id, plugin ? plugin->name.c_str() : "");
            return nullptr;
        }
        ConsolePrintf("[XR] Loading managed-provider support plugin '%s' for subsystem '%s'...\n", support->libraryName.c_str(), id);
        if (!support->library.Load(support->libraryName.c_str(), support->GetFolder().c_str()))
        {
            ConsolePrintf("[XR] Unable to load managed-provider support library '%s' for subsystem '%s'\n", support->libraryName.c_str(), id);
            return nullptr;
        }
    }
    else
    {
        const char* libraryName = plugin ? plugin->libraryName.c_str() : "";
        ConsolePrintf("[XR] Loading plugin %s for subsystem %s...\n", libraryName, id);
        if (!plugin || !plugin->library.Load(libraryName, plugin->GetFolder().c_str()))
        {
            ConsolePrintf("[XR] Unable to load plugin %s for subsystem %s\n", libraryName, id);
            return nullptr;
        }
    }
    XRSubsystem* instance = descriptor->CreateInstance();
    if (!instance)
    {
        ConsolePrintf("[XR] Could not create instance for subsystem %s\n", id);
        return nullptr;
    }
    // BaseInitialize reaches the provider through the descriptor and fails when it is null, so
    // this comes before Initialize.
    instance->SetDescriptor(descriptor);
    const int32_t error = instance->Initialize();
    if (error != kXRSuccess)
    {
        ConsolePrintf("[XR] Failed to initialize subsystem %s [error: %d]\n", id, error);
        // A failed instance is deleted without Shutdown; it was never in m_Instances and scripts
        // were never told of it.
        DeleteInstance(instance);
        return nullptr;
    }
    // Only initialized instances enter the list, so the loops that call Shutdown meet no half-made
    // one. Scripts are told last, when the native side is complete.
    m_Instances.push_back(instance);
    NotifyXRScriptsWithObject(kInstancesClass, "Internal_InitializeManagedInstance", instance, instance->GetManagedClass());
    return instance;
}

void XRSubsystemManager::DestroySubsystem(XRSubsystem* instance)
{
    if (!instance)
        return;
    // Shutdown can call into the plug-in's code, so it must finish before RemoveInstance may
    // unload the library.
    instance->Shutdown();
    RemoveInstance(instance);
}

void XRSubsystemManager::RemoveInstance(XRSubsystem* instance)
{
    XRPluginRecord* owner = LibraryOwner(m_Plugins, *instance->GetDescriptor());
    bool shared = false;
    // Several instances can run on one library, so it is unloaded only when no other live one uses
    // it. If two managed providers share a support library, removing the first leaves it loaded
    // and removing the second unloads it.
    for (XRSubsystem* other : m_Instances)
    {
        if (other == instance)
            continue;
        const XRPluginRecord* otherOwner = LibraryOwner(m_Plugins, *other->GetDescriptor());
        if (owner && otherOwner && otherOwner->library == owner->library)
            shared = true;
    }
    if (owner && !shared)
        owner->library.Unload();
    bool found = false;
    for (XRSubsystem* live : m_Instances)
        found = found || live == instance;
    if (!found)
        return;
    EraseValue(m_Instances, instance);
    EraseValue(m_LegacyVRInstances, instance);
    DeleteInstance(instance);
}

void XRSubsystemManager::DeleteInstance(XRSubsystem* instance)
{
    XRDelete(instance);
}

void XRSubsystemManager::DestroyAllInstances()
{
    NotifyXRScripts(kInstancesClass, "Internal_ClearManagedInstances");
    // Every Shutdown runs before the first unload, since instances may share a library and the
    // later ones still need its code.
    for (XRSubsystem* instance : m_Instances)
        instance->Shutdown();
    for (XRSubsystem* instance : m_Instances)
    {
        if (XRPluginRecord* owner = LibraryOwner(m_Plugins, *instance->GetDescriptor()))
            owner->library.Unload();
        DeleteInstance(instance);
    }
    m_Instances.clear();
    m_LegacyVRInstances.clear();
}

void XRSubsystemManager::ClearDescriptors()
{
    m_DisplayAdopted = false;
    // The callback comes first, while the descriptor and its plug-in record still exist.
    for (XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
        descriptor->OnReleased();
    for (XRPluginRecord* plugin : m_Plugins)
        XRDelete(plugin);
    m_Plugins.clear();
    // Deleting the objects frees the descriptors, so from here until the clears below both
    // descriptor lists hold dead pointers and must not be read.
    for (XRJsonObject* object : m_JsonObjects)
        XRDelete(object);
    m_JsonObjects.clear();
    m_NativeDescriptors.clear();
    m_ManagedDescriptors.clear();
    NotifyXRScripts(kDescriptorsClass, "Internal_ClearManagedDescriptors");
}

void XRSubsystemManager::PublishDescriptorsToScripts()
{
    NotifyXRScripts(kDescriptorsClass, "Internal_ClearManagedDescriptors");
    for (XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
        NotifyXRScriptsWithObject(kDescriptorsClass, "Internal_InitializeManagedDescriptor", descriptor, descriptor->GetManagedClass());
}

void XRSubsystemManager::RebuildManagedState()
{
    // Native descriptors survive this, so no rescan is needed, but the instances are gone and have
    // to be created again through CreateSubsystem.
    DestroyAllInstances();
    PublishDescriptorsToScripts();
}

uint32_t XRSubsystemManager::CreateLegacyVRSubsystems(const char* namePattern, uint32_t roleMask)
{
    if (roleMask == 0 || m_NativeDescriptors.empty())
        return 0;
    const char* pattern = namePattern ? namePattern : "";
    uint32_t created = 0;
    for (XRSubsystemDescriptor* descriptor : m_NativeDescriptors)
    {
        const uint32_t roles = descriptor->GetLegacyVRRoles();
        // Each role goes to the first descriptor that can fill it. With roleMask 3, a first
        // descriptor with roles 1 sets created to 1; for a second with roles 3, created & roles is
        // 1, so it is skipped. The name test is a case-sensitive substring search in the id.
        if (!descriptor->OverridesLegacyVR() || (roles & roleMask) == 0 || (created & roles) != 0 ||
            !std::strstr(descriptor->GetId().c_str(), pattern))
            continue;
        if (XRSubsystem* instance = CreateSubsystem(descriptor))
        {
            m_LegacyVRInstances.push_back(instance);
            // All roles of the descriptor are added, not just the requested ones: roleMask 1 with
            // roles 3 returns 3. After a failure nothing is added, so a later descriptor can still
            // take the role.
            created |= roles;
        }
        else
        {
            const XRPluginRecord* plugin = descriptor->GetPlugin();
            ConsolePrintf("VR Support: couldn't initialize %s\n", plugin ? plugin->libraryName.c_str() : "");
        }
    }
    return created;
}

bool XRSubsystemManager::StartLegacyVRSubsystems()
{
    for (XRSubsystem* instance : m_LegacyVRInstances)
    {
        // The first failure ends the loop: instances started before it keep running and later ones
        // aren't started. With no legacy instances the result is true.
        if (instance->Start() != kXRSuccess)
            return false;
    }
    return true;
}

void XRSubsystemManager::StopLegacyVRSubsystems()
{
    // This can follow a partly failed start, as BaseStop does nothing for an instance that isn't
    // running.
    for (XRSubsystem* instance : m_LegacyVRInstances)
        instance->Stop();
}

void XRSubsystemManager::DestroyLegacyVRSubsystems()
{
    // DestroySubsystem erases from m_LegacyVRInstances through RemoveInstance, so the loop walks a
    // copy; walking the member itself would skip elements.
    dynamic_array<XRSubsystem*> legacy(m_LegacyVRInstances);
    for (XRSubsystem* instance : legacy)
        DestroySubsystem(instance);
    m_LegacyVRInstances.clear_dealloc();
}

void XRSubsystemManager::SetSubsystemsFolderForTests(const char* folder)
{
    // The string lives outside the manager, so it outlasts a manager that is destroyed and made
    // again. It takes effect at the next DiscoverPlugins.
    if (!gFolderForTests)
        gFolderForTests = XRNew<core::string>(kSourceFile, __LINE__, kMemVR);
    *gFolderForTests = folder ? folder : "";
}

XRSubsystemManager& GetXRSubsystemManager()
{
    if (!gManager)
        gManager = XRNew<XRSubsystemManager>(kSourceFile, __LINE__);
    return *gManager;
}

XRSubsystemManager* GetXRSubsystemManagerPtr()
{
    return gManager;
}

void DestroyXRSubsystemManager()
{
    XRSubsystemManager* manager = gManager;
    // Cleared before the delete, so that during the destructor GetXRSubsystemManagerPtr returns
    // null and not a half-destroyed manager.
    gManager = nullptr;
    XRDelete(manager);
}

uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t roleMask)
{
    return GetXRSubsystemManager().CreateLegacyVRSubsystems(namePattern, roleMask);
}

bool StartLegacyVRSubsystems()
{
    return GetXRSubsystemManager().StartLegacyVRSubsystems();
}

void StopLegacyVRSubsystems()
{
    GetXRSubsystemManager().StopLegacyVRSubsystems();
}

void DestroyLegacyVRSubsystems()
{
    GetXRSubsystemManager().DestroyLegacyVRSubsystems();
}

void ReportSingleSubsystemInfo(const char* id)
{
    const XRAnalyticsMember member = {"id", id ? id : ""};
    // Same event name as in DiscoverPlugins, but with the id as its only member.
    SendXRAnalyticsEvent("xrSubsystemInfo", &member, 1);
}

static StaticInitCleanupEntry gXRSubsystemManagerStaticInit(&CreateManagerAtStartup, &DestroyManagerAtCleanup, 0);
