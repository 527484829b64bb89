// Particles in the real player: scenes of the test's own (an orthographic
// camera, particle systems at rest), played headless on Mesa's software
// rasteriser on a fixed clock. A burst of 20 white particles with gravity
// modifier 1 falls under the physics manager's gravity: in frame 15 it is
// white where the step rule puts it and the emitter's place shows the
// background; a second system with a start delay of 1 s shows nothing yet.
// White particles coloured black to white over their lifetime and sized by
// the default ramp show, half way through their lives, grey quads half
// their start size wide.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
constexpr int kShotFrame = 15;
// The time manager's delta before real frame times, and below the
// particles' longest step: one step of the same length in every update.
constexpr float kFrameSeconds = 0.02f;
constexpr float kGravity = 20.0f; // the physics manager's, far from the standard 9.81
constexpr float kParticleSize = 0.4f;
constexpr float kPixelsPerUnit = 75.0f; // orthographic half height 5 over 750 pixels
constexpr float kEmitterX = -3.0f, kEmitterY = 2.0f;
constexpr float kDelayedX = 3.0f;

const char* const kParticlePixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"},
            {"id": 21, "source": "shaders/VertexColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

// An unlit shader whose pixels take the vertices' colours.
const char* const kVertexColorShader = R"({
    "name": "Test/VertexColor",
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [{"name": "UNLIT", "state": {"zTest": 4, "zWrite": 1, "cull": 0},
        "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nout mediump vec4 vs_COLOR0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n    vs_COLOR0 = in_COLOR0;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nin mediump vec4 vs_COLOR0;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    SV_Target0 = vs_COLOR0;\n}\n#endif\n"}]}]
})";

const char* const kParticlePixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 10, "class": "PhysicsManager", "fields": {"m_Gravity": {"x": 0, "y": -20, "z": 0}}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kParticlePixelPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// A world-space system at (x, y) emitting one burst at the cycle's start,
// after the start delay, drawn with material `material`: its initial module
// and further modules as given.
std::string ParticleSystemObjects(int id, float x, float y, float startDelay, int bursted, const std::string& initial,
                                  const std::string& modules, int material)
{
    const std::string gameObject = std::to_string(id), transform = std::to_string(id + 1), system = std::to_string(id + 2),
                      renderer = std::to_string(id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "z": 0}}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": true, "moveWithTransform": 1, "startDelay": {"scalar": )" +
           std::to_string(startDelay) + R"(},
        "InitialModule": )" + initial + R"(,
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": )" + std::to_string(bursted) + R"(}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false})" + modules + R"(}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, "m_Materials": [{"ref": )" + std::to_string(material) + R"(}]}})";
}

// A burst of 20 white particles at rest that gravity pulls on.
std::string BurstSystem(int id, float x, float y, float startDelay)
{
    return ParticleSystemObjects(id, x, y, startDelay, 20,
                                 R"({"startLifetime": {"scalar": 100}, "startSpeed": {"scalar": 0}, "startSize": {"scalar": 0.4},
            "gravityModifier": {"scalar": 1}, "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 1, "b": 1, "a": 1}}})",
                                 "", 11);
}

// An orthographic camera 10 units back (half height 5) clearing to
// (0.2, 0.4, 0.6); a white material on the unlit shader (11) and one on the
// vertex colours (12).
std::string CameraAndMaterials()
{
    return R"(
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
        "orthographic": true, "orthographic size": 5}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "White", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
    {"id": 12, "class": "Material", "fields": {"m_Name": "VertexColours", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 21}}},)";
}

// The camera and the two bursts.
std::string ParticlePixelLevel()
{
    return "[" + CameraAndMaterials() + BurstSystem(20, kEmitterX, kEmitterY, 0.0f) + "," + BurstSystem(30, kDelayedX, kEmitterY, 1.0f) +
           "\n]";
}

