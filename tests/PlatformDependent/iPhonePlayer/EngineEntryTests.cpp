// The engine entry functions over a recording player that fails on request:
// the start-up stages and their failures, the frame step with and without
// the splash screen, quit and stop, pause and focus, shutdown.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "Classes/QuarnAppController.h"
#include "Classes/DisplayManager.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Classes/SensorEngineCalls.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryState.h"
#include "PlatformDependent/iPhonePlayer/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreenRender.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Misc/EngineCleanup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A first-scene load that finishes when the test says so.
class FakeSceneLoad : public AsyncOperation
{
public:
    explicit FakeSceneLoad(MemLabelId label) : AsyncOperation(label) {}
    // Answers the test's flag, so a load can be held open for any number of frames without a
    // thread or a file.
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.5f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return allowActivation; }
    // Only stores the value. The splash test reads it back to see when the engine first allows
    // activation.
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    bool done = false;
    bool allowActivation = true;
};

// Holds what the fake services record and what they answer. Their lambdas capture nothing, so this
// state has to be global; SetUp replaces it before each test.
struct FakePlayer
{
    std::vector<std::string> calls;
    std::string failing; // the call (by its first words) that answers failure
    int32_t pause = kPlayerRunning;
    int32_t targetFrameRate = -1;
    bool quit = false;
    bool stop = false;
    bool hasSettings = false;
    PlayerSettingsForPlatform settings;
    // The test keeps a reference of its own here beside the one the engine lets go of, and
    // TearDown releases it.
    FakeSceneLoad* sceneLoad = nullptr;
};
FakePlayer gPlayer;

// Records the name first, so a failing call is listed too. The failing text is matched as a
// prefix, which lets "initEngineNoGraphics" match the entry with its two paths. An empty one has
// to be tested separately, because it is a prefix of every name.
bool Call(const std::string& name)
{
    gPlayer.calls.push_back(name);
    return gPlayer.failing.empty() || name.rfind(gPlayer.failing, 0) != 0;
}

PlayerServices MakeFakePlayer()
{
    // Starts from the player's real services, so any entry not replaced below stays the real one.
    PlayerServices services = MakePlayerServices();
    services.initializeRuntime = [] { Call("initializeRuntime"); };
    services.cleanupRuntime = [] { Call("cleanupRuntime"); };
    services.startScripting = [](const char*) { return Call("startScripting"); };
    services.initEngineNoGraphics = [](const core::string& data, const core::string& application) {
        return Call(std::string("initEngineNoGraphics ") + data.c_str() + " " + application.c_str());
    };
    // On success this makes a real device, since the tests ask IsGfxDeviceCreated. On a requested
    // failure no device is made at all.
    services.initializeGfxDevice = []() -> GfxDevice* { return Call("initializeGfxDevice") ? InitializeGfxDevice() : nullptr; };
    services.destroyGfxDevice = [] {
        Call("destroyGfxDevice");
        DestroyGfxDevice();
    };
    services.initEngineGraphics = [] { return Call("initEngineGraphics"); };
    // Only the asynchronous form returns an operation. The direct form returns null, as the scene
    // is then loaded when the call returns.
    services.loadFirstScene = [](bool async) -> AsyncOperation* {
        Call(async ? "loadFirstScene async" : "loadFirstScene");
        return async ? gPlayer.sceneLoad : nullptr;
    };
    services.updatePreloading = [] { Call("updatePreloading"); };
    // Both render a frame, which draws the splash screen.
    services.loop = [] {
        Call("loop");
        DeliverIosPlatformEvents();
        DrawSplashScreen();
    };
    services.renderSplashFrame = [](bool present) {
        Call(present ? "renderSplashFrame present" : "renderSplashFrame");
        DrawSplashScreen();
    };
    services.cleanup = [](bool force) { return Call(force ? "cleanup force" : "cleanup"); };
    services.getPause = [] { return gPlayer.pause; };
    // Keeps the state, so that getPause above and EngineIsPaused see what was set last.
    services.setPause = [](int32_t state, bool notify) {
        Call("setPause " + std::to_string(state) + (notify ? " notify" : ""));
        gPlayer.pause = state;
    };
    services.setFocus = [](bool focus, bool force) { Call(std::string("setFocus ") + (focus ? "1" : "0") + (force ? " force" : "")); };
    services.lowMemory = [] { Call("lowMemory"); };
    services.setAbsoluteURL = [](const char* url) { Call(std::string("setAbsoluteURL ") + url); };
    services.getTargetFrameRate = [] { return gPlayer.targetFrameRate; };
    services.isQuitRequested = [] { return gPlayer.quit; };
    services.isStopRequested = [] { return gPlayer.stop; };
    // Without settings the output is left untouched and the answer is false.
    services.getPlayerSettings = [](PlayerSettingsForPlatform& out) {
        if (gPlayer.hasSettings)
            out = gPlayer.settings;
        return gPlayer.hasSettings;
    };
    return services;
}

