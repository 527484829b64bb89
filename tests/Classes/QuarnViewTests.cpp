// The main view: the sizes, safe area and cutouts it reports, its layout
// passes, the rebuild test and rebuild of the main surface with their refresh
// frames, and the content orientation across rotations.
#include "tests/Classes/AppControllerTestSupport.h"
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/QuarnView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace
{
// A surface record whose parts are never built; the rebuild fills its sizes.
class QuarnViewSurfaceFunctions final : public DisplaySurfaceFunctions
{
public:
    QuarnDisplaySurfaceBase* CreateRecord(int32_t api, ShellView*) override
    {
        QuarnDisplaySurfaceGLES* surface = new QuarnDisplaySurfaceGLES();
        surface->api = api;
        return surface;
    }
    void DestroyRecord(QuarnDisplaySurfaceBase* surface) override { delete static_cast<QuarnDisplaySurfaceGLES*>(surface); }
    bool HasSystemPart(const QuarnDisplaySurfaceBase&) const override { return true; }
    bool IsMSAASupported(const QuarnDisplaySurfaceBase&) const override { return true; }
    void CreateSystemPart(QuarnDisplaySurfaceBase&) override {}
    void CreateTargetPart(QuarnDisplaySurfaceBase&) override {}
    void CreateDepthPart(QuarnDisplaySurfaceBase&) override {}
    void CreateEngineSurfaces(QuarnDisplaySurfaceBase&) override {}
    void ReleaseSystemPart(QuarnDisplaySurfaceBase&) override {}
    void ReleaseTargetPart(QuarnDisplaySurfaceBase&) override {}
    void ReleaseDepthPart(QuarnDisplaySurfaceBase&) override {}
    void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase&) override {}
    void PreparePresent(QuarnDisplaySurfaceBase&) override {}
    void Present(QuarnDisplaySurfaceBase&) override {}
    void StartFrameRendering(QuarnDisplaySurfaceBase&) override {}
    void EndFrameRendering(QuarnDisplaySurfaceBase&) override {}
    void* GetContext(const QuarnDisplaySurfaceBase&) const override { return nullptr; }
    void MakeContextCurrent(QuarnDisplaySurfaceBase&) override {}
};

// Counts the rebuilds it hears of; may ask for another rendering size.
class QuarnViewRebuildProbe : public RenderPluginDelegate
{
public:
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        ++before;
        if (forcedWidth > 0)
            params->renderWidth = forcedWidth;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { ++after; }

    int before = 0;
    int after = 0;
    int32_t forcedWidth = 0;
};

// Counts the layout messages a subview receives.
class QuarnViewLayoutProbe : public ShellView
{
public:
    void OnQuarnUpdateViewLayout() override { ++layouts; }
    int layouts = 0;
};

ShellEdgeInsets gQuarnViewInsets;

class QuarnViewTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        CreateScreenManager();
        gQuarnViewInsets = ShellEdgeInsets();
    }
    void TearDown() override
    {
        DisplayManager::DestroyForTests();
        SetDisplaySurfaceFunctions(nullptr);
        DestroyScreenManager();
        QuarnRenderingView::ResetForTests();
        SetDeviceGenerationForTests(0);
        ShellView::ResetForTests();
        SetShellKitVersionForTests(nullptr);
        AppControllerTest::TearDown();
    }

    static ScreenManagerIPhone& Screen() { return *GetScreenManagerIPhonePtr(); }
    static Rectf OnlyCutout()
    {
        dynamic_array<Rectf> cutouts(kMemTempAlloc);
        Screen().ReadCutouts(cutouts);
        EXPECT_EQ(cutouts.size(), 1u);
        return cutouts.empty() ? Rectf(-1, -1, -1, -1) : cutouts[0];
    }
    // The main display over the view, with a surface built at its size.
    void ConnectMainDisplay(QuarnView& view)
    {
        SetDisplaySurfaceFunctions(&m_Functions);
        DisplayManager::Initialize();
        DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
        main.CreateWithWindowAndView(&m_Window, &view);
        RenderingSurfaceParams params{1, 0, 0, 0, 0, 0, 0, 0, 0};
        main.RecreateSurface(params);
    }

    QuarnViewSurfaceFunctions m_Functions;
    ShellWindow m_Window{375.0, 812.0};
};

