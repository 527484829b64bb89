#pragma once
// A GI runtime manager of the test's own over the null device, with current
// lightmap settings whose scene mapping the test fills, light probes, and
// GI data files written into a temporary folder: six per system, whose
// workspace and core name the system's solver identifier, two per probe set.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Utilities/StringConversion.h"
#include "tests/Runtime/GI/GIDeviceTestSupport.h"

inline std::vector<uint8_t> IdentifierBytes(const Hash128& identifier, size_t length = 16)
{
    std::vector<uint8_t> bytes(length, 0);
    std::memcpy(bytes.data(), identifier.u64, std::min(length, sizeof(identifier.u64)));
    return bytes;
}

class GIRuntimeTest : public GIDeviceTest
{
public:
    void SetUp() override
    {
        GIDeviceTest::SetUp();
        char pattern[] = "/tmp/quarn-gi-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Settings = NewRegisteredObject<LightmapSettings>();
        SetManagerAtIndex(kManagerLightmapSettings, m_Settings);
        m_Settings->SetLightmapsMode(0);
        m_Settings->InstallAsCurrent();
        m_Manager = std::make_unique<GIRuntimeManager>();
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetCurrentLightmapSettingsData(nullptr);
        SetManagerAtIndex(kManagerLightmapSettings, nullptr);
        std::filesystem::remove_all(m_Folder);
        GIDeviceTest::TearDown();
    }

    core::string Folder() const { return core::string(m_Folder.c_str()); }
    LightmapSceneMapping& Mapping() { return m_Settings->GetSceneMappingForChange(); }

    void WriteFile(const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(m_Folder) / GetGIHashFileName(hash, extension).c_str();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A system of a width x height output and an RGBX texture of its size
    // filled with rgbxByte; identifierBytes below 16 names nothing.
    void WriteSystemFiles(const Hash128& dataHash, const Hash128& kitIdentifier, int32_t width, int32_t height, uint8_t rgbxByte = 9,
                          size_t identifierBytes = 16)
    {
        const std::vector<uint8_t> named = IdentifierBytes(kitIdentifier, identifierBytes);
        WriteFile(dataHash, "iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 4, 0, named));
        WriteFile(dataHash, "vis", WriteGIVisibilityBytes({1, 2}));
        WriteFile(dataHash, "rsc.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, width, height, named));
        WriteFile(dataHash, "caw", WriteGIDataObjectBytes(kGIMaterialDataVersion, 1, 0, {5}));
        WriteFile(dataHash, "rgb", WriteGIRGBXTextureBytes(width, height, std::vector<uint8_t>(size_t(width * height * 4), rgbxByte)));
        std::vector<uint8_t> mask;
        for (int32_t word : {width, height})
            for (int shift = 0; shift < 32; shift += 8)
                mask.push_back(uint8_t(uint32_t(word) >> shift));
        mask.resize(mask.size() + size_t(width * height * 4), 0);
        WriteFile(dataHash, "ecm", mask);
    }
    void WriteProbeSetFiles(const Hash128& dataHash, const Hash128& kitIdentifier, int32_t probes, size_t identifierBytes = 16)
    {
        WriteFile(dataHash, "rpc.neo", WriteGIDataObjectBytes(kGIRadProbeSetCoreVersion, probes, 0, IdentifierBytes(kitIdentifier, identifierBytes)));
        std::vector<uint8_t> positions;
        for (int shift = 0; shift < 32; shift += 8)
            positions.push_back(uint8_t(uint32_t(probes) >> shift));
        positions.resize(positions.size() + size_t(probes) * 16, 0);
        WriteFile(dataHash, "pos", positions);
    }

    // An atlas of the size; systems added after it start at its first system.
    int32_t AddAtlas(int32_t size, const Hash128& atlasHash)
    {
        Mapping().m_SystemAtlases.push_back(LightmapSceneAtlas{size, atlasHash, int32_t(Mapping().m_Systems.size())});
        return int32_t(Mapping().m_SystemAtlases.size()) - 1;
    }
    void AddSystem(const Hash128& kitIdentifier, const Hash128& dataHash, int32_t atlas, int32_t x = 0, int32_t y = 0)
    {
        Mapping().m_Systems.push_back(LightmapSceneSystem{0, 0, atlas, x, y, kitIdentifier, dataHash});
    }
    // Light probes of the sets (hash, first probe, count) over `total` probes.
    LightProbes* MakeLightProbes(std::initializer_list<ProbeSetIndex> sets, uint32_t total)
    {
        LightProbes* probes = NewRegisteredObject<LightProbes>();
        LightProbeData data;
        data.m_Positions.resize_zeroed(total);
        for (const ProbeSetIndex& set : sets)
            data.m_ProbeSets.push_back(set);
        LightProbes::Coefficients coefficients(kMemTempAlloc);
        coefficients.resize_zeroed(total);
        EXPECT_TRUE(probes->SetBakedData(data, coefficients, dynamic_array<LightProbeOcclusion>(kMemTempAlloc)));
        m_Settings->SetLightProbes(probes);
        return probes;
    }
    // Reads the mapping's files for the scene, then applies the mapping.
    void LoadAndApply(int32_t sceneHandle)
    {
        m_Manager->BeginSceneGILoad();
        m_Manager->LoadSceneGIData(sceneHandle, Folder(), m_Settings->GetSceneMapping());
        m_Manager->ApplySceneMapping(sceneHandle, "", m_Settings->GetSceneMapping());
    }
    bool HoldsSystemOf(const Hash128& dataHash)
    {
        const GIHashPair* pair = m_Manager->systems.Find(dataHash);
        return pair != m_Manager->systems.end() && pair->key == dataHash && m_Manager->updateManager &&
               m_Manager->updateManager->HoldsSystem(pair->value);
    }

    std::string m_Folder;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<GIRuntimeManager> m_Manager;
};
