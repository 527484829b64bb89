// Script screenshots: the request (names kept inside Documents, the
// super-size held to 0..16, the last request of a frame), the plain capture
// from the device's read-back, a capturing VR device, the tiled super-size
// render with its camera, texture and anisotropy backups, the refused
// allocation, the store on the writer thread (RGB, last row first, the next
// capture waiting for it), the logged failures, where the capture happens
// and what the module publishes.
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "Modules/ScreenCapture/Screenshot.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Support/InternalCallRows.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/PNGReader.h"

namespace ScreenshotTests
{
// The device's read-back as a pattern: pixel (x, y) of a read is
// (x·10 + tag, y·20, tag, 200), tag counting the reads from 1.
uint8_t PatternRed(int32_t x, int32_t tag) { return uint8_t(x * 10 + tag); }
uint8_t PatternGreen(int32_t y) { return uint8_t(y * 20); }

class PatternDevice final : public GfxDeviceNull
{
public:
    bool fails = false;
    int32_t failingRead = 0; // this read alone fails (counted from 1)
    int32_t reads = 0;
    bool ReadPixels(ImageReference& dst, int32_t, int32_t, int32_t width, int32_t height, int32_t, int32_t) override
    {
        ++reads;
        if (fails || reads == failingRead)
            return false;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint8_t* pixel = dst.GetPixels() + size_t(y) * size_t(dst.GetRowBytes()) + size_t(x) * 4;
                pixel[0] = PatternRed(x, reads), pixel[1] = PatternGreen(y), pixel[2] = uint8_t(reads), pixel[3] = 200;
            }
        return true;
    }
};

// The Documents folder, a 6 x 4 screen and the pattern device, as a
// screenshot finds them in the player.
class ScreenshotEnvironment
{
public:
    ScreenshotEnvironment(int32_t width = 6, int32_t height = 4)
        : m_PreviousDevice(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr),
          m_PreviousRealDevice(IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr), m_PreviousCaps(GetGraphicsCaps())
    {
        ResetPlatformPathsForTests();
        documents = PlatformDocumentsPath() ? PlatformDocumentsPath() : "";
        std::filesystem::create_directories(documents);
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreenManager)
            CreateScreenManager();
        m_SavedWidth = GetScreenManager().GetWidth();
        m_SavedHeight = GetScreenManager().GetHeight();
        GetScreenManager().SetResolution(width, height);
        FillNullDeviceCaps();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
    }
    ~ScreenshotEnvironment()
    {
        ShutdownScreenshots();
        SetScreenshotEncoderForTests(nullptr);
        SetIVRDevice(nullptr);
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousRealDevice);
        GetGraphicsCaps() = m_PreviousCaps;
        GetScreenManager().SetResolution(m_SavedWidth, m_SavedHeight);
        if (m_OwnsScreenManager)
            DestroyScreenManager();
        std::filesystem::remove_all(documents);
    }

    // The pending request captured and stored; the store waited for.
    void Capture()
    {
        CaptureScreenshotImplementation capture;
        capture.CaptureRequestedScreenshot();
        WaitForScreenshotWriter();
    }

    std::string documents;
    PatternDevice device;

private:
    GfxDevice* m_PreviousDevice;
    GfxDevice* m_PreviousRealDevice;
    GraphicsCaps m_PreviousCaps;
    int32_t m_SavedWidth = 0;
    int32_t m_SavedHeight = 0;
    bool m_OwnsScreenManager = false;
};

// The file is an 8-bit RGB PNG (its header's depth and colour type), read back.
void ExpectRGBPicture(const std::string& path, PNGPicture& picture)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 26u) << path;
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 2) << "colour type RGB";
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(path, picture, error)) << error;
}

class ScreenshotTest : public ::testing::Test
{
protected:
    ScreenshotEnvironment m_Environment;
    const std::string& Documents() const { return m_Environment.documents; }
};