TEST_F(QuarnViewTest, ThePointSizeAtTheScaleIsThePixelSizeOfTheScreenManager)
{
    QuarnView view(375.0, 812.0, 3.0);
    int32_t width = 0, height = 0;
    EngineGetSystemScreenSize(&width, &height);
    EXPECT_EQ(width, 1125);
    EXPECT_EQ(height, 2436);
    EXPECT_EQ(view.ContentOrientation(), 0) << "unknown until the first rotation";
    // Fractions of a pixel are cut off.
    view.OnUpdateSurfaceSize(667.4, 375.9);
    EngineGetSystemScreenSize(&width, &height);
    EXPECT_EQ(width, 2002);
    EXPECT_EQ(height, 1127);

    // From the main screen: its bounds at its scale (headless 667 x 375 at 2).
    std::unique_ptr<QuarnView> main(QuarnView::CreateFromMainScreen());
    EXPECT_EQ(main->GetContentScaleFactor(), 2.0);
    EXPECT_EQ(Screen().GetSystemWidth(), 1334u);
    // A portrait orientation on a wide view is reported turned.
    main->WillRotateToOrientation(1, 0);
    main->OnUpdateSurfaceSize(667.0, 375.0);
    EXPECT_EQ(main->ContentOrientation(), 3);
}

TEST_F(QuarnViewTest, TheSafeAreaIsTheInsetViewInWholePixelsNeverBelowZero)
{
    const struct
    {
        double width, height;
        ShellEdgeInsets insets;
        float scale;
        SafeAreaPixels expected;
    } cases[] = {
        {375.0, 812.0, {}, 3.0f, {0, 0, 1125, 2436}},
        {375.0, 812.0, {44.0, 0.0, 34.0, 0.0}, 3.0f, {0, 102, 1125, 2202}},
        {812.0, 375.0, {0.0, 44.3, 21.0, 44.3}, 3.0f, {132, 63, 2170, 1062}},
        // Insets wider than the view leave an empty area, not a wrapped one.
        {100.0, 50.0, {40.0, 80.0, 30.0, 60.0}, 2.0f, {160, 60, 0, 0}},
        {100.0, 50.0, {0.0, -5.0, 0.0, 0.0}, 1.0f, {0, 0, 105, 50}},
    };
    for (const auto& c : cases)
    {
        const SafeAreaPixels area = SafeAreaFromInsets(c.width, c.height, c.insets, c.scale);
        EXPECT_EQ(area.x, c.expected.x);
        EXPECT_EQ(area.y, c.expected.y);
        EXPECT_EQ(area.width, c.expected.width);
        EXPECT_EQ(area.height, c.expected.height);
    }

    // The view reports the kit's insets: none natively, an older kit's added
    // ones. (Scripts read it at the rendering size, set once the orientation is known.)
    QuarnView view(375.0, 812.0, 3.0);
    view.WillRotateToOrientation(1, 0);
    view.OnUpdateSurfaceSize(375.0, 812.0);
    EXPECT_EQ(Screen().ReadSafeArea(), Rectf(0, 0, 1125, 2436));
    SetShellKitVersionForTests("10.0");
    ShellView::AddSafeAreaInsets([](const ShellView&) { return gQuarnViewInsets; });
    gQuarnViewInsets = ShellEdgeInsets{44.0, 0.0, 34.0, 0.0};
    view.SafeAreaInsetsDidChange();
    EXPECT_EQ(Screen().ReadSafeArea(), Rectf(0, 102, 1125, 2202));
}

