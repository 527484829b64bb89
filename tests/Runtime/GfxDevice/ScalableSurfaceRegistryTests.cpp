/*
 * Puts a recording device in place of the global one and checks which calls reach it. The registry
 * sends frame timing parameters when it is constructed and again when the scale changes, and it
 * scales surfaces as they come and go. The tests read the recorded vectors by position, so the
 * order of registry calls in a test decides which entry an expectation refers to. A second test
 * checks that a marker scope ends its event on leaving the block.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceEndMarkerScope.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace ScalableSurfaceRegistryTests
{
// Records the device calls the registry and the marker scope make.
class ScalingRecorderDevice : public GfxDeviceNull
{
public:
    struct Scale
    {
        RenderSurfaceBase* surface;
        float width, height;
    };
    void ScaleRenderSurface(RenderSurfaceBase* surface, float width, float height) override { scales.push_back({surface, width, height}); }
    void SetFrameTimingParams(const FrameTimingParams& params) override { timing.push_back(params); }
    void EndProfileEvent(const ProfilerMarker* marker) override { endedMarkers.push_back(marker); }

    std::vector<Scale> scales;
    std::vector<FrameTimingParams> timing;
    std::vector<const ProfilerMarker*> endedMarkers;
};

// Routes global device calls to m_Recorder. A registry has to be constructed after SetUp for its
// first timing call to be recorded, and the previous device must be back before the fixture, which
// owns the recorder, is destroyed.
class ScalableSurfaceRegistryTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        m_Previous = &GetGfxDevice();
        SetGfxDevice(&m_Recorder);
    }
    void TearDown() override { SetGfxDevice(m_Previous); }

    ScalingRecorderDevice m_Recorder;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(ScalableSurfaceRegistryTest, SurfacesAreKeptOnceAndScaledOnlyAwayFromUnitScale)
{
    ScalableSurfaceRegistry registry;
    // The one entry so far comes from the registry's constructor.
    ASSERT_EQ(m_Recorder.timing.size(), 1u);
    EXPECT_EQ(m_Recorder.timing[0].widthScale, 1.0f);
    EXPECT_EQ(m_Recorder.timing[0].syncInterval, 1) << "without quality settings";

    RenderSurfaceBase surfaces[3];
    registry.Register(&surfaces[2]);
    registry.Register(&surfaces[0]);
    // A second registration of the same surface changes nothing, so the count stays at 2.
    registry.Register(&surfaces[2]);
    EXPECT_EQ(registry.GetCount(), 2);
    EXPECT_TRUE(m_Recorder.scales.empty()) << "unit scale";
    EXPECT_FALSE(registry.Unregister(&surfaces[1], true));

    registry.SetScale(0.5f, 0.75f);
    // One call per registered surface; the repeated registration of surfaces[2] adds no third one.
    EXPECT_EQ(m_Recorder.scales.size(), 2u);
    ASSERT_EQ(m_Recorder.timing.size(), 2u);
    EXPECT_EQ(m_Recorder.timing[1].heightScale, 0.75f);
    // The scale is no longer 1, so a newcomer is scaled as it registers instead of waiting for the
    // next SetScale.
    registry.Register(&surfaces[1]);
    ASSERT_EQ(m_Recorder.scales.size(), 3u);
    EXPECT_EQ(m_Recorder.scales[2].surface, &surfaces[1]);
    EXPECT_EQ(m_Recorder.scales[2].width, 0.5f);

    EXPECT_TRUE(registry.Unregister(&surfaces[1], true));
    ASSERT_EQ(m_Recorder.scales.size(), 4u);
    EXPECT_EQ(m_Recorder.scales[3].width, 1.0f) << "restored before it leaves";
    // With false the surface leaves without a device call, so the number of recorded scales stays
    // at 4.
    EXPECT_TRUE(registry.Unregister(&surfaces[0], false));
    EXPECT_EQ(m_Recorder.scales.size(), 4u);
    EXPECT_FALSE(registry.IsRegistered(&surfaces[0]));
    EXPECT_TRUE(registry.IsRegistered(&surfaces[2]));
}

TEST_F(ScalableSurfaceRegistryTest, TheEndMarkerScopeClosesItsEvent)
{
    static ProfilerMarker sScopeMarker(kProfilerCategoryRender, "ScalableRegistryTestScope");
    {
        // The inner block exists to run the scope's destructor, which is where the event is ended.
        GfxDeviceEndMarkerScope scope(&sScopeMarker);
        EXPECT_TRUE(m_Recorder.endedMarkers.empty());
    }
    ASSERT_EQ(m_Recorder.endedMarkers.size(), 1u);
    EXPECT_EQ(m_Recorder.endedMarkers[0], &sScopeMarker);
}
} // namespace ScalableSurfaceRegistryTests
