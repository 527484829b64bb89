// Script screenshots: names kept inside Documents, super-size clamped, one
// request a frame, the end-of-frame capture written as a PNG by the writer
// thread, the logged failures, the script class and what the module publishes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "Modules/ScreenCapture/ScreenCapture.h"
#include "Modules/ScreenCapture/Screenshot.h"
#include "Platform/Device/PlatformPaths.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/InternalCallRows.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/PNGReader.h"

namespace ScreenshotTests
{
class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformPathsForTests();
        ASSERT_NE(PlatformDocumentsPath(), nullptr);
        m_Documents = PlatformDocumentsPath();
        std::filesystem::create_directories(m_Documents);
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreenManager)
            CreateScreenManager();
        m_SavedWidth = GetScreenManager().GetWidth();
        m_SavedHeight = GetScreenManager().GetHeight();
        GetScreenManager().SetResolution(6, 4);
    }
    void TearDown() override
    {
        ShutdownScreenshots();
        GetScreenManager().SetResolution(m_SavedWidth, m_SavedHeight);
        if (m_OwnsScreenManager)
            DestroyScreenManager();
        std::filesystem::remove_all(m_Documents);
    }

    std::string m_Documents;
    int32_t m_SavedWidth = 0;
    int32_t m_SavedHeight = 0;
    bool m_OwnsScreenManager = false;
};

TEST_F(ScreenshotTest, NamesStayInsideTheDocumentsFolder)
{
    const struct
    {
        const char* name;
        const char* relative; // null: refused
    } cases[] = {{"shot.png", "/shot.png"}, {"sub/shot.png", "/sub/shot.png"}, {"a..b.png", "/a..b.png"}, {"..png", "/..png"},
                 {"/etc/shot.png", nullptr}, {"../shot.png", nullptr}, {"sub/../../shot.png", nullptr}, {"sub/..", nullptr},
                 {"..", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases)
    {
        core::string path(kMemString);
        const bool made = MakeScreenshotPath(c.name, path);
        EXPECT_EQ(made, c.relative != nullptr) << (c.name ? c.name : "(null)");
        if (made && c.relative)
        {
            EXPECT_EQ(std::string(path.c_str()), m_Documents + c.relative);
        }
    }

    ScopedLogCapture capture;
    CaptureScreenshot("../outside.png", 1, 1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (../outside.png)");
    core::string pendingPath(kMemString);
    int32_t superSize = 0;
    EXPECT_FALSE(GetPendingScreenshot(pendingPath, superSize));
}

TEST_F(ScreenshotTest, SuperSizeIsClampedToSixteen)
{
    const struct
    {
        int32_t requested, kept;
    } cases[] = {{40, 16}, {16, 16}, {5, 5}, {1, 1}, {0, 0}, {-3, 0}};
    for (const auto& c : cases)
    {
        CaptureScreenshot("size.png", c.requested, 1);
        core::string path(kMemString);
        int32_t superSize = -1;
        ASSERT_TRUE(GetPendingScreenshot(path, superSize));
        EXPECT_EQ(superSize, c.kept) << c.requested;
    }
}

TEST_F(ScreenshotTest, TheFrameEndWritesOnlyTheLastRequestAsAPng)
{
    CaptureScreenshot("first.png", 1, 1);
    CaptureScreenshot("second.png", 2, 1);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    core::string path(kMemString);
    int32_t superSize = 0;
    EXPECT_FALSE(GetPendingScreenshot(path, superSize)) << "the request is cleared";
    EXPECT_FALSE(std::filesystem::exists(m_Documents + "/first.png"));

    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(m_Documents + "/second.png", picture, error)) << error;
    EXPECT_EQ(picture.width, 12u) << "super-size 2 doubles the screen";
    EXPECT_EQ(picture.height, 8u);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = picture.Pixel(x, y);
            ASSERT_TRUE(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 255) << x << ", " << y;
        }

    UpdateCaptureScreenshot(); // nothing pending: nothing written
    WaitForScreenshotWriter();
}

TEST_F(ScreenshotTest, FailuresAreLoggedNeverRaised)
{
    ScopedLogCapture capture;
    CaptureScreenshot("missing-folder/shot.png", 1, 1);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot (" + m_Documents + "/missing-folder/shot.png)");

    GetScreenManager().SetResolution(0, 0);
    CaptureScreenshot("empty.png", 1, 1);
    UpdateCaptureScreenshot();
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(1).message, "Failed to capture screen shot");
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
    EXPECT_EQ(std::string(path.c_str()), m_Documents + "/script.png");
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
    EXPECT_EQ(std::string(path.c_str()), m_Documents + "/big.png");
    EXPECT_EQ(superSize, 16);

    // A null name is refused like any name outside Documents; the earlier
    // request of the frame stays.
    ScopedLogCapture capture;
    EXPECT_EQ(CallManaged(ManagedMethod(screenCapture, "CaptureScreenshot", 1), nullptr, {nullptr}).exception, "");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to store screen shot ()");
}

TEST_F(ScreenshotTest, TheModulePublishesTheCaptureAndItsEndOfFrameSystem)
{
    const char kScreenshotSystem[] = "PostLateUpdate/UpdateCaptureScreenshot";
    RegisterPlayerLoopSystem(kScreenshotSystem, nullptr);
    ASSERT_EQ(GetScreenCaptureImplementation(), nullptr);
    EXPECT_FALSE(EngineIsScreenshotPending());

    ScreenCaptureModuleStartup();
    ASSERT_NE(GetScreenCaptureImplementation(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem(kScreenshotSystem), nullptr) << "the slot waits for the engine's own systems";
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    EXPECT_NE(FindPlayerLoopSystem(kScreenshotSystem), nullptr);

    EXPECT_FALSE(EngineIsScreenshotPending());
    CaptureScreenshot("surface.png", 1, 1);
    EXPECT_TRUE(EngineIsScreenshotPending());
    EngineCaptureScreenshot();
    EXPECT_FALSE(EngineIsScreenshotPending()) << "the display surface's capture takes the request";
    WaitForScreenshotWriter();
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(m_Documents + "/surface.png", picture, error)) << error;
    EXPECT_EQ(picture.width, 6u);
    EXPECT_EQ(picture.height, 4u);

    ScreenCaptureModuleShutdown();
    EXPECT_EQ(GetScreenCaptureImplementation(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem(kScreenshotSystem), nullptr);
    CaptureScreenshot("late.png", 1, 1);
    EXPECT_FALSE(EngineIsScreenshotPending()) << "without the module nothing is pending for the surface";
    ScreenCaptureModuleShutdown(); // a second shut-down does nothing
}
} // namespace ScreenshotTests
