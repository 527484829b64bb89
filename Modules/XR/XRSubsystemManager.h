#pragma once
// The XR subsystem registry: finds plug-ins by their manifests under the
// data folder's "QuarnSubsystems" folder, adopts the descriptors each
// manifest lists per kind, takes the plug-ins' lifecycle providers, creates
// and destroys subsystem instances and backs the legacy VR device with them.
// Main thread only.
#include <cstdint>
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Utilities/dynamic_array.h"

struct XRPluginRecord;

inline constexpr const char* kXRSubsystemsFolderName = "QuarnSubsystems";

class XRSubsystemManager
{
public:
    XRSubsystemManager();
    // Destroys every instance, the descriptors and the prototypes.
    ~XRSubsystemManager();
    XRSubsystemManager(const XRSubsystemManager&) = delete;
    XRSubsystemManager& operator=(const XRSubsystemManager&) = delete;

    // Discovery before each graphics device, destruction at engine clean-up,
    // and the managed state's rebuild; each registered once.
    void RegisterEngineCallbacks();
    // Takes ownership of a kind's prototype.
    void RegisterPrototype(XRSubsystemDescriptor* prototype);
    // Every prototype's interface table, then DiscoverPlugins.
    void InitializeSubsystems();
    void DiscoverPlugins();

    // The matching half of RegisterLifecycleProvider: 0 when a descriptor took the provider, else 1.
    int32_t MatchLifecycleProvider(const char* pluginName, const char* id, const QuarnLifecycleProvider& provider);

    XRSubsystem* CreateSubsystem(XRSubsystemDescriptor* descriptor);
    // Shutdown, then RemoveInstance; null does nothing.
    void DestroySubsystem(XRSubsystem* instance);
    void DestroyAllInstances();
    void ClearDescriptors();
    void PublishDescriptorsToScripts();
    void RebuildManagedState();
    bool HasDisplayDescriptor() const { return m_DisplayAdopted; }

    // The legacy VR device's subsystems: the role bits backed.
    uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t roleMask);
    bool StartLegacyVRSubsystems();
    void StopLegacyVRSubsystems();
    void DestroyLegacyVRSubsystems();

    // Read-only views.
    const dynamic_array<XRPluginRecord*>& GetPlugins() const { return m_Plugins; }
    const dynamic_array<XRSubsystemDescriptor*>& GetPrototypes() const { return m_Prototypes; }
    const dynamic_array<XRSubsystemDescriptor*>& GetNativeDescriptors() const { return m_NativeDescriptors; }
    const dynamic_array<XRSubsystemDescriptor*>& GetManagedDescriptors() const { return m_ManagedDescriptors; }
    const dynamic_array<XRSubsystem*>& GetInstances() const { return m_Instances; }
    const dynamic_array<XRSubsystem*>& GetLegacyVRInstances() const { return m_LegacyVRInstances; }

    // Tests: the folder searched instead of the data folder's (empty: the data folder's).
    static void SetSubsystemsFolderForTests(const char* folder);

private:
    void ReadManifest(const core::string& manifestPath);
    void AdoptDescriptors(XRPluginRecord& plugin, const char* manifestPath, const char* text);
    void RemoveInstance(XRSubsystem* instance);
    void DeleteInstance(XRSubsystem* instance);

    dynamic_array<XRPluginRecord*> m_Plugins;
    dynamic_array<XRSubsystemDescriptor*> m_Prototypes;
    dynamic_array<XRJsonObject*> m_JsonObjects;
    dynamic_array<XRSubsystemDescriptor*> m_NativeDescriptors;
    dynamic_array<XRSubsystemDescriptor*> m_ManagedDescriptors;
    dynamic_array<XRSubsystem*> m_Instances;
    dynamic_array<XRSubsystem*> m_LegacyVRInstances;
    bool m_DisplayAdopted = false;
};

// Creates the manager on first use (again after DestroyXRSubsystemManager).
XRSubsystemManager& GetXRSubsystemManager();
// Null when none exists.
XRSubsystemManager* GetXRSubsystemManagerPtr();
// Destroys the manager; the next GetXRSubsystemManager makes a new, empty one.
void DestroyXRSubsystemManager();

// The legacy VR operations for the VR device layer.
uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t roleMask);
bool StartLegacyVRSubsystems();
void StopLegacyVRSubsystems();
void DestroyLegacyVRSubsystems();

// Scripts' report of one descriptor: "xrSubsystemInfo" with "id" only.
void ReportSingleSubsystemInfo(const char* id);
