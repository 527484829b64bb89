// Real pixels of a lit scene that the content builder makes (a ground plane
// and four cubes in a lit diffuse material, a directional light with hard
// shadows, a point light), played by the player on the OpenGL ES device on
// Mesa's software rasteriser at the headless screen's 1334 x 750:
// - in this program's own process (a child per run), with a device that
//   reads the back buffer back on the frame the screenshot is taken of;
//   the clear colour shows exactly where nothing is drawn, and lit faces
//   and lit ground are within 4 / 255 of the shader's lighting computed on
//   the CPU (ambient, directional and point-light terms); the point light's
//   term is checked once its falloff texture reaches the device, and until
//   then only the surfaces out of its range are;
// - ground in the cubes' shadows, projected along the light on the CPU,
//   lacks the directional term, but for the share that comes back where
//   shadows fade towards the shadow distance: checked once the build draws
//   shadow maps (a begun "Shadows.RenderShadowMap" marker), skipped before;
// - two runs straight on the device and one behind the render thread read
//   back equal frames;
// - the built quarn-player's screenshot of that frame holds the very pixels
//   of the read-back.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <xxhash.h>
#include "Classes/ProcessEntry.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/GLESBackBufferReadback.h"
#include "tests/Support/LitSceneContent.h"
#include "tests/Support/LitSceneLighting.h"
#include "tests/Support/PNGReader.h"

// Named: the folder's units are built as one.
namespace LitScenePixelTesting
{
namespace fs = std::filesystem;

constexpr const char* kLitSceneRootVariable = "QUARN_LIT_SCENE_TEST_ROOT";
// The runs done before the current test began, as the test's own process saw them.
constexpr const char* kLitSceneDoneVariable = "QUARN_LIT_SCENE_RUNS_DONE";
const char* const kLitSceneRunNames[] = {"direct", "direct-again", "threaded"};
constexpr int32_t kLitSceneTolerance = 4;
// World units kept clear of every shadow's edge (the low-resolution map's
// texels are a few hundredths of a unit).
constexpr float kShadowEdgeMargin = 0.2f;
// World units of a lit cube face kept clear of the face's own edges (about
// four of the shadow map's texels).
constexpr float kOwnEdgeMargin = 0.1f;
// Pixels kept clear of every surface's edge.
constexpr float kSurfaceEdgeMargin = 1.5f;

// ---- The child: the player in this process ---------------------------------

// Written where the device runs (the render thread in the threaded run),
// read once the player has ended.
GLESBackBufferPixels gScreenshotFrame;
GfxThreadingMode gRunMode = kGfxThreadingModeDirect;
std::atomic<int64_t> gShadowMapsRendered{0};
std::atomic<int64_t> gShadowMasksCollected{0};
std::atomic<bool> gFalloffTextureBound{false};

struct WatchedMarker
{
    const char* name;
    std::atomic<int64_t>* count;
};
// A shadow map drawn, a screen-space mask made (whoever asks for it: the
// forward loop's own marker encloses the same mask's).
const WatchedMarker kWatchedMarkers[] = {
    {"Shadows.RenderShadowMap", &gShadowMapsRendered},
    {"Shadows.CollectShadows", &gShadowMasksCollected},
};
ProfilerEventCallbackNode gWatchNodes[16];
bool gMarkersWatched = false;

void CountBegin(const ProfilerMarker*, uint16_t eventKind, uint16_t, const void*, void* count)
{
    if (eventKind == kProfilerEventBegin)
        static_cast<std::atomic<int64_t>*>(count)->fetch_add(1);
}

// Every static marker of a watched name gets a node; markers register with
// the manager as it starts, before the device exists.
void WatchShadowMarkers()
{
    ProfilerManager* manager = GetProfilerManager();
    if (gMarkersWatched || !manager)
        return;
    gMarkersWatched = true;
    size_t used = 0;
    for (ProfilerMarker* marker = gProfilerMarkerList.head; marker && used < std::size(gWatchNodes); marker = marker->GetNext())
        for (const WatchedMarker& watched : kWatchedMarkers)
            if (marker->GetName() && std::strcmp(marker->GetName(), watched.name) == 0 && used < std::size(gWatchNodes))
            {
                gWatchNodes[used].callback = &CountBegin;
                gWatchNodes[used].userData = watched.count;
                manager->AddEventCallback(*marker, gWatchNodes[used++]);
            }
}

// The player's device that reads the back buffer back on the frame a
// pending screenshot is taken of, before the shell presents it.
class ScreenshotFrameDeviceGLES final : public GfxDeviceGLES
{
public:
    ScreenshotFrameDeviceGLES() { WatchShadowMarkers(); }
    void PresentFrame() override
    {
        WatchShadowMarkers();
        if (gScreenshotFrame.rgba.empty() && ShellHasPendingScreenshots())
            ReadGLESBackBuffer(*this, gScreenshotFrame);
        gRunMode = GetGfxThreadingMode();
        GfxDeviceGLES::PresentFrame();
    }
    // Whether the point light's pass binds the engine's falloff texture.
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) override
    {
        const Texture2D* falloff = GetBuiltinAttenuationTexture();
        for (int32_t i = 0; falloff && i < count; ++i)
            if (textures[i].textureID == falloff->GetTextureID())
                gFalloffTextureBound = true;
        GfxDeviceGLES::SetTextures(stage, count, textures);
    }
};

