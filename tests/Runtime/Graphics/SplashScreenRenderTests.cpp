// The splash screen's frames on the null device: the overlay colour, the
// background image's choice and crop, the built-in materials and their
// fallback, what each step of the timeline draws and clears, the logo let go
// after the splash, and a splash without its logo that only runs its time.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreenRender.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Runtime/2D/Common/SpriteQuadSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SplashScreenRenderTests
{
// The time in seconds that the splash sees. SetUp installs a source that reads this variable at
// each call, so assigning to it is enough to move the clock.
double gNow = 0.0;
// States in the order the callback received them. Repeats are kept, so a state announced twice
// shows up as an extra entry.
std::vector<int32_t> gAnnounced;

void RecordState(int32_t state)
{
    gAnnounced.push_back(state);
}

// The splash state, the callback list, the time source and the managers are global. SetUp puts
// them in place and TearDown takes them out again, so a test does not start from what the one
// before it left.
class SplashScreenRenderTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetSplashScreenForTests();
        CreateShaderPassContext();
        CreateScreenManager();
        // Frames drawn through DrawSplashScreen use this 200 by 100 screen; the image crop test
        // passes its own sizes instead.
        GetScreenManager().SetResolution(200, 100);
        m_Settings = NewRegisteredObject<PlayerSettings>();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        gNow = 10.0;
        SetTimeSinceStartupSource([] { return gNow; });
        gAnnounced.clear();
        GlobalCallbacks::Get().splashScreenStateChanged.Register(&RecordState);
        // The device clears the viewport it has; the null device's caps come back with it.
        GetGraphicsCaps().clearsViewportOnly = true;
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().splashScreenStateChanged.Unregister(&RecordState);
        ResetSplashScreenForTests();
        // The resources go while the object model and the managers are still up. Left to the
        // member's destructor, they would go after the whole of TearDown.
        m_Resources.reset();
        ForgetBuiltinErrorShaderForTests();
        SetTimeSinceStartupSource(nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        DestroyScreenManager();
        DestroyShaderPassContext();
        ObjectModelTest::TearDown();
    }
    SplashScreenSettings& Settings() { return m_Settings->GetSplashScreenSettings(); }
    // The error shader, the sprites' shader when asked, and the game's own default-resource objects (the logo) when asked.
    void InstallResources(bool spriteShader, bool gameObjects)
    {
        // With empty sources the logo cannot be loaded, which is what the test of the splash
        // without its logo needs.
        const BuiltinObjectSources objects = gameObjects ? ReadGameDefaultResourceObjects() : BuiltinObjectSources();
        if (spriteShader)
            m_Resources = std::make_unique<ScopedBuiltinShaders>(std::initializer_list<std::pair<int64_t, const char*>>{
                                                                     {17, "Internal-ErrorShader"}, {81, "Sprites-Default"}},
                                                                 objects);
        else
            m_Resources = std::make_unique<ScopedBuiltinShaders>(
                std::initializer_list<std::pair<int64_t, const char*>>{{17, "Internal-ErrorShader"}}, objects);
        ASSERT_TRUE(m_Resources->IsReady()) << m_Resources->Error();
    }
    size_t Count(GfxDeviceOp op)
    {
        size_t count = 0;
        // The comparison adds 0 or 1. Frame clears the log before it draws, so the count covers
        // the latest frame alone.
        for (const GfxDeviceCall& call : m_Device.Device().GetLoggedCalls())
            count += call.op == op;
        return count;
    }
    // The alpha the background quad sent (half the colour's), or -1 without one.
    float BackgroundAlpha()
    {
        for (const GfxDeviceCall& call : m_Device.Device().GetLoggedCalls())
        {
            if (call.op != GfxDeviceOp::kImmediateColor)
                continue;
            const std::string line = call.line.c_str();
            // The alpha is the last number on the logged line: for one that ends in " 0.25", rfind
            // finds the last space and strtof reads 0.25.
            return std::strtof(line.substr(line.rfind(' ') + 1).c_str(), nullptr);
        }
        return -1.0f;
    }
    // One frame at the time, its device calls logged from a clean log.
    void Frame(double now)
    {
        gNow = now;
        m_Device.Device().ClearLoggedCalls();
        // Logging is on for the draw alone, so device calls made by a test's setup or between two
        // frames stay out of the counts. The log itself is kept until the next Frame.
        m_Device.Device().SetLogging(true);
        DrawSplashScreen();
        m_Device.Device().SetLogging(false);
    }

    // Declared before the resources and so destroyed after them: the device outlives them even if
    // TearDown has not released them.
    ScopedNullGfxDevice m_Device;
    PlayerSettings* m_Settings = nullptr;
    std::unique_ptr<ScopedBuiltinShaders> m_Resources;
};

