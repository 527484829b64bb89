// Animation clips built from their sources: the format's example loads in
// the player as its source says, a clip for the Animator carries its
// compiled clip, and faulty sources stop the build at their line.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace ClipContentTests
{
// The shader has id 802 in the shared file, so the example's material can refer to it there. Every
// build in these tests therefore has to supply bark.shader.json as well.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json",
                                             "shaders": [{"id": 802, "source": "bark.shader.json"}]}]})";
// The shader the format's example material names.
const char* const kBarkShader = R"({"name": "Game/Bark", "subShaders": [{"passes": [{"program":
    "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]})";

// Cuts the first json block after the clip heading out of the format's documentation. The result
// starts 8 characters past the fence, after its line end, and is empty when the heading is
// missing.
std::string FormatClipExample()
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("## Animation clips");
    const size_t open = all.find("```json\n", section);
    const size_t close = all.find("```", open + 8);
    return section == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

class ClipContentTest : public ContentBuilderTest
{
protected:
    // Each test gets a new file system, so data installed for one clip is not seen through the
    // file system of the next.
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
    }
    // The player is stopped after the base class has torn down. Tests that only build get here
    // with m_Manager still empty.
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        StopContentTestPlayer(m_Manager);
    }
    // Takes a source the whole way: build, install as a Data folder, then load through a
    // persistent manager as the player would. A build or install error is recorded as a failure
    // and gives null. An object that is missing or is no clip gives null without a message, so
    // callers assert on the result.
    AnimationClip* LoadClip(const std::string& source, int64_t pathID)
    {
        if (!Build(kManifest, {{"bark.shader.json", kBarkShader}, {"shared.json", source}}))
        {
            ADD_FAILURE() << m_Error.ToString();
            return nullptr;
        }
        std::string error;
        if (!m_Folder.InstallData(m_Result, error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        // The global manager pointer set on the next line does not own the object. The fixture
        // keeps it alive, so the returned clip can still resolve references after this function
        // ends.
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(m_Manager.get());
        Object* loaded = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        return loaded && loaded->Is<AnimationClip>() ? static_cast<AnimationClip*>(loaded) : nullptr;
    }
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(ClipContentTest, TheFormatsExampleLoadsAsItsSourceSays)
{
    const std::string example = FormatClipExample();
    ASSERT_FALSE(example.empty());
    // 800 is the clip's id in the documented example, so the ids there and here must stay in step.
    AnimationClip* clip = LoadClip(example, 800);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Sway");
    EXPECT_TRUE(clip->IsLegacyClip());
    EXPECT_EQ(clip->GetSampleRate(), 30.0f);
    EXPECT_EQ(clip->GetWrapMode(), int32_t(kWrapRepeat));
    EXPECT_EQ(clip->GetBounds(), AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));

    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "Leaves");
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    // The value is a turn about z of about 0.2 radians, as sin(0.1) is 0.0998 and cos(0.1) is
    // 0.995.
    EXPECT_EQ(rotation.GetKey(1).value, Quaternionf(0, 0, 0.0998f, 0.995f));
    EXPECT_EQ(rotation.GetKey(1).inSlope, Quaternionf(0, 0, 0, 0)) << "flat";

    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    EXPECT_EQ(clip->GetPositionCurves()[0].path, "");
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.GetKey(0).outSlope, Vector3f(0, 0.25f, 0)) << "linear";
    // The curve is linear, but this key states its own slope, and the key's statement wins over
    // the curve's setting.
    EXPECT_EQ(position.GetKey(1).inSlope, Vector3f(0, 0, 0)) << "as the key gives it";

    ASSERT_EQ(clip->GetEulerCurves().size(), 1u);
    EXPECT_EQ(clip->GetEulerCurves()[0].path, "Leaves/Tip");
    EXPECT_EQ(clip->GetEulerCurves()[0].curve.GetRotationOrder(), 4);
    EXPECT_EQ(clip->GetEulerCurves()[0].curve.GetPostInfinity(), 1) << "loop";

    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    const FloatCurve& alpha = clip->GetFloatCurves()[0];
    // The curve stores the target class as a type, so the class name in the source has to have
    // been looked up during the build.
    EXPECT_EQ(alpha.classID, SpriteRenderer::GetClassType());
    EXPECT_EQ(alpha.attribute, "m_Color.a");
    ASSERT_EQ(alpha.curve.GetKeyCount(), 2);
    EXPECT_EQ(alpha.curve.GetKey(1).value, 0.5f);

    ASSERT_EQ(clip->GetPPtrCurves().size(), 1u);
    const PPtrCurve& material = clip->GetPPtrCurves()[0];
    EXPECT_EQ(material.classID, MeshRenderer::GetClassType());
    ASSERT_EQ(material.curve.size(), 2u);
    // Resolving the reference proves that the material in the shared file can be found from the
    // clip, not merely that some id was stored.
    Object* bark = material.curve[0].value.Resolve();
    ASSERT_NE(bark, nullptr);
    EXPECT_TRUE(bark->Is<Material>());
    // The second key holds no object, which reads back as instance id 0.
    EXPECT_EQ(material.curve[1].value.GetInstanceID(), 0);

    ASSERT_EQ(clip->GetEvents().size(), 1u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "OnSway");
    EXPECT_EQ(clip->GetEvents()[0].data, "left");
    EXPECT_EQ(clip->GetEvents()[0].floatParameter, 0.5f);
    // The range spans the whole clip in seconds, from 0 to 2.
    EXPECT_EQ(clip->GetTimeRange(), std::make_pair(0.0f, 2.0f));
}

