// Cameras and graphics settings written from sources: they read back with
// the values the source gave, and a loaded camera is repaired.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace CameraContentTests
{
// Graphics settings belong to the file marked as holding the global managers, and the camera to an
// ordinary level, so one build covers both kinds of file.
const char* const kManifest = R"({"files": [
    {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
    {"name": "level0", "source": "level0.json"}]})";
// Sets one member of several different kinds and leaves others out, among them the motion vector
// shader, which the test uses to see a default.
const char* const kManagers = R"([{"id": 7, "class": "GraphicsSettings", "fields": {
    "m_DepthNormals": {"m_Mode": 0}, "m_TransparencySortMode": 3, "m_TransparencySortAxis": {"x": 0, "y": 1, "z": 0},
    "m_TierSettings_Tier2": {"renderingPath": 3, "useHDR": true}, "m_LightsUseLinearIntensity": true}}])";
// The near plane of 0.001 is deliberately below what a perspective camera accepts, so that stored
// value and repaired value can be told apart.
const char* const kLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "near clip plane": 0.001, "far clip plane": 500,
        "field of view": 40, "m_Depth": -1, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.1, "g": 0.2, "b": 0.3, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0.25, "width": 1, "height": 0.5}, "m_StereoSeparation": 0.05}}
])";

class CameraContentTest : public ContentBuilderTest
{
protected:
    // Returns the first stored object of the class, read from its raw bytes with no repair
    // applied. If there is none, the failure is recorded and null is returned, so callers must
    // check the pointer before use.
    template <class T>
    T* ReadBack(const char* fileName, const char* className)
    {
        const std::vector<std::vector<uint8_t>> stored = FindStoredObjects(m_Result, fileName, className);
        EXPECT_FALSE(stored.empty()) << fileName << " " << className;
        if (stored.empty())
            return nullptr;
        T* object = NewRegisteredObject<T>();
        BinaryReadTransfer reader(0, stored[0].data(), stored[0].size());
        object->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        return object;
    }
};

TEST_F(CameraContentTest, ASceneCameraAndTheGraphicsSettingsReadBackAsTheSourceGaveThem)
{
    // Both tests reset the render manager first and last. A failed ASSERT leaves a test early and
    // skips the closing reset, so the opening one is what guarantees a known start.
    ResetRenderManagerForTests();
    ASSERT_TRUE(Build(kManifest, {{"managers.json", kManagers}, {"level0.json", kLevel}})) << m_Error.ToString();
    Camera* camera = ReadBack<Camera>("level0", "Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->GetFar(), 500.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 40.0f);
    EXPECT_EQ(camera->GetDepth(), -1.0f);
    EXPECT_EQ(camera->GetClearFlags(), 2u);
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().b, 0.3f);
    EXPECT_FLOAT_EQ(camera->GetNormalizedViewportRect().height, 0.5f);
    EXPECT_FLOAT_EQ(camera->GetState().m_StereoSeparation, 0.05f);
    // The stored value is still the source's 0.001 here. This must be checked before
    // CheckConsistency, which changes the camera in place.
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.001f);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f) << "a perspective near plane below 0.01 is raised";

    GraphicsSettings* settings = ReadBack<GraphicsSettings>("globalgamemanagers", "GraphicsSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode, 0);
    // The source says nothing about motion vectors, so 1 is the default mode, unlike the 0 given
    // for depth normals.
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode, 1);
    EXPECT_EQ(settings->GetTransparencySortMode(), 3);
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0.0f, 1.0f, 0.0f));
    // The stored fields count tiers from 1 and the getter from 0, so m_TierSettings_Tier2 is read
    // at index 1.
    EXPECT_EQ(settings->GetTierSettings(1).renderingPath, 3);
    EXPECT_TRUE(settings->GetTierSettings(1).useHDR);
    EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
    ResetRenderManagerForTests();
}

// The example of the Cameras section of the content format, as written there.
std::string FormatExample(const char* heading)
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find(heading);
    if (section == std::string::npos)
        return std::string();
    const size_t open = all.find("```json\n", section);
    // The opening fence with its line end is 8 characters long, so the example starts at open + 8.
    // If no fence was found, open + 8 wraps round to 7 and this search may still succeed, which is
    // why open is tested as well as close.
    const size_t close = all.find("```", open + 8);
    return open == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

// Keeps the documented example buildable: it replaces the level's source while the manifest and
// managers stay the same. Changing the example's far plane, field of view or culling mask means
// changing the numbers here.
TEST_F(CameraContentTest, TheFormatsCameraExampleBuilds)
{
    ResetRenderManagerForTests();
    const std::string example = FormatExample("## Cameras");
    ASSERT_FALSE(example.empty());
    ASSERT_TRUE(Build(kManifest, {{"managers.json", kManagers}, {"level0.json", example}})) << m_Error.ToString();
    Camera* camera = ReadBack<Camera>("level0", "Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->GetFar(), 200.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 50.0f);
    // 4 is the bit of layer 2 (1 << 2), so the expected mask has every other bit set.
    EXPECT_EQ(camera->GetCullingMask(), ~4u) << "layer 2 left out";
    ResetRenderManagerForTests();
}
} // namespace CameraContentTests
