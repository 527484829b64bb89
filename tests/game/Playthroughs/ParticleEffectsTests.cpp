// The planet scene's particle effects in the player's pictures: before the
// impact explosive's burst plays no pixel of its start colour lies where its
// particles can reach, while it plays many do; the fire spreader's fire and
// smoke show their colours, blended over the scene, where their particles
// can reach from the fire's place once burning debris has lit it, and
// nowhere there before.
#include <algorithm>
#include <cmath>
#include <sstream>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace ParticleEffectsTests
{
using namespace SceneContent;

struct ScreenRect
{
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
};

struct BurstView
{
    ScreenRect rect;
    uint8_t color[3] = {0, 0, 0};
};

// The scene's camera: its eye under its pivot and the field of view its zoom script keeps.
struct SceneCamera
{
    ScenePoint eye;
    double fieldOfView = 60.0;
};

bool ReadSceneCamera(const JsonValue& scene, SceneCamera& camera)
{
    const JsonValue* cameraTransform = ComponentOf(scene, "Main Camera", "Transform");
    const JsonValue* zoom = ComponentOf(scene, "Main Camera", "KavexBehaviour");
    const JsonValue* pivot = ComponentOf(scene, "CameraPivot", "Transform");
    if (!cameraTransform || !zoom || !pivot || Fields(cameraTransform)->Find("m_LocalRotation") || Fields(pivot)->Find("m_LocalRotation") ||
        Fields(pivot)->Find("m_Father"))
        return false;
    const ScenePoint local = LocalPosition(cameraTransform), base = LocalPosition(pivot);
    camera.eye = ScenePoint{local.x + base.x, local.y + base.y, local.z + base.z};
    camera.fieldOfView = Number(Fields(zoom), "Zoom", nullptr, 60.0);
    return true;
}

// How far a system's particles can get from its emitter (the shape's
// radius, start speed times lifetime, the gravity the modifier gives over
// the lifetime and the size margin of its bounds) and its start colour.
struct SystemLook
{
    double reach = 0.0;
    double color[4] = {0.0, 0.0, 0.0, 1.0};
};

bool ReadSystemLook(const JsonValue* system, SystemLook& look)
{
    const JsonValue* initial = Fields(system) ? Fields(system)->Find("InitialModule") : nullptr;
    const JsonValue* color = initial ? initial->Find("startColor") : nullptr;
    const JsonValue* shape = Fields(system) ? Fields(system)->Find("ShapeModule") : nullptr;
    if (!initial || !color || !color->Find("maxColor") || !shape || !shape->Find("radius"))
        return false;
    const double lifetime = Number(initial, "startLifetime", "scalar", 5.0);
    look.reach = Number(shape, "radius", "value", 1.0) + Number(initial, "startSpeed", "scalar", 5.0) * lifetime +
                 std::fabs(Number(initial, "gravityModifier", "scalar", 0.0)) * 9.81 * lifetime * lifetime * 0.5 +
                 0.71 * Number(initial, "startSize", "scalar", 1.0);
    const char* channels[4] = {"r", "g", "b", "a"};
    for (int c = 0; c < 4; ++c)
        look.color[c] = std::clamp(Number(color, "maxColor", channels[c], c == 3 ? 1.0 : 0.0), 0.0, 1.0);
    return true;
}

// The screen rectangle of a cube of half size reach about the centre.
ScreenRect ProjectReach(const ScenePoint& centre, double reach, const SceneCamera& camera)
{
    double left = kScreenWidth, top = kScreenHeight, right = 0.0, bottom = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const ScenePoint at{centre.x + (corner & 1 ? reach : -reach), centre.y + (corner & 2 ? reach : -reach),
                            centre.z + (corner & 4 ? reach : -reach)};
        double x = 0.0, y = 0.0;
        ProjectToScreen(at, camera.eye, camera.fieldOfView, x, y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return {std::max(0, static_cast<int>(std::floor(left))), std::max(0, static_cast<int>(std::floor(top))),
            std::min(kScreenWidth, static_cast<int>(std::ceil(right))), std::min(kScreenHeight, static_cast<int>(std::ceil(bottom)))};
}

// The rectangle on the screen the explosive's particles can reach (a cube
// about the emitter of half size shape radius + speed x lifetime + the size
// margin of its bounds), seen by the scene's camera under its pivot with the
// field of view its zoom script keeps, and the burst's start colour.
bool ExplosiveBurstView(const std::string& source, BurstView& view, std::string& error)
{
    JsonValue scene;
    if (!ReadSceneSource(source, "Planet.json", scene, error))
        return false;
    const JsonValue* emitter = ComponentOf(scene, "ImpactExplosive", "Transform");
    const JsonValue* system = ComponentOf(scene, "ImpactExplosive", "ParticleSystem");
    SceneCamera camera;
    if (!emitter || !system || Fields(emitter)->Find("m_Father") || !ReadSceneCamera(scene, camera))
    {
        error = "the planet scene has no top-level impact explosive and unrotated camera under its pivot";
        return false;
    }
    SystemLook look;
    if (!ReadSystemLook(system, look))
    {
        error = "the impact explosive has no start colour or shape";
        return false;
    }
    view.rect = ProjectReach(LocalPosition(emitter), look.reach, camera);
    for (int c = 0; c < 3; ++c)
        view.color[c] = static_cast<uint8_t>(std::lround(look.color[c] * 255.0));
    return true;
}

// Pixels of the rectangle within the tolerance of the colour on every channel.
int CountNear(const PNGPicture& picture, const ScreenRect& rect, const uint8_t (&color)[3], int tolerance)
{
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
        {
            const uint8_t* pixel = picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(static_cast<int>(pixel[c]) - color[c]) <= tolerance;
            count += near ? 1 : 0;
        }
    return count;
}

TEST_F(PlaythroughTest, ImpactBurstShowsItsStartColourWhereItsParticlesReachOnlyOnceItPlays)
{
    BurstView view;
    std::string error;
    ASSERT_TRUE(ExplosiveBurstView(m_Source, view, error)) << error;
    ASSERT_TRUE(view.rect.left < view.rect.right && view.rect.top < view.rect.bottom) << "the burst is on the screen";
    // The scene starts at frame 20; the burst plays half a second (15 frames)
    // in and lives a second.
    struct Shot
    {
        int frame;
        bool playing;
    };
    const Shot shots[] = {{29, false}, {44, true}};
    std::vector<std::string> arguments = {"--seed", "1", "--input", Script("planet-effects.txt")};
    for (const Shot& shot : shots)
        arguments.insert(arguments.end(),
                         {"--screenshot-at", std::to_string(shot.frame), m_Root + "/burst" + std::to_string(shot.frame) + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    for (const Shot& shot : shots)
    {
        PNGPicture picture;
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/burst" + std::to_string(shot.frame) + ".png", picture, error)) << error;
        ASSERT_EQ(picture.width, static_cast<uint32_t>(kScreenWidth));
        ASSERT_EQ(picture.height, static_cast<uint32_t>(kScreenHeight));
        const int near = CountNear(picture, view.rect, view.color, 6);
        if (shot.playing)
            EXPECT_GE(near, 40) << "frame " << shot.frame << ": the burst's quads";
        else
            EXPECT_EQ(near, 0) << "frame " << shot.frame << ": nothing before the burst";
    }
}
// The fire's witness prints where the fire spreader's fire particles are at
// every fixed step (id 740 of the planet scene: FireParticles).
class PlaythroughFireTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override { return {BundleProbe{"FireProbe", "Planet.json", "FireProbe", "controllerObject", 740}}; }
};

struct FirePlace
{
    int step = 0;
    ScenePoint at;
};

// Pixels of the rectangles where the picture shows the colour (alpha a)
// blended one, one minus source alpha over the earlier picture, once or up to
// five times over, and that changed since it.
int CountBlended(const PNGPicture& picture, const PNGPicture& earlier, const std::vector<ScreenRect>& rects, const double (&color)[4],
                 int tolerance)
{
    int count = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
        {
            const bool inside = std::any_of(rects.begin(), rects.end(),
                                            [&](const ScreenRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
            if (!inside)
                continue;
            const uint8_t* now = picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            const uint8_t* before = earlier.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            bool changed = false;
            for (int c = 0; c < 3; ++c)
                changed = changed || std::abs(static_cast<int>(now[c]) - before[c]) > tolerance;
            bool blended = false;
            double keep = 1.0;
            for (int layers = 1; changed && layers <= 5 && !blended; ++layers)
            {
                keep *= 1.0 - color[3];
                bool near = true;
                for (int c = 0; c < 3; ++c)
                {
                    const double expected = 255.0 * color[c] * (1.0 - keep) + before[c] * keep;
                    near = near && std::fabs(now[c] - expected) <= tolerance;
                }
                blended = near;
            }
            count += blended ? 1 : 0;
        }
    return count;
}

TEST_F(PlaythroughFireTest, PlanetEffectsFireAndSmokeShowTheirColoursAroundTheFireOnlyOnceDebrisLitIt)
{
    JsonValue scene;
    std::string error;
    ASSERT_TRUE(ReadSceneSource(m_Source, "Planet.json", scene, error)) << error;
    SceneCamera camera;
    ASSERT_TRUE(ReadSceneCamera(scene, camera)) << "the planet scene's camera is unrotated under its pivot";
    SystemLook fire, smoke;
    ASSERT_TRUE(ReadSystemLook(ComponentOf(scene, "FireParticles", "ParticleSystem"), fire));
    ASSERT_TRUE(ReadSystemLook(ComponentOf(scene, "SmokeParticles", "ParticleSystem"), smoke));

    // The scene loads at frame 20 and steps 0.02 s at a time; 1/30 s a frame.
    struct Shot
    {
        int frame;
        const char* name;
    };
    const Shot reference{21, "reference"}, before{26, "before"}, after{60, "after"};
    std::vector<std::string> arguments = {"--seed", "1", "--input", Script("planet-effects.txt")};
    for (const Shot& shot : {reference, before, after})
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shot.frame), m_Root + "/" + shot.name + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);

    // Where the fire is at every step: it stays where the scene put it until lit.
    std::vector<FirePlace> places;
    std::istringstream output(run.child.output);
    const std::string prefix = "probe FireProbe: fire ";
    for (std::string line; std::getline(output, line);)
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::istringstream in(line.substr(prefix.size()));
        FirePlace place;
        int count = 0;
        in >> place.step >> place.at.x >> place.at.y >> place.at.z >> count;
        ASSERT_FALSE(in.fail()) << line;
        places.push_back(place);
    }
    const ScenePoint unlit = LocalPosition(ComponentOf(scene, "FireParticles", "Transform"));
    auto lit = [&](const FirePlace& p) { return std::fabs(p.at.x - unlit.x) + std::fabs(p.at.y - unlit.y) + std::fabs(p.at.z - unlit.z) > 1e-4; };
    const auto first = std::find_if(places.begin(), places.end(), lit);
    ASSERT_NE(first, places.end()) << "no debris lit the fire\n" << run.child.output;
    // Frame n is about (n - 20) / 30 s into the scene, 1.67 steps a frame.
    const int beforeStep = (before.frame - 19) * 5 / 3 + 2;
    const int afterStep = (after.frame - 19) * 5 / 3 + 2;
    ASSERT_GT(first->step, beforeStep) << "the earlier shot must come before the first ignition";
    ASSERT_LT(first->step + 15, afterStep) << "and the later one well after it";

    // Around every place the fire took by the later shot, both systems' reach.
    std::vector<ScreenRect> fireRects, smokeRects;
    for (const FirePlace& place : places)
    {
        if (!lit(place) || place.step > afterStep)
            continue;
        fireRects.push_back(ProjectReach(place.at, fire.reach, camera));
        smokeRects.push_back(ProjectReach(place.at, smoke.reach, camera));
    }
    PNGPicture pictures[3];
    const Shot shots[3] = {reference, before, after};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/" + shots[i].name + ".png", pictures[i], error)) << error;
        ASSERT_EQ(pictures[i].width, static_cast<uint32_t>(kScreenWidth));
        ASSERT_EQ(pictures[i].height, static_cast<uint32_t>(kScreenHeight));
    }
    EXPECT_EQ(CountBlended(pictures[1], pictures[0], fireRects, fire.color, 6), 0) << "no fire before it is lit";
    EXPECT_EQ(CountBlended(pictures[1], pictures[0], smokeRects, smoke.color, 6), 0) << "no smoke before it is lit";
    EXPECT_GE(CountBlended(pictures[2], pictures[1], fireRects, fire.color, 6), 15) << "the fire's quads";
    EXPECT_GE(CountBlended(pictures[2], pictures[1], smokeRects, smoke.color, 6), 15) << "the smoke's quads";
}
} // namespace ParticleEffectsTests