// The colour channels may differ by rounding, but alpha must match exactly because the expected
// value is a plain 1.
bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f && std::abs(a.b - b.b) < 1e-6f && a.a == b.a;
}

TEST_F(SplashScreenRenderTest, TheOverlayDarkensUnderALightLogoAndLightensUnderADarkOne)
{
    const struct
    {
        const char* name;
        int32_t style;
        // Blends between the setting and the fully overlaid colour: at 0.5 a grey of 0.8 ends half
        // way to 0.5, at 0.65. At 0 the setting's channels come through unchanged.
        float opacity;
        // The expected alpha is 1 in each row, whatever alpha the setting has.
        ColorRGBAf setting, expected;
    } cases[] = {
        {"light logo, bright colour", 1, 1.0f, {1.0f, 0.5f, 0.2f, 0.3f}, {0.5f, 0.25f, 0.1f, 1.0f}},
        {"light logo, half opacity", 1, 0.5f, {0.8f, 0.8f, 0.8f, 1.0f}, {0.65f, 0.65f, 0.65f, 1.0f}},
        {"light logo, dark enough", 1, 1.0f, {0.5f, 0.4f, 0.1f, 1.0f}, {0.5f, 0.4f, 0.1f, 1.0f}},
        {"any other style is light", 7, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"dark logo, dark colour", 0, 1.0f, {0.2f, 0.6f, 1.0f, 1.0f}, {0.5f, 0.75f, 1.0f, 1.0f}},
        {"dark logo, light enough", 0, 1.0f, {0.5f, 0.6f, 0.7f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}},
        {"no overlay", 1, 0.0f, {1.0f, 1.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        Settings().m_SplashScreenLogoStyle = c.style;
        Settings().m_SplashScreenOverlayOpacity = c.opacity;
        Settings().m_SplashScreenBackgroundColor = c.setting;
        const ColorRGBAf got = SplashBackgroundColour(Settings());
        EXPECT_TRUE(SameColor(got, c.expected)) << c.name << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
    // Over an image the colour is white.
    Settings().m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(NewRegisteredObject<Texture2D>());
    EXPECT_TRUE(SameColor(SplashBackgroundColour(Settings()), ColorRGBAf(1, 1, 1, 1)));
}

// The crop keeps the image's centre. With an image aspect of 2, a 400 by 100 screen (aspect 4)
// shows 2 / 4 = 0.5 of the rows, starting at 0.25; a 100 by 200 screen (aspect 0.5) shows 0.5 / 2
// = 0.25 of the columns, starting at 0.375.
TEST_F(SplashScreenRenderTest, TheBackgroundImageFollowsTheScreenAndIsCroppedToCoverIt)
{
    Texture2D* landscape = NewRegisteredObject<Texture2D>();
    Texture2D* portrait = NewRegisteredObject<Texture2D>();
    Settings().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    Settings().m_SplashScreenBackgroundPortraitAspect = 0.5f;
    // A portrait rectangle smaller than the whole texture shows that the crop works inside it. At
    // 100 by 300 the width is 0.8 * (1/3) / 0.5 = 1.6 / 3, and half of the 0.8 / 3 cut away moves
    // x from 0.1 to 0.1 + 0.4 / 3.
    Settings().m_SplashScreenBackgroundPortraitUvs = Rectf(0.1f, 0.2f, 0.8f, 0.6f);
    const struct
    {
        const char* name;
        Texture2D* landscape;
        Texture2D* portrait;
        float width, height;
        Texture2D* chosen;
        Rectf uvs;
    } cases[] = {
        {"the image's own aspect", landscape, nullptr, 200, 100, landscape, Rectf(0, 0, 1, 1)},
        {"a wider screen crops rows", landscape, nullptr, 400, 100, landscape, Rectf(0, 0.25f, 1, 0.5f)},
        {"a portrait screen without a portrait image", landscape, nullptr, 100, 200, landscape, Rectf(0.375f, 0, 0.25f, 1)},
        {"a portrait screen", landscape, portrait, 100, 200, portrait, Rectf(0.1f, 0.2f, 0.8f, 0.6f)},
        {"a taller screen crops columns", landscape, portrait, 100, 300, portrait, Rectf(0.1f + 0.4f / 3, 0.2f, 1.6f / 3, 0.6f)},
        {"a landscape screen", landscape, portrait, 200, 100, landscape, Rectf(0, 0, 1, 1)},
        {"a square screen is no portrait", landscape, portrait, 100, 100, landscape, Rectf(0.25f, 0, 0.5f, 1)},
        {"no landscape image, no image", nullptr, portrait, 100, 200, nullptr, Rectf(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        Settings().m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(c.landscape);
        Settings().m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(c.portrait);
        EXPECT_EQ(SplashBackgroundTexture(Settings(), c.width, c.height), c.chosen) << c.name;
        // Without an image there is nothing to crop, so the rectangle in that row is a filler and
        // is not compared.
        if (!c.chosen)
            continue;
        const Rectf uvs = SplashBackgroundUVs(Settings(), c.width, c.height);
        const float got[4] = {uvs.x, uvs.y, uvs.width, uvs.height};
        const float want[4] = {c.uvs.x, c.uvs.y, c.uvs.width, c.uvs.height};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << c.name << " " << i;
    }
}

// The GUI texture shader is installed in neither round, so the background material falls back both
// times. The foreground falls back only in the round without the sprites' shader.
TEST_F(SplashScreenRenderTest, AMissingShaderIsNamedAndTheErrorShaderStandsIn)
{
    for (const bool spriteShader : {false, true})
    {
        SCOPED_TRACE(spriteShader ? "with the sprites' shader" : "without it");
        ResetSplashScreenForTests();
        InstallResources(spriteShader, true);
        // Opened after the resources are installed, so the exact list of messages below holds what
        // the splash itself logs.
        ScopedLogCapture capture;
        // One step without drawing is enough to load the logo and build both materials.
        AdvanceSplashScreen();
        SplashScreenState& state = GetSplashScreenState();
        ASSERT_NE(state.engineLogo, nullptr);
        EXPECT_STREQ(state.engineLogo->GetName(), "QuarnSplash-cube");
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.Entries())
            messages.push_back(entry.message);
        std::vector<std::string> expected{"Could not find splash screen shader: 'Hidden/Internal-GUITexture'"};
        // The order matters to the comparison: the background's shader is looked up before the
        // foreground's.
        if (!spriteShader)
            expected.push_back("Could not find splash screen shader: 'Sprites/Default'");
        EXPECT_EQ(messages, expected);

        ASSERT_NE(state.backgroundMaterial, nullptr);
        ASSERT_NE(state.foregroundMaterial, nullptr);
        EXPECT_STREQ(state.backgroundMaterial->GetName(), "SplashScreen-Background");
        EXPECT_STREQ(state.foregroundMaterial->GetName(), "SplashScreen-Foreground");
        EXPECT_EQ(state.backgroundMaterial->GetHideFlags(), 61u);
        EXPECT_EQ(state.foregroundMaterial->GetHideFlags(), 61u);
        ASSERT_NE(state.backgroundMaterial->GetShader(), nullptr);
        ASSERT_NE(state.foregroundMaterial->GetShader(), nullptr);
        EXPECT_STREQ(state.backgroundMaterial->GetShader()->GetName(), "Hidden/InternalErrorShader");
        EXPECT_STREQ(state.foregroundMaterial->GetShader()->GetName(), spriteShader ? "Sprites/Default" : "Hidden/InternalErrorShader");
        // The splash state is reset before the resources it loaded from are released, the same
        // order as in TearDown.
        ResetSplashScreenForTests();
        m_Resources.reset();
    }
}

// The logos last from 10 to 13 and the fade takes half a second more. A pause from 13.25 to 14
// moves the rest of the fade back by 0.75 seconds, so it ends at 14.25 instead of 13.5.
TEST_F(SplashScreenRenderTest, TheLogosShowOverAClearedBackgroundThatThenFadesOverTheSceneAndTheLogoGoesAfter)
{
    InstallResources(true, true);
    ScopedLogCapture capture; // the missing GUI texture shader
    // A user logo of 3 seconds above the engine logo.
    Sprite* studio = NewRegisteredObject<Sprite>();
    studio->SetRect(Rectf(0, 0, 64, 32));
    Texture2D* studioTexture = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(studioTexture->InitializeStorage(64, 32, 4, 0, 1, 1));
    studio->GetRenderData().texture = PPtr<Texture2D>(studioTexture);
    SetSpriteQuadForTests(*studio, 0.32f, 0.16f);
    SplashScreenLogo logo;
    logo.m_Logo = PPtr<Sprite>(studio);
    // This sets the total duration, and so the 13.0 at which the fade-out begins. The engine logo
    // is shown below this one and adds no time of its own.
    logo.m_Duration = 3.0f;
    Settings().m_SplashScreenLogos.push_back(logo);
    // An opaque background reads as 0.5 here because the quad sends half of its colour's alpha.
    const float half = 0.5f;

    Frame(10.0); // the start: the logos are still faded out
    SplashScreenState& state = GetSplashScreenState();
    ASSERT_NE(state.engineLogo, nullptr);
    // The IDs are taken now because both objects are destroyed at the end of the splash; the
    // pointers could not be used to check that.
    const int32_t logoID = state.engineLogo->GetInstanceID();
    const int32_t textureID = state.engineLogo->GetRenderData().texture.GetInstanceID();
    EXPECT_EQ(state.currentLogo, studio);
    EXPECT_TRUE(state.engineLogoBelow);
    EXPECT_FLOAT_EQ(state.totalDuration, 3.0f);
    EXPECT_EQ(Count(GfxDeviceOp::kClear), 1u);
    // Each immediate end stands for one draw of the background quad, so equal counts mean that no
    // logo was drawn.
    EXPECT_EQ(Count(GfxDeviceOp::kDrawBuffers), Count(GfxDeviceOp::kImmediateEnd));
    EXPECT_FLOAT_EQ(BackgroundAlpha(), half);

    // Reads the log and the state left by the latest Frame, so each call has to follow the frame
    // it describes.
    const auto expect = [&](int32_t step, size_t clears, size_t logos, float alpha) {
        EXPECT_EQ(state.state, step) << gNow;
        EXPECT_EQ(Count(GfxDeviceOp::kClear), clears) << gNow;
        // The background quad draws through the immediate path; every other draw is a logo's.
        EXPECT_EQ(Count(GfxDeviceOp::kDrawBuffers) - Count(GfxDeviceOp::kImmediateEnd), logos) << gNow;
        EXPECT_NEAR(BackgroundAlpha(), alpha, 1e-5f) << gNow;
    };
    Frame(11.5);
    expect(1, 1, 2, half); // both logos shown
    Frame(13.0);
    expect(2, 0, 0, half); // the fade-out begins over the scene, which is not cleared
    // A quarter second into a fade of half a second is t = 0.5, where the smooth step gives 3 *
    // 0.25 - 2 * 0.125 = 0.5.
    Frame(13.25);
    expect(2, 0, 0, half * 0.5f); // half way the smooth step is at one half
    // The clock still reads 13.25 here, so the pause starts with half of the fade already spent.
    SetSplashScreenPaused(true);
    Frame(13.6);
    expect(2, 0, 0, half); // paused while the first scene loads: opaque
    // The clock is moved before the pause ends; otherwise it would still read 13.6 at that moment
    // and the fade would resume from another point.
    gNow = 14.0;
    SetSplashScreenPaused(false);
    Frame(14.0);
    expect(2, 0, 0, half * 0.5f); // the fade goes on where it stopped
    Frame(14.3);
    // The -1 is what BackgroundAlpha returns when the frame logged no immediate colour.
    expect(3, 0, 0, -1.0f); // done: nothing more is drawn
    // State 2 lasted for several frames and a pause, yet each state was announced once.
    EXPECT_EQ(gAnnounced, (std::vector<int32_t>{1, 2, 3}));
    // The frame that found the splash done let its logo go.
    EXPECT_EQ(state.engineLogo, nullptr);
    EXPECT_EQ(Object::IDToPointer(logoID), nullptr);
    // The logo's texture goes with its sprite, not just the reference held in the state.
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    Frame(14.5);
    // The whole log is empty, not just the operations counted above: a finished splash makes no
    // device call at all.
    EXPECT_EQ(m_Device.Device().GetLoggedCalls().size(), 0u);
    EXPECT_EQ(gAnnounced.size(), 3u);
}

// With no logos to time it, the splash runs for 2 seconds and then the half second of fade. Both
// limits are inclusive: state 2 comes at exactly 12.0 and state 3 at exactly 12.5.
TEST_F(SplashScreenRenderTest, WithoutItsLogoTheSplashOnlyRunsItsTime)
{
    InstallResources(true, false);
    ScopedLogCapture capture;
    const struct
    {
        double now;
        // The complete list of announcements up to that frame, not just the new ones.
        std::vector<int32_t> announced;
    } frames[] = {{10.0, {1}}, {11.0, {1}}, {12.0, {1, 2}}, {12.25, {1, 2}}, {12.5, {1, 2, 3}}};
    for (const auto& f : frames)
    {
        Frame(f.now);
        EXPECT_EQ(gAnnounced, f.announced) << f.now;
        EXPECT_EQ(m_Device.Device().GetLoggedCalls().size(), 0u) << f.now << ": nothing is drawn, nothing cleared";
    }
    // Logged once over five frames, so the failed load is not reported again on each frame.
    EXPECT_EQ(capture.CountContaining("The resource QuarnSplash-cube.png could not be loaded from the resource file!"), 1u);
    const SplashScreenState& state = GetSplashScreenState();
    // The materials are not built either, since nothing will be drawn with them.
    EXPECT_EQ(state.backgroundMaterial, nullptr);
    EXPECT_EQ(state.foregroundMaterial, nullptr);
}
} // namespace SplashScreenRenderTests

namespace SplashScreenRenderTests
{
// A VR device that shows its own splash in the eyes ends the screen's at
// once; a device that shows none leaves it to draw as without a device.
TEST_F(SplashScreenRenderTest, AVRDeviceWithASplashOfItsOwnEndsTheScreensAndOneWithoutLeavesItDrawing)
{
    struct StubVRDevice : IVRDevice
    {
        void BeforeSceneLoad() override {}
        bool IsSplashScreenWanted() const override { return wantsSplash; }
        // Switched while the device is installed, so one splash first draws and then finds that
        // the device wants its own.
        bool wantsSplash = false;
    } device;
    InstallResources(true, true);
    ScopedLogCapture capture; // the missing GUI texture shader
    SetIVRDevice(&device);
    Frame(10.0);
    EXPECT_GT(Count(GfxDeviceOp::kClear), 0u) << "a device without a splash of its own";
    EXPECT_GT(Count(GfxDeviceOp::kDrawBuffers), 0u);

    device.wantsSplash = true;
    // Half a second in, the splash is still in its first state. It jumps from 1 to 3 without a
    // fade, which is why 2 is missing from the announcements below.
    Frame(10.5);
    EXPECT_EQ(Count(GfxDeviceOp::kClear), 0u);
    EXPECT_EQ(Count(GfxDeviceOp::kDrawBuffers), 0u);
    EXPECT_TRUE(IsSplashScreenDone());
    // The device is a local of this test and the fixture's TearDown does not detach it, so it has
    // to be taken out before it goes out of scope.
    SetIVRDevice(nullptr);
    EXPECT_EQ(gAnnounced, (std::vector<int32_t>{1, 3}));
}
} // namespace SplashScreenRenderTests