// The camera and one white particle at (kFadingX, kFadingY), at rest, living
// kFadingLifetime seconds, coloured black to white over its life and sized
// by the default ramp.
constexpr float kFadingX = 1.0f, kFadingY = -1.0f;
constexpr float kFadingLifetime = 2.0f;
constexpr float kFadingSize = 1.6f; // 120 pixels at the end of its life
std::string FadingLevel()
{
    const std::string initial = R"({"startLifetime": {"scalar": )" + std::to_string(kFadingLifetime) + R"(}, "startSpeed": {"scalar": 0},
            "startSize": {"scalar": )" + std::to_string(kFadingSize) + R"(},
            "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 1, "b": 1, "a": 1}}})";
    const std::string modules = R"(,
        "ColorModule": {"enabled": true, "gradient": {"minMaxState": 1, "maxGradient": {"key0": {"r": 0, "g": 0, "b": 0, "a": 1},
            "key1": {"r": 1, "g": 1, "b": 1, "a": 1}, "ctime0": 0, "ctime1": 65535, "atime0": 0, "atime1": 65535,
            "m_NumColorKeys": 2, "m_NumAlphaKeys": 2}}},
        "SizeModule": {"enabled": true})";
    return "[" + CameraAndMaterials() + ParticleSystemObjects(40, kFadingX, kFadingY, 0.0f, 1, initial, modules, 12) + "\n]";
}

// How far the burst has fallen after the steps that followed its birth (at
// rest, at the end of its system's first step): each step first adds gravity
// times the step to the velocity and then moves by velocity times the step.
float FallenDistance(int steps)
{
    float velocity = 0.0f, fallen = 0.0f;
    for (int step = 0; step < steps; ++step)
    {
        velocity += kGravity * kFrameSeconds;
        fallen += velocity * kFrameSeconds;
    }
    return fallen;
}

class ParticlePixelTest : public ContentScenePixelTest
{
};

TEST_F(ParticlePixelTest, ABurstFallsByTheStepRuleUnderThePhysicsGravityAndADelayedOneShowsNothingYet)
{
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", ParticlePixelLevel()},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")},
                                         {"shaders/VertexColor.shader.json", kVertexColorShader}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, kShotFrame, "0.02"));
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);
    const std::string white = "255,255,255", background = "51,102,153";
    auto pixelAt = [&](float x, float y) {
        return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kPixelsPerUnit)), int(std::lround(375.0f + y * kPixelsPerUnit)));
    };
    // The systems play from the player's start-up, whose three updates come
    // before frame 0 (the first emits the burst); frame n shows n more.
    const float centre = kEmitterY - FallenDistance(2 + kShotFrame);
    const float half = 0.5f * kParticleSize, margin = 2.0f / kPixelsPerUnit;
    SCOPED_TRACE("centre " + std::to_string(centre));
    EXPECT_EQ(pixelAt(kEmitterX, centre), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half - margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half + margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half + margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half - margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, kEmitterY), background) << "the burst has left its emitter";
    EXPECT_EQ(pixelAt(kDelayedX, kEmitterY), background) << "the delayed system has not started";
    EXPECT_EQ(pixelAt(kDelayedX, centre), background);
}

TEST_F(ParticlePixelTest, HalfWayThroughItsLifeAParticleIsGreyAndHalfItsStartSize)
{
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", FadingLevel()},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")},
                                         {"shaders/VertexColor.shader.json", kVertexColorShader}});
    // Born in the first of the player's three start-up updates, it has lived
    // their last two (0.02 s each) and then one step a frame: 1 s at frame 30.
    constexpr int kFrame = 30;
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, kFrame, "0.032"));
    auto pixelAt = [&](float dx, float dy) {
        const uint8_t* p = picture.Pixel(uint32_t(std::lround(667.0f + kFadingX * kPixelsPerUnit + dx)),
                                         picture.height - 1 - uint32_t(std::lround(375.0f + kFadingY * kPixelsPerUnit + dy)));
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> centre = pixelAt(0.0f, 0.0f);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 127, 2) << "white times the tint at half life, channel " << channel;
    // Half the start size across: its edges half of that from the centre.
    const float half = 0.5f * 0.5f * kFadingSize * kPixelsPerUnit;
    const std::vector<int> background = {51, 102, 153};
    for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}})
    {
        EXPECT_EQ(pixelAt(dx * (half - 1.0f), dy * (half - 1.0f)), centre) << dx << " " << dy << ": inside the edge";
        EXPECT_EQ(pixelAt(dx * (half + 1.0f), dy * (half + 1.0f)), background) << dx << " " << dy << ": outside it";
    }
}
} // namespace