TEST_F(ScreenshotTest, NamesStayInsideTheDocumentsFolderWhichIsMadeWhenMissing)
{
    std::filesystem::remove_all(Documents());
    const struct
    {
        core::string name;
        const char* relative; // null: refused
    } cases[] = {{"shot.png", "/shot.png"},
                 {"sub/shot.png", "/sub/shot.png"},
                 {"/shots/a.png", "/shots/a.png"},
                 {"//a.png", "/a.png"},
                 {"a..b.png", "/a..b.png"},
                 {"..png", "/..png"},
                 {"", ""},
                 {"/", ""},
                 {"../shot.png", nullptr},
                 {"../../x.png", nullptr},
                 {"sub/../../shot.png", nullptr},
                 {"/..", nullptr},
                 {"..", nullptr},
                 {core::string("a\0b.png", 7), nullptr}};
    for (const auto& c : cases)
    {
        core::string path(kMemString);
        const bool made = MakeScreenshotPath(c.name, path);
        EXPECT_EQ(made, c.relative != nullptr) << c.name.c_str();
        if (made && c.relative)
        {
            EXPECT_EQ(std::string(path.c_str()), Documents() + c.relative);
        }
    }

    EXPECT_TRUE(std::filesystem::is_directory(Documents())) << "a fresh library's Documents";

    // A refused name logs the store failure and leaves nothing pending.
    ScopedLogCapture capture;
    CaptureScreenshot("../../x.png", 1, 1);
    CaptureScreenshot(core::string("a\0b.png", 7), 1, 1);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (../../x.png)");
    EXPECT_EQ(capture.Entry(1).message, "Failed to store screen shot (a)");
    core::string pendingPath(kMemString);
    int32_t superSize = 0;
    EXPECT_FALSE(GetPendingScreenshot(pendingPath, superSize));
}

TEST_F(ScreenshotTest, SuperSizeIsHeldToSixteenAndSizesThePicture)
{
    const struct
    {
        int32_t requested, kept;
        uint32_t width, height;
    } cases[] = {{-5, 0, 6, 4}, {0, 0, 6, 4}, {1, 1, 6, 4}, {2, 2, 12, 8}, {17, 16, 96, 64}, {100, 16, 96, 64}};
    for (const auto& c : cases)
    {
        CaptureScreenshot("size.png", c.requested, 1);
        core::string path(kMemString);
        int32_t superSize = -1;
        ASSERT_TRUE(GetPendingScreenshot(path, superSize));
        EXPECT_EQ(superSize, c.kept) << c.requested;
        m_Environment.Capture();
        PNGPicture picture;
        ExpectRGBPicture(Documents() + "/size.png", picture);
        EXPECT_EQ(picture.width, c.width) << c.requested;
        EXPECT_EQ(picture.height, c.height) << c.requested;
    }
}

TEST_F(ScreenshotTest, ThePlainCaptureStoresTheReadBackAsRGBWithTheLastRowFirst)
{
    CaptureScreenshot("first.png", 1, 1);
    CaptureScreenshot("second.png", 0, 1);
    m_Environment.Capture();
    core::string path(kMemString);
    int32_t superSize = 0;
    EXPECT_FALSE(GetPendingScreenshot(path, superSize)) << "the request is dropped";
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/first.png")) << "only the last request of the frame";
    EXPECT_EQ(m_Environment.device.reads, 1);

    PNGPicture picture;
    ExpectRGBPicture(Documents() + "/second.png", picture);
    ASSERT_EQ(picture.width, 6u);
    ASSERT_EQ(picture.height, 4u);
    for (uint32_t top = 0; top < picture.height; ++top)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const int32_t y = int32_t(picture.height - 1 - top); // the read-back's rows are bottom-up
            const uint8_t* pixel = picture.Pixel(x, top);
            ASSERT_TRUE(pixel[0] == PatternRed(int32_t(x), 1) && pixel[1] == PatternGreen(y) && pixel[2] == 1 && pixel[3] == 255)
                << x << ", " << top;
        }

    m_Environment.Capture(); // nothing pending: nothing read
    EXPECT_EQ(m_Environment.device.reads, 1);
}

