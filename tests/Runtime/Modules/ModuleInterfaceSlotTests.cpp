// Module interface slots: setters store, getters answer, the never-set slots
// stay null; the rendering profiler markers are registered in order.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/RenderingProfilerMarkers.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace ModuleInterfaceSlotTests
{
// Gives a distinct non-null address for each tag from 0 to 15. The storage is static per type T,
// so the same type and tag yield the same pointer each time, which lets a getter's answer be
// compared with what was set. No object lives there, so the result must not be dereferenced.
template <class T>
T* FakeModule(int tag)
{
    static char storage[16];
    return reinterpret_cast<T*>(&storage[tag]);
}

TEST(ModuleInterfaceSlots, SettersStoreAndGettersAnswer)
{
    SetPhysicsModule(FakeModule<PhysicsModule>(1));
    SetTextRenderingModule(FakeModule<TextRenderingModule>(2));
    SetCaptureScreenshot(FakeModule<ICaptureScreenshot>(3));
    // This setter also returns a pointer, which must be the one just stored.
    EXPECT_EQ(SetWindManager(FakeModule<IWind>(4)), FakeModule<IWind>(4));
    SetParticlesModule(FakeModule<ParticlesModule>(5));
    SetPhysicsManager2D(FakeModule<PhysicsManager2D>(6));
    SetPhysicsRaycast(FakeModule<PhysicsRaycast>(7));
    // Only the call itself is exercised here; nothing reads this slot back.
    SetUISystem(FakeModule<void>(8));
    SetXRPreInit(FakeModule<IXRPreInit>(9));
    EXPECT_EQ(GetPhysicsModule(), FakeModule<PhysicsModule>(1));
    EXPECT_EQ(GetTextRenderingModule(), FakeModule<TextRenderingModule>(2));
    EXPECT_EQ(GetCaptureScreenshot(), FakeModule<ICaptureScreenshot>(3));
    EXPECT_EQ(GetWindManager(), FakeModule<IWind>(4));
    EXPECT_EQ(GetParticlesModule(), FakeModule<ParticlesModule>(5));
    EXPECT_EQ(GetPhysicsManager2D(), FakeModule<PhysicsManager2D>(6));
    EXPECT_EQ(GetPhysicsRaycast(), FakeModule<PhysicsRaycast>(7));
    EXPECT_EQ(GetXRPreInitInterface(), FakeModule<IXRPreInit>(9));
    // Takes the fake pointers out again, so that later tests do not find them in the slots.
    ResetModuleInterfacesForTests();
    EXPECT_EQ(GetPhysicsModule(), nullptr);
    EXPECT_EQ(GetPhysicsRaycast(), nullptr);
}

TEST(ModuleInterfaceSlots, NeverSetSlotsAnswerNull)
{
    EXPECT_EQ(GetPhysicsExtensionInterface(), nullptr);
    EXPECT_EQ(GetFocusChangeInterface(), nullptr);
    EXPECT_EQ(GetITerrainManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopHookInterface(), nullptr);
    EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
}

// Global because the registered callback is a plain function and cannot capture a local.
std::vector<int32_t> gSplashStates;
void RecordSplashState(int32_t state)
{
    gSplashStates.push_back(state);
}

TEST(ModuleInterfaceSlots, SplashScreenStateFiresTheSplashListOnlyOnAChange)
{
    // Puts the state back to its start, so that the first 1 counts as a change whatever ran
    // earlier.
    ResetSplashScreenStateForTests();
    gSplashStates.clear();
    GlobalCallbacks::Get().splashScreenStateChanged.Register(&RecordSplashState);
    // Each value is set twice and the repeat must stay silent: six calls, three announcements.
    for (int32_t state : {1, 1, 2, 2, 3, 3})
        SetSplashScreenState(state);
    GlobalCallbacks::Get().splashScreenStateChanged.Unregister(&RecordSplashState);
    EXPECT_EQ(gSplashStates, (std::vector<int32_t>{1, 2, 3}));
    ResetSplashScreenStateForTests();
}

TEST(RenderingProfilerMarkers, BothSetsInRegistrationOrder)
{
    // The array is sized by the marker count. A name too many would not compile, and a name too
    // few leaves a null at the end, which the string comparison reports as a mismatch.
    const char* const shadows[kShadowProfilerMarkerCount] = {
        "Shadows.Sort",         "Shadows.SplitAndSortCasters", "Shadows.ExtractCasters",           "Shadows.Draw",
        "ShadowLoopNewBatcher.Draw", "Shadows.PrepareDrawShadows", "Shadows.ExecuteDrawShadows", "Shadows.ScheduleRenderJobs",
        "Shadows.ExtractShaderPassContext", "StdShadow.ApplyShader", "SRPBShadow.ApplyShader"};
    const char* const renderLoop[kRenderLoopProfilerMarkerCount] = {"RenderLoop.Prepare",      "RenderLoop.Sort",
                                                                    "RenderLoop.Draw",         "RenderLoopNewBatcher.Draw",
                                                                    "RenderLoop.ScheduleDraw", "StdRender.ApplyShader",
                                                                    "SRPBRender.ApplyShader"};
    for (int i = 0; i < kShadowProfilerMarkerCount; ++i)
    {
        const ProfilerMarker& marker = GetShadowProfilerMarker(i);
        EXPECT_STREQ(marker.GetName(), shadows[i]);
        EXPECT_EQ(marker.GetCategory(), 0);
        EXPECT_EQ(marker.GetFlags(), 8);
        EXPECT_NE(marker.GetId(), ProfilerMarker::kUnregisteredId);
        if (i > 0)
        {
            // IDs that rise with the index show that the markers were registered in the order of
            // the names above. The IDs need not be consecutive.
            EXPECT_GT(marker.GetId(), GetShadowProfilerMarker(i - 1).GetId());
        }
    }
    for (int i = 0; i < kRenderLoopProfilerMarkerCount; ++i)
    {
        EXPECT_STREQ(GetRenderLoopProfilerMarker(i).GetName(), renderLoop[i]);
        EXPECT_EQ(GetRenderLoopProfilerMarker(i).GetFlags(), 8);
        // For the first render loop marker the predecessor is the last shadow marker, so the check
        // also proves that the whole shadow set was registered before this one.
        const ProfilerMarker& previous = i > 0 ? GetRenderLoopProfilerMarker(i - 1) : GetShadowProfilerMarker(kShadowProfilerMarkerCount - 1);
        EXPECT_GT(GetRenderLoopProfilerMarker(i).GetId(), previous.GetId());
    }
}
} // namespace ModuleInterfaceSlotTests