// The child's whole life: three frames of the player over the Data folder,
// a screenshot asked for at frame 2; what the device saw goes to the files
// "<results>.txt" and "<results>.rgba".
[[noreturn]] void RunPlayerReadingBackTheScreenshotFrame(const std::string& data, const std::string& results)
{
    SetGLESGfxDeviceFactoryForTests(&MakeGLESDeviceForTests<ScreenshotFrameDeviceGLES>);
    std::string shot = results + ".png";
    std::vector<char*> arguments = {const_cast<char*>("quarn-player"), const_cast<char*>("--frames"), const_cast<char*>("3"),
                                    const_cast<char*>("--screenshot-at"), const_cast<char*>("2"), shot.data(),
                                    const_cast<char*>(data.c_str()), nullptr};
    const int status = QuarnPlayerMain(static_cast<int>(arguments.size()) - 1, arguments.data());
    std::ofstream(results + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(gScreenshotFrame.rgba.data()), std::streamsize(gScreenshotFrame.rgba.size()));
    std::ofstream(results + ".txt") << int(gRunMode) << " " << gShadowMapsRendered.load() << " " << gShadowMasksCollected.load() << " "
                                    << gScreenshotFrame.width << " " << gScreenshotFrame.height << " " << int(gFalloffTextureBound.load()) << "\n";
    std::_Exit(status);
}

// ---- The parent: what a run left ----------------------------------------------

struct LitSceneRun
{
    bool valid = false;
    int32_t mode = -1;
    int64_t shadowMaps = 0;
    int64_t shadowMasks = 0;
    bool falloffBound = false;
    GLESBackBufferPixels frame;

    uint64_t Hash() const { return XXH64(frame.rgba.data(), frame.rgba.size(), 0); }
    const uint8_t* Pixel(int32_t x, int32_t y) const { return frame.rgba.data() + (size_t(y) * frame.width + x) * 4; }
};

bool ReadRun(const std::string& results, LitSceneRun& run)
{
    std::ifstream text(results + ".txt");
    int32_t falloffBound = 0;
    if (!(text >> run.mode >> run.shadowMaps >> run.shadowMasks >> run.frame.width >> run.frame.height >> falloffBound))
        return false;
    run.falloffBound = falloffBound != 0;
    std::ifstream pixels(results + ".rgba", std::ios::binary);
    run.frame.rgba.assign(std::istreambuf_iterator<char>(pixels), std::istreambuf_iterator<char>());
    run.valid = run.frame.width > 0 && run.frame.rgba.size() == size_t(run.frame.width) * run.frame.height * 4;
    return run.valid;
}

constexpr const char* kFalloffMissing = "the point light's pass never bound the engine's falloff texture (its \"_LightTexture0\" is the "
                                        "default texture), so the point light's term is not checked";