// What the splash screen did, each entry with the shell's time: "2.5 state 3".
std::vector<std::string> gSplashEvents;

void RecordSplashEvent(const std::string& what)
{
    char time[32];
    // %g drops trailing zeros, so the times read "0", "2" and "2.5", as the expected lists have
    // them.
    std::snprintf(time, sizeof(time), "%g ", ShellClockNow());
    gSplashEvents.push_back(time + what);
}

void RecordSplashState(int32_t state)
{
    RecordSplashEvent("state " + std::to_string(state));
}

// The exit hook records the status and returns, so code after a failed stage goes on running here,
// where the real process would have ended.
std::vector<int32_t> gExits;
std::vector<bool> gPauseMessages;
int gQuits = 0;

// The probe's own runtime type. It is registered by the fixture and is also the key under which
// the pause handler is registered.
Type gPauseProbeType;

// Records every "OnApplicationPause" its game object receives.
class PauseProbe : public Component
{
public:
    PauseProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gPauseProbeType; }
    const Type* GetType() const override { return &gPauseProbeType; }
};

// The message carries its bool as an integer value, so anything but zero counts as paused.
void RecordPause(Object*, int32_t, MessageData& data)
{
    gPauseMessages.push_back(data.value != 0);
}

// Set as initializeClass of the probe's type, so the handler is registered along with the type and
// not by each test.
void RegisterPauseHandler()
{
    GetMessageHandler().RegisterMessageCallback(&gPauseProbeType, kOnApplicationPause, &RecordPause,
                                                GetMessageParameterType(kMessageParameterBool));
}

class EngineEntryTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        // Component is the base type, so the probe can be added to a game object and receive its
        // messages.
        TypeRegistrationDesc desc = MakeTypeRegistration(&gPauseProbeType, Component::GetClassType(), "PauseProbe", "", 5790, 64, false);
        desc.init.factory = &ProduceObjectOfClass<PauseProbe>;
        desc.initializeClass = &RegisterPauseHandler;
        RegisterRuntimeType(desc);
    }

    void SetUp() override
    {
        TransformTest::SetUp();
        // Comes before anything that can call a service, so that no answer or recorded call from
        // the last test is left.
        gPlayer = FakePlayer();
        gExits.clear();
        gPauseMessages.clear();
        gQuits = 0;
        m_Services = MakeFakePlayer();
        // Passes a pointer to the member, so the table has to live as long as it is installed.
        // TearDown sets it back to null before the fixture goes.
        SetPlayerServicesForTests(&m_Services);
        SetProcessExitHook([](int32_t status) { gExits.push_back(status); });
        ResetEngineEntryForTests();
        ResetDeferredPlayerEventsForTests();
        ResetSplashScreenForTests();
        // Remembers whether a screen manager existed before, so that TearDown destroys only one
        // that this test made.
        m_OwnScreenManager = !GetScreenManagerPtr();
        CreateScreenManager();
        // The device in front of the stages: direct, so the console holds only the stages' texts.
        GetBootConfig().Set("force-gfx-direct", "1");
    }

    void TearDown() override
    {
        GetBootConfig().Set("force-gfx-direct", "0");
        UnmountAssetCatalogHandler();
        // Destroys a device that a test left behind. Several tests end without a shutdown, and the
        // next one expects to start with none.
        DestroyGfxDevice();
        if (m_OwnScreenManager)
            DestroyScreenManager();
        ResetEngineEntryForTests();
        ResetDeferredPlayerEventsForTests();
        ResetSplashScreenForTests();
        ResetShellRunLoopForTests();
        ResetProcessExitHookForTests();
        SetPlayerServicesForTests(nullptr);
        // Drops the test's own reference to the load; the engine has let go of its reference
        // itself.
        if (gPlayer.sceneLoad)
            gPlayer.sceneLoad->Release();
        TransformTest::TearDown();
    }

    // The game object that hears the pause messages.
    void AddPauseProbe()
    {
        Transform* transform = Make("Listener");
        // The handler runs only for components of the probe's type, so without this object a pause
        // would send its message to no one.
        transform->GetGameObject().AddComponentInternal(NewRegisteredObject<PauseProbe>());
    }

    // Swaps the list out and leaves it empty, so each check sees only the calls made since the
    // last one.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(gPlayer.calls);
        return calls;
    }

    PlayerServices m_Services;
    bool m_OwnScreenManager = false;
};

