// The planet scene's particle effects in the player's pictures, from one run
// of planet-effects: no frame shows the error shader's magenta (the falling
// debris' trails have a material of their own); the impact explosive's burst
// shows nowhere before it plays and then as soft particles (many blended
// shades of its warm colours, not flat squares of one); the fire spreader's
// fire, once burning debris has lit it, covers tens of pixels in fire colours
// and flickers for the spreader's whole lifetime as the scene sets it, and
// its smoke rises above it, translucent over the planet.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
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

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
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

// How far a system's particles can get from its emitter: the shape's radius,
// the largest start speed times the longest lifetime, the gravity the
// modifier gives over that lifetime and the size margin of its bounds.
double SystemReach(const JsonValue* system)
{
    const JsonValue* initial = Fields(system) ? Fields(system)->Find("InitialModule") : nullptr;
    const JsonValue* shape = Fields(system) ? Fields(system)->Find("ShapeModule") : nullptr;
    if (!initial || !shape)
        return -1.0;
    const double lifetime = Number(initial, "startLifetime", "scalar", 5.0);
    return Number(shape, "radius", "value", 1.0) + Number(initial, "startSpeed", "scalar", 5.0) * lifetime +
           std::fabs(Number(initial, "gravityModifier", "scalar", 0.0)) * 9.81 * lifetime * lifetime * 0.5 +
           0.71 * Number(initial, "startSize", "scalar", 1.0);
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

// The pixels within any of some rectangles.
class ScreenMask
{
public:
    explicit ScreenMask(const std::vector<ScreenRect>& rects) : m_Inside(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0)
    {
        for (const ScreenRect& rect : rects)
            for (int y = rect.top; y < rect.bottom; ++y)
                std::fill(m_Inside.begin() + y * kScreenWidth + rect.left, m_Inside.begin() + y * kScreenWidth + rect.right, 1);
    }
    bool operator()(int x, int y) const { return m_Inside[static_cast<size_t>(y) * kScreenWidth + x] != 0; }

private:
    std::vector<uint8_t> m_Inside;
};

// The error shader's opaque magenta.
bool IsErrorMagenta(const uint8_t* pixel)
{
    return pixel[0] >= 250 && pixel[1] <= 5 && pixel[2] >= 250;
}

// Yellow, orange and red, bright: what the burst and the fire draw, and
// nothing else of the scene (its sky and planet are blue, grey and white,
// the trails a pale blend).
bool IsFireColoured(const uint8_t* pixel)
{
    return pixel[0] >= 170 && pixel[0] - pixel[2] >= 100 && pixel[1] < pixel[0];
}

// Whether the pixel is the earlier one seen through the grey at some
// coverage between 0.1 and 0.9: the same coverage on every channel that
// differs enough between the two to measure it.
bool IsSeenThroughGrey(const uint8_t* now, const uint8_t* before, double grey)
{
    double coverage = -1.0;
    for (int c = 0; c < 3; ++c)
    {
        const double span = grey - before[c];
        if (std::fabs(span) <= 40.0)
            continue;
        const double measured = (now[c] - before[c]) / span;
        if (coverage >= 0.0 && std::fabs(measured - coverage) > 0.08)
            return false;
        coverage = coverage < 0.0 ? measured : coverage;
    }
    if (coverage < 0.1 || coverage > 0.9)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(now[c] - (before[c] + coverage * (grey - before[c]))) > 6.0)
            return false;
    return true;
}

// What the fire-coloured pixels of a picture within some rectangles cover.
struct FireArea
{
    int pixels = 0;
    int width = 0; // from the leftmost to the rightmost fire-coloured column
    int top = kScreenHeight;
    std::set<uint32_t> shades;
};

