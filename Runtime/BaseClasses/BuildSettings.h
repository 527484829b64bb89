#pragma once
// The global manager that describes the built player: its scenes in build
// order, preloaded plug-ins, VR devices, rendering and input switches, the
// engine version that made the build, class and script layout hashes and the
// graphics APIs in order of preference.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// One entry of the class hash table; a null class stands for a stored id of -1.
struct ClassHashEntry
{
    const Type* type = nullptr;
    Hash128 hash;
};

struct ScriptHashEntry
{
    Hash128 script;
    Hash128 layout;
};

class BuildSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 141;
    static constexpr uint32_t kReservedAfterGUIDCount = 7;

    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Rebuilds the level file names from the scene count.
    void AwakeFromLoad(int32_t mode) override;

    // "level<index>"; empty when the index is negative or past the scenes.
    core::string GetLevelFileName(int32_t buildIndex) const;
    // The build index of a scene name ("Main") or path ("Scenes/Main",
    // "Assets/Scenes/Main.quarn"), whatever the ASCII letter case; -1 when none matches.
    int32_t GetSceneBuildIndex(TextSpan nameOrPath) const;
    // The path without its extension and, under "Assets/", without that folder.
    static core::string GetScenePathWithoutAssetsPrefix(TextSpan path);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

    const dynamic_array<core::string>& GetScenes() const { return m_Scenes; }
    const dynamic_array<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const dynamic_array<core::string>& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const dynamic_array<core::string>& GetBuildTags() const { return m_BuildTags; }
    const GUID& GetBuildGUID() const { return m_BuildGUID; }
    bool HasShadows() const { return m_HasShadows != 0; }
    bool HasSoftShadows() const { return m_HasSoftShadows != 0; }
    bool HasLocalLightShadows() const { return m_HasLocalLightShadows != 0; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching != 0; }
    bool IsDebugBuild() const { return m_IsDebugBuild != 0; }
    bool UsesOnMouseEvents() const { return m_UsesOnMouseEvents != 0; }
    bool HasClusterRendering() const { return m_HasClusterRendering != 0; }
    const core::string& GetVersion() const { return m_Version; }
    const core::string& GetAuthToken() const { return m_AuthToken; }
    const dynamic_array<ClassHashEntry>& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    const dynamic_array<ScriptHashEntry>& GetScriptHashes() const { return m_ScriptHashes; }
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    uint64_t GetLevelFileNameCount() const { return m_LevelFileNames.size(); }

    // For the content builder and tests.
    dynamic_array<core::string>& GetScenesForEditing() { return m_Scenes; }
    void SetVersion(const char* version) { m_Version = version; }

private:
    // True when reading may go on: the version, when one was read, is supported.
    bool CheckReadVersion(bool versionWasRead) const;

    dynamic_array<core::string> m_Scenes;
    dynamic_array<core::string> m_PreloadedPlugins;
    dynamic_array<core::string> m_EnabledVRDevices;
    dynamic_array<core::string> m_BuildTags;
    GUID m_BuildGUID;
    uint8_t m_ReservedAfterGUID[kReservedAfterGUIDCount];
    // The switches keep their stored byte, so any value survives a read and write.
    uint8_t m_HasShadows;
    uint8_t m_HasSoftShadows;
    uint8_t m_HasLocalLightShadows;
    uint8_t m_ReservedAfterShadows;
    uint8_t m_EnableDynamicBatching;
    uint8_t m_IsDebugBuild;
    uint8_t m_UsesOnMouseEvents;
    uint8_t m_HasClusterRendering;
    core::string m_Version;
    core::string m_AuthToken;
    dynamic_array<ClassHashEntry> m_RuntimeClassHashes; // sorted by class id, then hash
    dynamic_array<ScriptHashEntry> m_ScriptHashes; // stored order
    dynamic_array<int32_t> m_GraphicsAPIs;
    dynamic_array<core::string> m_LevelFileNames; // not stored
};

// The manager in its table slot; null before the global managers are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