TEST_F(EngineEntryTest, TheStartStagesRunInOrderAndEachFailurePrintsItsTextAndExitsWithOne)
{
    struct Case
    {
        const char* failing;
        const char* text;
        // How many stages are reached, the failing one included. For "initializeGfxDevice" it is
        // 3: scripting, the engine without graphics, and the device that fails.
        size_t callsMade;
    };
    // A data folder that is already set wins; otherwise it is "Data" inside the bundle path passed
    // to the start.
    const std::string data = std::string(GetDataFolderPath()[0] ? GetDataFolderPath() : "/bundle/Data");
    const std::string noGraphics = "initEngineNoGraphics " + data + " /bundle";
    const std::vector<std::string> all = {"startScripting", noGraphics, "initializeGfxDevice", "initEngineGraphics"};
    const Case cases[] = {
        {"", nullptr, 4},
        {"startScripting", "KAVEX initialization failed", 1},
        {"initEngineNoGraphics", "engine initialization failed", 2},
        {"initializeGfxDevice", "gfx device intialization failed", 3},
        {"initEngineGraphics", "gfx intialization failed", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        gPlayer.calls.clear();
        gPlayer.failing = c.failing;
        gExits.clear();
        // The case before may have mounted the catalog and made a device. Both are undone, so that
        // the checks below speak for this case alone.
        UnmountAssetCatalogHandler();
        DestroyGfxDevice();
        ScopedConsoleCapture console;
        EngineInitWithoutGraphics("/bundle");
        // Without graphics stopped, the shell would not go on; here the exit hook returned.
        if (gExits.empty())
            EngineInitGraphics();
        // The calls must be exactly the first callsMade of the full list, which proves that no
        // stage runs after a failed one.
        EXPECT_EQ(gPlayer.calls, std::vector<std::string>(all.begin(), all.begin() + c.callsMade));
        if (!c.text)
        {
            EXPECT_TRUE(gExits.empty());
            EXPECT_EQ(console.Text(), "");
            EXPECT_NE(GetAssetCatalogHandler(), nullptr) << "\"res:\" is mounted between scripting and the engine";
            EXPECT_TRUE(IsGfxDeviceCreated());
            EXPECT_TRUE(GetScreenManager().HasLowerResBlitTexture());
            continue;
        }
        EXPECT_EQ(gExits, std::vector<int32_t>{1});
        // The text is indented by three spaces, ends with a newline, and is the only thing
        // printed.
        EXPECT_EQ(console.Text(), std::string("   ") + c.text + "\n");
    }
}

// The graphics stages as the player runs them: a device that cannot be made,
// and a device whose GPU the project cannot run on.
TEST_F(EngineEntryTest, TheGraphicsStartStopsOnAFailingDeviceAndOnAnUnsupportedGPU)
{
    // The real stages take the place of the recording ones, so the failures below come from the
    // device code and not from gPlayer.failing.
    m_Services.initializeGfxDevice = &InitializeGfxDevice;
    m_Services.initEngineGraphics = &PlayerInitEngineGraphics;
    SetPlayerServicesForTests(&m_Services);
    {
        SetGfxDeviceCapsFailForTests(true);
        ScopedConsoleCapture console;
        EngineInitGraphics();
        // Switched off again at once, as the second half of the test needs a device that can be
        // made.
        SetGfxDeviceCapsFailForTests(false);
        EXPECT_EQ(gExits, std::vector<int32_t>{1});
        EXPECT_EQ(console.Text(), "   gfx device intialization failed\n");
        EXPECT_FALSE(IsGfxDeviceCreated());
    }

    // An OpenGL ES 2 driver for a project that requires OpenGL ES 3.
    gExits.clear();
    // The caps are changed after the device is made. Creation therefore succeeds, and it is the
    // check in PlayerInitEngineGraphics that stops the start.
    m_Services.initializeGfxDevice = []() -> GfxDevice* {
        GfxDevice* device = InitializeGfxDevice();
        GraphicsCaps& caps = GetGraphicsCaps();
        SetGraphicsCapsRendererString(caps, "Test GPU");
        caps.renderer = kGfxRendererOpenGLES20;
        caps.glesMajorVersion = 2;
        caps.glesMinorVersion = 0;
        return device;
    };
    SetPlayerServicesForTests(&m_Services);
    SetRequiredGLESLevelForTests(2);
    ScopedConsoleCapture console;
    EngineInitGraphics();
    // Takes the made-up GPU away again, so that later tests do not meet an OpenGL ES 2 renderer.
    ResetGraphicsCapsForTests();
    CleanupEngineGraphics();
    EXPECT_EQ(gExits, std::vector<int32_t>{1});
    const std::string expected = "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES "
                                 "drivers only supports OpenGL 2.0\n   gfx intialization failed\n";
    const std::string text = console.Text();
    // Only the end of the text is compared, since making the device may print lines of its own
    // first. The size is tested before the subtraction, which would wrap around on a shorter text.
    EXPECT_TRUE(text.size() >= expected.size() && text.compare(text.size() - expected.size(), expected.size(), expected) == 0) << text;
}

TEST_F(EngineEntryTest, AutorotationAndTheStartOrientationComeFromThePlayerSettings)
{
    // defaultScreenOrientation -> requested orientation; one allowed orientation -> its bit.
    const int32_t starts[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}};
    // Indexed by the outer loop and in the order of the four settings below: index 2 allows only
    // landscape right and expects 8.
    const int32_t bits[] = {1, 2, 8, 4}; // portrait, upside down, landscape right, landscape left
    // One orientation is allowed at a time, so each bit is checked alone, against all five start
    // orientations.
    for (int allowed = 0; allowed < 4; ++allowed)
    {
        for (const auto& start : starts)
        {
            PlayerSettingsForPlatform& settings = gPlayer.settings;
            settings.allowedAutorotateToPortrait = allowed == 0;
            settings.allowedAutorotateToPortraitUpsideDown = allowed == 1;
            settings.allowedAutorotateToLandscapeRight = allowed == 2;
            settings.allowedAutorotateToLandscapeLeft = allowed == 3;
            settings.defaultScreenOrientation = start[0];
            // Without this the fake answers that there are no settings, and the values just filled
            // in would never be read.
            gPlayer.hasSettings = true;
            // Each start mounts the catalog, so the one from the round before is taken away first.
            UnmountAssetCatalogHandler();
            EngineInitWithoutGraphics("/bundle");
            EXPECT_EQ(GetScreenManager().GetAllowedOrientations(), bits[allowed]);
            EXPECT_EQ(GetScreenManager().GetRequestedOrientation(), start[1]) << start[0];
        }
    }
}

