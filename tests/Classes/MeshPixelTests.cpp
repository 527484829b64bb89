// Real pixels of a mesh: a scene the content builder makes (a camera clearing
// to a solid colour, a quad through a mesh filter and a mesh renderer, a
// material on an unlit-colour GLSL ES 3.00 shader the builder writes), played
// headless by the built quarn-player on Mesa's software rasteriser: the
// corners show the clear colour and the centre the material's colour. On the
// null device the same scene draws its quad once a frame.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include "Classes/ProcessEntry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
const char* const kMeshPixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kMeshPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kMeshPixelPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";


// The camera 5 units in front of a 2 x 2 quad: the quad covers the centre, the corners stay clear.
const char* const kMeshPixelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Quad"}, "mesh": {
        "positions": [[-1, -1, 0], [1, -1, 0], [1, 1, 0], [-1, 1, 0]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 12, "class": "GameObject", "fields": {"m_Name": "Quad", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 13}}, {"component": {"ref": 14}}, {"component": {"ref": 15}}]}},
    {"id": 13, "class": "Transform", "fields": {"m_GameObject": {"ref": 12}}},
    {"id": 14, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 12}, "m_Mesh": {"ref": 10}}},
    {"id": 15, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 12}, "m_Materials": [{"ref": 11}]}}
])";

// The index counts of each frame's draws, one line per presented frame.
std::vector<std::string> gFrameDraws;
std::string gCurrentFrameDraws;

// A null device that notes every DrawBuffers range's index count.
class DrawCountingDevice final : public GfxDeviceNull
{
public:
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        GfxDeviceNull::DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
        for (int32_t i = 0; i < rangeCount; ++i)
            gCurrentFrameDraws += std::to_string(ranges[i].indexCount) + " ";
    }
    void PresentFrame() override
    {
        GfxDeviceNull::PresentFrame();
        gFrameDraws.push_back(gCurrentFrameDraws);
        gCurrentFrameDraws.clear();
    }
};

GfxDevice* MakeDrawCountingDevice(int32_t)
{
    void* memory = AllocateMemory(sizeof(DrawCountingDevice), alignof(DrawCountingDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) DrawCountingDevice();
}

// The child's whole life: the player over the scene on the counting device;
// it prints how many frames it presented and how many of them drew
// anything but one range of 6 indices.
[[noreturn]] void RunPlayerCountingDraws(const std::string& data)
{
    SetGLESGfxDeviceFactoryForTests(&MakeDrawCountingDevice);
    std::vector<char*> arguments = {const_cast<char*>("quarn-player"), const_cast<char*>("--frames"), const_cast<char*>("3"),
                                    const_cast<char*>(data.c_str()), nullptr};
    const int status = QuarnPlayerMain(static_cast<int>(arguments.size()) - 1, arguments.data());
    size_t others = 0;
    for (const std::string& draws : gFrameDraws)
        others += draws != "6 ";
    std::fprintf(stderr, "frames %zu, others %zu\n", gFrameDraws.size(), others);
    std::fflush(stderr);
    std::_Exit(status);
}

class MeshPixelTest : public ContentScenePixelTest
{
protected:
    std::string BuildMeshScene()
    {
        return BuildScene({{"manifest.json", kMeshPixelManifest},
                           {"globalgamemanagers.json", kMeshPixelManagers},
                           {"globalgamemanagers.assets.json", kMeshPixelPreload},
                           {"level0.json", kMeshPixelLevel},
                           {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    }
};

// The shader lives with the global managers, as the game keeps its shaders:
// the scene's material is awoken before the scene's other objects, and so
// finds it already loaded.
TEST_F(MeshPixelTest, TheClearColourFillsTheCornersAndTheQuadTheCentre)
{
    const std::string data = BuildMeshScene();
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    auto expectPixel = [&](uint32_t x, uint32_t y, int r, int g, int b) {
        const uint8_t* pixel = picture.pixels.data() + (size_t(y) * picture.width + x) * 4;
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_NEAR(pixel[0], r, 2);
        EXPECT_NEAR(pixel[1], g, 2);
        EXPECT_NEAR(pixel[2], b, 2);
    };
    const uint32_t w = picture.width - 1, h = picture.height - 1;
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{w, 0u}, std::pair{0u, h}, std::pair{w, h}})
        expectPixel(x, y, 51, 102, 153);
    expectPixel(picture.width / 2, picture.height / 2, 255, 128, 64);
}

TEST_F(MeshPixelTest, OnTheNullDeviceTheSceneDrawsOneQuadOfSixIndicesAFrame)
{
    const std::string data = BuildMeshScene();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loading frames present too, so there are at least as many presents as frames.
    EXPECT_EXIT(RunPlayerCountingDraws(data), ::testing::ExitedWithCode(0), "frames ([3-9]|[1-9][0-9]+), others 0");
}
} // namespace
