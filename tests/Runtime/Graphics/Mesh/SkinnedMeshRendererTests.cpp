// The skinned mesh renderer component: its class, its slot in the renderers'
// manager, and the deformation by blend shapes and bones into its own copy
// of the mesh under its own transform, which its render node draws.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace SkinnedMeshRendererTests
{
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;

class SkinnedMeshRendererTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        CreateSkinnedMeshRendererManager();
        // The body at x 10; bone A at (1, 0, 0), bone B at (0, 2, 0), both roots.
        m_Body = Make("Body");
        m_Body->SetLocalPosition(Vector3f(10, 0, 0));
        m_BoneA = Make("A");
        m_BoneA->SetLocalPosition(Vector3f(1, 0, 0));
        m_BoneB = Make("B");
        m_BoneB->SetLocalPosition(Vector3f(0, 2, 0));

        // Vertex 0 on A, vertex 1 half on each, vertex 2 on B; bind poses at rest.
        m_Mesh = NewRegisteredObject<Mesh>();
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        m_Mesh->SetVertices(positions, 3);
        const int32_t triangle[3] = {0, 1, 2};
        m_Mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles, true, 0);
        const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        m_Mesh->SetBoneWeightsUnchecked(weights, 3);
        m_Mesh->UnshareMeshData();
        m_Mesh->GetSharedMeshData()->GetBindPoses().resize_filled(2, Matrix4x4f::identity);

        m_Renderer = NewRegisteredObject<SkinnedMeshRenderer>();
        m_Body->GetGameObject().AddComponentInternal(m_Renderer);
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        bones.push_back(PPtr<Transform>(m_BoneA));
        bones.push_back(PPtr<Transform>(m_BoneB));
        m_Renderer->GetSkin().SetBones(bones);
        m_Renderer->SetSharedMesh(m_Mesh);
        m_Renderer->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        RendererWorldTest::TearDown();
        DestroySkinnedMeshRendererManager();
    }
    // The deformed copy's positions, "x y z" each.
    std::vector<std::string> DeformedPositions()
    {
        std::vector<std::string> out;
        Mesh* deformed = m_Renderer->GetDeformedMesh();
        if (!deformed)
            return out;
        std::vector<Vector3f> positions(deformed->GetVertexCount());
        deformed->ExtractChannelFloats(kShaderChannelPosition, 3, &positions[0].x);
        for (const Vector3f& p : positions)
            out.push_back(std::to_string(int(std::lround(p.x * 10))) + " " + std::to_string(int(std::lround(p.y * 10))) + " " +
                          std::to_string(int(std::lround(p.z * 10))));
        return out;
    }

    Transform* m_Body = nullptr;
    Transform* m_BoneA = nullptr;
    Transform* m_BoneB = nullptr;
    Mesh* m_Mesh = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
};

TEST_F(SkinnedMeshRendererTest, IsARegisteredRendererClassThatTheManagerHoldsOnceAwake)
{
    const Type* type = FindTypeByNameGlobal("SkinnedMeshRenderer");
    ASSERT_EQ(type, SkinnedMeshRenderer::GetClassType());
    EXPECT_EQ(type->GetPersistentTypeID(), 137);
    EXPECT_TRUE(type->IsDerivedFrom(Renderer::GetClassType()));
    EXPECT_EQ(m_Renderer->GetRendererKind(), kRendererSkinnedMesh);
    EXPECT_GE(m_Renderer->GetSkin().GetManagerIndex(), 0);
    uint32_t held = 0;
    GetSkinnedMeshRendererManager()->ForEachRenderer([](RendererSkin&, void* count) { ++*static_cast<uint32_t*>(count); }, &held);
    EXPECT_EQ(held, 1u);
}