TEST_F(EngineEntryTest, WithoutTheSplashScreenTheFirstFrameRunsThePlayerLoop)
{
    // No player settings exist, so there is no splash screen: the scene loads directly and the
    // first frame goes straight to the loop.
    EngineLoadFirstScene();
    EngineRunFrame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"loadFirstScene", "loop"}));
    EXPECT_FALSE(IsBatchmode());
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(EngineEntryTest, BehindTheSplashScreenFramesOnlyLoadAndDrawUntilTheLogosAndTheLoadAreDone)
{
    // Without logos and with the engine logo off the splash's logos are over at its first frame.
    ScopedLogCapture capture;
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    settings->GetSplashScreenSettings().m_ShowQuarnSplashLogo = false;
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // The new object has one reference, which the engine takes over. With the Retain below there
    // are two, so the count of 1 at the end proves that the engine released its own.
    gPlayer.sceneLoad = NewThreadShared<FakeSceneLoad>(kMemDefault, __FILE__, __LINE__);
    gPlayer.sceneLoad->Retain(); // the test's own reference
    EngineLoadFirstScene();
    // The scene may load but must not start yet, or it would begin to run behind the logos.
    EXPECT_FALSE(gPlayer.sceneLoad->GetAllowSceneActivation());
    EngineRunFrame();
    // A frame behind the splash screen moves the load forward and draws; the player loop is not
    // called.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"loadFirstScene async", "updatePreloading", "renderSplashFrame present"}));
    EXPECT_TRUE(IsSplashScreenFadingOrDone());

    // The logos are done: activation is allowed and the splash timer holds while the load finishes.
    EngineRunFrame();
    EXPECT_TRUE(gPlayer.sceneLoad->GetAllowSceneActivation());
    // The timer stands still, so the fade cannot finish before there is a scene to show.
    EXPECT_TRUE(GetSplashScreenState().paused);
    EngineRunFrame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"updatePreloading", "renderSplashFrame present", "updatePreloading",
                                                     "renderSplashFrame present"}));

    // The frame in which the load is done runs the first player loop and lets the operation go.
    gPlayer.sceneLoad->done = true;
    EngineRunFrame();
    EngineRunFrame();
    // The first of these frames still updates the load, finds it done and runs the loop. The
    // second runs only the loop.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"updatePreloading", "loop", "loop"}));
    EXPECT_FALSE(GetSplashScreenState().paused);
    EXPECT_EQ(gPlayer.sceneLoad->GetRefCount(), 1);
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
}

