// The controller's frame loop: the rendering-API choice, the display link's
// rate, the refresh that pauses its link around the frame, the frames skipped
// while inactive or paused, and the engine's callbacks through the table.
#include "tests/Classes/AppControllerTestSupport.h"
#include "Classes/AppControllerState.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/Input/FrameRateHook.h"

namespace
{
// Runs the controller's frame loop by firing the display link by hand and checks what each refresh
// does. The fakes and the probe controller count what reaches them in the three globals below, and
// the player's journal records the frames, so a test can tell a refresh that ran a frame from one
// that only ran the steps around it. SetUp clears the globals after the base fixture has reset the
// process-wide state. The rendering-API tests use a fake context factory and need no display link.
std::vector<int> gContextAPIsAsked;
int gOrientationChecks = 0;
int gInputPolls = 0;

// OpenGL ES 3 and 2 contexts can be made.
ShellGLContext* MakeFakeGLContext(int api)
{
    // The request is recorded before it is judged, so a refused API would show up in the list of
    // what was asked as well.
    gContextAPIsAsked.push_back(api);
    static int sContexts[2];
    // The address only has to be non-null and different for each API: 2 gives slot 0 and 3 gives
    // slot 1. Nothing here reads through it.
    return api == 2 || api == 3 ? reinterpret_cast<ShellGLContext*>(&sContexts[api - 2]) : nullptr;
}

class FrameLoopProbeController : public QuarnAppController
{
public:
    void CheckOrientationRequest() override
    {
        // Counting each call shows that a refresh ran its surrounding steps even when it ran no
        // frame.
        ++gOrientationChecks;
        // The link is looked up on each call and may be absent, in which case only the count is
        // kept.
        if (GetDisplayLink())
        {
            EXPECT_TRUE(GetDisplayLink()->IsPaused()) << "no refresh is queued while the frame runs";
        }
    }
};

class AppControllerFrameLoopTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        gContextAPIsAsked.clear();
        gOrientationChecks = 0;
        gInputPolls = 0;
    }
};

TEST_F(AppControllerFrameLoopTest, TheFirstKnownAPIThatCanBeMadeIsChosen)
{
    SetShellGLContextFactory(&MakeFakeGLContext);
    struct Case
    {
        std::vector<int> deviceTypes;
        int api;
        std::vector<int> asked;
    };
    // In the first row 16 leads to no context request and 11 asks for ES 3. In the third row the
    // 16 is fourth and is not read, and the three entries before it give nothing, so ES 2 is asked
    // for as the default. In the last row 8 succeeds at once, so 11 is not tried.
    const Case cases[] = {
        {{16, 11}, apiOpenGLES3, {3}}, // Metal fails on Linux
        {{17, 8}, apiOpenGLES2, {2}},
        {{17, 18, 19, 16}, apiOpenGLES2, {2}}, // only three entries are read
        {{}, apiOpenGLES2, {2}},
        {{8, 11}, apiOpenGLES2, {2}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the list compared below holds only this call's requests.
        gContextAPIsAsked.clear();
        EXPECT_EQ(ChooseRenderingAPI(c.deviceTypes.data(), static_cast<int>(c.deviceTypes.size())), c.api) << c.deviceTypes.size();
        EXPECT_EQ(gContextAPIsAsked, c.asked);
    }
    EXPECT_EQ(ShellMetalBundle(), nullptr);
    EXPECT_EQ(ShellMetalDevice(), nullptr);

    // Nothing can be made: no API.
    SetShellGLContextFactory(nullptr);
    // ES 2 is what an unusable list ends in when contexts can be made. Here no context can be
    // made, so the answer is apiNone and not that default.
    const int metalThenES3[] = {16, 11};
    EXPECT_EQ(ChooseRenderingAPI(metalThenES3, 2), apiNone);
}

TEST_F(AppControllerFrameLoopTest, TheSelectionRunsOnceAndBeforeTheAPIIsRead)
{
    SetShellGLContextFactory(&MakeFakeGLContext);
    QuarnAppController controller;
    // Turns a failed assertion into its text. The base fixture's handler throws std::logic_error,
    // and an empty result means that the call returned normally. Any other exception type passes
    // through and fails the test.
    const auto failure = [](auto call) -> std::string {
        try
        {
            call();
        }
        catch (const std::logic_error& error)
        {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(failure([&] { controller.RenderingAPI(); }),
              "[QuarnAppController renderingAPI] called before [QuarnAppController selectRenderingApi]");
    controller.SelectRenderingAPI(); // no project list: OpenGL ES 2
    EXPECT_EQ(controller.RenderingAPI(), apiOpenGLES2);
    EXPECT_EQ(ShellSelectedRenderingAPI(), apiOpenGLES2) << "the engine reads the choice through the shell's table";
    EXPECT_NE(ShellEAGLContext(), nullptr);
    EXPECT_EQ(failure([&] { controller.SelectRenderingAPI(); }), "[QuarnAppController selectRenderingApi] called twice");
}

TEST_F(AppControllerFrameLoopTest, TheRateIsTheScreensMaximumOrTheTargetWhicheverIsLess)
{
    QuarnAppController controller;
    // A fixed core count keeps the input answer below from depending on the machine that runs the
    // test.
    SetProcessorCountForTests(2);
    controller.CreateDisplayLink();
    ShellDisplayLink& link = *controller.GetDisplayLink();
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 30) << "no script target at 60 Hz";
    EXPECT_FALSE(IsRunLoopAcceptingInput());

    ShellScreen::Main().SetMaximumFramesPerSecond(120);
    struct Case
    {
        int target;
        int scriptTarget;
        uint32_t cores;
        int64_t rate;
        bool acceptInput;
    };
    // The engine's own target wins when it is positive, otherwise the scripts' target is used, and
    // without either the rate is 30. The result is capped by the screen, so 200 becomes 120. Input
    // is accepted only when the rate reaches the screen's 120 and there is more than one core: 120
    // on one core and 60 on two both give false.
    const Case cases[] = {
        {-1, -1, 2, 30, false}, {-1, 120, 2, 120, true}, {120, -1, 1, 120, false},
        {200, -1, 2, 120, true}, {60, -1, 2, 60, false}, {0, -1, 2, 30, false},
    };
    for (const Case& c : cases)
    {
        // The script target and the core count must be in place before the callback, which works
        // out the rate from them.
        gControllerPlayer.targetFrameRate = c.scriptTarget;
        SetProcessorCountForTests(c.cores);
        controller.CallbackFramerateChange(c.target);
        EXPECT_EQ(link.GetPreferredFramesPerSecond(), c.rate) << c.target << " " << c.scriptTarget;
        EXPECT_EQ(IsRunLoopAcceptingInput(), c.acceptInput) << c.target << " " << c.scriptTarget;
    }

    // The scripts' changes reach the link through the engine's frame-rate hook.
    ShellScreen::Main().SetMaximumFramesPerSecond(60);
    // The journal's script target is still -1 from the last case, so the 60 comes from the hook's
    // argument.
    PlatformTargetFrameRateChanged(60);
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 60);
    PlatformTargetFrameRateChanged(0);
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 30) << "0 after 60 goes back to the engine's target";
}

