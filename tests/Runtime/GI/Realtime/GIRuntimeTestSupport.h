/*
 * Gives each test a temporary folder, current lightmap settings and a runtime manager, and tears
 * them down in the reverse direction. A test writes data files under a hash, adds entries with the
 * same hash to the settings' mapping, and calls LoadAndApply, which reads the files and hands the
 * mapping to the manager. An atlas has to be added before its systems, because its entry records
 * where they begin. Changes to the mapping reach the manager with the next apply.
 */
#pragma once
// A GI runtime manager of the test's own over the null device, with current
// lightmap settings whose scene mapping the test fills, light probes, and
// GI data files written into a temporary folder (GIFixtureFiles.h).
#include <gtest/gtest.h>
#include <filesystem>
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
#include "tests/Runtime/GI/Realtime/GIFixtureFiles.h"

class GIRuntimeTest : public GIDeviceTest
{
public:
    void SetUp() override
    {
        GIDeviceTest::SetUp();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/quarn-gi-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Settings = NewRegisteredObject<LightmapSettings>();
        // The settings are registered and made current before the manager is built, so it never
        // runs without them.
        SetManagerAtIndex(kManagerLightmapSettings, m_Settings);
        m_Settings->SetLightmapsMode(0);
        m_Settings->InstallAsCurrent();
        m_Manager = std::make_unique<GIRuntimeManager>();
    }
    void TearDown() override
    {
        // The manager goes first, while the settings, the files and the device it worked with
        // still exist.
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
        WriteGIFixtureFile(m_Folder, hash, extension, bytes);
    }
    void WriteSystemFiles(const Hash128& dataHash, const Hash128& kitIdentifier, int32_t width, int32_t height, uint8_t rgbxByte = 9,
                          size_t identifierBytes = 16)
    {
        WriteGISystemFixtureFiles(m_Folder, dataHash, kitIdentifier, width, height, rgbxByte, identifierBytes);
    }
    void WriteProbeSetFiles(const Hash128& dataHash, const Hash128& kitIdentifier, int32_t probes, size_t identifierBytes = 16)
    {
        WriteGIProbeSetFixtureFiles(m_Folder, dataHash, kitIdentifier, probes, identifierBytes);
    }

    // An atlas of the size; systems added after it start at its first system.
    int32_t AddAtlas(int32_t size, const Hash128& atlasHash)
    {
        // The current number of systems becomes the atlas's first system index: 0 for an atlas
        // added before any system, 2 for one added after two.
        Mapping().m_SystemAtlases.push_back(LightmapSceneAtlas{size, atlasHash, int32_t(Mapping().m_Systems.size())});
        // The index that AddSystem takes as its atlas. A call to AddAtlas inside AddSystem's
        // argument list is fine, since arguments are evaluated before the system is appended.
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
        // One coefficient entry for each position, both zeroed; `total` may differ from the sum of
        // the set counts.
        coefficients.resize_zeroed(total);
        // EXPECT and not ASSERT, because a fatal assertion returns void and this method returns a
        // pointer.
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
        // Both sides must agree: the manager's list has to contain the data hash, and the solver
        // has to hold the value paired with it. A missing entry or a missing solver gives false.
        const GIHashPair* pair = m_Manager->systems.Find(dataHash);
        return pair != m_Manager->systems.end() && pair->key == dataHash && m_Manager->updateManager &&
               m_Manager->updateManager->HoldsSystem(pair->value);
    }

    std::string m_Folder;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<GIRuntimeManager> m_Manager;
};