TEST_F(ScreenshotTest, FailuresAreLoggedNeverRaised)
{
    ScopedLogCapture capture;
    // Captured, then the store fails: a missing folder, the folder itself.
    CaptureScreenshot("missing-folder/shot.png", 1, 1);
    m_Environment.Capture();
    CaptureScreenshot("", 1, 1);
    m_Environment.Capture();
    // The read-back fails: nothing written, the request dropped.
    m_Environment.device.fails = true;
    CaptureScreenshot("unread.png", 1, 1);
    m_Environment.Capture();
    // No screen to read.
    m_Environment.device.fails = false;
    GetScreenManager().SetResolution(0, 0);
    CaptureScreenshot("empty.png", 1, 1);
    m_Environment.Capture();

    ASSERT_EQ(capture.Count(), 4u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (" + Documents() + "/missing-folder/shot.png)");
    EXPECT_EQ(capture.Entry(1).message, "Failed to store screen shot (" + Documents() + ")");
    EXPECT_EQ(capture.Entry(2).message, "Failed to capture screen shot");
    EXPECT_EQ(capture.Entry(3).message, "Failed to capture screen shot");
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/unread.png"));
    EXPECT_FALSE(IsScreenshotRequestPending());
    EXPECT_EQ(m_Environment.device.reads, 3);
}

// The pixels each store was given, in order.
std::vector<const void*> gStoredPixels;
bool RecordPixels(const ImageReference& image, const char*)
{
    gStoredPixels.push_back(image.GetPixels());
    return true;
}

// A capture reads back into the memory of the shot stored before it (its
// pages are the process's already): the store waited for, the one shot's
// memory serves every capture; one after another without a wait between,
// two take turns. A shot of another size gets memory of its own.
TEST_F(ScreenshotTest, ACaptureReadsBackIntoTheMemoryOfTheShotStoredBefore)
{
    gStoredPixels.clear();
    SetScreenshotEncoderForTests(&RecordPixels);
    CaptureScreenshotImplementation capture;
    for (const char* name : {"a.png", "b.png", "c.png"})
    {
        CaptureScreenshot(name, 1, 1);
        capture.CaptureRequestedScreenshot();
        WaitForScreenshotWriter();
    }
    for (const char* name : {"d.png", "e.png", "f.png", "g.png"})
    {
        CaptureScreenshot(name, 1, 1);
        capture.CaptureRequestedScreenshot(); // the writer is waited for only by the next capture
    }
    WaitForScreenshotWriter();
    CaptureScreenshot("big.png", 2, 1);
    capture.CaptureRequestedScreenshot();
    WaitForScreenshotWriter();
    ASSERT_EQ(gStoredPixels.size(), 8u);
    EXPECT_EQ(gStoredPixels[1], gStoredPixels[0]);
    EXPECT_EQ(gStoredPixels[2], gStoredPixels[0]);
    EXPECT_EQ(gStoredPixels[3], gStoredPixels[0]) << "the spare first";
    EXPECT_NE(gStoredPixels[4], gStoredPixels[3]) << "the spare is the store's meanwhile";
    EXPECT_EQ(gStoredPixels[5], gStoredPixels[3]);
    EXPECT_EQ(gStoredPixels[6], gStoredPixels[4]);
    EXPECT_EQ(m_Environment.device.reads, 7 + 4);
}

// A writer thread the system refuses fails that store, said in one line with
// its cause, and the next shot asks for the thread again.
TEST_F(ScreenshotTest, AWriterThreadTheSystemRefusesFailsTheStoreInOneLine)
{
    ScopedLogCapture capture;
    {
        ScopedThreadCreationRefusal refusal;
        CaptureScreenshot("refused.png", 1, 1);
        m_Environment.Capture();
        EXPECT_EQ(refusal.GetRefusedCount(), 1);
    }
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (" + Documents() + "/refused.png): the system refused a thread (error " +
                                            std::to_string(EAGAIN) + ")");
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/refused.png"));
    EXPECT_FALSE(IsScreenshotRequestPending());
    CaptureScreenshot("later.png", 1, 1);
    m_Environment.Capture();
    EXPECT_TRUE(std::filesystem::exists(Documents() + "/later.png"));
}

// A VR device that captures itself: an eye of its own colour (none when it
// has no picture).
struct CapturingVRDevice final : IVRDevice
{
    bool produces = true;
    int32_t width = 0, height = 0, mode = 0;
    std::unique_ptr<Image> eye;
    void BeforeSceneLoad() override {}
    bool CanCaptureEyeImage() const override { return true; }
    void BeginEyeImageCapture(int32_t w, int32_t h, int32_t stereoMode) override
    {
        width = w, height = h, mode = stereoMode;
        eye = std::make_unique<Image>(w, h, kTexFormatRGBA32);
        for (int32_t y = 0; y < eye->GetHeight(); ++y)
            for (int32_t x = 0; x < eye->GetWidth(); ++x)
            {
                uint8_t* pixel = eye->GetPixels() + size_t(y) * size_t(eye->GetRowBytes()) + size_t(x) * 4;
                pixel[0] = 7, pixel[1] = 8, pixel[2] = 9, pixel[3] = 255;
            }
    }
    Image* EndEyeImageCapture() override { return produces ? eye.get() : nullptr; }
};

TEST_F(ScreenshotTest, ACapturingVRDeviceWinsOverSuperSizeAndTheDeviceReadsWhenItHasNoPicture)
{
    CapturingVRDevice vr;
    SetIVRDevice(&vr);
    CaptureScreenshot("eye.png", 4, 2);
    m_Environment.Capture();
    EXPECT_EQ(vr.width, 6);
    EXPECT_EQ(vr.height, 4);
    EXPECT_EQ(vr.mode, 2) << "the stereo mode passes through";
    EXPECT_EQ(m_Environment.device.reads, 0);
    PNGPicture picture;
    ExpectRGBPicture(Documents() + "/eye.png", picture);
    ASSERT_EQ(picture.width, 6u) << "the super-size plays no part";
    ASSERT_EQ(picture.height, 4u);
    EXPECT_EQ(picture.Pixel(5, 3)[0], 7);
    EXPECT_EQ(picture.Pixel(5, 3)[2], 9);

    vr.produces = false;
    CaptureScreenshot("plain.png", 1, 1);
    m_Environment.Capture();
    EXPECT_EQ(m_Environment.device.reads, 1);
    ExpectRGBPicture(Documents() + "/plain.png", picture);
    EXPECT_EQ(picture.Pixel(0, 3)[0], PatternRed(0, 1));
}

// The store blocks in the encoder until released: the next capture waits on
// the main thread for it to end.
std::atomic<int> gEncoderCalls{0};
std::atomic<bool> gEncoderEntered{false};
std::atomic<bool> gEncoderReleased{false};
bool BlockingEncoder(const ImageReference& image, const char*)
{
    gEncoderCalls.fetch_add(1);
    EXPECT_EQ(image.GetFormat(), 3) << "RGB24";
    gEncoderEntered.store(true);
    while (!gEncoderReleased.load())
        std::this_thread::yield();
    return true;
}

TEST_F(ScreenshotTest, ASecondCaptureWaitsForTheStoreInProgress)
{
    gEncoderCalls = 0;
    gEncoderEntered = false;
    gEncoderReleased = false;
    SetScreenshotEncoderForTests(&BlockingEncoder);
    CaptureScreenshotImplementation capture;
    CaptureScreenshot("one.png", 1, 1);
    capture.CaptureRequestedScreenshot();
    std::atomic<bool> releasedBeforeSecondStarted{false};
    std::thread releaser([&] {
        while (!gEncoderEntered.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        releasedBeforeSecondStarted = gEncoderCalls.load() == 1;
        gEncoderReleased = true;
    });
    CaptureScreenshot("two.png", 1, 1);
    capture.CaptureRequestedScreenshot();
    // Back here only after the first store ended: the releaser has run.
    EXPECT_TRUE(gEncoderReleased.load());
    releaser.join();
    EXPECT_TRUE(releasedBeforeSecondStarted.load());
    WaitForScreenshotWriter();
    EXPECT_EQ(gEncoderCalls.load(), 2);
}

TEST_F(ScreenshotTest, TheEndOfFrameSystemCapturesADrawnFrameOnMetalOrWhereARenderThreadPresents)
{
    ScreenCaptureModuleStartup();
    const GfxThreadingMode savedMode = GetGfxThreadingMode();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    const bool savedRender = IsPlayerRenderingThisFrame(), savedSkip = IsPlayerSkippingRenderingThisFrame();
    m_Environment.device.SetRendererForTests(kGfxRendererMetal);
    CaptureScreenshot("loop.png", 1, 1);
    for (const auto& [render, skip] : {std::pair{false, false}, std::pair{true, true}})
    {
        SetPlayerRenderFlags(render, skip);
        UpdateCaptureScreenshot();
        EXPECT_TRUE(IsScreenshotRequestPending()) << "a frame not drawn " << render << skip;
    }
    SetPlayerRenderFlags(true, false);
    for (int32_t renderer : {kGfxRendererOpenGLES3x, kGfxRendererOpenGLES20, kGfxRendererNull})
    {
        m_Environment.device.SetRendererForTests(renderer);
        UpdateCaptureScreenshot();
        EXPECT_TRUE(IsScreenshotRequestPending()) << renderer;
    }
    SetGfxThreadingMode(kGfxThreadingModeNonThreaded);
    UpdateCaptureScreenshot();
    EXPECT_TRUE(IsScreenshotRequestPending()) << "the main thread presents";
    m_Environment.device.SetRendererForTests(kGfxRendererMetal);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotRequestPending());
    EXPECT_TRUE(std::filesystem::exists(Documents() + "/loop.png"));

    // OpenGL ES presenting on a render thread: the present step there finds
    // nothing pending, the frame's end captures.
    m_Environment.device.SetRendererForTests(kGfxRendererOpenGLES3x);
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    CaptureScreenshot("threaded.png", 1, 1);
    bool pendingOnRenderThread = true;
    std::thread([&] { pendingOnRenderThread = EngineIsScreenshotPending(); }).join();
    EXPECT_FALSE(pendingOnRenderThread);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    EXPECT_TRUE(std::filesystem::exists(Documents() + "/threaded.png"));
    SetGfxThreadingMode(savedMode);
    SetPlayerRenderFlags(savedRender, savedSkip);
    ScreenCaptureModuleShutdown();
}

TEST_F(ScreenshotTest, TheModulePublishesTheCaptureForThePresentStepAndItsEndOfFrameSystem)
{
    const char kScreenshotSystem[] = "PostLateUpdate/UpdateCaptureScreenshot";
    RegisterPlayerLoopSystem(kScreenshotSystem, nullptr);
    ASSERT_EQ(GetCaptureScreenshot(), nullptr);
    EXPECT_FALSE(EngineIsScreenshotPending());

    ScreenCaptureModuleStartup();
    ASSERT_NE(GetCaptureScreenshot(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem(kScreenshotSystem), nullptr) << "the slot waits for the engine's own systems";
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    EXPECT_EQ(FindPlayerLoopSystem(kScreenshotSystem), &UpdateCaptureScreenshot);

    EXPECT_FALSE(EngineIsScreenshotPending());
    CaptureScreenshot("surface.png", 1, 1);
    EXPECT_TRUE(EngineIsScreenshotPending());
    EngineCaptureScreenshot();
    EXPECT_FALSE(EngineIsScreenshotPending()) << "the present step's capture takes the request";
    WaitForScreenshotWriter();
    EXPECT_TRUE(std::filesystem::exists(Documents() + "/surface.png"));

    ScreenCaptureModuleShutdown();
    EXPECT_EQ(GetCaptureScreenshot(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem(kScreenshotSystem), nullptr);
    CaptureScreenshot("late.png", 1, 1);
    EXPECT_FALSE(EngineIsScreenshotPending()) << "without the module nothing is pending for the surface";
    ScreenCaptureModuleShutdown(); // a second clean-up does nothing
}
// Frames counted by the time manager: the last request of a frame is kept;
// one of a frame that was not captured (a refresh whose present is skipped)
// waits beside the later frames' until a capture takes them all.
class ScreenshotFramesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetTimeManagerForTests();
        m_Environment = std::make_unique<ScreenshotEnvironment>();
    }
    void TearDown() override
    {
        m_Environment.reset();
        ObjectModelTest::TearDown();
    }
    std::unique_ptr<ScreenshotEnvironment> m_Environment;
};

TEST_F(ScreenshotFramesTest, ARequestOfAFrameNotCapturedWaitsBesideTheNextFramesOwn)
{
    TimeManager& time = GetTimeManager();
    time.SetFrameCount(10);
    CaptureScreenshot("replaced.png", 1, 1);
    CaptureScreenshot("ten.png", 1, 1);
    time.SetFrameCount(11);
    CaptureScreenshot("eleven.png", 0, 1);
    core::string path(kMemString);
    int32_t superSize = -1;
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(std::string(path.c_str()), m_Environment->documents + "/eleven.png") << "the newest request";
    m_Environment->Capture();
    EXPECT_FALSE(IsScreenshotRequestPending());
    EXPECT_EQ(m_Environment->device.reads, 2);
    EXPECT_FALSE(std::filesystem::exists(m_Environment->documents + "/replaced.png"));
    PNGPicture ten, eleven;
    ExpectRGBPicture(m_Environment->documents + "/ten.png", ten);
    ExpectRGBPicture(m_Environment->documents + "/eleven.png", eleven);
    EXPECT_EQ(ten.Pixel(0, 0)[2], 1) << "captured first";
    EXPECT_EQ(eleven.Pixel(0, 0)[2], 2);

    // Frames that are never captured: the oldest beyond eight are given up, logged.
    ScopedLogCapture capture;
    for (int32_t frame = 20; frame < 30; ++frame)
    {
        time.SetFrameCount(frame);
        CaptureScreenshot("frame" + core::string(std::to_string(frame).c_str()) + ".png", 1, 1);
    }
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to capture screen shot");
    m_Environment->device.reads = 0;
    m_Environment->Capture();
    EXPECT_EQ(m_Environment->device.reads, 8);
    EXPECT_FALSE(std::filesystem::exists(m_Environment->documents + "/frame21.png"));
    EXPECT_TRUE(std::filesystem::exists(m_Environment->documents + "/frame22.png"));
    EXPECT_TRUE(std::filesystem::exists(m_Environment->documents + "/frame29.png"));
}
} // namespace ScreenshotTests