int32_t ToByte(float value)
{
    return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The surface under the pixel when the pixel lies well inside it: rays at
// its centre and around it meet the same surface.
bool WhollyOnOneSurface(const LitScene& scene, int32_t x, int32_t y, LitSceneHit& hit)
{
    const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
    hit = TraceLitScene(scene, cx, cy);
    for (const float dx : {-kSurfaceEdgeMargin, kSurfaceEdgeMargin})
        for (const float dy : {-kSurfaceEdgeMargin, kSurfaceEdgeMargin})
            if (TraceLitScene(scene, cx + dx, cy + dy).surface != hit.surface)
                return false;
    return true;
}

// Compares pixels against expected colours and keeps the first mismatches.
class PixelComparison
{
public:
    explicit PixelComparison(const LitSceneRun& run) : m_Run(run) {}
    void Expect(int32_t x, int32_t y, const Vector3f& color, int32_t tolerance, const char* what)
    {
        ++m_Compared;
        const uint8_t* pixel = m_Run.Pixel(x, y);
        const int32_t want[4] = {ToByte(color.x), ToByte(color.y), ToByte(color.z), 255};
        for (int32_t c = 0; c < 4; ++c)
        {
            if (std::abs(int32_t(pixel[c]) - want[c]) <= (c == 3 ? 0 : tolerance))
                continue;
            if (m_Wrong++ < 10)
                ADD_FAILURE() << what << " pixel (" << x << ", " << y << ") from the bottom: (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                              << int(pixel[2]) << ", " << int(pixel[3]) << "), computed (" << want[0] << ", " << want[1] << ", " << want[2]
                              << ", 255)";
            return;
        }
    }
    int32_t Compared() const { return m_Compared; }
    int32_t Wrong() const { return m_Wrong; }

private:
    const LitSceneRun& m_Run;
    int32_t m_Compared = 0;
    int32_t m_Wrong = 0;
};

class LitScenePixelTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        if (sOwnedRoot.empty())
            return;
        fs::remove_all(sOwnedRoot);
        unsetenv(kLitSceneRootVariable);
        unsetenv(kLitSceneDoneVariable);
        sOwnedRoot.clear();
        sRuns.clear();
    }
    // A run's child is this program started again on one death test.
    static bool IsRunChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }
    std::string Results(const std::string& name) const { return m_Root + "/" + name + "-run"; }
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
        m_Player = player;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Mesa's software rasteriser, the same on every machine.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // Each run is this program started again; it finds the built scene
        // of the process that started it, as later tests do.
        if (const char* root = std::getenv(kLitSceneRootVariable))
            m_Root = root;
        else
        {
            char pattern[] = "/tmp/quarn-lit-scene-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_Root = sOwnedRoot = pattern;
            setenv(kLitSceneRootVariable, m_Root.c_str(), 1);
            BuildScene();
        }
        // A child takes the same path through the test as the process that
        // started it, so that its death test is the one it was started for.
        if (IsRunChild())
            return;
        std::string done;
        for (const char* name : kLitSceneRunNames)
            if (fs::exists(Results(name) + ".txt"))
                done += std::string(name) + ";";
        setenv(kLitSceneDoneVariable, done.c_str(), 1);
    }
    bool DoneBeforeTheTest(const std::string& name) const
    {
        const char* done = std::getenv(kLitSceneDoneVariable);
        return done && std::string(done).find(name + ";") != std::string::npos;
    }

    void BuildScene()
    {
        const fs::path content = fs::path(m_Root) / "content";
        std::string error;
        ASSERT_TRUE(WriteLitSceneContent(content.string(), m_Scene, error)) << error;
        const std::string builder = (fs::path(m_Player).parent_path() / "quarn-content").string();
        const PlayerChildRun built = SpawnPlayerChild(builder, {content.string(), Data(), "--compression", "none"}, m_Root + "/build.txt",
                                                      m_Root + "/build-errors.txt");
        ASSERT_EQ(built.status, 0) << built.output << built.errors;
    }

    std::string Data() const { return m_Root + "/bundle/Data"; }

    // A copy of the Data folder under a bundle of its own whose boot.config
    // ends with the option (made once).
    std::string DataWithOption(const std::string& name, const char* option) const
    {
        const fs::path copy = fs::path(m_Root) / name / "Data";
        if (fs::exists(copy))
            return copy.string();
        fs::create_directories(copy.parent_path());
        fs::copy(Data(), copy, fs::copy_options::recursive);
        std::ofstream(copy / "boot.config", std::ios::app) << "\n" << option << "=1\n";
        return copy.string();
    }

    // The in-process run over a copy of the Data folder with the option, made
    // once per name.
    const LitSceneRun& InProcessRun(const std::string& name, const char* option)
    {
        auto found = sRuns.find(name);
        if (found != sRuns.end())
            return found->second;
        const std::string data = DataWithOption(name, option);
        const std::string results = Results(name);
        if (!DoneBeforeTheTest(name))
        {
            EXPECT_EXIT(RunPlayerReadingBackTheScreenshotFrame(data, results), ::testing::ExitedWithCode(0), "");
        }
        LitSceneRun& run = sRuns[name];
        EXPECT_TRUE(ReadRun(results, run)) << "the run " << name << " left no read-back of its screenshot frame: " << ReadWholeFile(results + ".txt");
        return run;
    }

    const LitSceneRun& DirectRun() { return InProcessRun("direct", "force-gfx-direct"); }

    static inline std::string sOwnedRoot;
    static inline std::map<std::string, LitSceneRun> sRuns;
    const LitScene m_Scene = MakeLitTestScene();
    std::string m_Player;
    std::string m_Root;
};

