// The XR texture manager over a null graphics device whose native texture
// pointers are the texture ids: requests, their processing pass, the native
// handles, shared and absent buffers, full queues and requests from threads.
#include <atomic>
#include <thread>
#include <vector>
#include "Modules/XR/Subsystems/Display/XRTextureManager.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Added to each texture id, so a handle made by this device is never zero and cannot be mistaken
// for the small provider handles used in the tests.
constexpr uint64_t kNativeBase = 0x7000000000ull;

class NativePointerDevice : public GfxDeviceNull
{
public:
    void* GetNativeTexturePointer(TextureID texture) override { return reinterpret_cast<void*>(uintptr_t(kNativeBase + texture)); }
};

class XRTextureManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Both the real and the current device are replaced, and TearDown puts both back to the
        // scope's device.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDepthTexture = true;
        // Marks the automatic depth format as renderable, which the null device's capabilities are
        // not relied on to do. The depth-only case below ends up with this format.
        caps.formatUsages[kGraphicsFormatDepthAuto] |= 1u << FormatUsage::kRender;
    }
    void TearDown() override
    {
        // The textures are destroyed while the device they were made on is still current. Only
        // then are the devices put back and the callbacks cleared.
        m_Manager.DestroyAll();
        RenderTexture::ReleaseEveryRenderTexture();
        SetGfxDevice(&m_Scope.Device());
        SetRealGfxDevice(&m_Scope.Device());
        GetXRFrameCallbacks().graphicsFencePassed.Clear();
        ObjectModelTest::TearDown();
    }
    // The two native fields hold the provider's own handles, with 0 asking the engine to allocate.
    // With the shared formats they hold the id of the texture to share with instead.
    static XRTextureDesc Desc(uint32_t color, uint32_t depth, uint64_t nativeColor = 0, uint64_t nativeDepth = 0)
    {
        XRTextureDesc desc = {};
        desc.colorFormat = color;
        desc.depthFormat = depth;
        desc.nativeColor = nativeColor;
        desc.nativeDepth = nativeDepth;
        desc.width = 32;
        desc.height = 16;
        return desc;
    }
    // A refused request fails the test here and returns 0, which is not a valid id.
    uint32_t Create(const XRTextureDesc& desc)
    {
        uint32_t id = 0;
        EXPECT_TRUE(m_Manager.RequestCreateTexture(desc, &id));
        return id;
    }
    // The pass list 9 runs after the graphics fence.
    static void Process() { GetXRFrameCallbacks().graphicsFencePassed.Invoke(); }
    // The lower bound is exclusive, so a handle made from texture id 0 does not count.
    static bool IsEngineHandle(uint64_t handle) { return handle > kNativeBase && handle < kNativeBase + 0x100000; }

    // Members are destroyed in reverse order, so the manager goes first, before the device it
    // used, and the scope goes last.
    ScopedNullGfxDevice m_Scope;
    NativePointerDevice m_Device;
    ScopedConsoleCapture m_Console;
    XRTextureManager m_Manager;
};
} // namespace

// Both requests wait in the queue together and are created in one pass. Each must end up with its
// own pair of handles, not the pair of the request queued last.
TEST_F(XRTextureManagerTest, TwoRequestsOfOneFrameKeepTheirOwnHandlesAndDescriptionsAppearAfterThePass)
{
    const uint32_t first = Create(Desc(0, 0, 0x1001, 0x1002));
    const uint32_t second = Create(Desc(1, 1, 0x2001, 0x2002));
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, first) << "ids grow and are not reused";
    XRTextureDesc out;
    EXPECT_FALSE(m_Manager.QueryTextureDesc(first, &out)) << "before the pass";
    // A request made on the main thread registers the processing pass itself.
    EXPECT_TRUE(m_Manager.IsProcessingRegistered());
    Process();
    ASSERT_TRUE(m_Manager.QueryTextureDesc(first, &out));
    EXPECT_EQ(out.nativeColor, 0x1001u);
    EXPECT_EQ(out.nativeDepth, 0x1002u);
    ASSERT_TRUE(m_Manager.QueryTextureDesc(second, &out));
    EXPECT_EQ(out.nativeColor, 0x2001u);
    EXPECT_EQ(out.nativeDepth, 0x2002u);
    // The native handle is passed to the texture being created through a static that is emptied
    // when taken. A leftover would be picked up by the next texture, whoever creates it.
    EXPECT_EQ(XRTextureManager::TakeNativeTexture(), nullptr) << "no handle is left for a later texture";
    const RenderTexture* texture = m_Manager.GetTexture(second);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), ("XR Texture [" + std::to_string(second) + "]").c_str());
    EXPECT_EQ(texture->GetRenderTextureDesc().colorFormat, 59);
    EXPECT_EQ(texture->GetRenderTextureDesc().depthFormat, kDepthFormatMin16);
    EXPECT_EQ(texture->GetRenderTextureDesc().xrUsage, 3);
    EXPECT_TRUE(m_Manager.HasOwnDepthBuffer(second));
    // The next pass finds nothing and lets go of the list.
    Process();
    EXPECT_FALSE(m_Manager.IsProcessingRegistered());
}