// The splash screen's whole course on the shell's clock, as the shell runs
// frames (the input, then the frame) every quarter second from 0 to 6: when
// each state begins, which logo shows, when the timer holds for the first
// scene and when input starts.
TEST_F(EngineEntryTest, TheSplashScreenRunsItsLogosThenFadesOutAndHoldsForTheFirstScene)
{
    // The splash screen is really drawn in this test, so the built-in shaders it draws with have
    // to be there.
    ScopedBuiltinShaders resources({{17, "Internal-ErrorShader"}, {81, "Sprites-Default"}}, ReadGameDefaultResourceObjects());
    ASSERT_TRUE(resources.IsReady()) << resources.Error();
    ScopedLogCapture capture; // the missing GUI texture shader
    Sprite* studio = NewRegisteredObject<Sprite>();
    studio->SetName("Studio");
    // The built-in resource manager gives the engine logo's ID, so one case can list that logo
    // like any other.
    const int32_t engineLogo = GetBuiltinResourceManager().GetResourceInstanceID(Sprite::GetClassType(), "QuarnSplash-cube.png");
    ASSERT_NE(engineLogo, 0);
    struct Logo
    {
        int32_t sprite;
        float duration;
    };
    // An instance ID that no object has, for a logo that cannot be found.
    const int32_t missing = 0x7ffffff0;
    const struct
    {
        const char* name;
        bool enabled, engineLogoShown;
        std::vector<Logo> logos;
        // The shell time from which the first scene counts as loaded; 0 means before the first
        // frame.
        double loadDoneAt;
        // What is expected, in order. A logo shows for at least 2 s and the fade takes 0.5 s:
        // logos of 3 s and 1 s end at 3 and 5, and the fade at 5.5. With a load that is done at 4,
        // the logos end at 2, the fade waits until 4 and ends at 4.5.
        std::vector<std::string> events;
    } cases[] = {
        {"no logos: the engine logo alone", true, true, {}, 0.0,
         {"0 load async", "0 state 1", "0 logo QuarnSplash-cube", "2 state 2", "2 logo none", "2.5 state 3", "2.5 input"}},
        {"no logos, the engine logo off: the background, then the fade at once", true, false, {}, 0.0,
         {"0 load async", "0 state 1", "0 state 2", "0.5 state 3", "0.5 input"}},
        {"a 0.5 s logo shows for 2 s, the engine logo below it", true, true, {{studio->GetInstanceID(), 0.5f}}, 0.0,
         {"0 load async", "0 state 1", "0 logo Studio", "0 below", "2 state 2", "2 logo none", "2.5 state 3", "2.5 input"}},
        {"the engine logo listed takes its own turn", true, true, {{studio->GetInstanceID(), 3.0f}, {engineLogo, 1.0f}}, 0.0,
         {"0 load async", "0 state 1", "0 logo Studio", "3 logo QuarnSplash-cube", "5 state 2", "5 logo none", "5.5 state 3", "5.5 input"}},
        {"a logo that does not resolve is an empty step", true, true, {{missing, 2.5f}}, 0.0,
         {"0 load async", "0 state 1", "0 below", "2.5 state 2", "3 state 3", "3 input"}},
        {"the first scene still loading holds the fade opaque", true, true, {}, 4.0,
         {"0 load async", "0 state 1", "0 logo QuarnSplash-cube", "2 state 2", "2 logo none", "2 paused", "4 resumed", "4.5 state 3",
          "4.5 input"}},
        {"off: done before the first frame", false, true, {}, 0.0, {"0 load", "0 state 3", "0 input"}},
    };
    GlobalCallbacks::Get().splashScreenStateChanged.Register(&RecordSplashState);
    // The engine takes its time from the shell's clock, which the loop moves by hand, so the
    // results do not depend on the machine's speed.
    EngineSetTimeSource(&ShellClockNow);
    StopMotionSensors(); // the graphics start of other tests started them on a machine without sensors
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
        SplashScreenSettings& splash = settings->GetSplashScreenSettings();
        splash.m_ShowQuarnSplashScreen = c.enabled;
        splash.m_ShowQuarnSplashLogo = c.engineLogoShown;
        for (const Logo& logo : c.logos)
        {
            SplashScreenLogo entry;
            entry.m_Logo.SetInstanceID(logo.sprite);
            entry.m_Duration = logo.duration;
            splash.m_SplashScreenLogos.push_back(entry);
        }
        SetManagerAtIndex(kManagerPlayerSettings, settings);
        // All three resets are needed for each case: the splash state, the engine's record of a
        // loaded scene, and the clock, which has to start at 0 again.
        ResetSplashScreenForTests();
        ResetEngineEntryForTests();
        ResetShellClockForTests();
        gSplashEvents.clear();
        gPlayer.calls.clear();
        // Releases the load of the case before. Each case needs a new one, because the engine gave
        // up its reference to the old one when it finished.
        if (gPlayer.sceneLoad)
            gPlayer.sceneLoad->Release();
        gPlayer.sceneLoad = NewThreadShared<FakeSceneLoad>(kMemDefault, __FILE__, __LINE__);
        gPlayer.sceneLoad->Retain();

        EngineLoadFirstScene();
        // Written after the load call returns, and the lists have it first, so the splash screen
        // may not change state during that call.
        RecordSplashEvent(TakeCalls().front() == "loadFirstScene async" ? "load async" : "load");
        const Sprite* shown = nullptr;
        bool below = false, paused = false;
        // 25 frames a quarter second apart cover 0 to 6 s, past the latest event at 5.5.
        for (int frame = 0; frame <= 24; ++frame)
        {
            // Set before the frame, so the frame at exactly loadDoneAt already finds the load
            // done.
            gPlayer.sceneLoad->done = ShellClockNow() >= c.loadDoneAt;
            // Read before both engine calls, so that the frame in which input starts can be
            // recognised below.
            const bool inputStarted = GetEngineEntryState().inputStarted;
            EngineUpdateInput();
            EngineRunFrame();
            const SplashScreenState& state = GetSplashScreenState();
            // Compared with the frame before, so a change is written once. State changes arrive by
            // callback during the frame and so stand before the logo entry of the same time, as in
            // "2 state 2", "2 logo none".
            if (state.currentLogo != shown)
                RecordSplashEvent(std::string("logo ") + (state.currentLogo ? state.currentLogo->GetName() : "none"));
            // Only the start of this is recorded. It has no entry for its end, which is why the
            // lists show none.
            if (state.engineLogoBelow && !below)
                RecordSplashEvent("below");
            if (state.paused != paused)
                RecordSplashEvent(state.paused ? "paused" : "resumed");
            if (state.paused)
            {
                // While the timer holds, the background has to stay fully opaque, or the
                // unfinished scene would show through.
                EXPECT_EQ(SplashBackgroundFade(ShellClockNow()), 1.0f) << ShellClockNow();
            }
            if (GetEngineEntryState().inputStarted && !inputStarted)
                RecordSplashEvent("input");
            shown = state.currentLogo;
            below = state.engineLogoBelow;
            paused = state.paused;
            // Advances after the recording, so the entries carry the frame's own time. Quarters
            // are exact in binary, so no rounding error builds up over the frames.
            ShellClockAdvance(0.25);
        }
        EXPECT_EQ(gSplashEvents, c.events);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    }
    // The callback and the time source are global and would otherwise go on recording and ruling
    // the clock in later tests.
    GlobalCallbacks::Get().splashScreenStateChanged.Unregister(&RecordSplashState);
    EngineSetTimeSource(nullptr);
    ResetShellClockForTests();
    ResetSplashScreenForTests();
}

