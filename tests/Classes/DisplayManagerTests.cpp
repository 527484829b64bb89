/*
 * Checks how display connections build, renew and release their rendering surfaces, and how the
 * engine's display list follows screens that come and go. RecordingSurfaceFunctions stands in for
 * the graphics backend and logs its calls as short words. A test drives a connection or the
 * manager and compares the words joined by Take() with the expected sequence. The manager, the
 * screens, the notifications, the engine list and the installed functions are shared by the whole
 * process, so the fixture resets them around each test. Since Take() also empties the log, tests
 * often call it just to drop the calls of their setup.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/DisplayManager.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Records which parts of a surface each rebuild renews; a system part exists
// once built, as with OpenGL ES.
class RecordingSurfaceFunctions final : public DisplaySurfaceFunctions
{
public:
    // Takes the api from the field at the moment of creation, so a test can change it for later
    // surfaces without touching existing ones. Creation logs nothing, unlike destruction.
    QuarnDisplaySurfaceBase* CreateRecord(int32_t, ShellView*) override
    {
        QuarnDisplaySurfaceGLES* surface = new QuarnDisplaySurfaceGLES();
        surface->api = api;
        return surface;
    }
    void DestroyRecord(QuarnDisplaySurfaceBase* surface) override
    {
        calls.push_back("destroy");
        // The cast is valid because CreateRecord allocates no other type. Deleting through the
        // derived type also needs no virtual destructor in the base.
        delete static_cast<QuarnDisplaySurfaceGLES*>(surface);
    }
    bool HasSystemPart(const QuarnDisplaySurfaceBase& surface) const override
    {
        return static_cast<const QuarnDisplaySurfaceGLES&>(surface).systemFramebuffer != 0;
    }
    bool IsMSAASupported(const QuarnDisplaySurfaceBase&) const override { return msaaSupported; }
    void CreateSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        // From here on HasSystemPart answers true for this record. ReleaseSystemPart only logs and
        // leaves the value as it is.
        static_cast<QuarnDisplaySurfaceGLES&>(surface).systemFramebuffer = 1;
        calls.push_back("system");
    }
    void CreateTargetPart(QuarnDisplaySurfaceBase&) override { calls.push_back("target"); }
    void CreateDepthPart(QuarnDisplaySurfaceBase&) override { calls.push_back("depth"); }
    void CreateEngineSurfaces(QuarnDisplaySurfaceBase&) override { calls.push_back("engine"); }
    void ReleaseSystemPart(QuarnDisplaySurfaceBase&) override { calls.push_back("release system"); }
    void ReleaseTargetPart(QuarnDisplaySurfaceBase&) override { calls.push_back("release target"); }
    void ReleaseDepthPart(QuarnDisplaySurfaceBase&) override { calls.push_back("release depth"); }
    void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase&) override { calls.push_back("release engine"); }
    void PreparePresent(QuarnDisplaySurfaceBase&) override { calls.push_back("prepare"); }
    void Present(QuarnDisplaySurfaceBase&) override { calls.push_back("present"); }
    void StartFrameRendering(QuarnDisplaySurfaceBase&) override { calls.push_back("start"); }
    void EndFrameRendering(QuarnDisplaySurfaceBase&) override { calls.push_back("end"); }
    // The surface's own address serves as its context, so a test can compare a returned context
    // directly with GetSurface().
    void* GetContext(const QuarnDisplaySurfaceBase& surface) const override { return const_cast<QuarnDisplaySurfaceBase*>(&surface); }
    void MakeContextCurrent(QuarnDisplaySurfaceBase&) override { calls.push_back("context"); }

    // Joins the calls since the last Take with commas and forgets them: "prepare" and "present"
    // give "prepare,present", and no calls give an empty string.
    std::string Take()
    {
        std::string joined;
        for (const std::string& call : calls)
            joined += (joined.empty() ? "" : ",") + call;
        calls.clear();
        return joined;
    }

    std::vector<std::string> calls;
    int32_t api = kRenderingAPIOpenGLES3;
    bool msaaSupported = true;
};

// A width or height of -1 makes the target follow the drawable. The table of rebuild cases shows
// what some of the trailing zeros switch: the fourth value is sRGB, the seventh memoryless, the
// eighth disabled depth and the ninth the texture cache.
RenderingSurfaceParams DisplayTestParams(int32_t msaa = 1, int32_t width = -1, int32_t height = -1)
{
    return RenderingSurfaceParams{msaa, width, height, 0, 0, 0, 0, 0, 0};
}

class DisplayManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A manager an earlier test left would miss the screen notifications
        // dropped here: each test starts its own.
        DisplayManager::DestroyForTests();
        ResetShellNotificationsForTests();
        ShellScreen::ResetForTests();
        ResetEngineDisplayListForTests();
        // Installed before a test creates its first connection, so that every surface goes through
        // the recorder.
        SetDisplaySurfaceFunctions(&m_Functions);
        // Tests that check exact sizes set 667.0 themselves. With the scale of 2.0 that gives the
        // 1334 x 750 drawable they expect.
        m_View.SetBounds(667.4, 375.0);
        m_View.SetContentScaleFactor(2.0);
    }
    void TearDown() override
    {
        // The manager goes first, while the recorder is still installed, so that any surface it
        // releases on the way is still handled by the functions that made it.
        DisplayManager::DestroyForTests();
        SetDisplaySurfaceFunctions(nullptr);
        ShellScreen::ResetForTests();
        ResetShellNotificationsForTests();
        ResetEngineDisplayListForTests();
    }
    // Gives the main display the fixture's window and view. A test that destroys the manager must
    // call this again, because the new manager's connection has neither.
    DisplayConnection& MainConnection()
    {
        DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
        main.CreateWithWindowAndView(&m_Window, &m_View);
        return main;
    }

    RecordingSurfaceFunctions m_Functions;
    ShellWindow m_Window{667.0, 375.0};
    ShellView m_View;
};

TEST_F(DisplayManagerTest, ProgrammingErrorsReportTheirTextsAndChangeNothing)
{
    DisplayManager::Initialize();
    DisplayManager* first = &DisplayManager::Instance();
    // Capturing starts after the first Initialize, so only the second, faulty one is counted.
    ScopedLogCapture capture;
    DisplayManager::Initialize();
    EXPECT_EQ(&DisplayManager::Instance(), first);
    EXPECT_EQ(DisplayManager::Instance()[nullptr], nullptr);
    DisplayConnection& main = MainConnection();
    // Refused for the main display, which must get its window and view from
    // CreateWithWindowAndView. The view set there stays.
    main.CreateView(true);
    EXPECT_EQ(main.GetView(), &m_View);
    main.InitRendering();
    // The main surface already exists and keeps its OpenGL ES api. Only the record made for
    // `other` takes the new value, which is why GetSurfaceGLES gives null for one and not for the
    // other.
    m_Functions.api = kRenderingAPIMetal;
    DisplayConnection other(ShellScreen::Main());
    other.CreateWithWindowAndView(&m_Window, &m_View);
    other.InitRendering();
    EXPECT_EQ(other.GetSurfaceGLES(), nullptr);
    EXPECT_NE(main.GetSurfaceGLES(), nullptr);

    // The exact count also shows that the valid calls in between logged nothing.
    ASSERT_EQ(capture.Count(), 4u);
    EXPECT_EQ(capture.Entry(0).message, "[DisplayManager Initialize] called after creating handler");
    EXPECT_EQ(capture.Entry(1).message, "DisplayManager allows only UIScreen as subscript");
    EXPECT_EQ(capture.Entry(2).message, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    EXPECT_EQ(capture.Entry(3).message, "_surface->api != apiMetal");
    EXPECT_EQ(capture.Entry(3).logType, LogType::Assert);
}

TEST_F(DisplayManagerTest, ScreensJoinAndLeaveTheEngineListMainFirstAtMostEight)
{
    DisplayManager& manager = DisplayManager::Instance();
    manager.UpdateDisplayListCacheInQuarn();
    EXPECT_EQ(QueryDisplayCount(), 1);
    EXPECT_EQ(GetEngineDisplayCount(), 1);
    EXPECT_EQ(GetEngineDisplayNative(0), &ShellScreen::Main());
    EXPECT_TRUE(manager.DisplayAvailable(&ShellScreen::Main()));
    EXPECT_EQ(manager[&ShellScreen::Main()], manager.GetMainDisplay());

    // Connecting is enough: the manager takes in the new screen from the notification, with no
    // further call to update the list.
    ShellScreen& second = ShellScreen::Connect(800, 600, 1);
    EXPECT_EQ(QueryDisplayCount(), 2);
    EXPECT_EQ(GetEngineDisplayNative(1), &second);
    EXPECT_EQ(second.GetOverscanCompensation(), kShellOverscanCompensationNone);
    EXPECT_EQ(manager.Display(&second)->GetScreenWidth(), 800.0);

    // The main screen, `second` and these eight make ten. The engine list is full after screens 0
    // to 7, so screens 8 and 9 are known to the manager but have no engine index.
    for (int i = 0; i < 8; ++i)
        ShellScreen::Connect(100, 100, 1);
    EXPECT_EQ(QueryDisplayCount(), 10);
    EXPECT_EQ(GetEngineDisplayCount(), kMaxEngineDisplays);

    ShellScreen::Disconnect(second);
    EXPECT_EQ(QueryDisplayCount(), 9);
    EXPECT_FALSE(manager.DisplayAvailable(&second));
    // The freed index 1 goes to the first screen that was left out before.
    EXPECT_EQ(GetEngineDisplayNative(1), ShellScreen::GetScreen(7));
    // Displays already listed keep their engine index. The former screen 2 stays at 2, although it
    // is now GetScreen(1).
    EXPECT_EQ(GetEngineDisplayNative(2), ShellScreen::GetScreen(1));
}

TEST_F(DisplayManagerTest, DisconnectingAScreenWithASurfaceReleasesItsParts)
{
    DisplayManager& manager = DisplayManager::Instance();
    ShellScreen& second = ShellScreen::Connect(320, 240, 2);
    // Builds window, view and surface in one go for a display that has none, and leaves the window
    // showing. The view takes its scale from the screen.
    EnsureDisplaySurface(manager.Display(&second));
    ASSERT_NE(manager.Display(&second)->GetSurface(), nullptr);
    EXPECT_FALSE(manager.Display(&second)->GetWindow()->IsHidden());
    EXPECT_EQ(manager.Display(&second)->GetView()->GetContentScaleFactor(), 2.0);
    m_Functions.Take();
    ShellScreen::Disconnect(second);
    // The parts are released in the order they were built, and the record goes last because each
    // release still needs it.
    EXPECT_EQ(m_Functions.Take(), "release system,release target,release depth,release engine,destroy");
    EXPECT_EQ(QueryDisplayCount(), 1);

    ShellScreen& third = ShellScreen::Connect(320, 240, 1);
    DisplayConnection& connection = *manager.Display(&third);
    // Creates the window hidden, in contrast to EnsureDisplaySurface above, so the test can follow
    // ShouldShowWindow from the start.
    connection.CreateView(false, false);
    ASSERT_NE(connection.GetWindow(), nullptr);
    EXPECT_TRUE(connection.GetWindow()->IsHidden());
    connection.ShouldShowWindow(true);
    EXPECT_FALSE(connection.GetWindow()->IsHidden());
    EXPECT_EQ(connection.GetWindow()->GetScreen(), &third);
    connection.ShouldShowWindow(false);
    // Hiding also detaches the window from its screen, and showing attaches it.
    EXPECT_EQ(connection.GetWindow()->GetScreen(), nullptr);
}

// Which parts a rebuild renews against the first build (drawable 1334 x 750,
// no MSAA, target = drawable).
TEST_F(DisplayManagerTest, RecreateSurfaceRenewsOnlyThePartsItsChangesNeed)
{
    struct Case
    {
        const char* name;
        double boundsWidth;
        RenderingSurfaceParams params;
        const char* expected;
    };
    // Each expected text lists the calls of the second build only. For "size", 600 points at scale
    // 2 make a drawable 1200 wide instead of 1334, so everything is renewed. A target of 640 x 360
    // leaves the drawable alone and spares the system part. Asking for 1334 x 750 equals the
    // drawable and renews nothing. No release appears in these sequences.
    const Case cases[] = {
        {"nothing changed", 667.0, DisplayTestParams(), ""},
        {"size", 600.0, DisplayTestParams(), "system,target,depth,engine"},
        {"target", 667.0, DisplayTestParams(1, 640, 360), "target,depth,engine"},
        {"same target as drawable", 667.0, DisplayTestParams(1, 1334, 750), ""},
        {"msaa", 667.0, DisplayTestParams(4), "target,depth,engine"},
        {"texture cache", 667.0, RenderingSurfaceParams{1, -1, -1, 0, 0, 0, 0, 0, 1}, "target,engine"},
        {"memoryless", 667.0, RenderingSurfaceParams{1, -1, -1, 0, 0, 0, 1, 0, 0}, "depth,engine"},
        {"depth disabled", 667.0, RenderingSurfaceParams{1, -1, -1, 0, 0, 0, 0, 1, 0}, "depth,engine"},
        {"srgb only", 667.0, RenderingSurfaceParams{1, -1, -1, 1, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        DisplayManager::DestroyForTests();
        ResetEngineDisplayListForTests();
        // Drops the calls made by destroying the previous case's surface, which would otherwise
        // precede the first build.
        m_Functions.Take();
        DisplayConnection& main = MainConnection();
        // Put back for each round, since the "size" case leaves the view 600 wide.
        m_View.SetBounds(667.0, 375.0);
        main.RecreateSurface(DisplayTestParams());
        EXPECT_EQ(m_Functions.Take(), "system,target,depth,engine");
        m_View.SetBounds(entry.boundsWidth, 375.0);
        main.RecreateSurface(entry.params);
        EXPECT_EQ(m_Functions.Take(), entry.expected);
    }
}

TEST_F(DisplayManagerTest, TargetFollowsTheDrawableOrTheRequestAndMSAAOnlyWhereSupported)
{
    DisplayConnection& main = MainConnection();
    m_View.SetBounds(667.0, 375.0);
    m_Functions.msaaSupported = false;
    main.RecreateSurface(DisplayTestParams(4));
    // The reference is used across the rebuilds below, which works because RecreateSurface updates
    // the existing record instead of making a new one.
    const QuarnDisplaySurfaceBase& surface = *main.GetSurface();
    EXPECT_EQ(surface.systemWidth, 1334u);
    EXPECT_EQ(surface.targetWidth, 1334u);
    EXPECT_EQ(surface.targetHeight, 750u);
    // The four samples asked for are dropped without an error when the backend does not support
    // MSAA.
    EXPECT_EQ(surface.msaaSampleCount, 0);
    EXPECT_EQ(main.GetScreenWidth(), 1334.0);

    // A rotation swaps the drawable; the target follows it.
    m_View.SetBounds(375.0, 667.0);
    main.RecreateSurface(DisplayTestParams());
    EXPECT_EQ(surface.targetWidth, 750u);
    EXPECT_EQ(surface.targetHeight, 1334u);

    // Width and height are decided separately: 300 is taken as asked, while -1 keeps the
    // drawable's 1334.
    main.RecreateSurface(DisplayTestParams(1, 300, -1));
    EXPECT_EQ(surface.targetWidth, 300u);
    EXPECT_EQ(surface.targetHeight, 1334u);
}

TEST_F(DisplayManagerTest, ARequestedRenderingSizeAppliesAfterTheNextPresent)
{
    DisplayConnection& main = MainConnection();
    m_View.SetBounds(667.0, 375.0);
    main.RecreateSurface(DisplayTestParams());
    m_Functions.Take();
    // The fractions are cut off, not rounded: 640.9 becomes 640 and 360.2 becomes 360.
    main.RequestRenderingResolution(640.9, 360.2);
    EXPECT_TRUE(main.NeedsRecreateSurface());
    EXPECT_EQ(main.GetSurface()->targetWidth, 1334u);
    main.Present();
    // The rebuild follows "present", so the finished frame is still shown from the old target. The
    // drawable has not changed, so "system" is missing.
    EXPECT_EQ(m_Functions.Take(), "prepare,present,target,depth,engine");
    EXPECT_FALSE(main.NeedsRecreateSurface());
    EXPECT_EQ(main.GetSurface()->targetWidth, 640u);
    EXPECT_EQ(main.GetRequestedRenderingWidth(), 640.0);
    EXPECT_EQ(main.GetRequestedRenderingHeight(), 360.0);
    // The request was used up by the first present, so this one rebuilds nothing.
    main.Present();
    EXPECT_EQ(m_Functions.Take(), "prepare,present");
}

TEST_F(DisplayManagerTest, DisplayInfoReadsTheRenderingSizeOnceUntilInvalidated)
{
    DisplayConnection& main = MainConnection();
    m_View.SetBounds(667.0, 375.0);
    DisplayManager::Instance().UpdateDisplayListCacheInQuarn();
    // No surface exists yet, so asking for the info builds one, as the recorded calls below
    // confirm.
    EngineDisplayInfo* info = GetDisplayInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->renderingWidth, 1334);
    EXPECT_EQ(info->renderingHeight, 750);
    EXPECT_EQ(m_Functions.Take(), "system,target,depth,engine,context");

    // The stored sizes answer until a rebuild marks the entry again.
    main.GetSurface()->targetWidth = 99;
    EXPECT_EQ(GetDisplayInfo(0)->renderingWidth, 1334);
    // A real rebuild marks the entry as out of date, so the next query reads 500 x 400.
    main.RecreateSurface(DisplayTestParams(1, 500, 400));
    EXPECT_EQ(GetDisplayInfo(0)->renderingWidth, 500);
    EXPECT_EQ(GetDisplayInfo(0)->renderingHeight, 400);
    // Starting values no display could have, so a result that was never written would show.
    int32_t width = -7, height = -7;
    QueryDisplaySystemResolution(&ShellScreen::Main(), &width, &height);
    EXPECT_EQ(width, 1334);
    QueryDisplayRenderingResolution(nullptr, &width, &height);
    // Still the 1334 of the system query above, not the main display's current rendering width of
    // 500.
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(GetDisplayInfo(1), nullptr);
    EXPECT_EQ(GetDisplayInfo(-1), nullptr);
}

TEST_F(DisplayManagerTest, FramesPresentsAndTearDownWalkTheDisplaysWithASurface)
{
    DisplayConnection& main = MainConnection();
    ShellScreen::Connect(100, 100, 1);
    DisplayManager& manager = DisplayManager::Instance();
    // No display has a surface yet, so the walk calls nothing.
    StartFrameRenderingAllDisplays();
    EXPECT_EQ(m_Functions.Take(), "");
    main.RecreateSurface(DisplayTestParams());
    m_Functions.Take();
    StartFrameRenderingAllDisplays();
    manager.EndFrameRendering();
    manager.Present();
    DestroyDisplayRenderBuffers();
    // Each call appears once because only the main display has a surface. Destroying the render
    // buffers releases just the engine surfaces and keeps the record.
    EXPECT_EQ(m_Functions.Take(), "start,end,prepare,present,release engine");
    int others = 0;
    // With true the walk passes over the main display, which still has its surface, and the second
    // screen has none yet. Hence nothing is counted until EnsureDisplaySurface gives that screen a
    // surface.
    manager.EnumerateDisplays([&](DisplayConnection&) { ++others; }, true);
    EXPECT_EQ(others, 0);
    EnsureDisplaySurface(manager.Display(ShellScreen::GetScreen(1)));
    manager.EnumerateDisplays([&](DisplayConnection& connection) { others += &connection != &main; }, true);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(MainDisplayContextGLES(), main.GetSurface());
    EXPECT_EQ(GetMainDisplayContextGLES(), main.GetSurface());
    EXPECT_EQ(MainDisplayIndex(), 0);
}

TEST_F(DisplayManagerTest, ScaleFactorFramesPerSecondAndBrightness)
{
    ShellScreen& screen = ShellScreen::Connect(100, 100, 3);
    EXPECT_EQ(ScreenScaleFactor(screen), 3.0f);
    screen.SetNativeScale(0.0);
    // A scale of zero or NaN falls back to 1, so sizes multiplied by it stay usable.
    EXPECT_EQ(ScreenScaleFactor(screen), 1.0f);
    screen.SetNativeScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(ScreenScaleFactor(screen), 1.0f);

    EXPECT_EQ(MaxFramesPerSecond(), 60);
    SetShellKitVersionForTests("10.2");
    EXPECT_EQ(MaxFramesPerSecond(), 30);
    // Null takes back the version set for the test, which would otherwise carry over into later
    // tests.
    SetShellKitVersionForTests(nullptr);
    // Values outside 0 to 1 are clamped to the nearer end: 1.7 gives 1 and -0.2 gives 0. The 0.25
    // below has an exact float form, so it can be compared for equality.
    SetScreenBrightness(1.7f);
    EXPECT_EQ(GetScreenBrightness(), 1.0f);
    SetScreenBrightness(-0.2f);
    EXPECT_EQ(GetScreenBrightness(), 0.0f);
    SetScreenBrightness(0.25f);
    EXPECT_EQ(GetScreenBrightness(), 0.25f);
}
} // namespace
