// Projectors: their matrices, which renderers receive them, the node they add
// and what drawing and clearing it does.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ProjectorRendering.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace ProjectorRenderingTests
{
// A projector is turned into an extra render node that draws the renderers in its frustum again
// with the projector's material. The tests compute the projector's matrices, add its node behind
// hand-made receiver nodes, and call the node's callbacks. Receivers draw through a recording
// callback that appends to a list shared by the whole process, so the fixture empties that list
// before each test. Receiver nodes must be in the queue before the projector node is added,
// because it refers to them by index.
struct DrawnSubMesh
{
    uint32_t node;
    int32_t subMesh;
    // Copied at the moment of the draw, since the device's value changes from one receiver to the
    // next.
    Matrix4x4f projectorMatrix;
};
// A function-level static, because the draw callback is a plain function pointer and has no
// fixture to write to.
std::vector<DrawnSubMesh>& Drawn()
{
    static std::vector<DrawnSubMesh> drawn;
    return drawn;
}
// Stands in for a renderer's own drawing. Matrix 11 of the builtin parameters is where the test
// expects the texture matrix combined with the receiver's world matrix.
void RecordReceiverDraw(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    Drawn().push_back({nodeIndex, subMesh, GetGfxDevice().GetBuiltinParamsForWrite().matrices[11]});
}

// Used for the orthographic matrices. The perspective test works out the rows and the divide by w
// itself.
Vector3f Transformed(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyPoint3(p);
}

class ProjectorRenderingTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // Two passes, which shows up as the pass count of the node data and as two rounds of draws
        // per receiver.
        m_Shader = CreateRuntimeShader("ProjectorTest", 2);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Projector.orthographic = 1;
        // Half the height: with aspect ratio 1 the volume spans -2 to 2 in x and y, and the clip
        // planes give it a depth of 10.
        m_Projector.orthographicSize = 2.0f;
        m_Projector.aspectRatio = 1.0f;
        m_Projector.nearClip = 1.0f;
        m_Projector.farClip = 11.0f;
        m_Projector.material = m_Material;
        // The list outlives the fixture, so draws of an earlier test would still be in it.
        Drawn().clear();
    }
    // A renderer node whose box is centred at p (half size 0.5), on a layer.
    void AddReceiver(const Vector3f& p, int32_t layer)
    {
        RenderNode& node = m_Queue.GetNodes().emplace_back();
        node.worldAABB = AABB(p, Vector3f(0.5f, 0.5f, 0.5f));
        node.layer = layer;
        node.worldMatrix.SetTranslate(p);
        node.drawCallback = &RecordReceiverDraw;
    }
    // Adds the projector's node after the receivers and returns how many nodes were added, 0 or 1.
    // The used count covers the receivers only, and the projector node is counted apart.
    uint32_t AddNode()
    {
        const uint32_t used = static_cast<uint32_t>(m_Queue.GetNodes().size());
        // Room for the new node is made before the pointer to the nodes is taken, because growing
        // the list may move it.
        m_Queue.GetNodes().emplace_back();
        PerThreadPageAllocator allocator(m_Queue.GetAllocator());
        // The 7 is the layer that the added node is expected to carry. The count of receivers
        // serves both as the number of nodes to search and as the index to write to.
        const uint32_t added = AddProjectorRenderNode(7, used, used, m_Projector, m_Queue.GetNodes().data(), allocator);
        m_Queue.SetUsedCount(used);
        m_Queue.SetProjectorNodeCount(added);
        return added;
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Projector m_Projector;
    RenderNodeQueue m_Queue;
};