TEST_F(AppControllerFrameLoopTest, ARefreshRunsOneFrameUnlessInactiveAndAPausedEngineStillGetsItsSteps)
{
    FrameLoopProbeController controller;
    controller.CreateDisplayLink();
    EngineLoadFirstScene();
    // Drops what loading the scene has journalled, so the next check sees only the refresh.
    TakeCalls();
    ShellSetRunLoopInputSource([]() -> uint32_t { return static_cast<uint32_t>(++gInputPolls); });

    EXPECT_EQ(ShellDisplayLink::Refresh(), 1u);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"loop"});
    EXPECT_EQ(gOrientationChecks, 1);
    EXPECT_FALSE(controller.GetDisplayLink()->IsPaused()) << "resumed after its frame";
    EXPECT_EQ(gInputPolls, 0) << "at 30 of 60 frames a second touches do not wait behind frames";

    // Every refresh runs a frame on a multi-core device: waiting input is delivered after it.
    SetProcessorCountForTests(4);
    // A target of 60 equals the screen's rate, and with four cores both conditions for accepting
    // input hold.
    controller.CallbackFramerateChange(60);
    ShellDisplayLink::Refresh();
    EXPECT_EQ(gInputPolls, 1);
    ShellApplication::BeginIgnoringInteractionEvents();
    ShellDisplayLink::Refresh();
    ShellApplication::EndIgnoringInteractionEvents();
    EXPECT_EQ(gInputPolls, 1) << "nothing while the application ignores interaction";
    TakeCalls();

    gControllerPlayer.pause = kPlayerPaused;
    ShellDisplayLink::Refresh();
    EXPECT_TRUE(TakeCalls().empty()) << "a paused engine runs no frame";
    // The four are the first refresh at 30, the one at 60, the one with interaction ignored and
    // this paused one.
    EXPECT_EQ(gOrientationChecks, 4) << "but its orientation, surface, keyboard and deferred steps still run";
    EXPECT_EQ(gInputPolls, 2) << "and so does the input";

    gControllerPlayer.pause = kPlayerRunning;
    controller.WillResignActive(); // not started: only the flag
    EXPECT_EQ(ShellDisplayLink::Refresh(), 1u) << "the link still fires";
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(gOrientationChecks, 4);
    EXPECT_EQ(gInputPolls, 2) << "nor is input delivered";
}

TEST_F(AppControllerFrameLoopTest, TheEngineReachesTheControllerOnlyThroughTheShellsTable)
{
    {
        // The inner block ends the controller's life before the calls that must cope without one.
        QuarnAppController controller;
        controller.CreateDisplayLink();
        AppControllerDestroyDisplayLink();
        EXPECT_EQ(controller.GetDisplayLink(), nullptr);
        ShellGfxInitedCallback();
        EXPECT_TRUE(IsRenderingInited());
        // The base fixture's exit hook would journal an "exit" entry. The single entry expected
        // below therefore shows that the handler ran in place of the process exit.
        controller.SetQuitHandler([] { gControllerPlayer.calls.push_back("quit handler"); });
        AppControllerQuit();
        EXPECT_TRUE(IsAppInactive());
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"quit handler"});
    }
    EXPECT_EQ(CurrentAppController(), nullptr);
    AppControllerDestroyDisplayLink(); // no controller: nothing to reach
    // These pass by returning: the assertion handler throws, so a failed assertion would end the
    // test.
    ShellPresentCallback(nullptr);
    ShellFramerateChangeCallback(60);
}
} // namespace