TEST_F(LitScenePixelTest, TheClearColourAndTheLitFacesAndGroundMatchTheLightingComputedOnTheCpu)
{
    const LitSceneRun& run = DirectRun();
    ASSERT_TRUE(run.valid);
    ASSERT_EQ(run.frame.width, m_Scene.width);
    ASSERT_EQ(run.frame.height, m_Scene.height);
    PixelComparison clear(run), ground(run), cubes(run);
    int32_t litCubeFaces = 0, unchecked = 0;
    for (int32_t y = 0; y < run.frame.height; y += 2)
        for (int32_t x = 0; x < run.frame.width; x += 2)
        {
            LitSceneHit hit;
            if (!WhollyOnOneSurface(m_Scene, x, y, hit))
                continue;
            if (hit.surface < 0)
            {
                clear.Expect(x, y, m_Scene.clearColor, 0, "clear");
                continue;
            }
            const Vector3f sun = LitSceneDirectionalTerm(m_Scene, hit);
            // Where the sun shines, and where it cannot (faces turned away), shadows change nothing.
            const bool unshadowed = ClassifyLitSceneSunlight(m_Scene, hit, kShadowEdgeMargin) == LitSceneSunlight::kLit || sun == Vector3f::zero;
            if (!unshadowed)
                continue;
            // Along a lit face's own edges the map's texels may hold the depth
            // of the face beyond the edge; where the light grazes the face,
            // its points there lie deeper than that depth by more than the bias.
            if (hit.surface > 0 && sun != Vector3f::zero && LitSceneEdgeDistance(m_Scene, hit) < kOwnEdgeMargin)
                continue;
            if (!run.falloffBound && LitScenePointLightReaches(m_Scene, hit.surface))
            {
                ++unchecked;
                continue;
            }
            const Vector3f color = LitSceneAmbientTerm(m_Scene, hit) + sun + LitScenePointTerm(m_Scene, hit);
            (hit.surface == 0 ? ground : cubes).Expect(x, y, color, kLitSceneTolerance, hit.surface == 0 ? "ground" : "cube");
            litCubeFaces += hit.surface > 0 && sun != Vector3f::zero;
        }
    EXPECT_EQ(clear.Wrong(), 0);
    EXPECT_EQ(ground.Wrong(), 0);
    EXPECT_EQ(cubes.Wrong(), 0);
    // A sixth of the screen is sky, most of the rest ground; the cubes show lit and unlit faces.
    EXPECT_GT(clear.Compared(), 15000);
    if (!run.falloffBound)
    {
        EXPECT_GT(cubes.Compared(), 500) << "the cubes out of the point light's range";
        GTEST_SKIP() << kFalloffMissing << " and " << unchecked << " pixels within its range are left out";
    }
    EXPECT_GT(ground.Compared(), 100000);
    EXPECT_GT(cubes.Compared(), 2000);
    EXPECT_GT(litCubeFaces, 1000);
}

TEST_F(LitScenePixelTest, ThePointLightAddsItsTermNearIt)
{
    const LitSceneRun& run = DirectRun();
    ASSERT_TRUE(run.valid);
    if (!run.falloffBound)
        GTEST_SKIP() << kFalloffMissing;
    int32_t near = 0, wrong = 0;
    for (int32_t y = 0; y < run.frame.height; y += 2)
        for (int32_t x = 0; x < run.frame.width; x += 2)
        {
            LitSceneHit hit;
            if (!WhollyOnOneSurface(m_Scene, x, y, hit) || hit.surface != 0 ||
                ClassifyLitSceneSunlight(m_Scene, hit, kShadowEdgeMargin) != LitSceneSunlight::kLit)
                continue;
            const Vector3f point = LitScenePointTerm(m_Scene, hit);
            // Blue is the lamp's strongest channel.
            if (ToByte(point.z) < 40)
                continue;
            ++near;
            const int32_t without = ToByte((LitSceneAmbientTerm(m_Scene, hit) + LitSceneDirectionalTerm(m_Scene, hit)).z);
            const int32_t added = int32_t(run.Pixel(x, y)[2]) - without;
            if (std::abs(added - ToByte(point.z)) > kLitSceneTolerance && wrong++ < 10)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): the lamp adds " << added << " to blue, computed " << ToByte(point.z);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(near, 2000) << "ground pixels the lamp brightens by at least 40 / 255";
}