TEST_F(EngineEntryTest, AQuitRequestShutsTheEngineDownAndQuitsAStopRequestEndsTheFrames)
{
    QuarnAppController controller;
    controller.SetQuitHandler([] { ++gQuits; });
    // Gives the controller a display link, so that its removal can be checked after the stop.
    controller.CreateDisplayLink();
    EngineLoadFirstScene();
    TakeCalls();

    gPlayer.stop = true;
    EngineRunFrame();
    // The loop runs before the request is looked at, so the last frame is complete when the
    // shutdown starts.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"loop", "cleanup force", "destroyGfxDevice", "cleanupRuntime"}));
    EXPECT_EQ(controller.GetDisplayLink(), nullptr);
    // A stop ends the frames but leaves the application running, so the quit handler is not
    // called.
    EXPECT_EQ(gQuits, 0);

    // The shutdown runs only once per start. Without this reset the second half would find the
    // engine already shut down.
    ResetEngineEntryForTests();
    EngineLoadFirstScene();
    TakeCalls();
    // The stop flag is still set from above, so this also shows that a quit request wins when both
    // are present.
    gPlayer.quit = true;
    EngineRunFrame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"loop", "cleanup force", "destroyGfxDevice", "cleanupRuntime"}));
    EXPECT_EQ(gQuits, 1);
    EXPECT_TRUE(IsAppInactive());
    // The controller is a local object, so the global state tied to it is reset before it goes.
    ResetAppControllerForTests();
}

TEST_F(EngineEntryTest, ShutdownUnmountsTheCatalogThenStopsThePlayerTheDeviceAndTheRuntimeOnce)
{
    EngineInitWithoutGraphics("/bundle");
    EngineInitGraphics();
    TakeCalls();
    ASSERT_NE(GetAssetCatalogHandler(), nullptr);
    EngineShutdown();
    // The second call must add nothing; the list below holds each step once.
    EngineShutdown();
    // The unmounting is not a player service and so is not in the recorded list. It shows only in
    // the handler being gone.
    EXPECT_EQ(GetAssetCatalogHandler(), nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"cleanup force", "destroyGfxDevice", "cleanupRuntime"}));
}