namespace ScreenshotTests
{
// The script class's extern, registered before the test domain starts.
void RegisterScreenCaptureTestInternalCalls(void*)
{
    const char* const prefixes[] = {"QuarnEngine.ScreenCapture::"};
    RegisterInternalCallRowsWithPrefixes(prefixes);
}
StaticInitCleanupEntry gScreenCaptureTestInternalCallsStaticInit(&RegisterScreenCaptureTestInternalCalls, nullptr, 10);

TEST_F(ScreenshotTest, ScriptRequestsReachThePendingScreenshot)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexClass* screenCapture = KavexClassFromName(KavexFindImage("QuarnEngine.ScreenCaptureModule.dll"), "QuarnEngine", "ScreenCapture");
    ASSERT_NE(screenCapture, nullptr);
    core::string path(kMemString);
    int32_t superSize = -1;

    // The one-name form asks for no super-sizing.
    EXPECT_EQ(CallManaged(ManagedMethod(screenCapture, "CaptureScreenshot", 1), nullptr, {KavexStringNew("script.png")}).exception, "");
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(std::string(path.c_str()), Documents() + "/script.png");
    EXPECT_EQ(superSize, 1);

    // The extern itself, as a script's three-argument call makes it.
    KavexMethod* extern3 = nullptr;
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(screenCapture, &iterator))
    {
        if (KavexMethodGetParamCount(method) == 3 && (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
            extern3 = method;
    }
    ASSERT_NE(extern3, nullptr);
    int32_t requested = 40, mode = 2;
    EXPECT_EQ(CallManaged(extern3, nullptr, {KavexStringNew("big.png"), &requested, &mode}).exception, "");
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(std::string(path.c_str()), Documents() + "/big.png");
    EXPECT_EQ(superSize, 16);

    // A null name is the empty one: the folder itself is captured, and its
    // store fails.
    ScopedLogCapture capture;
    EXPECT_EQ(CallManaged(ManagedMethod(screenCapture, "CaptureScreenshot", 1), nullptr, {nullptr}).exception, "");
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(std::string(path.c_str()), Documents());
    m_Environment.Capture();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (" + Documents() + ")");
}
} // namespace ScreenshotTests