// In tenths: each vertex follows its bones, blended by weight, in the body's
// space (the body's transform places the drawn copy in the world).
TEST_F(SkinnedMeshRendererTest, EachFrameTheCopyFollowsTheBonesInTheRenderersSpace)
{
    SkinnedMeshRenderer::DeformAll();
    EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"-90 0 0", "-85 10 0", "-100 30 0"}));
    const AABB& bounds = m_Renderer->GetLocalAABB();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, -9.25f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, 1.5f);

    m_BoneB->SetLocalPosition(Vector3f(0, 0, 4));
    SkinnedMeshRenderer::DeformAll();
    EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"-90 0 0", "-85 0 20", "-100 10 40"})) << "a moved bone moves its vertices";
    const Vector3f rest[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<Vector3f> source(3);
    m_Mesh->ExtractChannelFloats(kShaderChannelPosition, 3, &source[0].x);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(source[size_t(i)], rest[i]) << "the shared mesh stays at rest";
}

TEST_F(SkinnedMeshRendererTest, WithoutBindPosesBonesForThemOrIndicesInsideThemTheMeshDrawsAtRest)
{
    m_Mesh->GetSharedMeshData()->GetBindPoses().clear();
    EXPECT_FALSE(m_Renderer->Deform());
    EXPECT_EQ(m_Renderer->GetDeformedMesh(), nullptr);

    // One bone for two bind poses, and no bones without an animation to pose them.
    m_Mesh->GetSharedMeshData()->GetBindPoses().resize_filled(2, Matrix4x4f::identity);
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(m_BoneA));
    m_Renderer->GetSkin().SetBones(bones);
    EXPECT_FALSE(m_Renderer->Deform());
    m_Renderer->GetSkin().SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    EXPECT_FALSE(m_Renderer->Deform());
    EXPECT_EQ(m_Renderer->GetDeformedMesh(), nullptr);
    bones.push_back(PPtr<Transform>(m_BoneB));
    m_Renderer->GetSkin().SetBones(bones);

    // Weights naming bone 1 with a single bind pose would read past the poses.
    m_Mesh->GetSharedMeshData()->GetBindPoses().clear();
    m_Mesh->GetSharedMeshData()->GetBindPoses().resize_filled(1, Matrix4x4f::identity);
    ScopedLogCapture log;
    EXPECT_FALSE(m_Renderer->Deform());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Bone index is not within the number of bones.");
    EXPECT_EQ(m_Renderer->GetDeformedMesh(), nullptr);
}
// One channel of two frames, full at 50 and 100: the first lifts vertex 2
// by 1 along z, the second by 2 (and names a vertex the mesh lacks).
void AddLiftingBlendShape(Mesh& mesh)
{
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString(), 0, 0, 2});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.shapes.push_back(MeshBlendShape{1, 2, false, false});
    shapes.vertices.push_back(BlendShapeVertex{2, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}});
    shapes.vertices.push_back(BlendShapeVertex{2, {0, 0, 2}, {0, 0, 0}, {0, 0, 0}});
    shapes.vertices.push_back(BlendShapeVertex{7, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}});
}

TEST_F(SkinnedMeshRendererTest, BlendShapesReshapeTheMeshBeforeTheBonesMoveIt)
{
    AddLiftingBlendShape(*m_Mesh);
    // Vertex 2 rides on bone B: at rest it is drawn at (-10, 3, 0).
    const struct
    {
        float weight;
        const char* vertex2;
    } cases[] = {
        {0, "-100 30 0"}, {25, "-100 30 5"}, {50, "-100 30 10"}, {75, "-100 30 15"}, {100, "-100 30 20"}, {150, "-100 30 20"}, {-20, "-100 30 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        m_Renderer->GetSkin().SetBlendShapeWeights(&c.weight, 1);
        SkinnedMeshRenderer::DeformAll();
        EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"-90 0 0", "-85 10 0", c.vertex2}));
    }
    std::vector<Vector3f> source(3);
    m_Mesh->ExtractChannelFloats(kShaderChannelPosition, 3, &source[0].x);
    EXPECT_EQ(source[2], Vector3f(0, 1, 0)) << "the shared mesh keeps its rest shape";
}

