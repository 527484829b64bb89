// The temporary pools: request sizes from the camera, reuse by exact
// descriptor newest first, collection by age, names, refused releases,
// buffers and the request flags.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace RenderBufferManagerTesting
{
// Tests the pool of temporary textures and buffers by asking for one, handing it back, which parks
// it, and then asking again or running a collection to see what became of it. Object identity,
// instance IDs and the parked and in-use counts are the evidence. The pool and the current camera
// are global state, so the fixture sets up the pool for each test and clears both afterwards. The
// last test builds descriptors alone and does not use the pool.
class RenderBufferManagerTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::InitializeClass();
        m_Pool = RenderBufferManager::Get();
    }
    // The camera is unset first, so that the render manager does not carry its pointer into the
    // next test. The pool goes before the base fixture it was set up on.
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        RenderBufferManager::CleanupClass();
        RenderTextureTest::TearDown();
    }
    // The other request values are fixed, so two calls with equal arguments describe the same
    // texture and can share one through the pool. Anti-aliasing defaults to 1 because 0 is
    // refused.
    RenderTexture* Get(int32_t width, int32_t height, uint32_t flags = 0, int32_t antiAliasing = 1)
    {
        return m_Pool->GetTempBuffer(width, height, 1, 0, kGraphicsFormatRGBA8UNorm, flags, antiAliasing, 0);
    }
    // Looks the object up by ID, since a pointer to a collected texture must not be read. Callers
    // save the ID while the texture is still alive.
    static bool IsAlive(int32_t instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    RenderBufferManager* m_Pool = nullptr;
};