namespace ScreenshotTests
{
// The super-size render in a scene: a perspective camera with an explicit
// projection, an orthographic one with an implicit one, a mip-mapped and a
// plain 2D texture, and render hooks that record the frame's steps.
std::vector<std::string> gSteps;
Camera* gPerspective = nullptr;
Camera* gOrthographic = nullptr;
Texture2D* gMipped = nullptr;
Texture2D* gPlain = nullptr;
// Destroyed by the first hook call, when set.
Object* gDoomed[2] = {};

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.5g", double(value));
    return text;
}
// The sRGB write state each tile starts with: what the GUI step restored.
void RecordCanvases()
{
    gSteps.push_back("canvases srgb " + std::to_string(GetGfxDevice().GetSRGBWrite()));
    for (Object*& doomed : gDoomed)
        if (doomed)
            DestroySingleObject(doomed), doomed = nullptr;
}
void RecordCanvasesLate() { gSteps.push_back("canvases-late"); }
void RecordGeometryFirst() { gSteps.push_back("geometry-first"); }
void RecordGeometry() { gSteps.push_back("geometry"); }
// After the cameras rendered: what they rendered with.
void RecordOverlay(int32_t display)
{
    int32_t minimum = 0, maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    const Matrix4x4f p = gPerspective->GetProjectionMatrix();
    const Matrix4x4f o = gOrthographic->GetProjectionMatrix();
    gSteps.push_back("overlay " + std::to_string(display) + " p " + Number(p[8]) + " " + Number(p[9]) + " o " + Number(o[12]) + " " +
                     Number(o[13]) + " bias " + Number(gMipped->GetMipMapBias()) + " " + Number(gPlain->GetMipMapBias()) + " aniso " +
                     std::to_string(minimum) + " " + std::to_string(maximum));
    // The overlays leave sRGB writes on: the GUI step turns them off for itself only.
    GetGfxDevice().SetSRGBWrite(true);
}
void RecordGUI(int32_t display)
{
    gSteps.push_back("gui " + std::to_string(display) + " srgb " + std::to_string(GetGfxDevice().GetSRGBWrite()));
}

class ScreenshotSuperSizeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Environment = std::make_unique<ScreenshotEnvironment>();
        PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
        m_SavedHooks = hooks;
        hooks.willRenderCanvases = &RecordCanvases;
        hooks.willRenderCanvasesLate = &RecordCanvasesLate;
        hooks.emitGeometryFirst = &RecordGeometryFirst;
        hooks.emitGeometry = &RecordGeometry;
        hooks.perDisplay = &RecordOverlay;
        hooks.perDisplayGUI = &RecordGUI;
        gSteps.clear();
        TextureSettings::GetAnisoLimits(m_SavedMinAniso, m_SavedMaxAniso);
        TextureSettings::SetAnisoLimits(2, 9);

        gPerspective = MakeCamera(0.0f, true, "Perspective");
        m_Explicit.SetPerspective(50.0f, 1.5f, 0.3f, 100.0f);
        gPerspective->SetProjectionMatrix(m_Explicit);
        gOrthographic = MakeCamera(1.0f, true, "Orthographic");
        gOrthographic->SetOrthographic(true);
        m_Implicit = gOrthographic->GetProjectionMatrix();
        gMipped = MakeTexture(3);
        gMipped->SetMipMapBias(0.25f);
        gPlain = MakeTexture(1);
        gPlain->SetMipMapBias(0.5f);
        GetGfxDevice().SetSRGBWrite(true);
    }
    void TearDown() override
    {
        GetPlayerLoopSystemTable().hooks = m_SavedHooks;
        TextureSettings::SetAnisoLimits(m_SavedMinAniso, m_SavedMaxAniso);
        gDoomed[0] = gDoomed[1] = nullptr;
        CameraTest::TearDown();
        m_Environment.reset();
    }
    static Texture2D* MakeTexture(int32_t mips)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->InitializeStorage(4, 4, 4, mips > 1 ? kTextureCreationMipChain : 0, 1, mips);
        return texture;
    }

    // The steps of one tile's frame.
    static std::vector<std::string> TileSteps(int32_t superSize, int32_t tx, int32_t ty, const Matrix4x4f& explicitMatrix,
                                              const Matrix4x4f& implicitMatrix)
    {
        // The screen's 6 x 4 pixels are each camera's viewport.
        const float dx = (float(tx) / float(superSize) - 0.5f) / 3.0f;
        const float dy = (float(ty) / float(superSize) - 0.5f) / 2.0f;
        const float bias = 0.25f - 1.0f - std::log2(float(superSize));
        return {"canvases srgb 1", "canvases-late", "geometry-first", "geometry",
                "overlay 0 p " + Number(explicitMatrix[8] + dx) + " " + Number(explicitMatrix[9] + dy) + " o " +
                    Number(implicitMatrix[12] - dx) + " " + Number(implicitMatrix[13] - dy) + " bias " + Number(bias) + " 0.5 aniso 16 16",
                "gui 0 srgb 0"};
    }

    std::unique_ptr<ScreenshotEnvironment> m_Environment;
    PlayerLoopFrameHooks m_SavedHooks{};
    int32_t m_SavedMinAniso = 1, m_SavedMaxAniso = 16;
    Matrix4x4f m_Explicit, m_Implicit;
};

