// The lens-distortion mirror on the null device: the meshes built from the
// plug-in's grids, the material made for the built-in distortion shader,
// rebuilds only on a reported change, and the screen as the one target.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/VR/VRDistortion.h"
#include "Modules/VR/VREyeTextureManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The fake plug-in: an undistorted grid (the unit square on the whole eye
// texture), how often it was asked, and the change it reports next.
int gGridCalls = 0;
// One-shot flag: TakeChange clears it on reading, so a test sets it again before each draw that
// should see a change.
bool gChangeReported = false;
const void* gQueriedMaterial = nullptr;

// Fills arrays the caller has already sized: columns * rows pairs of floats for positions and
// again for uvs, and (columns - 1) * (rows - 1) * 6 indices. Both sizes must be at least 2, since
// the coordinates divide by the size minus one. A 2 x 2 grid gives the points (0,0), (1,0), (0,1),
// (1,1) and the indices 0 2 1 1 2 3.
void IdentityGrid(int32_t, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices)
{
    ++gGridCalls;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const int32_t i = r * columns + c;
            positions[i * 2] = uvs[i * 2] = float(c) / float(columns - 1);
            positions[i * 2 + 1] = uvs[i * 2 + 1] = float(r) / float(rows - 1);
        }
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
        {
            const int32_t corner = r * columns + c;
            // Two triangles share the diagonal from corner + 1 to corner + columns. In a 3 x 2
            // grid, corner 1 gives 1 4 2 and 2 4 5.
            const int32_t cell[6] = {corner, corner + columns, corner + 1, corner + 1, corner + columns, corner + columns + 1};
            for (int32_t k = 0; k < 6; ++k)
                *indices++ = cell[k];
        }
}

bool TakeChange(const void* material)
{
    gQueriedMaterial = material;
    const bool changed = gChangeReported;
    gChangeReported = false;
    return changed;
}

// The empty initialiser zeroes every field not set below, so a test that needs another one, such
// as mirrorMode, sets it on the returned copy.
VRPluginDevice Record(int32_t columns, int32_t rows)
{
    VRPluginDevice device = {};
    device.distortionColumns = columns;
    device.distortionRows = rows;
    device.getDistortionMesh = &IdentityGrid;
    device.takeDistortionChanged = &TakeChange;
    return device;
}

class VRDistortionTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The callbacks are plain functions and keep their state in globals, which outlive a test;
        // without this reset the call counts would depend on test order.
        gGridCalls = 0;
        gChangeReported = false;
        gQueriedMaterial = nullptr;
    }
    void TearDown() override
    {
        // Tests leave their destination active, so it is unbound before the base class tears down.
        // The null device is a member and is still alive here.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ObjectModelTest::TearDown();
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.ExtractVertices(out.data());
        return out;
    }
    static std::vector<Vector2f> UVs(const Mesh& mesh)
    {
        std::vector<Vector2f> out(mesh.GetVertexCount());
        // The floats are written through the first element, so the mesh must have at least one
        // vertex.
        mesh.ExtractUVs(0, 2, &out[0].x);
        return out;
    }
    std::vector<std::string> Lines(const char* prefix)
    {
        std::vector<std::string> lines;
        // Calling rfind with position 0 tests for a prefix only. Callers end the prefix with a
        // space so that a longer call name starting with the same letters doesn't match.
        for (const auto& call : m_Device.Device().GetLoggedCalls())
            if (call.line.rfind(prefix, 0) == 0)
                lines.emplace_back(call.line.c_str());
        return lines;
    }
    // A manager with one set of the mode, 64 x 32 per eye, its frame selected.
    static void MakeEyeTextures(VREyeTextureManager& manager, int32_t mode)
    {
        VREyeTextureDescription settings = {};
        // The same value is both the mode asked for and the mask of supported modes.
        settings.supportedModes = uint32_t(mode);
        settings.width = 64;
        settings.height = 32;
        settings.layouts = 1;
        manager.SetRenderingOptions(mode, false, 1);
        manager.SetTextureSettings(settings);
        GetGraphicsCaps().maxTextureSize = 4096;
        ASSERT_TRUE(manager.CreateEyeTextures(false, false, 1.0f));
        manager.SelectFrame(0);
    }
    ScopedNullGfxDevice m_Device;
};
} // namespace