// Each row gives a request, the formats expected from it, and whether it has its own depth buffer,
// a colour handle and a depth handle.
TEST_F(XRTextureManagerTest, ColourAndDepthChoicesGiveTheirFormatsAndNativeHandles)
{
    struct Case
    {
        XRTextureDesc desc;
        int32_t colorFormat;
        uint32_t depthFormat;
        bool ownDepth, colorHandle, depthHandle;
    };
    const Case cases[] = {
        // No colour, own depth: a depth-only texture with a depth handle.
        {Desc(4, 0), kGraphicsFormatDepthAuto, kDepthFormatMin24, true, false, true},
        // No depth still gives 24 bits, but no own depth buffer and no depth handle.
        {Desc(0, 3), 8, kDepthFormatMin24, false, true, false},
        {Desc(1, 0), 59, kDepthFormatMin24, true, true, true},
    };
    for (const Case& c : cases)
    {
        const uint32_t id = Create(c.desc);
        Process();
        XRTextureDesc out;
        ASSERT_TRUE(m_Manager.QueryTextureDesc(id, &out));
        const RenderTextureDesc& desc = m_Manager.GetTexture(id)->GetRenderTextureDesc();
        EXPECT_EQ(desc.colorFormat, c.colorFormat) << id;
        EXPECT_EQ(desc.depthFormat, c.depthFormat) << id;
        EXPECT_EQ(m_Manager.HasOwnDepthBuffer(id), c.ownDepth) << id;
        EXPECT_EQ(IsEngineHandle(out.nativeColor), c.colorHandle) << id;
        // A missing colour must read as exactly 0. The range check above would also accept a stray
        // value outside the engine's range.
        EXPECT_EQ(out.nativeColor == 0, !c.colorHandle) << id;
        EXPECT_EQ(IsEngineHandle(out.nativeDepth), c.depthHandle) << c.desc.colorFormat;
    }
    // The sRGB flag changes the colour format from 8 to 4 for the same request. An array length of
    // 2 changes the dimension and gives a volume depth of 2.
    XRTextureDesc sRGB = Desc(0, 0);
    sRGB.flags = kXRTextureSRGB;
    sRGB.arrayLength = 2;
    const uint32_t id = Create(sRGB);
    Process();
    const RenderTextureDesc& desc = m_Manager.GetTexture(id)->GetRenderTextureDesc();
    EXPECT_EQ(desc.colorFormat, 4);
    EXPECT_EQ(desc.dimension, 5u);
    EXPECT_EQ(desc.volumeDepth, 2);
    EXPECT_EQ(desc.xrUsage, 2);
}

TEST_F(XRTextureManagerTest, SharedBuffersTakeTheOtherTexturesSurfacesAndGLIgnoresProviderDepth)
{
    // Processed in a pass of its own, so the owner exists before a request refers to its id.
    const uint32_t owner = Create(Desc(0, 0));
    Process();
    XRTextureDesc shared = Desc(kXRColorFormatShared, kXRDepthFormatShared, owner, owner);
    // Differs from the owner's 32 on purpose: reading 32 back shows that the owner's shape was
    // taken and not the requested one.
    shared.width = 64;
    const uint32_t sharer = Create(shared);
    // An unknown id does not share: the formats set so far stay.
    const uint32_t stranger = Create(Desc(kXRColorFormatShared, kXRDepthFormatShared, 999999, 999999));
    Process();
    // The sharer takes the owner's shape and aliases its surfaces.
    EXPECT_EQ(m_Manager.GetTexture(sharer)->GetRenderTextureDesc().width, 32);
    EXPECT_TRUE(m_Manager.GetTexture(sharer)->IsCreated());
    EXPECT_FALSE(m_Manager.HasOwnDepthBuffer(sharer));
    EXPECT_EQ(m_Manager.GetTexture(stranger)->GetRenderTextureDesc().width, 32) << "its own request's width";

    m_Device.SetRendererForTests(11);
    const uint32_t gl = Create(Desc(0, 0, 0x3001, 0x3002));
    Process();
    XRTextureDesc out;
    ASSERT_TRUE(m_Manager.QueryTextureDesc(gl, &out));
    EXPECT_EQ(out.nativeDepth, 0x3002u) << "the request keeps the provider's handle";
    EXPECT_NE(m_Manager.GetTexture(gl)->GetDepthSurface(), nullptr) << "the engine allocated the depth buffer";
}