TEST_F(QuarnViewTest, NotchedDevicesReportTheirCutoutAndOthersNone)
{
    const struct
    {
        uint32_t generation;
        Rectf cutout;
    } devices[] = {
        {39, {250, 2346, 625, 90}}, {40, {250, 2346, 625, 90}}, {41, {308, 2598, 626, 90}}, {42, {184, 1726, 460, 66}}};
    QuarnView view(375.0, 812.0, 3.0);
    view.WillRotateToOrientation(1, 0);
    for (const auto& device : devices)
    {
        SetDeviceGenerationForTests(device.generation);
        view.OnUpdateSurfaceSize(375.0, 812.0);
        EXPECT_EQ(OnlyCutout(), device.cutout) << device.generation;
    }
    SetDeviceGenerationForTests(0);
    view.OnUpdateSurfaceSize(375.0, 812.0);
    dynamic_array<Rectf> cutouts(kMemTempAlloc);
    Screen().ReadCutouts(cutouts);
    EXPECT_TRUE(cutouts.empty());
}

TEST_F(QuarnViewTest, OnlyAChangedBoundsSizeMarksTheSurfaceAndEveryPassReachesTheSubviews)
{
    QuarnView view(375.0, 812.0, 3.0);
    QuarnViewLayoutProbe plain, other;
    view.AddSubview(&plain);
    view.AddSubview(&other);
    view.LayoutSubviews();
    EXPECT_FALSE(view.ShouldRecreateView());
    EXPECT_EQ(plain.layouts, 1);
    view.SetBounds(812.0, 375.0);
    view.LayoutSubviews();
    EXPECT_TRUE(view.ShouldRecreateView());
    EXPECT_EQ(view.GetSurfaceWidth(), 812.0);
    EXPECT_EQ(Screen().GetSystemWidth(), 2436u);
    EXPECT_EQ(plain.layouts, 2);
    EXPECT_EQ(other.layouts, 2);

    // Before graphics start the rebuild only forgets the change.
    view.RecreateRenderingSurfaceIfNeeded();
    EXPECT_FALSE(view.ShouldRecreateView());
}

TEST_F(QuarnViewTest, TheRebuildTestRebuildsOnlyForAChangedSizeOrParameter)
{
    QuarnAppController controller;
    QuarnViewRebuildProbe probe;
    controller.SetRenderDelegate(&probe);
    QuarnView view(375.0, 812.0, 3.0);
    view.WillRotateToOrientation(1, 0);
    view.DidRotate();
    view.OnUpdateSurfaceSize(375.0, 812.0);
    ConnectMainDisplay(view);
    gRenderingInited = true;

    view.RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(probe.before, 0) << "the surface already has the wanted size and parameters";

    // A script asks for half the size: one rebuild, to that size.
    Screen().QueueResolutionChange(562, 1218, 1, 60);
    view.RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(probe.before, 1);
    EXPECT_EQ(probe.after, 1);
    const QuarnDisplaySurfaceBase& surface = *DisplayManager::Instance().GetMainDisplay()->GetSurface();
    EXPECT_EQ(surface.targetWidth, 562u);
    EXPECT_EQ(surface.targetHeight, 1218u);
    view.RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(probe.before, 1);

    // The delegate may change the parameters of the rebuild.
    view.SetBounds(376.0, 812.0);
    view.LayoutSubviews();
    probe.forcedWidth = 300;
    view.RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(probe.before, 2);
    EXPECT_EQ(surface.targetWidth, 300u);
    EXPECT_FALSE(view.ShouldRecreateView());
}