TEST_F(VRDistortionTest, AnEyeMeshTakesThePluginsGridOnTheEyesHalfOfTheScreen)
{
    struct Case
    {
        int32_t columns, rows, eye;
        bool rightHalfOffset;
        float divisor;
        uint32_t vertices, indices;
        Vector3f lastPosition;
        Vector2f lastUV;
    };
    // Expected values follow from the identity grid. Screen x is halved, and eye 1 is moved right
    // by 0.5. A 0 x 0 grid falls back to 40 x 40. The u coordinate is divided first and offset
    // afterwards: with divisor 2, the last u of eye 1 is 1 / 2 + 0.5 = 1, while eye 0 ignores the
    // offset and ends at 0.5.
    const Case cases[] = {
        {0, 0, 0, false, 1.0f, 40 * 40, 39 * 39 * 6, Vector3f(0.5f, 1, 0), Vector2f(1, 1)},
        {2, 2, 1, false, 1.0f, 4, 6, Vector3f(1, 1, 0), Vector2f(1, 1)},
        {3, 2, 1, true, 2.0f, 6, 12, Vector3f(1, 1, 0), Vector2f(1, 1)},
        {3, 2, 0, true, 2.0f, 6, 12, Vector3f(0.5f, 1, 0), Vector2f(0.5f, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " eye " << c.eye);
        Mesh* mesh = NewRegisteredObject<Mesh>(kMemBaseObject);
        ASSERT_TRUE(VRDistortion::BuildMesh(Record(c.columns, c.rows), c.eye, *mesh, c.rightHalfOffset, c.divisor));
        EXPECT_STREQ(mesh->GetName(), "DistortMesh");
        EXPECT_EQ(mesh->GetHideFlags(), 61u);
        ASSERT_EQ(mesh->GetVertexCount(), c.vertices);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, c.indices);
        // The plug-in callback supplies no normals, so BuildMesh has to add this channel itself.
        EXPECT_TRUE(mesh->HasChannel(kShaderChannelNormal));
        const std::vector<Vector3f> positions = Positions(*mesh);
        const std::vector<Vector2f> uvs = UVs(*mesh);
        EXPECT_EQ(positions.front(), Vector3f(c.eye == 1 ? 0.5f : 0.0f, 0, 0));
        EXPECT_EQ(positions.back(), c.lastPosition);
        EXPECT_EQ(uvs.front().x, c.eye == 1 && c.rightHalfOffset ? 0.5f : 0.0f);
        EXPECT_EQ(uvs.back().x, c.lastUV.x);
        EXPECT_EQ(uvs.back().y, c.lastUV.y);
        // The grid has two floats per vertex; z is 0 throughout, which leaves the bounds flat.
        EXPECT_EQ(mesh->GetBounds().m_Extent.z, 0.0f);
        DestroySingleObject(mesh);
    }
}

TEST_F(VRDistortionTest, AGridOfNegativeOrOverflowingSizeIsRefusedWithAnError)
{
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the size has to be checked without
    // relying on a 32-bit product.
    const int32_t sizes[][2] = {{-1, 4}, {4, -2}, {65536, 65536}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        Mesh* mesh = NewRegisteredObject<Mesh>(kMemBaseObject);
        ScopedLogCapture capture;
        EXPECT_FALSE(VRDistortion::BuildMesh(Record(size[0], size[1]), 0, *mesh, false, 1.0f));
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.CountContaining("distortion mesh grid"), 1u);
        // The refusal comes before the plug-in is asked for anything, and the mesh stays empty.
        EXPECT_EQ(gGridCalls, 0);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        DestroySingleObject(mesh);
    }
}