TEST_F(RenderBufferManagerTest, RequestsWithoutASizeTakeTheCamerasAndImpossibleOnesGiveNull)
{
    EXPECT_EQ(Get(0, 0), nullptr) << "no camera";
    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetPixelRect(Rectf(0.0f, 0.0f, 1280.0f, 720.0f));
    GetRenderManager().SetCurrentCamera(camera);
    struct Case
    {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // One side that is zero or negative makes the pool take both from the camera. A negative value
    // divides the camera's side, so -4 gives 1280 / 4 = 320. Zero, or a positive value beside such
    // a side, gives the full length: the 100 in the last case becomes 720.
    for (const Case c : {Case{0, 0, 1280, 720}, Case{-2, -2, 640, 360}, Case{512, 0, 1280, 720}, Case{-4, 100, 320, 720}})
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(texture, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(texture->GetDataWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(texture->GetDataHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
    // The camera is still current here, so the cube without a size is refused although a plain
    // request would get 1280 x 720.
    ScopedLogCapture capture;
    EXPECT_EQ(Get(0, 0, kTempBufferCube), nullptr) << "a cube without a size";
    EXPECT_EQ(Get(64, 32, kTempBufferCube), nullptr) << "a cube that is not square";
    EXPECT_EQ(Get(48, 48, kTempBufferCube), nullptr) << "a cube that is not a power of two";
    EXPECT_EQ(Get(64, 64, 0, 0), nullptr) << "anti-aliasing 0";
    EXPECT_EQ(capture.Count(), 0u) << "refused silently";
}

TEST_F(RenderBufferManagerTest, AReleasedTextureIsHandedOutAgainNewestFirstWithItsSettingsReset)
{
    RenderTexture* first = Get(256, 256);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    // The settings are moved off the values expected below, so the checks after reuse show a reset
    // and not values left untouched.
    first->SetFilterMode(kTexFilterPoint);
    first->SetAnisoLevel(9);
    first->SetWrapMode(kTexWrapRepeat);
    m_Pool->ReleaseTempBuffer(first);
    RenderTexture* again = Get(256, 256);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetTextureSettings().filterMode, kTexFilterBilinear);
    EXPECT_EQ(again->GetTextureSettings().anisoLevel, 0);
    EXPECT_EQ(again->GetTextureSettings().wrapU, kTexWrapClamp);
    EXPECT_EQ(again->GetTextureSettings().wrapW, kTexWrapClamp);

    // The first texture is in use again, so an equal request has to create another.
    RenderTexture* second = Get(256, 256);
    EXPECT_NE(second, first);
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    m_Pool->ReleaseTempBuffer(first);
    m_Pool->ReleaseTempBuffer(second);
    EXPECT_EQ(Get(256, 256), second) << "the one released last comes first";
    EXPECT_EQ(Get(256, 256), first);
    EXPECT_STREQ(Get(16, 8)->GetName(), "TempBuffer 3 16x8") << "the number counts across descriptors";

    // A request's sRGB flag follows its colour format.
    m_Pool->ReleaseTempBuffer(first);
    // The descriptor claims sRGB for a UNorm format. The pool corrects the flag in the caller's
    // own descriptor, and the request then finds the parked texture; with the flag left on, an
    // exact comparison would miss it. The second texture is still in use and cannot be the match.
    RenderTextureDesc claimed = MakeTempBufferDesc(256, 256, 1, 0, kGraphicsFormatRGBA8UNorm, 0, 1, 0);
    claimed.SetFlag(kRenderTextureSRGB, true);
    EXPECT_EQ(m_Pool->GetTempBufferFromDesc(claimed), first);
    EXPECT_FALSE(claimed.HasFlag(kRenderTextureSRGB));
}

TEST_F(RenderBufferManagerTest, AParkedTextureIsDestroyedByTheSixteenthCollection)
{
    // Both textures have the same descriptor, so the collections can tell them apart just by one
    // being parked and the other in use.
    RenderTexture* kept = Get(32, 32);
    RenderTexture* parked = Get(32, 32);
    const int32_t parkedID = parked->GetInstanceID();
    m_Pool->ReleaseTempBuffer(parked);
    for (int32_t frame = 1; frame <= 15; ++frame)
    {
        m_Pool->GarbageCollect(15);
        ASSERT_TRUE(IsAlive(parkedID)) << "frame f + " << frame;
    }
    // Fifteen calls with a limit of 15 left the texture alive; the sixteenth goes past the limit.
    // With a limit of 0, one call is enough, as the end of the test shows.
    m_Pool->GarbageCollect(15);
    EXPECT_FALSE(IsAlive(parkedID));
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 0u);
    EXPECT_TRUE(IsAlive(kept->GetInstanceID())) << "textures in use are never collected";

    const int32_t keptID = kept->GetInstanceID();
    m_Pool->ReleaseTempBuffer(kept);
    m_Pool->GarbageCollect(0);
    EXPECT_FALSE(IsAlive(keptID));
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 0u) << "age 0 destroys every parked texture";
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
}

TEST_F(RenderBufferManagerTest, OnlyTemporariesAreParkedAndDestroyedOnesLeaveThePool)
{
    RenderTexture* own = Make(Desc(16, 16));
    ScopedLogCapture capture;
    m_Pool->ReleaseTempBuffer(own);
    // Null is ignored without a message, which is why two releases leave one log entry.
    m_Pool->ReleaseTempBuffer(nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Attempting to release a non-temporary RenderTexture as a temporary texture.");
    EXPECT_EQ(capture.Entry(0).instanceID, own->GetInstanceID());
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 0u);

    RenderTexture* inUse = Get(16, 16);
    RenderTexture* parked = Get(16, 16);
    const int32_t parkedID = parked->GetInstanceID();
    m_Pool->ReleaseTempBuffer(parked);
    // One texture in use and one parked are destroyed without going through the pool. The pool has
    // to drop both entries, or the request at the end could be handed a texture that no longer
    // exists.
    DestroySingleObject(inUse);
    DestroySingleObject(parked);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 0u);
    EXPECT_NE(Get(16, 16)->GetInstanceID(), parkedID);
}