// The destroy is accepted before the texture exists, because a true result only means that the
// request was queued. The pass runs creates before destroys, so the texture is made and removed in
// one go.
TEST_F(XRTextureManagerTest, ACreateAndADestroyOfOnePassRunInThatPassAndUnknownIdsAreIgnored)
{
    const uint32_t id = Create(Desc(0, 0));
    EXPECT_TRUE(m_Manager.RequestDestroyTexture(id));
    EXPECT_TRUE(m_Manager.RequestDestroyTexture(id + 1000));
    Process();
    XRTextureDesc out;
    EXPECT_FALSE(m_Manager.QueryTextureDesc(id, &out));
    EXPECT_EQ(m_Manager.GetTextureCount(), 0u);
    const std::string console = m_Console.Text();
    // find gives npos, the largest value, for text that is absent, so a missing setup message
    // fails the comparison.
    EXPECT_LT(console.find("SetupRenderTextureFromXRRequest (id: " + std::to_string(id)), console.find("RenderTexture->Create"));
}

TEST_F(XRTextureManagerTest, FullQueuesRefuseRequestsWithoutTakingIdsAndDestroyAllEmptiesTheMapInBatches)
{
    std::vector<uint32_t> ids;
    uint32_t id = 0;
    for (uint32_t i = 0; i < XRTextureManager::kMaxPendingCreates; ++i)
        ids.push_back(Create(Desc(0, 0)));
    // The queue is full until a pass runs. A refusal leaves the output id untouched and does not
    // advance the id counter, so the next accepted id follows the last one directly.
    EXPECT_FALSE(m_Manager.RequestCreateTexture(Desc(0, 0), &id)) << "the 18th create of one frame";
    EXPECT_EQ(id, 0u);
    Process();
    EXPECT_EQ(m_Manager.GetTextureCount(), size_t(XRTextureManager::kMaxPendingCreates));
    EXPECT_EQ(Create(Desc(0, 0)), ids.back() + 1) << "the refused request took no id";
    Process();
    for (uint32_t i = 0; i < XRTextureManager::kMaxPendingDestroys; ++i)
        EXPECT_TRUE(m_Manager.RequestDestroyTexture(ids[i]));
    EXPECT_FALSE(m_Manager.RequestDestroyTexture(ids.back()));
    // Called with the destroy queue full and one texture beyond the create limit alive. It has to
    // empty the queue as it goes and also withdraw the registration.
    m_Manager.DestroyAll();
    EXPECT_EQ(m_Manager.GetTextureCount(), 0u);
    EXPECT_FALSE(m_Manager.IsProcessingRegistered());
}

// Four threads make four requests each. The 16 in total stay below the limit of 17, so a refusal
// would mean that a request was lost between threads.
TEST_F(XRTextureManagerTest, RequestsFromFourThreadsAreAllProcessedOnTheMainThread)
{
    std::atomic<uint32_t> accepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, &accepted] {
            for (int i = 0; i < 4; ++i)
            {
                uint32_t id = 0;
                // The threads only count their accepted requests, and the expectations run on the
                // main thread after the joins.
                if (m_Manager.RequestCreateTexture(Desc(0, 0), &id))
                    accepted.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(accepted.load(), 16u);
    EXPECT_FALSE(m_Manager.IsProcessingRegistered()) << "other threads leave the registration to the main thread";
    // Does the registration that the worker threads could not do. Without it the pass would not be
    // called and the requests would stay queued.
    m_Manager.RegisterPending();
    Process();
    EXPECT_EQ(m_Manager.GetTextureCount(), 16u);
}
