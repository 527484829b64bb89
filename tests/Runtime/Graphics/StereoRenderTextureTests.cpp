// Stereo targets: one shared texture or one per eye by the description's XR
// usage and the VR device's answer, and the refused double allocation and release.
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace StereoRenderTextureTesting
{
// Refuses one texture shared by both eyes, whatever the description. That matters for usage 3,
// which asks the device.
class NoSharedEyesDevice : public IVRDevice
{
public:
    void BeforeSceneLoad() override {}
    bool SupportsSharedEyeTexture(const RenderTextureDesc&) const override { return false; }
};

class StereoRenderTextureTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The manager lives inside the base fixture's lifetime: it is set up after the base and
        // cleaned up before it.
        RenderBufferManager::InitializeClass();
    }
    void TearDown() override
    {
        // The test body has ended by now, and a device that was a local in it is gone, so the
        // global pointer must not outlive this line.
        SetIVRDevice(nullptr);
        RenderBufferManager::CleanupClass();
        RenderTextureTest::TearDown();
    }
    static RenderTextureDesc Usage(int32_t xrUsage)
    {
        RenderTextureDesc desc = Desc(16, 16);
        desc.xrUsage = xrUsage;
        return desc;
    }
};

// Usage 1 gives two textures even without a device, and usage 2 gives one even when the device
// refuses sharing. Usage 3 gives one unless a device refuses it.
TEST_F(StereoRenderTextureTest, TheXRUsageAndTheVRDeviceDecideBetweenOneAndTwoTextures)
{
    NoSharedEyesDevice vrDevice;
    struct Case
    {
        int32_t xrUsage;
        bool withVRDevice;
        bool twoTextures;
    } cases[] = {{0, false, false}, {1, false, true}, {2, false, false}, {3, false, false}, {3, true, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        SetIVRDevice(c.withVRDevice ? &vrDevice : nullptr);
        StereoRenderTexture stereo;
        EXPECT_TRUE(stereo.IsEmpty());
        stereo.Allocate(Usage(c.xrUsage));
        ASSERT_NE(stereo.GetEyeTexture(0), nullptr) << c.xrUsage;
        EXPECT_EQ(stereo.GetEyeTexture(0) != stereo.GetEyeTexture(1), c.twoTextures) << c.xrUsage << " " << c.withVRDevice;
        // The manager's count confirms that a second texture was really taken, or that none was,
        // beyond the comparison of pointers.
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), c.twoTextures ? 2u : 1u);
        stereo.Release();
        EXPECT_TRUE(stereo.IsEmpty());
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
    }
}

TEST_F(StereoRenderTextureTest, ASecondAllocateOrReleaseLogsAndDestructionReturnsTheTexturesSilently)
{
    ScopedLogCapture capture;
    {
        StereoRenderTexture stereo;
        stereo.Allocate(Usage(1));
        RenderTexture* eye0 = stereo.GetEyeTexture(0);
        RenderTexture* eye1 = stereo.GetEyeTexture(1);
        // Usage 0 would give one shared texture. The call is refused, so the pair from usage 1
        // stays as it was.
        stereo.Allocate(Usage(0));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "StereoRenderTexture already allocated.");
        EXPECT_EQ(stereo.GetEyeTexture(0), eye0);
        EXPECT_EQ(stereo.GetEyeTexture(1), eye1);
    }
    // Leaving the scope destroyed an allocated target. It gave its textures back without the
    // message that a needless Release logs.
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);

    StereoRenderTexture released;
    released.Release();
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(1).message, "Can't release a temp StereoRenderTexture that is not allocated.");
}
TEST_F(StereoRenderTextureTest, DestructionParksWhatIsStillAllocatedAndNothingElse)
{
    struct Case
    {
        bool allocate;
        int32_t xrUsage;
        uint32_t parked;
    } cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 1, 2}};
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        // The rows share one manager, so textures parked by an earlier row may still be there. The
        // difference counts what this row's destructor added.
        const uint32_t parkedBefore = RenderBufferManager::Get()->GetParkedTextureCount();
        {
            StereoRenderTexture stereo;
            if (c.allocate)
                stereo.Allocate(Usage(c.xrUsage));
        }
        EXPECT_EQ(capture.Count(), 0u) << c.allocate << " " << c.xrUsage;
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
        EXPECT_EQ(RenderBufferManager::Get()->GetParkedTextureCount() - parkedBefore, c.parked) << c.allocate << " " << c.xrUsage;
    }
}
} // namespace StereoRenderTextureTesting