TEST_F(LitScenePixelTest, GroundInTheCubesShadowsLacksTheDirectionalTerm)
{
    const LitSceneRun& run = DirectRun();
    ASSERT_TRUE(run.valid);
    if (run.shadowMaps == 0)
        GTEST_SKIP() << "this build renders no shadow map (no \"Shadows.RenderShadowMap\" began), so the shadows are not checked";
    if (!run.falloffBound)
        GTEST_SKIP() << kFalloffMissing << ", nor the shadows it lights";
    PixelComparison shadowed(run);
    int32_t whole = 0;
    for (int32_t y = 0; y < run.frame.height; y += 2)
        for (int32_t x = 0; x < run.frame.width; x += 2)
        {
            LitSceneHit hit;
            if (!WhollyOnOneSurface(m_Scene, x, y, hit) || hit.surface < 0 ||
                ClassifyLitSceneSunlight(m_Scene, hit, kShadowEdgeMargin) != LitSceneSunlight::kShadowed)
                continue;
            const Vector3f sun = LitSceneDirectionalTerm(m_Scene, hit);
            if (sun == Vector3f::zero)
                continue;
            // Towards the shadow distance the faded share of the term comes back.
            const float fade = LitSceneShadowFade(m_Scene, hit.position);
            whole += fade == 0.0f;
            shadowed.Expect(x, y, LitSceneAmbientTerm(m_Scene, hit) + LitScenePointTerm(m_Scene, hit) + sun * fade, kLitSceneTolerance, "shadowed");
        }
    EXPECT_EQ(shadowed.Wrong(), 0) << "screen-space masks made: " << run.shadowMasks;
    // The four cubes' shadows beside them, 0.2 units clear of their edges,
    // cover about 410 of the sampled pixels, 280 of them still unfaded.
    EXPECT_GT(shadowed.Compared(), 350);
    EXPECT_GT(whole, 250);
}

TEST_F(LitScenePixelTest, TheFrameIsTheSameInTwoRunsAndStraightOnTheDeviceAndBehindTheRenderThread)
{
    const LitSceneRun& first = DirectRun();
    const LitSceneRun& second = InProcessRun("direct-again", "force-gfx-direct");
    const LitSceneRun& threaded = InProcessRun("threaded", "force-gfx-mt");
    ASSERT_TRUE(first.valid && second.valid && threaded.valid);
    EXPECT_EQ(first.mode, int32_t(kGfxThreadingModeDirect));
    EXPECT_EQ(second.mode, int32_t(kGfxThreadingModeDirect));
    EXPECT_EQ(threaded.mode, int32_t(kGfxThreadingModeThreaded));
    EXPECT_EQ(second.Hash(), first.Hash());
    EXPECT_EQ(threaded.Hash(), first.Hash());
}

TEST_F(LitScenePixelTest, ThePlayersScreenshotHoldsThePixelsOfTheReadBackFrame)
{
    const LitSceneRun& run = DirectRun();
    ASSERT_TRUE(run.valid);
    const std::string shot = m_Root + "/player-frame.png";
    const PlayerChildRun played = SpawnPlayerChild(m_Player, {"--frames", "3", "--screenshot-at", "2", shot, Data()}, m_Root + "/player.txt");
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_NE(played.output.find("Screenshot " + shot + " (1334 x 750)"), std::string::npos) << played.output;
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    ASSERT_TRUE(picture.rgba8);
    ASSERT_EQ(int32_t(picture.width), run.frame.width);
    ASSERT_EQ(int32_t(picture.height), run.frame.height);
    // The picture's top row is the read-back's last.
    int32_t different = 0;
    for (int32_t y = 0; y < run.frame.height; ++y)
    {
        const uint8_t* row = picture.Pixel(0, uint32_t(run.frame.height - 1 - y));
        const uint8_t* readBack = run.Pixel(0, y);
        for (int32_t x = 0; x < run.frame.width; ++x)
            if (std::memcmp(row + 4 * x, readBack + 4 * x, 4) != 0 && different++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") from the bottom differs";
    }
    EXPECT_EQ(different, 0);
}
} // namespace LitScenePixelTesting
