// A level that keeps its materials and their shaders in its own file: each
// material binds its own shader, not the error shader, whether the player
// loads its first scene at once (no splash screen) or in the background
// behind the splash screen. A recording device notes the shader of every
// draw; on Mesa's software rasteriser each quad shows its material's colour.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>
#include "Classes/ProcessEntry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "tests/Classes/ContentScenePixelSupport.h"

namespace LevelShaderTests
{
const char* const kLevelShaderManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json", "shaders": [
            {"id": 20, "source": "shaders/LevelRed.shader.json"}, {"id": 21, "source": "shaders/LevelGreen.shader.json"}]}
    ]
})";

const char* const kManagersWithoutSplash = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// The splash screen makes the player load its first scene in the background.
const char* const kManagersWithSplash = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": true, "m_ShowQuarnSplashLogo": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// The camera 5 units in front of two 1 x 1 quads, left red on its shader, right green on its own.
const char* const kLevelShaderLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Quad"}, "mesh": {
        "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0], [-0.5, 0.5, 0]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Red", "m_Shader": {"ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0, "b": 0, "a": 1}}]}}},
    {"id": 12, "class": "Material", "fields": {"m_Name": "Green", "m_Shader": {"ref": 21},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0, "g": 1, "b": 0, "a": 1}}]}}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "Left", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}, {"component": {"ref": 33}}]}},
    {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}, "m_LocalPosition": {"x": -1, "y": 0, "z": 0}}},
    {"id": 32, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 30}, "m_Mesh": {"ref": 10}}},
    {"id": 33, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 30}, "m_Materials": [{"ref": 11}]}},
    {"id": 40, "class": "GameObject", "fields": {"m_Name": "Right", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}, {"component": {"ref": 43}}]}},
    {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}, "m_LocalPosition": {"x": 1, "y": 0, "z": 0}}},
    {"id": 42, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 40}, "m_Mesh": {"ref": 10}}},
    {"id": 43, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 40}, "m_Materials": [{"ref": 12}]}}
])";

// The shader of each program the device made, and of each draw of the last frame that drew.
std::map<const GpuProgram*, std::string> gProgramShaders;
const GpuProgram* gBoundVertexProgram = nullptr;
std::string gFrameShaders;
std::string gLastDrawnFrameShaders;

class ShaderRecordingDevice final : public GfxDeviceNull
{
public:
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override
    {
        GpuProgram* program = GfxDeviceNull::CreateGpuProgram(programType, source, args);
        if (program)
            gProgramShaders[program] = args && args->shaderName ? args->shaderName : "";
        return program;
    }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override
    {
        GfxDeviceNull::SetShadersThreadable(programs, params, values);
        gBoundVertexProgram = programs ? programs[kShaderVertex] : nullptr;
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        GfxDeviceNull::DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
        const auto found = gProgramShaders.find(gBoundVertexProgram);
        gFrameShaders += "[" + (found != gProgramShaders.end() ? found->second : std::string("no program")) + "]";
    }
    void PresentFrame() override
    {
        GfxDeviceNull::PresentFrame();
        if (!gFrameShaders.empty())
            gLastDrawnFrameShaders = gFrameShaders;
        gFrameShaders.clear();
    }
};

GfxDevice* MakeShaderRecordingDevice(int32_t)
{
    void* memory = AllocateMemory(sizeof(ShaderRecordingDevice), alignof(ShaderRecordingDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) ShaderRecordingDevice();
}

// The child's whole life: the player over the scene on the recording device;
// it prints the shaders of the last frame's draws.
[[noreturn]] void RunPlayerRecordingShaders(const std::string& data, int frames)
{
    SetGLESGfxDeviceFactoryForTests(&MakeShaderRecordingDevice);
    const std::string frameCount = std::to_string(frames);
    std::vector<char*> arguments = {const_cast<char*>("quarn-player"), const_cast<char*>("--frames"), const_cast<char*>(frameCount.c_str()),
                                    const_cast<char*>(data.c_str()), nullptr};
    const int status = QuarnPlayerMain(static_cast<int>(arguments.size()) - 1, arguments.data());
    std::fprintf(stderr, "drawn with %s\n", gLastDrawnFrameShaders.c_str());
    std::fflush(stderr);
    std::_Exit(status);
}

class LevelShaderTest : public ContentScenePixelTest
{
protected:
    std::string BuildLevelShaderScene(const char* managers)
    {
        return BuildScene({{"manifest.json", kLevelShaderManifest},
                           {"globalgamemanagers.json", managers},
                           {"globalgamemanagers.assets.json", kPreload},
                           {"level0.json", kLevelShaderLevel},
                           {"shaders/LevelRed.shader.json", UnlitColorShaderSource("Test/LevelRed")},
                           {"shaders/LevelGreen.shader.json", UnlitColorShaderSource("Test/LevelGreen")}});
    }
};

// The draws of one frame come in the render queue's order, which sorts by
// material: either quad may draw first, each on its own shader.
const char* const kBothQuadsOnTheirShaders = "drawn with (\\[Test/LevelRed\\]\\[Test/LevelGreen\\]|\\[Test/LevelGreen\\]\\[Test/LevelRed\\])\n";

TEST_F(LevelShaderTest, LoadedAtOnceEachMaterialDrawsWithTheLevelsOwnShader)
{
    const std::string data = BuildLevelShaderScene(kManagersWithoutSplash);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunPlayerRecordingShaders(data, 3), ::testing::ExitedWithCode(0), kBothQuadsOnTheirShaders);
}

TEST_F(LevelShaderTest, LoadedBehindTheSplashScreenEachMaterialDrawsWithTheLevelsOwnShader)
{
    const std::string data = BuildLevelShaderScene(kManagersWithSplash);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The splash screen's minimum time and its fade-out pass on the virtual clock first.
    EXPECT_EXIT(RunPlayerRecordingShaders(data, 400), ::testing::ExitedWithCode(0), kBothQuadsOnTheirShaders);
}

TEST_F(LevelShaderTest, EachQuadShowsItsMaterialsColour)
{
    const std::string data = BuildLevelShaderScene(kManagersWithoutSplash);
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = picture.pixels.data() + (size_t(y) * picture.width + x) * 4;
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    };
    // The quads' centres sit at x = -1 and 1 of the plane 5 units ahead: with a
    // vertical field of 60 degrees that is 1 / (5 tan 30°) of the half height.
    const float halfHeight = picture.height * 0.5f;
    const float offset = halfHeight / (5.0f * 0.57735f);
    const uint32_t y = picture.height / 2;
    EXPECT_EQ(pixel(uint32_t(picture.width * 0.5f - offset), y), "255 0 0");
    EXPECT_EQ(pixel(uint32_t(picture.width * 0.5f + offset), y), "0 255 0");
    EXPECT_EQ(pixel(picture.width / 2, y), "0 0 0") << "the gap between the quads";
}
} // namespace LevelShaderTests