TEST_F(ScreenshotSuperSizeTest, TilesRenderTheFrameJitteredAndInterleaveThenEverythingIsAsBefore)
{
    for (int32_t superSize : {2, 3})
    {
        gSteps.clear();
        m_Environment->device.reads = 0;
        ScreenshotImage image;
        ASSERT_TRUE(CaptureScreenshotImage(superSize, 1, image));

        std::vector<std::string> expected;
        for (int32_t ty = 0; ty < superSize; ++ty)
            for (int32_t tx = 0; tx < superSize; ++tx)
            {
                const std::vector<std::string> tile = TileSteps(superSize, tx, ty, m_Explicit, m_Implicit);
                expected.insert(expected.end(), tile.begin(), tile.end());
            }
        EXPECT_EQ(gSteps, expected) << superSize;
        EXPECT_EQ(m_Environment->device.reads, superSize * superSize);

        // Tile (tx, ty) was read tx + ty·S + 1st; its pixel (c, r) is at (c·S + tx, r·S + ty).
        ASSERT_EQ(image.width, 6 * superSize);
        ASSERT_EQ(image.height, 4 * superSize);
        bool interleaved = true;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
            {
                const int32_t tag = x % superSize + (y % superSize) * superSize + 1;
                const uint8_t* pixel = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
                interleaved = interleaved && pixel[0] == PatternRed(x / superSize, tag) && pixel[1] == PatternGreen(y / superSize) &&
                              pixel[2] == tag;
            }
        EXPECT_TRUE(interleaved) << superSize;

        // The explicit matrix is back, the implicit projection stays implicit.
        EXPECT_EQ(gPerspective->GetProjectionMatrixMode(), kProjectionExplicit);
        EXPECT_EQ(std::memcmp(gPerspective->GetProjectionMatrix().m_Data, m_Explicit.m_Data, sizeof(m_Explicit.m_Data)), 0);
        EXPECT_EQ(gOrthographic->GetProjectionMatrixMode(), kProjectionImplicit);
        EXPECT_EQ(gMipped->GetMipMapBias(), 0.25f);
        EXPECT_EQ(gPlain->GetMipMapBias(), 0.5f);
        int32_t minimum = 0, maximum = 0;
        TextureSettings::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, 2);
        EXPECT_EQ(maximum, 9);
        EXPECT_TRUE(GetGfxDevice().GetSRGBWrite());
    }
}