// For the point (1, -1, 3.5) the texture is ((1 + 2) / 4, (-1 + 2) / 4) = (0.75, 0.25). The
// distance is measured from the projector, 3.5 / 11, and the falloff from the near plane, (3.5 -
// 1) / 10 = 0.25.
TEST_F(ProjectorRenderingTest, AnOrthographicProjectorOfSizeTwoCoversFourByFour)
{
    ProjectorNodeData data{};
    CalculateProjectorMatrices(m_Projector, *m_Material, data);
    struct Case
    {
        Vector3f local;
        Vector3f texture;
        float distance;
        float falloff;
    };
    // Projector space looks down +z: the texture spans x, y in -2..2 and the depth runs near 1 to far 11.
    const Case cases[] = {
        {Vector3f(-2, -2, 1), Vector3f(0, 0, 0), 1.0f / 11.0f, 0.0f},
        {Vector3f(2, 2, 11), Vector3f(1, 1, 0), 1.0f, 1.0f},
        {Vector3f(0, 0, 6), Vector3f(0.5f, 0.5f, 0), 6.0f / 11.0f, 0.5f},
        {Vector3f(1, -1, 3.5f), Vector3f(0.75f, 0.25f, 0), 3.5f / 11.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        const Vector3f texture = Transformed(data.textureMatrix, c.local);
        EXPECT_NEAR(texture.x, c.texture.x, 1e-5f);
        EXPECT_NEAR(texture.y, c.texture.y, 1e-5f);
        EXPECT_NEAR(Transformed(data.distanceMatrix, c.local).x, c.distance, 1e-5f);
        EXPECT_NEAR(Transformed(data.falloffMatrix, c.local).x, c.falloff, 1e-5f);
        const Vector3f clip = Transformed(data.frustumMatrix, c.local);
        // Clip space runs from -1 to 1 where the texture runs from 0 to 1, so texture 0.75 must be
        // clip 0.5.
        EXPECT_NEAR(clip.x, texture.x * 2 - 1, 1e-5f) << "the frustum is the projection of projector space";
    }
    EXPECT_EQ(data.material, m_Material);
    EXPECT_EQ(data.passCount, 2);
}

// Only the texture matrix is checked, at a corner of the view where x and y are as large as the
// depth.
TEST_F(ProjectorRenderingTest, APerspectiveProjectorMatchesItsProjection)
{
    m_Projector.orthographic = 0;
    m_Projector.fieldOfView = 90.0f;
    ProjectorNodeData data{};
    CalculateProjectorMatrices(m_Projector, *m_Material, data);
    // At depth 4 a 90-degree view spans -4..4: the corner lands on texture (1, 0) after the divide.
    const Matrix4x4f& m = data.textureMatrix;
    // Multiplies one matrix row by the point (4, -4, 4, 1). The expected rows are x = 4, y = 0 and
    // w = 4, so the divide gives (1, 0).
    const auto row = [&](int r) { return m.Get(r, 0) * 4 + m.Get(r, 1) * -4 + m.Get(r, 2) * 4 + m.Get(r, 3); };
    EXPECT_NEAR(row(0) / row(3), 1.0f, 1e-5f);
    EXPECT_NEAR(row(1) / row(3), 0.0f, 1e-5f);
    EXPECT_NEAR(row(3), 4.0f, 1e-5f) << "w is the projector-space depth";
}

// Of the four receivers, number 1 is dropped for its layer and number 2 for its position. The node
// must list the others by their queue index, in queue order.
TEST_F(ProjectorRenderingTest, ReceiversAreTheNodesInsideTheFrustumOffTheIgnoredLayers)
{
    AddReceiver(Vector3f(0, 0, 5), 0);
    AddReceiver(Vector3f(1, 1, 5), 3);  // ignored layer
    AddReceiver(Vector3f(0, 0, -5), 0); // behind the projector
    AddReceiver(Vector3f(1.5f, 0, 9), 1);
    m_Projector.ignoreLayers = 1u << 3;
    ASSERT_EQ(AddNode(), 1u);

    // The receivers hold indices 0 to 3, so the projector's node is the fifth.
    const RenderNode& node = m_Queue.GetNodes()[4];
    EXPECT_EQ(node.nodeKind, kRenderNodeKindCallback);
    EXPECT_EQ(node.layer, 7);
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.geometry, nullptr);
    ASSERT_NE(node.drawCallback, nullptr);
    // The cleanup callback matters as much as the draw one: the node holds a reference to the
    // material's shared data that has to be given back.
    ASSERT_NE(node.cleanupCallback, nullptr);
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(node.customData);
    ASSERT_EQ(data.receiverCount, 2u);
    EXPECT_EQ(data.receivers[0], 0);
    EXPECT_EQ(data.receivers[1], 3);
    EXPECT_EQ(data.reserved, 0);
    SharedMaterialData* shared = data.sharedMaterial;
    ASSERT_NE(shared, nullptr);
    // The test takes its own reference first, so the object outlives the clearing and its count
    // can still be read.
    shared->Retain();
    const int32_t held = shared->GetRefCount();
    m_Queue.Clear(false);
    EXPECT_EQ(shared->GetRefCount(), held - 1) << "clearing the queue drops the node's reference";
    shared->Release();
}