TEST_F(QuarnViewTest, OnceTheGameIsShownARebuildRefreshesWithUnpresentedFramesUnlessPaused)
{
    QuarnView view(375.0, 812.0, 3.0);
    EngineLoadFirstScene();
    TakeCalls();
    // Before graphics start: no frame, the mark cleared.
    gAppReady = true;
    view.SetBounds(812.0, 375.0);
    view.LayoutSubviews();
    view.RecreateRenderingSurface();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(view.ShouldRecreateView());

    gRenderingInited = true;
    view.RecreateRenderingSurface();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"loop"});
    EXPECT_FALSE(gSkipPresent);

    // A size change during a rotation is rebuilt at its end with two frames.
    view.WillRotateToOrientation(3, 1);
    view.SetBounds(375.0, 812.0);
    view.LayoutSubviews();
    view.DidRotate();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"loop", "loop"}));
    EXPECT_FALSE(view.IsRotating());
    view.DidRotate();
    EXPECT_TRUE(TakeCalls().empty()) << "nothing changed since";

    gControllerPlayer.pause = kPlayerPaused;
    view.RecreateRenderingSurface();
    EXPECT_TRUE(TakeCalls().empty());

    // Not shown yet: rebuilt without frames.
    gControllerPlayer.pause = kPlayerRunning;
    gAppReady = false;
    view.RecreateRenderingSurface();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(QuarnViewTest, RotationsTurnTheContentOrientation)
{
    const struct
    {
        int start, to, from, expected;
    } rotations[] = {
        {1, 3, 0, 3}, {4, 3, 0, 3}, {0, 7, 0, 1}, // from unknown: the new one (above 4: portrait)
        {1, 3, 1, 3}, {2, 3, 1, 4},               // a quarter turn
        {1, 2, 1, 2}, {3, 4, 3, 4}, {1, 4, 1, 4}, // a half turn, a quarter turn back
        {1, 1, 1, 1}, {1, 7, 3, 4},               // none; above 4 is portrait
    };
    for (const auto& r : rotations)
    {
        QuarnView view(375.0, 375.0, 1.0);
        view.WillRotateToOrientation(r.start, 0);
        view.WillRotateToOrientation(r.to, r.from);
        EXPECT_TRUE(view.IsRotating());
        EXPECT_EQ(view.ContentOrientation(), r.expected) << r.start << ": " << r.from << " -> " << r.to;
        view.DidRotate();
        EXPECT_FALSE(view.IsRotating());
    }
}

// Launches with a game view of its own size.
class ResizeProbeController : public QuarnAppController
{
public:
    QuarnView* CreateQuarnView() override { return new QuarnView(375.0, 812.0, 3.0); }
};

TEST_F(QuarnViewTest, AResizedWindowIsALayoutPassOfTheGameView)
{
    ResizeProbeController controller;
    controller.WindowDidResize(100.0, 100.0); // no view yet: nothing
    controller.DidFinishLaunching();
    QuarnView& view = *controller.GetQuarnView();
    // The start-up interface gives the game view the main screen's scale (2).
    EXPECT_EQ(view.GetContentScaleFactor(), 2.0);
    // The start-up interface turned the content to the kit's portrait.
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1);
    EXPECT_EQ(view.ContentOrientation(), 1);
    controller.WindowDidResize(812.0, 375.0);
    EXPECT_TRUE(view.ShouldRecreateView());
    EXPECT_EQ(Screen().GetSystemWidth(), 1624u);
    EXPECT_EQ(Screen().GetSystemHeight(), 750u);
    EXPECT_EQ(view.ContentOrientation(), 3) << "wider than tall: landscape";
    EXPECT_EQ(CurrentContentOrientation(), 3);
    controller.WindowDidResize(375.0, 812.0);
    EXPECT_EQ(view.ContentOrientation(), 2) << "landscape left turns back to upside down";
    EXPECT_EQ(Screen().GetWidth(), 750);
    EXPECT_EQ(Screen().GetHeight(), 1624);
}

TEST_F(QuarnViewTest, OnlyTheOpenGLESAPIsHaveALayer)
{
    EXPECT_EQ(QuarnRenderingView::LayerClass(), RenderingLayerClass::kNone);
    for (const int api : {apiOpenGLES2, apiOpenGLES3})
    {
        QuarnRenderingView::InitializeForAPI(api);
        EXPECT_EQ(QuarnRenderingView::LayerClass(), RenderingLayerClass::kGL) << api;
    }
    QuarnRenderingView::InitializeForAPI(apiMetal);
    EXPECT_EQ(QuarnRenderingView::LayerClass(), RenderingLayerClass::kNone);
}
} // namespace