TEST_F(RenderBufferManagerTest, BuffersAreKeyedBySizeTargetAndStrideAndGiveComputeIdsBackWhenCollected)
{
    // The two requests differ in the target alone. Target 0x1 arrives as the usage and leaves the
    // ID at 0; target 0x10 gives usage 0 and a non-zero ID.
    GfxBuffer* vertices = m_Pool->GetTempGfxBuffer(256, 0x1, 16);
    GfxBuffer* compute = m_Pool->GetTempGfxBuffer(256, 0x10, 16);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(vertices->desc.usage, 1u);
    EXPECT_EQ(vertices->desc.id, 0u);
    EXPECT_EQ(compute->desc.usage, 0u);
    EXPECT_NE(compute->desc.id, 0u);
    m_Pool->ReleaseTempGfxBuffer(vertices);
    m_Pool->ReleaseTempGfxBuffer(compute);
    EXPECT_EQ(m_Pool->GetTempGfxBuffer(256, 0x1, 16), vertices);
    EXPECT_NE(m_Pool->GetTempGfxBuffer(256, 0x1, 32), vertices) << "another stride";
    // This buffer and the compute one are now parked. The buffer of stride 32 stays in use, so the
    // collection deletes two and not three.
    m_Pool->ReleaseTempGfxBuffer(vertices);
    EXPECT_EQ(m_Pool->GetParkedBufferCount(), 2u);
    Device().ClearLog();
    m_Pool->GarbageCollect(0);
    EXPECT_EQ(m_Pool->GetParkedBufferCount(), 0u);
    EXPECT_EQ(Lines("DeleteBuffer").size(), 2u);
}

TEST_F(RenderBufferManagerTest, RequestFlagsMapOntoTheDescriptor)
{
    struct Case
    {
        uint32_t request;
        uint32_t dimension;
        uint32_t flags;
    };
    // A request of 0 sets both flags. kTempBufferNoAutoMips works the other way from the rest: it
    // takes the mip generation flag away, so the last case is left with one flag.
    constexpr uint32_t kAlways = kRenderTextureInvertProjectionWhenActive | kRenderTextureAutoGenerateMips;
    // Cube wins when cube and array are requested together: the dimension is 4, not 5.
    const Case cases[] = {
        {0, 2, kAlways},
        {kTempBufferCube, 4, kAlways},
        {kTempBufferArray, 5, kAlways},
        {kTempBufferCube | kTempBufferArray, 4, kAlways},
        {kTempBufferFromScript, 2, kAlways | kRenderTextureDescFromScript},
        {kTempBufferDepthSurfaceOption, 2, kAlways | kRenderTextureDepthSurfaceOption},
        {kTempBufferRandomWrite, 2, kAlways | kRenderTextureEnableRandomWrite},
        {kTempBufferDynamicScale, 2, kAlways | kRenderTextureUseDynamicScale},
        {kTempBufferBindMS, 2, kAlways | kRenderTextureBindMS},
        {kTempBufferMipMap, 2, kAlways | kRenderTextureMipMap},
        {kTempBufferNoAutoMips, 2, kRenderTextureInvertProjectionWhenActive},
    };
    for (const Case& c : cases)
    {
        // 64 x 32 is not square, yet the cube requests get a descriptor. Building one does not
        // refuse the size; the pool does, as the first test shows.
        const RenderTextureDesc desc = MakeTempBufferDesc(64, 32, 3, 1, kGraphicsFormatRGBA8UNorm, c.request, 2, 4);
        EXPECT_EQ(desc.dimension, c.dimension) << std::hex << c.request;
        EXPECT_EQ(desc.flags, c.flags) << std::hex << c.request;
        EXPECT_EQ(desc.mipCount, -1);
        EXPECT_EQ(desc.shadowSamplingMode, 2);
        EXPECT_EQ(desc.memoryless, 4u);
    }
    EXPECT_TRUE(MakeTempBufferDesc(8, 8, 1, 0, kGraphicsFormatRGBA8SRGB, 0, 1, 0).HasFlag(kRenderTextureSRGB));
}
} // namespace RenderBufferManagerTesting
