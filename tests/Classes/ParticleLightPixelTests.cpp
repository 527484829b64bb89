// The lights module in the real player: the lit test scene with its sun and
// its lamp off, the lamp (disabled) the template of a particle system whose
// one resting particle floats where the lamp stands. The ground around the
// lamp's place is lit by the particle's light as the lamp would light it; the
// ground under a second resting particle, whose system has no lights module,
// takes only the ambient light.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/Support/LitSceneContent.h"
#include "tests/Support/LitSceneLighting.h"

namespace ParticleLightPixelTests
{
// The unlit particle's place, far beyond the lamp's reach.
const Vector3f kDarkParticle(5.0f, 1.2f, -5.5f);
constexpr int32_t kTolerance = 4;
// Pixels kept clear of every surface's edge.
constexpr float kEdgeMargin = 1.5f;

// A world-space system of objects id to id + 3 at the point, holding one
// particle at rest (smaller than a pixel, drawn by no material), and the
// further fields given (each followed by a comma).
std::string RestingParticle(int id, const Vector3f& at, const std::string& modules)
{
    auto number = [](float v) { return std::to_string(v); };
    const std::string g = std::to_string(id), t = std::to_string(id + 1), s = std::to_string(id + 2), r = std::to_string(id + 3);
    return R"(    {"id": )" + g + R"(, "class": "GameObject", "fields": {"m_Name": "Spark", "m_IsActive": 1, "m_Component": [{"component": {"ref": )" + t +
           R"(}}, {"component": {"ref": )" + s + R"(}}, {"component": {"ref": )" + r + R"(}}]}},
    {"id": )" + t + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + g + R"(}, "m_LocalPosition": {"x": )" + number(at.x) +
           R"(, "y": )" + number(at.y) + R"(, "z": )" + number(at.z) + R"(}}},
    {"id": )" + s + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + g + R"(}, "lengthInSec": 5, "looping": true,
        "playOnAwake": true, "moveWithTransform": 1, "startDelay": {"scalar": 0}, )" + modules + R"(
        "InitialModule": {"startLifetime": {"scalar": 100}, "startSpeed": {"scalar": 0}, "startSize": {"scalar": 0.001}},
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": 1}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": )" + r + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + g + R"(}, "m_Enabled": true, "m_Materials": []}},
)";
}

class ParticleLightPixelTest : public ContentScenePixelTest
{
protected:
    // The lit scene without its lights, and the two particles.
    std::vector<std::pair<std::string, std::string>> Sources()
    {
        LitSceneGameSources game;
        std::string error;
        EXPECT_TRUE(ReadLitSceneGameSources(game, error)) << error;
        std::vector<std::pair<std::string, std::string>> files = MakeLitSceneSources(m_Scene, game);
        for (auto& [name, text] : files)
        {
            if (name != "level0.json")
                continue;
            // The lamp (object 32) is the template; "range" off: the light's range is the lamp's.
            const std::string lit = RestingParticle(
                200, m_Scene.pointPosition, R"("LightsModule": {"enabled": true, "ratio": 1, "light": {"ref": 32}, "range": false, "color": false},)");
            const std::string dark = RestingParticle(210, kDarkParticle, "");
            // After the level's last object, which takes a comma now; the new last takes none.
            std::string objects = lit + dark;
            objects.erase(objects.size() - 2, 1);
            text.insert(text.rfind(']'), ",\n" + objects);
        }
        return files;
    }
    LitScene MakeScene() const
    {
        LitScene scene = MakeLitTestScene();
        scene.sunIntensity = 0.0f;
        scene.pointEnabled = false;
        return scene;
    }
    const LitScene m_Scene = MakeScene();
};

TEST_F(ParticleLightPixelTest, AParticleLightLightsTheGroundAsItsTemplateWouldAndWithoutTheModuleOnlyAmbientRemains)
{
    PNGPicture picture;
    const std::string data = BuildScene(Sources());
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, 2));
    ASSERT_EQ(picture.width, uint32_t(m_Scene.width));
    ASSERT_EQ(picture.height, uint32_t(m_Scene.height));
    LitScene dark = m_Scene;
    dark.pointPosition = kDarkParticle;
    int32_t lit = 0, ambient = 0, wrong = 0;
    for (int32_t y = 0; y < m_Scene.height; y += 3)
        for (int32_t x = 0; x < m_Scene.width; x += 3)
        {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const LitSceneHit hit = TraceLitScene(m_Scene, cx, cy);
            if (hit.surface != 0)
                continue;
            bool inside = true;
            for (const float dx : {-kEdgeMargin, kEdgeMargin})
                for (const float dy : {-kEdgeMargin, kEdgeMargin})
                    inside = inside && TraceLitScene(m_Scene, cx + dx, cy + dy).surface == 0;
            if (!inside)
                continue;
            const Vector3f point = LitScenePointTerm(m_Scene, hit);
            const bool nearLit = std::max({point.x, point.y, point.z}) > 40.0f / 255.0f;
            const bool underDark = std::hypot(hit.position.x - kDarkParticle.x, hit.position.z - kDarkParticle.z) < 1.5f;
            if (!nearLit && !underDark)
                continue;
            const Vector3f expected = LitSceneAmbientTerm(m_Scene, hit) + (nearLit ? point : Vector3f(0.0f, 0.0f, 0.0f));
            (nearLit ? lit : ambient) += 1;
            const uint8_t* p = picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y));
            const float want[3] = {expected.x, expected.y, expected.z};
            for (int c = 0; c < 3; ++c)
            {
                const int32_t byte = int32_t(std::lround(std::clamp(want[c], 0.0f, 1.0f) * 255.0f));
                if (std::abs(int32_t(p[c]) - byte) > kTolerance)
                {
                    if (wrong++ < 10)
                        ADD_FAILURE() << (nearLit ? "lit" : "ambient") << " ground pixel (" << x << ", " << y << ") from the bottom: (" << int(p[0])
                                      << ", " << int(p[1]) << ", " << int(p[2]) << "), computed channel " << c << " " << byte;
                    break;
                }
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 500) << "the particle's light reaches the ground around it";
    EXPECT_GT(ambient, 100);
}
} // namespace ParticleLightPixelTests