TEST_F(VRDistortionTest, ModeFiveClearsAndDrawsBothEyesIntoItsTargetAndRebuildsOnlyOnAReportedChange)
{
    // Declared before the manager, so it is destroyed after it.
    ScopedBuiltinShaders shaders({{15001, "Internal-VRDistortion"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    VREyeTextureManager manager;
    MakeEyeTextures(manager, kVRStereoMultiPass);
    RenderTexture* destination = NewRenderTextureObject(4, kMemBaseObject);
    destination->SetWidth(16);
    destination->SetHeight(16);
    ASSERT_TRUE(destination->Create());
    const VRPluginDevice device = Record(2, 2);
    const Rectf whole(0, 0, 1, 1);

    // A capture's texture takes the lens view; the screen stays as it was.
    m_Device.Device().SetLogging(true);
    manager.RenderMirrorView(device, 5, false, whole, whole, destination);
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), destination);
    EXPECT_EQ(Lines("Clear "), std::vector<std::string>{"Clear 7 0 0 0 0 1 0"});
    std::vector<std::string> draws = Lines("DrawBuffers ");
    ASSERT_EQ(draws.size(), 2u) << "one per eye";
    for (const std::string& draw : draws)
        EXPECT_NE(draw.find(" 0 0 6 0 "), std::string::npos) << "two triangles from index 0: " << draw;
    // Without a destination, the screen.
    m_Device.Device().ClearLog();
    // The destination is made active on purpose: the null owner checked below then shows that the
    // mirror view itself switched to the screen.
    RenderTexture::SetActive(destination, 0, -1, 0, 0);
    manager.RenderMirrorView(device, 5, false, whole, whole, nullptr);
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), nullptr);
    EXPECT_EQ(Lines("Clear ").size(), 1u);
    EXPECT_EQ(Lines("DrawBuffers ").size(), 2u);

    // A reference, so the checks below see what each later render has put in place.
    const VRDistortionResources& resources = manager.GetDistortionResources();
    Material* material = static_cast<Material*>(Object::IDToPointer(resources.materialInstanceID));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_STREQ(material->GetShader()->GetName(), "Hidden/VR/Internal-VRDistortion");
    EXPECT_EQ(material->GetHideFlags(), 125u);
    EXPECT_EQ(gQueriedMaterial, material);
    EXPECT_EQ(material->GetTexture(PropertyIDFromName("_MainTex")), nullptr) << "unbound after drawing";
    // IDs are kept instead of pointers because a rebuild destroys these meshes; an ID can still be
    // looked up afterwards.
    const int32_t leftMesh = resources.eyeMeshes[0]->GetInstanceID(), rightMesh = resources.eyeMeshes[1]->GetInstanceID();
    // Two renders have run, yet there was one call per eye: the first render built the meshes with
    // no change reported, and the second reused them.
    EXPECT_EQ(gGridCalls, 2);

    manager.RenderMirrorView(device, 5, false, whole, whole, destination);
    EXPECT_EQ(gGridCalls, 2) << "no change reported: the meshes stay";
    EXPECT_EQ(resources.eyeMeshes[0]->GetInstanceID(), leftMesh);
    EXPECT_EQ(resources.materialInstanceID, material->GetInstanceID());

    // One report rebuilds both eyes, taking the count from 2 to 4.
    gChangeReported = true;
    manager.RenderMirrorView(device, 5, false, whole, whole, destination);
    EXPECT_EQ(gGridCalls, 4);
    EXPECT_NE(resources.eyeMeshes[0]->GetInstanceID(), leftMesh);
    EXPECT_NE(resources.eyeMeshes[1]->GetInstanceID(), rightMesh);
    EXPECT_EQ(Object::IDToPointer(leftMesh), nullptr) << "the old meshes are destroyed";

    // A material destroyed by someone else is made again.
    const int32_t firstMaterial = material->GetInstanceID();
    // The pointer dangles from here on, which is why the ID was copied first.
    DestroySingleObject(material);
    manager.RenderMirrorView(device, 5, false, whole, whole, destination);
    const Object* remade = Object::IDToPointer(resources.materialInstanceID);
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(resources.materialInstanceID, firstMaterial);
    EXPECT_EQ(remade->GetHideFlags(), 125u);
    // Remaking the material leaves the meshes alone, so the count stays at 4.
    EXPECT_EQ(gGridCalls, 4);
}

TEST_F(VRDistortionTest, ADoubleWideSetDrawsOneCombinedMeshWhoseRightEyeSamplesTheRightHalf)
{
    ScopedBuiltinShaders shaders({{15001, "Internal-VRDistortion"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    VREyeTextureManager manager;
    MakeEyeTextures(manager, kVRStereoDoubleWide);
    const Rectf whole(0, 0, 1, 1);
    m_Device.Device().SetLogging(true);
    VRPluginDevice device = Record(2, 2);
    // RenderDefaultMirrorView takes no mode argument; the mode comes from the device record.
    device.mirrorMode = 5;
    manager.RenderDefaultMirrorView(device, whole, whole);
    ASSERT_EQ(Lines("DrawBuffers ").size(), 1u);
    const Mesh* combined = manager.GetDistortionResources().combinedMesh;
    ASSERT_NE(combined, nullptr);
    // Two eyes of 2 x 2 points: vertices 0 to 3 are the left eye and 4 to 7 the right, with 6
    // indices each.
    ASSERT_EQ(combined->GetVertexCount(), 8u);
    EXPECT_EQ(combined->GetSubMeshCount(), 1);
    EXPECT_EQ(combined->GetSubMesh(0).indexCount, 12u);
    const std::vector<Vector3f> positions = Positions(*combined);
    const std::vector<Vector2f> uvs = UVs(*combined);
    EXPECT_EQ(positions[3], Vector3f(0.5f, 1, 0));
    EXPECT_EQ(uvs[3].x, 0.5f) << "the left eye samples the left half";
    // The first right-eye vertex lies on the middle of the screen, where the left eye ends. Its u
    // is 0 / 2 + 0.5 = 0.5.
    EXPECT_EQ(positions[4], Vector3f(0.5f, 0, 0));
    EXPECT_EQ(uvs[4].x, 0.5f);
    EXPECT_EQ(uvs[7].x, 1.0f) << "the right eye samples the right half";
}