template <class Inside>
FireArea MeasureFire(const PNGPicture& picture, Inside inside)
{
    FireArea area;
    int left = kScreenWidth, right = -1;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
        {
            const uint8_t* pixel = picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (!inside(x, y) || !IsFireColoured(pixel))
                continue;
            ++area.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            area.top = std::min(area.top, y);
            area.shades.insert(uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2]);
        }
    area.width = right >= left ? right - left + 1 : 0;
    return area;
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

bool Apart(const ScenePoint& a, const ScenePoint& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1e-4;
}

// The scene loads at frame 20 and steps 0.02 s at a time, 1/30 s a frame:
// the fixed step by which frame n is drawn.
int StepOfFrame(int frame)
{
    return (frame - 19) * 5 / 3 + 2;
}

TEST_F(PlaythroughFireTest, PlanetEffectsDrawNoErrorShaderASoftBurstAndAFireThatBurnsFlickersAndSmokesForTheSpreadersLifetime)
{
    JsonValue scene;
    std::string error;
    ASSERT_TRUE(ReadSceneSource(m_Source, "Planet.json", scene, error)) << error;
    SceneCamera camera;
    ASSERT_TRUE(ReadSceneCamera(scene, camera)) << "the planet scene's camera is unrotated under its pivot";
    const JsonValue* explosive = ComponentOf(scene, "ImpactExplosive", "Transform");
    const JsonValue* spreader = ComponentOf(scene, "FireSpreader", "KavexBehaviour");
    const JsonValue* smokeSystem = ComponentOf(scene, "SmokeParticles", "ParticleSystem");
    ASSERT_TRUE(explosive && !Fields(explosive)->Find("m_Father") && spreader && smokeSystem) << "the scene's explosive, spreader and smoke";
    const double burstReach = SystemReach(ComponentOf(scene, "ImpactExplosive", "ParticleSystem"));
    const double fireReach = SystemReach(ComponentOf(scene, "FireParticles", "ParticleSystem"));
    const double smokeReach = SystemReach(smokeSystem);
    ASSERT_GT(burstReach, 0.0);
    ASSERT_GT(fireReach, 0.0);
    ASSERT_GT(smokeReach, 0.0);
    const JsonValue* smokeInitial = Fields(smokeSystem)->Find("InitialModule");
    const double greyChannel = 255.0 * Number(smokeInitial ? smokeInitial->Find("startColor") : nullptr, "maxColor", "r", -1.0);
    ASSERT_GE(greyChannel, 0.0) << "the smoke's grey start colour";
    // The spreader burns (throws debris and keeps its fire going) for its
    // lifetime from its first update, the frame after the scene loads.
    const double lifetime = Number(Fields(spreader), "lifetime", nullptr, 2.0);
    const int lastBurning = 21 + static_cast<int>(lifetime * 30.0) - 3;

    // The scene starts at frame 20; the burst plays half a second in; the
    // debris fall from the first frames on. Frames 100 and 101 show the
    // flicker; the last shot is a few frames before the lifetime ends.
    const int reference = 21, beforeBurst = 29, burst = 44;
    const std::vector<int> frames = {reference, beforeBurst, burst, 60, 84, 100, 101, (100 + lastBurning) / 2, lastBurning};
    std::vector<std::string> arguments = {"--seed", "1", "--input", Script("planet-effects.txt")};
    for (const int frame : frames)
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(frame), m_Root + "/shot" + std::to_string(frame) + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    std::map<int, PNGPicture> shots;
    for (const int frame : frames)
    {
        PNGPicture& picture = shots[frame];
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/shot" + std::to_string(frame) + ".png", picture, error)) << error;
        ASSERT_EQ(picture.width, static_cast<uint32_t>(kScreenWidth));
        ASSERT_EQ(picture.height, static_cast<uint32_t>(kScreenHeight));
        int magenta = 0;
        for (uint32_t y = 0; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x)
                magenta += IsErrorMagenta(picture.Pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(magenta, 0) << "frame " << frame << " shows the error shader";
    }

    // The burst: nothing of its colours before it plays, then many shades.
    const ScreenRect burstRect = ProjectReach(LocalPosition(explosive), burstReach, camera);
    auto inBurst = [&](int x, int y) { return burstRect.Contains(x, y); };
    EXPECT_EQ(MeasureFire(shots[beforeBurst], inBurst).pixels, 0) << "nothing before the burst";
    const FireArea burstArea = MeasureFire(shots[burst], inBurst);
    EXPECT_GE(burstArea.pixels, 40) << "the burst's particles";
    EXPECT_GE(burstArea.shades.size(), 20u) << "soft particles blend in many shades, flat squares in one";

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
    auto lit = [&](const FirePlace& p) { return Apart(p.at, unlit); };
    const auto first = std::find_if(places.begin(), places.end(), lit);
    ASSERT_NE(first, places.end()) << "no debris lit the fire\n" << run.child.output;
    ASSERT_GT(first->step, StepOfFrame(beforeBurst)) << "the shot before the burst comes before the first ignition";
    ASSERT_LT(first->step + 15, StepOfFrame(100)) << "and the fire burns well before frame 100";

    // Around every place the fire took by a shot, the fire's reach; the
    // smoke rises from the same places.
    auto reachBy = [&](int frame, double reach) {
        std::vector<ScreenRect> rects;
        const FirePlace* previous = nullptr;
        for (const FirePlace& place : places)
        {
            if (!lit(place) || place.step > StepOfFrame(frame))
                continue;
            if (!previous || Apart(previous->at, place.at))
                rects.push_back(ProjectReach(place.at, reach, camera));
            previous = &place;
        }
        return ScreenMask(rects);
    };
    for (const int frame : {100, (100 + lastBurning) / 2, lastBurning})
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const FireArea area = MeasureFire(shots[frame], reachBy(frame, fireReach));
        EXPECT_GE(area.pixels, 150) << "fire colours over an area";
        EXPECT_GE(area.width, 20) << "tens of pixels wide";
        EXPECT_GE(area.shades.size(), 30u) << "many particles, blended";
    }
    const ScreenMask inAnyFire = reachBy(lastBurning, fireReach);
    EXPECT_EQ(MeasureFire(shots[beforeBurst], inAnyFire).pixels, 0) << "no fire colour where the fire will burn before it is lit";

    // The flicker: from one frame to the next, many of the fire's pixels change.
    const ScreenMask flickerArea = reachBy(101, fireReach);
    int changed = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
        {
            if (!flickerArea(x, y))
                continue;
            const uint8_t* now = shots[101].Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            const uint8_t* before = shots[100].Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if ((IsFireColoured(now) || IsFireColoured(before)) && std::abs(now[0] - before[0]) + std::abs(now[1] - before[1]) > 24)
                ++changed;
        }
    EXPECT_GE(changed, 50) << "the fire flickers";

    // The smoke: the scene seen through its grey above the fire, and over the planet.
    const PNGPicture& last = shots[lastBurning];
    const PNGPicture& clear = shots[reference];
    const int fireTop = MeasureFire(last, inAnyFire).top;
    int above = 0, overPlanet = 0;
    const ScreenMask smokeArea = reachBy(lastBurning, smokeReach);
    // The planet is what the reference shows in another colour than the sky in its top left corner.
    const uint8_t* sky = clear.Pixel(0, 0);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
        {
            if (!smokeArea(x, y))
                continue;
            const uint8_t* now = last.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            const uint8_t* before = clear.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (!IsSeenThroughGrey(now, before, greyChannel))
                continue;
            above += y < fireTop ? 1 : 0;
            overPlanet += std::abs(before[0] - sky[0]) + std::abs(before[1] - sky[1]) + std::abs(before[2] - sky[2]) > 30 ? 1 : 0;
        }
    EXPECT_GE(above, 100) << "smoke rises above the fire";
    EXPECT_GE(overPlanet, 100) << "the planet seen through the smoke";
}
} // namespace ParticleEffectsTests
