// Reconciling the solver with the scene mapping: a mapping applied twice
// changes nothing, a dropped scene takes its systems and probe sets with it
// (and their data) while a shared system stays, and every add error is
// logged once and leaves nothing of the item behind.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"
#include "Runtime/Utilities/Format.h"
#include "tests/Support/LogCapture.h"

namespace GIRuntimeReconcileTests
{
constexpr int32_t kSceneA = 5;
constexpr int32_t kSceneB = 6;

// Data hashes and identifiers differ in their first word, so Data(1) never equals Kit(1), and a
// lookup made with the wrong one of the two cannot match by accident.
Hash128 Data(uint64_t i)
{
    return Hash128(0xDA7A, i);
}
Hash128 Kit(uint64_t i)
{
    return Hash128(0x417, i);
}

class GIRuntimeReconcileTest : public GIRuntimeTest
{
protected:
    std::string Hex(const Hash128& hash) { return Hash128ToString(hash).c_str(); }
};

TEST_F(GIRuntimeReconcileTest, TheSameMappingTwiceChangesNothing)
{
    const int32_t atlas = AddAtlas(16, Hash128(1, 1));
    // Two 4 x 4 outputs side by side at x = 0 and x = 4, both inside the 16-texel atlas.
    for (uint64_t i = 0; i < 2; ++i)
    {
        WriteSystemFiles(Data(i), Kit(i), 4, 4);
        AddSystem(Kit(i), Data(i), atlas, int32_t(i) * 4, 0);
    }
    LoadAndApply(kSceneA);
    // The address, the hash of the held list and the atlas reference count are taken together
    // because each can miss something alone: a system removed and added again could leave the list
    // hash as it was while the object is a new one.
    const AtlasedSystem* first = m_Manager->systemsByGuid[Kit(0)];
    const Hash128 held = m_Manager->systems.GetHash();
    const int32_t references = m_Manager->atlases.begin()->second->referenceCount.load();
    // Capture starts after the first load, so the zero below speaks for the second apply alone.
    ScopedLogCapture log;
    m_Manager->ApplySceneMapping(kSceneA, "", m_Settings->GetSceneMapping());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(m_Manager->systemsByGuid[Kit(0)], first);
    EXPECT_EQ(m_Manager->systems.GetHash(), held);
    EXPECT_EQ(m_Manager->atlases.begin()->second->referenceCount.load(), references);
}

TEST_F(GIRuntimeReconcileTest, ADroppedSceneTakesItsSystemsProbeSetsAndDataButNotAnotherScenesSystem)
{
    const int32_t atlas = AddAtlas(16, Hash128(1, 1));
    // Scene A lists systems 0 and 1 and probe set 0, scene B systems 1 and 2.
    for (uint64_t i = 0; i < 3; ++i)
    {
        WriteSystemFiles(Data(i), Kit(i), 4, 4);
        AddSystem(Kit(i), Data(i), atlas, int32_t(i) * 4, 0);
    }
    WriteProbeSetFiles(Data(9), Kit(9), 2);
    // The settings' mapping holds the union of both scenes, and that is what gets applied. The
    // sceneA and sceneB mappings below just tell the loader which files to read for which scene
    // handle.
    Mapping().m_Probesets.push_back(Data(9));
    MakeLightProbes({ProbeSetIndex{Data(9), 0, 2}}, 2);
    LightmapSceneMapping sceneA, sceneB;
    sceneA.m_Systems.push_back(Mapping().m_Systems[0]);
    sceneA.m_Systems.push_back(Mapping().m_Systems[1]);
    sceneA.m_Probesets.push_back(Data(9));
    sceneB.m_Systems.push_back(Mapping().m_Systems[1]);
    sceneB.m_Systems.push_back(Mapping().m_Systems[2]);
    // Data(1) is loaded under both handles. That makes it the shared system whose data has to
    // outlive scene A's change.
    m_Manager->LoadSceneGIData(kSceneA, Folder(), sceneA);
    m_Manager->LoadSceneGIData(kSceneB, Folder(), sceneB);
    m_Manager->ApplySceneMapping(kSceneA, "", m_Settings->GetSceneMapping());
    m_Manager->ApplySceneMapping(kSceneB, "", m_Settings->GetSceneMapping());
    for (uint64_t i = 0; i < 3; ++i)
        ASSERT_TRUE(HoldsSystemOf(Data(i))) << i;
    m_Manager->updateManager->UpdateStep(); // the removals run on the worker

    // Scene A goes: its own system and probe set leave the mapping, the shared one stays.
    LightmapSceneMapping& mapping = Mapping();
    // The atlas was added before any system, so its entry starts at system 0. Erasing the first
    // system therefore leaves it starting at the first of the two that remain, with no index to
    // adjust.
    mapping.m_Systems.erase(mapping.m_Systems.begin());
    mapping.m_Probesets.clear();
    // The light probes go before the apply, so that no probe output is expected of it; probeOutput
    // is checked to be empty at the end.
    m_Settings->SetLightProbes(nullptr);
    ScopedLogCapture log;
    m_Manager->ApplySceneMapping(kSceneA, "", m_Settings->GetSceneMapping());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(HoldsSystemOf(Data(0)));
    // The system has to leave both identifier lookups as well as the list that HoldsSystemOf
    // reads; a leftover entry in either would still name a system that is gone.
    EXPECT_EQ(m_Manager->systemsByGuid.count(Kit(0)), 0u);
    EXPECT_EQ(m_Manager->guidToHash.count(Kit(0)), 0u);
    EXPECT_EQ(m_Manager->dataStore.FindRadiosityData(Data(0)), nullptr) << "released";
    EXPECT_TRUE(HoldsSystemOf(Data(1)));
    EXPECT_TRUE(HoldsSystemOf(Data(2)));
    EXPECT_NE(m_Manager->dataStore.FindRadiosityData(Data(1)), nullptr);
    EXPECT_FALSE(m_Manager->updateManager->HoldsProbeSet(Kit(9)));
    EXPECT_EQ(m_Manager->dataStore.FindProbeSetData(Data(9)), nullptr);
    EXPECT_TRUE(m_Manager->probeOutput.empty());
}

TEST_F(GIRuntimeReconcileTest, EachAddErrorIsLoggedOnceWithTheHashAndLeavesTheItemOut)
{
    // One way for an add to fail. prepare is a plain function pointer, so its lambdas can capture
    // nothing and get the fixture as an argument.
    struct Case
    {
        const char* name;
        // Writes the item's files and mapping entries; the item is Data(1).
        void (*prepare)(GIRuntimeReconcileTest&);
        const char* message; // %s: the data hash
        bool probeSet;
    };
    const Case cases[] = {
        {"no data", [](GIRuntimeReconcileTest& test) { test.AddSystem(Kit(1), Data(1), test.AddAtlas(16, Hash128(1, 1))); },
         "Error adding GI system data: %s. RadiosityData is missing.", false},
        {"a workspace that names nothing",
         [](GIRuntimeReconcileTest& test) {
             // The identifier is written with 15 bytes in place of the default 16. The 9 repeats
             // the default of the parameter before it, which has to be given to reach the last
             // one.
             test.WriteSystemFiles(Data(1), Kit(1), 4, 4, 9, 15);
             test.AddSystem(Kit(1), Data(1), test.AddAtlas(16, Hash128(1, 1)));
         },
         "Error adding GI system %s: Failed to allocate system.", false},
        {"a second system of one identifier",
         [](GIRuntimeReconcileTest& test) {
             // Two data hashes share Kit(1). Data(0) is listed first and gets in, so the error
             // falls on Data(1). Its output at (8, 8) is clear of the first one at (0, 0), which
             // leaves the identifier as the sole clash.
             const int32_t atlas = test.AddAtlas(16, Hash128(1, 1));
             test.WriteSystemFiles(Data(0), Kit(1), 4, 4);
             test.WriteSystemFiles(Data(1), Kit(1), 4, 4);
             test.AddSystem(Kit(1), Data(0), atlas);
             test.AddSystem(Kit(1), Data(1), atlas, 8, 8);
         },
         "Error adding GI system %s: Failed to add system to manager.", false},
        {"no atlas",
         [](GIRuntimeReconcileTest& test) {
             test.WriteSystemFiles(Data(1), Kit(1), 4, 4);
             // No atlas was added, so index 3 names none.
             test.AddSystem(Kit(1), Data(1), 3);
         },
         "Error adding GI system %s: Failed to get the system texture pointer.", false},
        {"an output past the atlas",
         [](GIRuntimeReconcileTest& test) {
             test.WriteSystemFiles(Data(1), Kit(1), 4, 4);
             // A width of 4 from x = 13 ends at 17, one texel past the 16 of the atlas; x = 12
             // would be the last that fits.
             test.AddSystem(Kit(1), Data(1), test.AddAtlas(16, Hash128(1, 1)), 13, 0);
         },
         "Error adding GI system %s: Failed to get the system texture pointer.", false},
        {"probe set data missing",
         [](GIRuntimeReconcileTest& test) {
             // No files are written for the set, yet the light probes do list it. Without that
             // listing it would be skipped silently, as the last test shows, and no error would
             // come.
             test.Mapping().m_Probesets.push_back(Data(1));
             test.MakeLightProbes({ProbeSetIndex{Data(1), 0, 2}}, 2);
         },
         "Error adding GI probeset %s: Data not available.", true},
        {"probes past the coefficient buffer",
         [](GIRuntimeReconcileTest& test) {
             test.WriteProbeSetFiles(Data(1), Kit(1), 3);
             test.Mapping().m_Probesets.push_back(Data(1));
             // The listed range, 2 probes from index 1, ends at 3 and fits the 3 coefficients. The
             // file holds 3 probes, though, and 1 + 3 = 4 runs past them.
             test.MakeLightProbes({ProbeSetIndex{Data(1), 1, 2}}, 3);
         },
         "Error adding GI probe set: Failed to allocate probe set %s.", true},
        {"a probe set core that names nothing",
         [](GIRuntimeReconcileTest& test) {
             // Here the probe set's identifier is cut to 4 bytes.
             test.WriteProbeSetFiles(Data(1), Kit(1), 2, 4);
             test.Mapping().m_Probesets.push_back(Data(1));
             test.MakeLightProbes({ProbeSetIndex{Data(1), 0, 2}}, 2);
         },
         "Error adding GI probe set: Failed to allocate probe set %s.", true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each case needs an empty mapping, folder and manager. Calling TearDown first keeps the
        // pairs matched: it ends the SetUp of the framework or of the case before, and the
        // framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        test.prepare(*this);
        ScopedLogCapture log;
        LoadAndApply(kSceneA);
        const std::string message = Format(test.message, Hex(Data(1)).c_str()).c_str();
        size_t errors = 0;
        // rfind with position 0 matches only at the start of the message. Counting by this prefix
        // catches a second error of any wording, while the check on the full message makes sure
        // that the one error is the right one.
        for (const CapturedLogEntry& entry : log.Entries())
            errors += entry.message.rfind("Error adding GI", 0) == 0;
        EXPECT_EQ(errors, 1u);
        EXPECT_EQ(log.CountContaining(message.c_str()), 1u) << message;
        if (test.probeSet)
        {
            EXPECT_TRUE(m_Manager->probeSets.empty());
            EXPECT_FALSE(m_Manager->updateManager->HoldsProbeSet(Kit(1)));
            continue;
        }
        EXPECT_FALSE(HoldsSystemOf(Data(1)));
        // Removals run on the solver's worker, so the reference and system counts below are read
        // once it has finished.
        m_Manager->updateManager->FlushAndWait();
        // Data(0) is held just in the case of the shared identifier. That one system accounts for
        // 2 references; in the other cases a failed add must have given back whatever it took,
        // down to 0.
        for (const auto& [hash, record] : m_Manager->atlases)
            EXPECT_EQ(record->referenceCount.load(), HoldsSystemOf(Data(0)) ? 2 : 0) << "only held systems keep atlas references";
        if (HoldsSystemOf(Data(0)))
            EXPECT_EQ(m_Manager->updateManager->GetSystemCount(), 1u) << "the first of the identifier stays";
        else
            EXPECT_EQ(m_Manager->updateManager->GetSystemCount(), 0u);
    }
}

TEST_F(GIRuntimeReconcileTest, AProbeSetTheLightProbesDoNotListIsSkippedSilently)
{
    // The files are written, so missing data cannot be what keeps the set out. The light probes
    // list Data(7) instead of Data(1), and that alone decides it.
    WriteProbeSetFiles(Data(1), Kit(1), 2);
    Mapping().m_Probesets.push_back(Data(1));
    MakeLightProbes({ProbeSetIndex{Data(7), 0, 2}}, 2);
    ScopedLogCapture log;
    LoadAndApply(kSceneA);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(m_Manager->probeSets.empty());
    EXPECT_FALSE(m_Manager->updateManager->HoldsProbeSet(Kit(1)));
}
}