// Each row spoils one condition and keeps the others met, so that a result of 0 can be put down to
// that condition.
TEST_F(ProjectorRenderingTest, NoNodeWithoutMaterialCulledLayerOrReceiver)
{
    struct Case
    {
        const char* name;
        bool material;
        // A bit per layer: ~1u clears only layer 0, and ~0u shows them all.
        uint32_t cameraMask;
        // At x = 20 the box lies far outside the projector's range of -2 to 2, even with its half
        // size of 0.5.
        Vector3f receiver;
    };
    const Case cases[] = {
        {"no material", false, ~0u, Vector3f(0, 0, 5)},
        {"layer culled", true, ~1u, Vector3f(0, 0, 5)},
        {"no receiver", true, ~0u, Vector3f(20, 0, 5)},
    };
    Camera* camera = MakeCamera();
    for (const Case& c : cases)
    {
        // AddNode takes its index from the number of nodes, so those left by the row before have
        // to go first.
        m_Queue.Clear(false);
        m_Projector.material = c.material ? m_Material : nullptr;
        camera->SetCullingMask(c.cameraMask);
        // The camera has to be current while the node is added, and is withdrawn after the check
        // so that no row leaves it set.
        GetRenderManager().SetCurrentCamera(camera);
        AddReceiver(c.receiver, 0);
        EXPECT_EQ(AddNode(), 0u) << c.name;
        GetRenderManager().SetCurrentCamera(nullptr);
    }
}

// Calls the node's draw callback directly and compares the recorded draws. The order is by
// receiver, then pass, then material slot: 2 x 2 x 2 = 8 draws, with the middle slot of the three
// left out.
TEST_F(ProjectorRenderingTest, DrawingSetsTheMatricesPerReceiverSkipsExcludedSubMeshesAndRestoresTheView)
{
    SharedMaterialData* plain = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    SharedMaterialData* excluded = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    Shader* excludedShader = CreateRuntimeShader("ProjectorExcluded", 1);
    // The flag sits on the shader, so the slot is skipped because of the receiver's material and
    // not the projector's.
    excludedShader->GetParsedFormForChange()->ignoreProjector = 1;
    plain->shader = m_Shader;
    excluded->shader = excludedShader;
    RenderNodeMaterial materials[3] = {{plain, -1}, {excluded, -1}, {plain, -1}};
    AddReceiver(Vector3f(0, 0, 5), 0);
    AddReceiver(Vector3f(1, 0, 6), 0);
    for (uint32_t i = 0; i < 2; ++i)
    {
        RenderNode& receiver = m_Queue.GetNodes()[i];
        receiver.materials = materials;
        receiver.materialCount = 3;
        // With first sub-mesh 4 and two sub-meshes, slot 0 draws 4 + 0 = 4, and slot 2 is limited
        // to 1 and draws 4 + 1 = 5.
        receiver.rendererData.staticBatchFirstSubMesh = 4;
        receiver.rendererData.staticBatchSubMeshCount = 2;
    }
    ASSERT_EQ(AddNode(), 1u);

    GfxDevice& gfx = GetGfxDevice();
    Matrix4x4f view;
    // An arbitrary view and projection, different from the projector's, so that a missing restore
    // would show.
    view.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    gfx.SetViewMatrix(view);
    gfx.SetProjectionMatrix(projection);
    const RenderNode& node = m_Queue.GetNodes()[2];
    node.drawCallback(m_Queue.GetNodeData(), 2, 0, -1);

    // Two passes x (slots 0 and 2 of each receiver): slot 2 clamps to the last sub-mesh, offset by the first.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {{0, 4}, {0, 5}, {0, 4}, {0, 5}, {1, 4}, {1, 5}, {1, 4}, {1, 5}};
    ASSERT_EQ(Drawn().size(), expected.size());
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(node.customData);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Drawn()[i].node, expected[i].first) << i;
        EXPECT_EQ(Drawn()[i].subMesh, expected[i].second) << i;
        // Worked on in a copy because the product is written into the first argument. The
        // receivers stand at different places, so a matrix left over from the first one would fail
        // for the second.
        Matrix4x4f perReceiver = data.textureMatrix;
        MultiplyMatrices4x4(perReceiver, m_Queue.GetNodes()[expected[i].first].worldMatrix);
        EXPECT_TRUE(CompareApproximately(Drawn()[i].projectorMatrix, perReceiver, 1e-5f)) << i;
    }
    EXPECT_TRUE(CompareApproximately(gfx.GetViewMatrix(), view, 1e-6f));
    EXPECT_TRUE(CompareApproximately(gfx.GetProjectionMatrix(), projection, 1e-6f));
    // The slots borrow the test's references.
    m_Queue.GetNodes()[0].materials = nullptr;
    m_Queue.GetNodes()[1].materials = nullptr;
    // Clearing comes after the material pointers are reset and before the test's own releases.
    m_Queue.Clear(false);
    plain->Release();
    excluded->Release();
}
} // namespace ProjectorRenderingTests
