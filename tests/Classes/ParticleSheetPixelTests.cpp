// The texture-sheet module in the real player: a scene of the test's own (an
// orthographic camera, a burst of resting particles of lifetime 4 at the
// origin) played headless on Mesa's software rasteriser at a fixed 1/30 s
// step. The particles' material samples a 2 x 2 sheet of four flat colours,
// one texel a tile, without filtering, so each frame of the sheet paints the
// whole particle in its tile's colour: frames 15, 45, 75 and 105 fall in the
// four quarters of the lifetime and show the four tiles in the sheet's
// order (top row left to right, then the row below).
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Shell/ShellPNGWriter.h"
#include "tests/Classes/ParticleScenePixelSupport.h"

namespace ParticleSheetPixelTests
{
constexpr float kParticleSize = 2.0f;

const char* const kManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// Object 20 of the assets in place of the flat shader: `_MainTex` at the
// vertices' first UVs.
const char* const kSheetShaderSource = R"({
    "name": "Test/SheetTexture",
    "properties": [{"name": "_MainTex", "type": "Texture", "texture": "white", "dimension": 2}],
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [{"name": "UNLIT", "state": {"zTest": 4, "zWrite": 1, "cull": 0},
        "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 vs_TEXCOORD0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n    vs_TEXCOORD0 = in_TEXCOORD0;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform highp sampler2D _MainTex;\nin highp vec2 vs_TEXCOORD0;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);\n}\n#endif\n"}]}]
})";

// The sheet's tiles as the picture shows them, top row first.
const uint8_t kTiles[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

std::string TileText(int tile)
{
    return std::to_string(kTiles[tile][0]) + "," + std::to_string(kTiles[tile][1]) + "," + std::to_string(kTiles[tile][2]);
}

// The sheet texture (object 30, point-filtered, clamped), its material (11)
// and the burst with the module on (objects 40 to 43).
std::string Level()
{
    ParticleBurstSource burst{40, 0.0f, 0.0f};
    burst.count = 5;
    burst.lifetime = 4.0f;
    burst.startSize = kParticleSize;
    burst.modules = R"("UVModule": {"enabled": true, "tilesX": 2, "tilesY": 2},)";
    const std::string objects = R"(
    {"id": 30, "class": "Texture2D", "image": "textures/sheet.png",
        "fields": {"m_Name": "Sheet", "m_TextureSettings": {"m_FilterMode": 0, "m_WrapU": 1, "m_WrapV": 1, "m_WrapW": 1}}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Sheet", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_TexEnvs": [{"first": "_MainTex", "second": {"m_Texture": {"ref": 30}, "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}]}}})";
    return ParticleSceneLevel(objects + "," + ParticleBurstSystem(burst));
}

class ParticleSheetPixelTest : public ParticleScenePixelTest
{
protected:
    // The sheet's PNG bytes, read back from a file the shell's writer made.
    std::string SheetImage()
    {
        uint8_t rgba[16];
        for (int tile = 0; tile < 4; ++tile)
            for (int c = 0; c < 4; ++c)
                rgba[tile * 4 + c] = kTiles[tile][c];
        const std::string path = m_Root + "/sheet.png";
        char error[256] = {};
        EXPECT_TRUE(ShellWritePNG(path.c_str(), rgba, 2, 2, error, sizeof(error))) << error;
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_F(ParticleSheetPixelTest, RestingParticlesShowTheFourTilesOfTheSheetInTurnOverTheirLifetime)
{
    std::vector<std::pair<std::string, std::string>> sources = ParticleSceneSources(kManagers, Level(), kSheetShaderSource);
    sources.emplace_back("textures/sheet.png", SheetImage());
    const std::string data = BuildScene(sources);
    ASSERT_FALSE(HasFailure());

    // One run, a shot in each quarter of the lifetime: the start-up's three
    // updates come before frame 0, so frame n shows an age of (n + 2) / 30 s.
    const int frames[4] = {15, 45, 75, 105};
    std::vector<std::string> arguments = {"--frames", "106", "--fixed-dt", "0.0333333"};
    for (const int frame : frames)
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(frame), m_Root + "/frame" + std::to_string(frame) + ".png"});
    arguments.push_back(data);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const PlayerChildRun run = SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout", m_Root + "/stderr");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    const float half = 0.5f * kParticleSize, margin = 3.0f / kParticleScenePixelsPerUnit;
    for (int tile = 0; tile < 4; ++tile)
    {
        SCOPED_TRACE("frame " + std::to_string(frames[tile]));
        PNGPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/frame" + std::to_string(frames[tile]) + ".png", picture, error)) << error;
        ASSERT_EQ(picture.width, 1334u);
        ASSERT_EQ(picture.height, 750u);
        // The whole particle in the tile's colour, the background just outside it.
        for (const float x : {-half + margin, 0.0f, half - margin})
            for (const float y : {-half + margin, 0.0f, half - margin})
                EXPECT_EQ(ParticleScenePixel(picture, x, y), TileText(tile)) << "at " << x << ", " << y;
        EXPECT_EQ(ParticleScenePixel(picture, half + margin, 0.0f), kParticleSceneBackground);
        EXPECT_EQ(ParticleScenePixel(picture, 0.0f, -half - margin), kParticleSceneBackground);
    }
}
} // namespace ParticleSheetPixelTests
