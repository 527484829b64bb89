// The visual-effects stub: its markers in creation order, the event names,
// the default buffer description, and no manager or frame work.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/VFX/VFXStub.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace VFXStubTests
{
// Pins down what the visual-effects stub shows to the rest of the engine: a fixed table of
// profiler markers, two interned event names, an empty default buffer description, and no manager
// or player loop entry. The marker test builds the expected names in table order, so moving a
// marker fails it just as renaming one does.
TEST(VFXStub, MarkersComeInOrderWithEachRenderMarkerFollowedByItsIndirectForm)
{
    std::vector<std::string> expected = {"VFX.Update", "VFX.ProcessCamera", "VFX.FillIndirectRenderArgs", "VFX.CopyBuffer",
                                         "VFX.InitializeDeadListBuffer", "VFX.ZeroInitializeBuffer", "VFX.SortBuffer",
                                         "VFX.NotifyModifiedAsset", "VFX.NotifyDeletedAsset", "VFX.MeshSystem.Render",
                                         "VFX.ParticleSystem.Init", "VFX.ParticleSystem.Update", "VFX.ParticleSystem.PerStripUpdate"};
    // Seven shapes with two markers each add 14 names to the 13 above, 27 in all. The indirect
    // form comes directly after its plain one.
    for (const char* shape : {"Point", "Line", "Triangle", "Quad", "Octagon", "Hexahedron", "Mesh"})
    {
        expected.push_back(std::string("VFX.ParticleSystem.Render") + shape);
        expected.push_back(std::string("VFX.ParticleSystem.Render") + shape + "Indirect");
    }
    // Stops the test on a different count, since the loop below indexes the expected names by
    // marker number.
    ASSERT_EQ(expected.size(), kVFXMarkerCount);
    for (size_t i = 0; i < kVFXMarkerCount; ++i)
    {
        EXPECT_EQ(GetVFXMarker(i).GetName(), expected[i]);
        EXPECT_EQ(GetVFXMarker(i).GetCategory(), 28);
        EXPECT_EQ(GetVFXMarker(i).GetFlags(), 8);
    }
}

TEST(VFXStub, EventNamesAreInternedAndNothingRunsPerFrame)
{
    // Interning the same text again gives the same index, so equal indices mean equal names.
    EXPECT_EQ(GetVFXPlayEventName().index, PropertyNameFromString("OnPlay"));
    EXPECT_EQ(GetVFXStopEventName().index, PropertyNameFromString("OnStop"));
    EXPECT_TRUE(GetVFXPlayEventName().IsValid());
    EXPECT_TRUE(kDefaultVFXCPUBufferDesc.layout.empty());
    EXPECT_TRUE(kDefaultVFXCPUBufferDesc.initialData.empty());
    // Neither a manager in the slot nor a system in the loop: the stub gets no frame work at all.
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerVFXManager), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/VFXUpdate"), nullptr);
}
} // namespace VFXStubTests