TEST_F(EngineEntryTest, PauseSendsItsMessageEachTimeAndSetsTheState)
{
    AddPauseProbe();
    QuarnPause(1);
    // Pausing twice is deliberate: the second call is not dropped as a repeat, and both its
    // message and its setPause arrive.
    QuarnPause(1);
    EXPECT_TRUE(EngineIsPaused());
    QuarnPause(0);
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(gPauseMessages, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setPause 2 notify", "setPause 2 notify", "setPause 0 notify"}));
}

TEST_F(EngineEntryTest, ResigningThenBecomingActiveDeliversOnePauseTrueAndOneFalse)
{
    AddPauseProbe();
    EngineLoadFirstScene();
    // Resign: queued, one more frame delivers it, then the pause.
    EngineWillPause();
    // The scene is loaded, so this frame runs the loop, whose fake delivers the queued platform
    // events.
    EngineRunFrame();
    QuarnPause(1);
    // Still one message: the pause call after the delivery must not tell the scripts a second
    // time.
    EXPECT_EQ(gPauseMessages, std::vector<bool>{true});
    // Become active: queued, the resume, and the next frame delivers it.
    EngineWillResume();
    QuarnPause(0);
    EngineRunFrame();
    // One frame more, to show that the resume is not delivered again.
    EngineRunFrame();
    EXPECT_EQ(gPauseMessages, (std::vector<bool>{true, false}));

    // While the pause is still queued, the resume entry queues nothing.
    gPauseMessages.clear();
    EngineWillPause();
    // The player is marked as paused by hand, so it is the pause still in the queue that keeps the
    // resume from being queued.
    gPlayer.pause = kPlayerPaused;
    EngineWillResume();
    EXPECT_FALSE(IsApplicationResumeQueued());
    EngineRunFrame();
    EXPECT_EQ(gPauseMessages, std::vector<bool>{true});
}

TEST_F(EngineEntryTest, TheFrameDeliversTheDisplaysThenThePauseThenTheResumeOnce)
{
    AddPauseProbe();
    // A screen joins between two frames: the display list changes once.
    DisplayManager::Initialize();
    ShellScreen::Connect(800.0, 600.0, 1.0);
    EXPECT_TRUE(IsDisplayListChangeQueued());
    QueueApplicationPauseEvent();
    QueueApplicationResumeEvent();
    // Called directly here and not through a frame, so neither a loaded scene nor the player loop
    // is needed.
    ProcessPlatformEvents();
    EXPECT_FALSE(IsDisplayListChangeQueued());
    EXPECT_FALSE(IsApplicationPauseQueued());
    EXPECT_FALSE(IsApplicationResumeQueued());
    // The pause comes before the resume. The other way round the scripts would be left believing
    // that they are paused.
    EXPECT_EQ(gPauseMessages, (std::vector<bool>{true, false}));
    ProcessPlatformEvents();
    EXPECT_EQ(gPauseMessages, (std::vector<bool>{true, false})) << "each event once";
    DisplayManager::DestroyForTests();
    ShellScreen::ResetForTests();
}

TEST_F(EngineEntryTest, PauseOffTheMainThreadWarnsAndRunsOnTheMainRunLoop)
{
    AddPauseProbe();
    testing::internal::CaptureStdout();
    // The thread is joined at once, so both calls are over before anything is checked, and no lock
    // is needed.
    std::thread([] {
        QuarnPause(1);
        EngineWillResume();
    }).join();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The warning has no newline, so the two calls print it twice in a row on one line.
    EXPECT_EQ(printed, "Warning: Calling QuarnPause functions should be done on the main thread!"
                       "Warning: Calling QuarnPause functions should be done on the main thread!");
    // Nothing changed off the main thread.
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_TRUE(gPauseMessages.empty());

    // Two pieces of work are waiting, one for each call. Each was put off as a whole, as the
    // checks above show.
    EXPECT_EQ(ShellRunLoopRunOnce(), 2u);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(gPauseMessages, std::vector<bool>{true});
    EXPECT_TRUE(IsApplicationResumeQueued()) << "the resume ran after the pause, on the main thread";
}

TEST_F(EngineEntryTest, TheTargetFrameRateIsTheScriptsOrThirty)
{
    // Zero and negative rates count as "not set" and give 30. Positive ones pass unchanged, from 1
    // up to 120, without being limited.
    const int32_t cases[][2] = {{-1, 30}, {0, 30}, {1, 1}, {45, 45}, {120, 120}};
    for (const auto& c : cases)
    {
        gPlayer.targetFrameRate = c[0];
        EXPECT_EQ(EngineGetTargetFrameRate(), c[1]) << c[0];
    }
}

TEST_F(EngineEntryTest, FocusLowMemoryUrlAndInputGoToThePlayer)
{
    EngineSetFocus(0);
    // Any value but zero means focus: 7 arrives as 1. Neither call forces the change, so no entry
    // ends in "force".
    EngineSetFocus(7);
    EngineLowMemory();
    EngineOpenURL("quarn://level/3");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setFocus 0", "setFocus 1", "lowMemory", "setAbsoluteURL quarn://level/3"}));

    RequestKeyboardShow();
    // The request is used up when it is processed, so the same keyboard request is not served
    // again in the next frame.
    EngineProcessDeferredRequests();
    EXPECT_FALSE(IsKeyboardShowRequested());
}

TEST_F(EngineEntryTest, TheSeedSetsTheRandomStateAndTheTimeSourceTheClock)
{
    Rand* state = GetGlobalRandomState();
    ASSERT_NE(state, nullptr);
    // The random state is global; it is copied here and put back below so that other tests keep
    // their sequence.
    const Rand saved = *state;
    EngineSetRandomSeed(0);
    // x is the seed, and each next word is 1812433253 times the one before plus 1, modulo 2^32: 0
    // gives 1, then 1812433254, then 1900727103. A seed of 0 therefore does not leave all four
    // words at zero.
    EXPECT_EQ((std::vector<uint32_t>{state->x, state->y, state->z, state->w}), (std::vector<uint32_t>{0u, 1u, 1812433254u, 1900727103u}));
    EngineSetRandomSeed(12345);
    EXPECT_EQ(state->x, 12345u);
    EXPECT_EQ(state->y, 1812433253u * 12345u + 1u);
    // w is two steps on from y, so the rule is applied twice; unsigned arithmetic wraps as the
    // generator needs.
    EXPECT_EQ(state->w, 1812433253u * (1812433253u * state->y + 1u) + 1u);
    *state = saved;

    EngineSetTimeSource([] { return 2.5; });
    EXPECT_EQ(GetTimeSinceStartup(), 2.5);
    // Null puts the engine's own clock back.
    EngineSetTimeSource(nullptr);
}
TEST_F(EngineEntryTest, TheFramesInputReadsTheMotionSensorsIntoTheTouchFrameItPublishes)
{
    // A copy of the current calls with only the frequency replaced. It is local and installed by
    // pointer, so it is taken out again at the end of the test.
    SensorEngineCalls calls = GetSensorEngineCalls();
    calls.getAccelerometerFrequency = [] { return 60; };
    SetSensorEngineCalls(&calls);
    StopMotionSensors(); // the graphics start of other tests started them on a machine without sensors
    // Chosen between stop and start, so that the sensors start on samples pushed by the test and
    // not on hardware.
    ShellUseScriptedMotion();
    StartMotionSensors();
    ResetTouchInputForTests(true);
    ShellAccelerometerData data;
    data.acceleration = {1.0, 2.0, 3.0};
    data.timestamp = 1.0;
    ShellPushAccelerometerSample(data);
    // One call does both halves: it reads the waiting sample and publishes the frame in which the
    // getters below find it.
    EngineUpdateInput();
    EXPECT_EQ(GetAccelerationSampleCount(), 1u);
    EXPECT_EQ(GetCurrentAcceleration(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(GetAttitude(), Quaternionf::identity) << "portrait, no device motion";

    data.acceleration = {4.0, 5.0, 6.0};
    data.timestamp = 1.5;
    ShellPushAccelerometerSample(data);
    EngineUpdateInput();
    AccelerationSample sample{};
    // The first frame's sample is gone. Were the samples added up over frames, the count would be
    // 2.
    ASSERT_EQ(GetAccelerationSampleCount(), 1u) << "each frame's own samples";
    ASSERT_TRUE(GetAccelerationSample(0, sample));
    EXPECT_EQ(sample.x, 4.0f);
    // The time since the sample before, which belonged to the last frame: 1.5 - 1.0 = 0.5. The
    // last timestamp thus has to outlive the frame's sample list.
    EXPECT_EQ(sample.deltaTime, 0.5f);

    // The sensors stop before their scripted source and the calls are taken away, so nothing is
    // running on them when they go.
    StopMotionSensors();
    ResetShellMotion();
    ResetMotionInputForTests();
    ResetTouchInputForTests(true);
    SetSensorEngineCalls(nullptr);
}
} // namespace
