// The planet scene's impact explosive in the player's pictures: before its
// burst plays no pixel of its start colour lies where its particles can
// reach, while it plays many do.
#include <algorithm>
#include <cmath>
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
    const JsonValue* cameraTransform = ComponentOf(scene, "Main Camera", "Transform");
    const JsonValue* zoom = ComponentOf(scene, "Main Camera", "KavexBehaviour");
    const JsonValue* pivot = ComponentOf(scene, "CameraPivot", "Transform");
    if (!emitter || !system || !cameraTransform || !zoom || !pivot || Fields(emitter)->Find("m_Father") ||
        Fields(cameraTransform)->Find("m_LocalRotation") || Fields(pivot)->Find("m_LocalRotation") || Fields(pivot)->Find("m_Father"))
    {
        error = "the planet scene has no top-level impact explosive and unrotated camera under its pivot";
        return false;
    }
    const JsonValue* initial = Fields(system)->Find("InitialModule");
    const JsonValue* color = initial ? initial->Find("startColor") : nullptr;
    const JsonValue* shape = Fields(system)->Find("ShapeModule");
    if (!initial || !color || !color->Find("maxColor") || !shape || !shape->Find("radius"))
    {
        error = "the impact explosive has no start colour or shape";
        return false;
    }
    const double reach = Number(shape, "radius", "value", 1.0) +
                         Number(initial, "startSpeed", "scalar", 5.0) * Number(initial, "startLifetime", "scalar", 5.0) +
                         0.71 * Number(initial, "startSize", "scalar", 1.0);
    const ScenePoint centre = LocalPosition(emitter);
    const ScenePoint local = LocalPosition(cameraTransform), base = LocalPosition(pivot);
    const ScenePoint eye{local.x + base.x, local.y + base.y, local.z + base.z};
    const double fieldOfView = Number(Fields(zoom), "Zoom", nullptr, 60.0);
    double left = kScreenWidth, top = kScreenHeight, right = 0.0, bottom = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const ScenePoint at{centre.x + (corner & 1 ? reach : -reach), centre.y + (corner & 2 ? reach : -reach),
                            centre.z + (corner & 4 ? reach : -reach)};
        double x = 0.0, y = 0.0;
        ProjectToScreen(at, eye, fieldOfView, x, y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    view.rect = {std::max(0, static_cast<int>(std::floor(left))), std::max(0, static_cast<int>(std::floor(top))),
                 std::min(kScreenWidth, static_cast<int>(std::ceil(right))), std::min(kScreenHeight, static_cast<int>(std::ceil(bottom)))};
    const char* channels[3] = {"r", "g", "b"};
    for (int c = 0; c < 3; ++c)
        view.color[c] = static_cast<uint8_t>(std::lround(std::clamp(Number(color, "maxColor", channels[c], 0.0), 0.0, 1.0) * 255.0));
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
} // namespace ParticleEffectsTests