TEST_F(ClipContentTest, AClipForTheAnimatorIsStoredCompiled)
{
    // A small clip with one rotation curve and one float curve, so the places of their values in
    // the compiled clip can be worked out by hand.
    const char* source = R"([
{"id": 5, "class": "AnimationClip", "clip": {"legacy": false, "compressed": true, "settings": {"loopTime": true, "stopTime": 2},
  "curves": [{"kind": "rotation", "keys": [[0, [0, 0, 0, 1]], [2, [0, 1, 0, 0]]]},
             {"kind": "float", "class": "Animator", "attribute": "RootT.x", "keys": [[0, 0], [2, 1]]}]}}
])";
    AnimationClip* clip = LoadClip(source, 5);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->IsLegacyClip());
    EXPECT_TRUE(clip->IsCompressed());
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u) << "unpacked when read";
    EXPECT_FLOAT_EQ(clip->GetRotationCurves()[0].curve.GetKey(1).time, 2.0f);
    ASSERT_TRUE(clip->HasBuiltMuscleClip());
    // The size kept with the clip must equal the size computed afresh from the compiled data that
    // was loaded.
    EXPECT_EQ(clip->GetMuscleClipSize(), kinora::ComputeClipMuscleConstantBlobSize(*clip->GetMuscleClip()));
    EXPECT_TRUE(clip->IsLoopTime());
    EXPECT_EQ(clip->GetClipDuration(), 2.0f);
    EXPECT_EQ(clip->GetMuscleClip()->m_IndexArray[7], 4) << "the root curve after the rotation's four values";
    // Bindings count curves and not values: the rotation has four values and the float curve one,
    // yet there are two bindings.
    ASSERT_EQ(clip->GetBindingConstant().genericBindings.size(), 2u);
    EXPECT_TRUE(clip->HasGenericRootTransform());
}

TEST_F(ClipContentTest, FaultySourcesStopTheBuildAtTheirLine)
{
    const struct
    {
        const char* clip;
        const char* error;
    } cases[] = {
        {R"({"curves": [{"kind": "position", "keys": [[1, [0, 0, 0]],
            [0.5, [0, 0, 0]]]}]})",
         "shared.json:4: keys are in rising time order"},
        {R"({"curves": [{"kind": "float", "class": "NoSuchClass",
            "attribute": "m_Value", "keys": []}]})",
         "shared.json:3: unknown class 'NoSuchClass'"},
        {R"({"curves": [{"kind": "scale", "keys": [[0, [1, 1]]]}]})", "shared.json:3: \"value\" takes an array of 3 numbers"},
        {R"({"curves": [{"kind": "spin", "keys": []}]})", "shared.json:3: unknown curve kind 'spin'"},
        {R"({"curves": [{"kind": "position", "class": "Transform", "keys": []}]})", "shared.json:3: a position curve takes no \"class\""},
        {R"({"events": [{"time": 2, "function": "A"}, {"time": 1, "function": "B"}]})", "shared.json:3: events are in time order"},
        {R"({"wrapMode": "forever"})", "shared.json:3: \"wrapMode\" is one of \"default\", \"stopAtEnd\""},
        {R"({"settings": {"loopTime": true}})", "shared.json:3: only a clip for the Animator (\"legacy\": false) takes \"settings\""},
        {R"({"legacy": false, "settings": {"loop": true}})", "shared.json:3: unknown member 'loop' of the settings"},
        {R"({"sampleRate": 0})", "shared.json:3: \"sampleRate\" takes a positive number"},
        {R"({"curves": [{"kind": "object", "class": "MeshRenderer", "attribute": "m_Materials.Array.data[0]",
            "keys": [[0, {"ref": 99}]]}]})",
         "shared.json:4: \"value\": "},
        {R"({"looping": true})", "shared.json:3: unknown member 'looping' of a clip"},
    };
    for (const auto& c : cases)
    {
        const std::string source = std::string("[\n{\"id\": 1, \"class\": \"AnimationClip\", \"clip\":\n") + c.clip + "}\n]";
        EXPECT_FALSE(Build(kManifest, {{"bark.shader.json", kBarkShader}, {"shared.json", source}})) << c.error;
        // Only the start is compared, so a case may give a shortened message, as the wrap mode and
        // unresolved reference cases do.
        EXPECT_EQ(m_Error.ToString().rfind(c.error, 0), 0u) << m_Error.ToString();
    }
    const std::string fromFields = "[\n{\"id\": 1, \"class\": \"AnimationClip\", \"fields\": {\"m_SampleRate\": 5}, \"clip\": {}}\n]";
    EXPECT_FALSE(Build(kManifest, {{"bark.shader.json", kBarkShader}, {"shared.json", fromFields}}));
    EXPECT_EQ(m_Error.ToString(), "shared.json:2: field 'm_SampleRate' of a AnimationClip comes from its \"clip\"");
}
} // namespace ClipContentTests