TEST_F(ScreenshotSuperSizeTest, ACameraOrTextureDestroyedMeanwhileIsSkipped)
{
    Camera* third = MakeCamera(2.0f, true, "Third");
    third->SetProjectionMatrix(m_Explicit);
    gDoomed[0] = third;
    gDoomed[1] = MakeTexture(3);
    ScreenshotImage image;
    ASSERT_TRUE(CaptureScreenshotImage(2, 1, image));
    EXPECT_EQ(gSteps.size(), 24u);
    EXPECT_EQ(gPerspective->GetProjectionMatrixMode(), kProjectionExplicit);
    EXPECT_EQ(gOrthographic->GetProjectionMatrixMode(), kProjectionImplicit);
    EXPECT_EQ(gMipped->GetMipMapBias(), 0.25f);
}

// The super-size render does not check its read-backs: a failed tile leaves
// what the tile image held (zeros before the first read), and the shot is
// stored all the same.
TEST_F(ScreenshotSuperSizeTest, AFailedTileReadKeepsTheTilesEarlierPixelsAndTheShotIsStored)
{
    const struct
    {
        int32_t failingRead;
        int32_t keptTag; // the read whose pattern the failed tile shows; 0: zeros
    } cases[] = {{1, 0}, {3, 2}};
    for (const auto& c : cases)
    {
        m_Environment->device.reads = 0;
        m_Environment->device.failingRead = c.failingRead;
        ScreenshotImage image;
        ASSERT_TRUE(CaptureScreenshotImage(2, 1, image)) << c.failingRead;
        EXPECT_EQ(m_Environment->device.reads, 4);
        // Tile (tx, ty) is read tx + 2·ty + 1st and lands at (2c + tx, 2r + ty).
        bool asExpected = true;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
            {
                int32_t tag = x % 2 + (y % 2) * 2 + 1;
                if (tag == c.failingRead)
                    tag = c.keptTag;
                const uint8_t* pixel = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
                const bool zero = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 0;
                asExpected = asExpected && (tag == 0 ? zero : pixel[0] == PatternRed(x / 2, tag) && pixel[1] == PatternGreen(y / 2) && pixel[2] == tag);
            }
        EXPECT_TRUE(asExpected) << c.failingRead;
    }

    ScopedLogCapture capture;
    m_Environment->device.reads = 0;
    m_Environment->device.failingRead = 2;
    CaptureScreenshot("tiles.png", 2, 1);
    m_Environment->Capture();
    EXPECT_EQ(capture.Count(), 0u);
    PNGPicture picture;
    ExpectRGBPicture(m_Environment->documents + "/tiles.png", picture);
    EXPECT_EQ(picture.width, 12u);
    EXPECT_EQ(picture.height, 8u);
}

TEST_F(ScreenshotSuperSizeTest, ARefusedAllocationTouchesNothingAndIsLoggedAsACaptureFailure)
{
    // 64 x 64 at 16: 1024² RGBA pixels, over the heap's 1 MiB.
    GetScreenManager().SetResolution(64, 64);
    CaptureScreenshot("huge.png", 16, 1);
    ScopedLogCapture capture;
    {
        FailingHeapScope heap(1 << 20);
        m_Environment->Capture();
    }
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to capture screen shot");
    EXPECT_TRUE(gSteps.empty()) << "nothing rendered";
    EXPECT_EQ(m_Environment->device.reads, 0);
    EXPECT_EQ(gOrthographic->GetProjectionMatrixMode(), kProjectionImplicit);
    int32_t minimum = 0, maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 2);
    EXPECT_FALSE(IsScreenshotRequestPending());
    EXPECT_FALSE(std::filesystem::exists(m_Environment->documents + "/huge.png"));
}
} // namespace ScreenshotTests