TEST_F(SkinnedMeshRendererTest, AMeshWithoutBonesTakesItsBlendShapesAndDrawsAsItIsOnceTheyAreZero)
{
    m_Mesh->GetSharedMeshData()->GetBindPoses().clear();
    AddLiftingBlendShape(*m_Mesh);
    const float full = 100.0f;
    m_Renderer->GetSkin().SetBlendShapeWeights(&full, 1);
    EXPECT_TRUE(m_Renderer->Deform());
    EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"0 0 0", "10 0 0", "0 10 20"})) << "in the mesh's own space";
    const float none = 0.0f;
    m_Renderer->GetSkin().SetBlendShapeWeights(&none, 1);
    EXPECT_FALSE(m_Renderer->Deform());
    EXPECT_EQ(m_Renderer->GetDeformedMesh(), nullptr) << "no copy left to draw the old shape";
}

class FakeKinora final : public IKinoraAnimation
{
public:
    void RegisterCustomBinding(const Type*, int32_t, IAnimationBinding*) override {}
};

// The renderer's own object plays the animator; its skeleton knows the
// bones (at indices 10 and 11) once ready.
class CountingSkinAnimation final : public ISkinnedMeshAnimation
{
public:
    Component* FindAnimator(GameObject&) override
    {
        ++finds;
        return animator;
    }
    bool GetSkeletonIndex(Component&, uint32_t, int32_t& index) override
    {
        index = 0;
        return ready;
    }
    bool BindBoneHashes(Component&, const uint32_t*, int32_t count, int32_t* indices) override
    {
        for (int32_t k = 0; k < count; ++k)
            indices[k] = 10 + k;
        return ready;
    }

    Component* animator = nullptr;
    bool ready = false;
    int32_t finds = 0;
};

// Skeleton node n stands at (n, 0, 0).
bool PoseAlongX(const SkinPoseJobInput& input)
{
    for (int32_t k = 0; k < input.boneCount; ++k)
    {
        input.outMatrices[k].SetTranslate(Vector3f(float(input.skeletonIndices[k]), 0, 0));
    }
    return true;
}

TEST_F(SkinnedMeshRendererTest, WithoutBoneTransformsItBindsToItsAnimatorWhenFirstDeformedAndStaysAtRestUntilItCan)
{
    FakeKinora kinora;
    CountingSkinAnimation animation;
    animation.animator = m_Body;
    SetKinoraAnimation(&kinora);
    SetSkinnedMeshAnimation(&animation);
    SetSkinPoseHook(&PoseAlongX);
    m_Renderer->GetSkin().SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    {
        // A mesh without a bone name per bind pose is told once, not each frame.
        ScopedLogCapture log;
        EXPECT_FALSE(m_Renderer->Deform());
        EXPECT_FALSE(m_Renderer->Deform());
        EXPECT_EQ(log.CountContaining("Bones do not match bindpose."), 1u);
    }
    m_Mesh->GetBoneNameHashes().push_back(1);
    m_Mesh->GetBoneNameHashes().push_back(2);
    m_Renderer->GetSkin().SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));

    // The animator's skeleton lacks the bones: at rest, not collapsed, and
    // asked once until it tells of a new skeleton.
    EXPECT_FALSE(m_Renderer->Deform());
    EXPECT_FALSE(m_Renderer->Deform());
    EXPECT_EQ(animation.finds, 1);
    EXPECT_TRUE(m_Renderer->GetSkin().HasAnimatorBinding()) << "kept to hear of its skeleton";
    EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"0 0 0", "10 0 0", "0 10 0"}));

    animation.ready = true;
    m_Body->InvokeEvent(3);
    EXPECT_TRUE(m_Renderer->Deform());
    EXPECT_EQ(animation.finds, 2);
    // Bones at x 10 and 11, seen from the body at x 10.
    EXPECT_EQ(DeformedPositions(), (std::vector<std::string>{"0 0 0", "15 0 0", "10 10 0"}));

    SetSkinPoseHook(nullptr);
    SetSkinnedMeshAnimation(nullptr);
    SetKinoraAnimation(nullptr);
}
} // namespace SkinnedMeshRendererTests
