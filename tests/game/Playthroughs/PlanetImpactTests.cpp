// The planet scene's bodies in the real player, watched at every fixed step
// through the planet-effects run: the impact explosive's projectile falls
// onto the planet's colliders and stops there, and the fire spreader's
// burning debris moves its fire onto the planet's surface, where fire
// particles appear. Where things
// start and how large the planet is come from the scene's source.
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace PlanetImpactTests
{
using namespace SceneContent;

constexpr float kStep = 0.02f;
constexpr float kGravityStep = 9.81f * kStep * kStep;
// The planet script's base radius when the scene leaves it alone.
constexpr double kScriptBaseRadius = 64.0;

struct Sample
{
    int step = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    // The projectile's hasImpacted, or the number of fire particles alive.
    int last = 0;

    double Radius() const { return std::sqrt(x * x + y * y + z * z); }
};

// Where the scene puts the explosive, its launch and the planet.
struct PlanetScene
{
    ScenePoint explosive;
    double launchSpeed = 0.0;
    ScenePoint planet;
    double baseRadius = kScriptBaseRadius;
    ScenePoint fire;
};

bool ReadPlanetScene(const std::string& source, PlanetScene& scene, std::string& error)
{
    JsonValue content;
    if (!ReadSceneSource(source, "Planet.json", content, error))
        return false;
    const JsonValue* explosive = ComponentOf(content, "ImpactExplosive", "Transform");
    const JsonValue* script = ComponentOf(content, "ImpactExplosive", "KavexBehaviour");
    const JsonValue* planet = ComponentOf(content, "Planet", "Transform");
    const JsonValue* planetScript = ComponentOf(content, "Planet", "KavexBehaviour");
    const JsonValue* fire = ComponentOf(content, "FireParticles", "Transform");
    if (!explosive || !script || !planet || !planetScript || !fire || Fields(explosive)->Find("m_Father") || Fields(planet)->Find("m_Father"))
    {
        error = "the planet scene has no top-level impact explosive and planet, or no fire particles";
        return false;
    }
    scene.explosive = LocalPosition(explosive);
    scene.launchSpeed = Number(Fields(script), "launchSpeed", nullptr, 0.0);
    scene.planet = LocalPosition(planet);
    scene.baseRadius = Number(Fields(planetScript), "baseRadius", nullptr, kScriptBaseRadius);
    scene.fire = LocalPosition(fire);
    return true;
}

class PlaythroughPlanetImpactTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        // The reference fields hold the impact explosive's object and the
        // fire spreader's fire particles (ids 700 and 740 of the planet scene).
        return {BundleProbe{"BodyProbe", "Planet.json", "BodyProbe", "controllerObject", 700},
                BundleProbe{"FireProbe", "Planet.json", "FireProbe", "controllerObject", 740}};
    }

    static std::vector<std::string> Lines(const PlaythroughRun& run, const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::istringstream output(run.child.output);
        for (std::string line; std::getline(output, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    static std::vector<Sample> Samples(const std::vector<std::string>& lines)
    {
        std::vector<Sample> samples;
        for (const std::string& line : lines)
        {
            Sample sample;
            std::istringstream in(line);
            in >> sample.step >> sample.x >> sample.y >> sample.z >> sample.last;
            EXPECT_FALSE(in.fail()) << line;
            samples.push_back(sample);
        }
        return samples;
    }
};

// Named to run with the planet-effects playthrough.
TEST_F(PlaythroughPlanetImpactTest, PlanetEffectsDropTheProjectileOntoThePlanetOnceWithoutTunnellingAndDebrisSetFireOnTheSurface)
{
    PlanetScene scene;
    std::string error;
    ASSERT_TRUE(ReadPlanetScene(m_Source, scene, error)) << error;
    const PlaythroughRun run = Play({"--seed", "1", "--input", Script("planet-effects.txt")}, FreshDataHome());
    ExpectCleanRun(run);
    const std::vector<std::string> bodyLines = Lines(run, "probe BodyProbe: body ");
    const std::vector<std::string> fireLines = Lines(run, "probe FireProbe: fire ");
    const std::vector<Sample> body = Samples(bodyLines);
    const std::vector<Sample> fire = Samples(fireLines);
    ASSERT_GT(body.size(), 50u) << run.child.output;
    ASSERT_GT(fire.size(), 100u) << run.child.output;

    // The impact: hasImpacted turns true at one step and stays true.
    size_t impact = 0;
    while (impact < body.size() && !body[impact].last)
        ++impact;
    ASSERT_LT(impact, body.size()) << "the projectile never impacted";
    ASSERT_GT(impact, 2u);
    for (size_t i = impact; i < body.size(); ++i)
        EXPECT_EQ(body[i].last, 1) << bodyLines[i];

    // Before it: free fall straight down from the explosive, one line per
    // fixed step, every second difference g dt² but the launch's.
    EXPECT_NEAR(body[0].x, scene.explosive.x, 1e-4);
    EXPECT_NEAR(body[0].z, scene.explosive.z, 1e-4);
    int launches = 0;
    for (size_t i = 0; i < impact; ++i)
    {
        SCOPED_TRACE(bodyLines[i]);
        EXPECT_EQ(body[i].step, body[0].step + static_cast<int>(i));
        EXPECT_NEAR(body[i].x, scene.explosive.x, 1e-4);
        EXPECT_NEAR(body[i].z, scene.explosive.z, 1e-4);
        if (i < 2)
            continue;
        const double drop = body[i - 1].y - body[i].y;
        const double previousDrop = body[i - 2].y - body[i - 1].y;
        if (drop - previousDrop > 0.1)
        {
            ++launches;
            EXPECT_NEAR(drop, (scene.launchSpeed + 9.81 * kStep) * kStep, 0.01);
            EXPECT_NEAR(static_cast<double>(i) * kStep, 1.0, 0.1) << "about a second into the scene";
            continue;
        }
        EXPECT_NEAR(drop - previousDrop, kGravityStep, 1e-4);
    }
    EXPECT_EQ(launches, 1);

    // At and after it: slower than 2 m/s, and never deep in the planet.
    ASSERT_LT(impact + 1, body.size()) << "the projectile outlives its impact by a few steps";
    for (size_t i = impact + 1; i < body.size(); ++i)
    {
        const double dx = body[i].x - body[i - 1].x, dy = body[i].y - body[i - 1].y, dz = body[i].z - body[i - 1].z;
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz) / kStep, 2.0) << bodyLines[i];
    }
    for (size_t i = 0; i < body.size(); ++i)
    {
        const Sample& s = body[i];
        const double dx = s.x - scene.planet.x, dy = s.y - scene.planet.y, dz = s.z - scene.planet.z;
        EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.9 * scene.baseRadius) << "tunnelled: " << bodyLines[i];
    }

    // The fire stays where the scene put it until burning debris first
    // touches the planet; then it sits on the planet's surface.
    size_t moved = 0;
    while (moved < fire.size() && std::fabs(fire[moved].x - scene.fire.x) + std::fabs(fire[moved].y - scene.fire.y) +
                                          std::fabs(fire[moved].z - scene.fire.z) < 1e-4)
        ++moved;
    ASSERT_LT(moved, fire.size()) << "no debris set fire";
    EXPECT_GT(moved, 0u);
    const double dx = fire[moved].x - scene.planet.x, dy = fire[moved].y - scene.planet.y, dz = fire[moved].z - scene.planet.z;
    const double fireRadius = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_GE(fireRadius, 0.9 * scene.baseRadius) << fireLines[moved];
    EXPECT_LE(fireRadius, 1.1 * scene.baseRadius) << fireLines[moved];
    // No fire particle lives before the debris touches the planet; they appear once it has.
    for (size_t i = 0; i < moved; ++i)
        EXPECT_EQ(fire[i].last, 0) << fireLines[i];
    size_t burning = moved;
    while (burning < fire.size() && fire[burning].last <= 0)
        ++burning;
    ASSERT_LT(burning, fire.size()) << "no fire particle appeared after the debris touched the planet";
    EXPECT_LE(fire[burning].step - fire[moved].step, 5) << "they appear within a few steps: " << fireLines[burning];

    const PlaythroughRun again = Play({"--seed", "1", "--input", Script("planet-effects.txt")}, FreshDataHome());
    EXPECT_EQ(Lines(again, "probe BodyProbe: body "), bodyLines);
    EXPECT_EQ(Lines(again, "probe FireProbe: fire "), fireLines);
}
} // namespace PlanetImpactTests
