#pragma once
// A small scene of the test's own, written as content sources into a
// temporary folder, built into a bundle by the content tool beside the built
// player, and played headless on Mesa's software rasteriser for a screenshot.
// Tests skip where the player is not named or no GL ES context exists.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Shell/ShellGLContext.h"
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/PNGReader.h"

// An unlit shader source under the given name: every pixel of its pass takes
// the material's "_Color" (white by default); positions only.
inline std::string UnlitColorShaderSource(const std::string& name)
{
    return R"({
    "name": ")" + name + R"(",
    "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [{"name": "UNLIT", "state": {"zTest": 4, "zWrite": 1, "cull": 0},
        "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform mediump vec4 _Color;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    SV_Target0 = _Color;\n}\n#endif\n"}]}]
})";
}

class ContentScenePixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
        m_Player = player;
        char pattern[] = "/tmp/quarn-scene-pixels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // The sources by their path in the content folder ("manifest.json",
    // "shaders/X.shader.json" ...); gives the built Data folder.
    std::string BuildScene(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        namespace fs = std::filesystem;
        const fs::path content = fs::path(m_Root) / "content";
        for (const auto& [path, text] : sources)
        {
            fs::create_directories((content / path).parent_path());
            std::ofstream(content / path) << text;
        }
        const fs::path data = fs::path(m_Root) / "bundle" / "Data";
        const std::string builder = (fs::path(m_Player).parent_path() / "quarn-content").string();
        const PlayerChildRun built =
            SpawnPlayerChild(builder, {content.string(), data.string(), "--compression", "none"}, m_Root + "/build.txt", m_Root + "/build-errors.txt");
        EXPECT_EQ(built.status, 0) << built.output << built.errors;
        return data.string();
    }

    // The player's third frame of the data, on the software rasteriser.
    void Screenshot(const std::string& data, PNGPicture& picture)
    {
        const std::string shot = m_Root + "/frame.png";
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        const PlayerChildRun run =
            SpawnPlayerChild(m_Player, {"--frames", "3", "--screenshot-at", "2", shot, data}, m_Root + "/stdout", m_Root + "/stderr");
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        ASSERT_NE(run.output.find("Screenshot " + shot), std::string::npos) << run.output;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
        ASSERT_TRUE(picture.rgba8);
    }

    std::string m_Player;
    std::string m_Root;
};
