// The supporting operations of skinned renderers on a test renderer: bones
// per vertex, blend-shape weights and frames, prepared skinning blocks, skin
// matrices with and without the renderer manager, and the animator binding
// through a fake animation module.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Mesh/BlendShapeSampling.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace RendererSkinTests
{
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Failures print only elements 12 to 14, the translation, because the expected matrices in these
// tests are pure translations or the identity. A failure is reported at the line in here, not at
// the caller's.
void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    EXPECT_TRUE(CompareApproximately(actual, expected, 0.0001f))
        << "translation (" << actual[12] << ", " << actual[13] << ", " << actual[14] << ") expected (" << expected[12] << ", " << expected[13]
        << ", " << expected[14] << ")";
}

// Only its presence matters: the binding code needs an animation module to be set, and this one
// ignores what it is given.
class FakeKinora final : public IKinoraAnimation
{
public:
    void RegisterCustomBinding(const Type*, int32_t, IAnimationBinding*) override {}
};

// Maps bone k's hash to skeleton index 10 + k; the root hash to 7.
class FakeSkinAnimation final : public ISkinnedMeshAnimation
{
public:
    // Gives the same animator for any game object, and null until a test sets one.
    Component* FindAnimator(GameObject&) override { return animator; }
    bool GetSkeletonIndex(Component&, uint32_t hash, int32_t& index) override
    {
        // The hash is kept so that the test can check which one was asked for.
        rootHash = hash;
        index = 7;
        return true;
    }
    // The hashes themselves are ignored. The results depend only on position, so two bones get 10
    // and 11.
    bool BindBoneHashes(Component&, const uint32_t*, int32_t count, int32_t* indices) override
    {
        for (int32_t k = 0; k < count; ++k)
            indices[k] = 10 + k;
        return true;
    }

    Component* animator = nullptr;
    uint32_t rootHash = 0;
};

// Counts at namespace scope because the hook is a plain function without state of its own. The
// test resets it before counting.
int gPoseHookCalls = 0;
// Puts each skeleton index into the x translation, so index 11 becomes (11, 0, 0) and a result
// shows which index it came from.
bool WritePoseFromSkeleton(const SkinPoseJobInput& input)
{
    ++gPoseHookCalls;
    for (int32_t k = 0; k < input.boneCount; ++k)
        input.outMatrices[k] = Translation(float(input.skeletonIndices[k]), 0, 0);
    return true;
}

// The fixture sets up a root with two chained bones, a mesh with two vertices weighted to them,
// and a RendererSkin that joins both. Globals such as the renderer manager, the hook and the
// animation modules stay unset until a test installs them, and TearDown clears them all.
class SkinnedRendererTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        m_Root = Make("Root");
        // With the local offsets below, A ends up at (11, 0, 0) in the world and B, its child, at
        // (11, 2, 0).
        m_Root->SetLocalPosition(Vector3f(10, 0, 0));
        m_BoneA = Make("A", m_Root);
        m_BoneA->SetLocalPosition(Vector3f(1, 0, 0));
        m_BoneB = Make("B", m_BoneA);
        m_BoneB->SetLocalPosition(Vector3f(0, 2, 0));
        m_Renderer = AddTestRenderer(Make("Body", m_Root));
        m_Skin = std::make_unique<RendererSkin>(*m_Renderer);

        m_Mesh = NewRegisteredObject<Mesh>();
        m_Mesh->ResizeVertices(2, kPosition);
        // Vertex 0 follows bone 0 entirely, and vertex 1 is split evenly between bones 0 and 1.
        const BoneWeights4 weights[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
        m_Mesh->SetBoneWeightsUnchecked(weights, 2);
        // Unsharing comes before the bind poses are edited in place, so the edit reaches only this
        // mesh's data.
        m_Mesh->UnshareMeshData();
        dynamic_array<Matrix4x4f>& bindPoses = m_Mesh->GetSharedMeshData()->GetBindPoses();
        // The bind poses move only along z, where neither the bones nor the root matrices add
        // anything. The z of a result therefore shows which bind pose was used.
        bindPoses.push_back(Translation(0, 0, 1));
        bindPoses.push_back(Translation(0, 0, 2));
        m_Skin->SetMesh(m_Mesh);
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        bones.push_back(PPtr<Transform>(m_BoneA));
        bones.push_back(PPtr<Transform>(m_BoneB));
        m_Skin->SetBones(bones);
    }
    void TearDown() override
    {
        // The skin goes first, while its manager still exists, because a registered skin gives its
        // slot back when it is destroyed.
        m_Skin.reset();
        // The global pointer is cleared before the object behind it is destroyed, and the quality
        // settings below follow the same order.
        SetSkinnedMeshRendererManager(nullptr);
        m_Manager.reset();
        SetSkinnedMeshAnimation(nullptr);
        SetKinoraAnimation(nullptr);
        SetSkinPoseHook(nullptr);
        if (m_Quality)
        {
            SetManagerAtIndex(kManagerQualitySettings, nullptr);
            DestroySingleObject(m_Quality);
        }
        RendererWorldTest::TearDown();
    }
    // Tests that don't call this run without a renderer manager.
    SkinnedMeshRendererManager& Manager()
    {
        m_Manager = std::make_unique<SkinnedMeshRendererManager>();
        SetSkinnedMeshRendererManager(m_Manager.get());
        return *m_Manager;
    }
    // Root, A, B cached in that order; bone k uses cached transform k + 1.
    SkinnedMeshPreparedHierarchy* PrepareRecord(int32_t maxBones)
    {
        SkinnedMeshPreparedHierarchy* record = SkinnedMeshPreparedHierarchy::Create();
        // The record is keyed by the game object's instance ID, not the transform's, and
        // CountRecordsOfRoot is asked with the same ID.
        record->rootInstanceID = m_Root->GetGameObject().GetInstanceID();
        record->valid = 1;
        record->hierarchy = m_Root->GetTransformAccess().hierarchy;
        record->cachedTransformCount = 3;
        record->maxBoneCount = maxBones;
        // Each parent slot is smaller than the slot it belongs to, with -1 for the root, so a walk
        // in order has a parent's matrix ready before its children need it.
        for (int32_t parent : {-1, 0, 1})
            record->parentSlots.push_back(parent);
        for (Transform* t : {m_Root, m_BoneA, m_BoneB})
            record->hierarchyIndices.push_back(int32_t(t->GetTransformAccess().index));
        record->boneSlots.push_back(1);
        record->boneSlots.push_back(2);
        return record;
    }

    Transform* m_Root = nullptr;
    Transform* m_BoneA = nullptr;
    Transform* m_BoneB = nullptr;
    TestRenderer* m_Renderer = nullptr;
    Mesh* m_Mesh = nullptr;
    // Stays null unless a test creates the settings, and TearDown removes them only then.
    QualitySettings* m_Quality = nullptr;
    std::unique_ptr<RendererSkin> m_Skin;
    // Members are destroyed in reverse order, which would take the manager before the skin.
    // TearDown therefore resets both explicitly.
    std::unique_ptr<SkinnedMeshRendererManager> m_Manager;
};

TEST_F(SkinnedRendererTest, BonesPerVertexTakeTheTightestLimit)
{
    m_Quality = NewRegisteredObject<QualitySettings>();
    SetManagerAtIndex(kManagerQualitySettings, m_Quality);
    struct Case
    {
        int32_t quality;
        int32_t skinWeights;
        bool useQuality;
        int32_t meshBones; // blend-index dimension, 255 variable words, -1 no mesh
        int32_t expected;
    };
    // In the first case the renderer allows 4, the quality level 2 and the mesh 4, so the result
    // is 2. Without useQuality the level is ignored and 4 remains. A renderer quality of 0 sets no
    // limit of its own, whereas a level of 0 gives 0. Having no mesh gives 0 too.
    const Case cases[] = {
        {4, 2, true, 4, 2},   {4, 2, false, 4, 4}, {0, 4, true, 4, 4},     {1, 4, true, 4, 1},  {3, 255, true, 2, 2},
        {0, 255, true, 255, 255}, {5, 255, true, 255, 255}, {0, 0, true, 4, 0}, {4, 4, true, 1, 1}, {4, 4, true, -1, 0},
    };
    Mesh* mesh = NewRegisteredObject<Mesh>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", level " << c.skinWeights << ", mesh " << c.meshBones);
        mesh->Clear(false);
        mesh->UnshareMeshData();
        // One mesh serves all cases, so the variable weights of a 255 case are removed before the
        // next case is built.
        mesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data.clear();
        mesh->ResizeVertices(1, kPosition);
        if (c.meshBones == 255)
            for (uint32_t word : {2u, 3u, 0xFFFF0000u})
                mesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data.push_back(word);
        else if (c.meshBones > 0)
        {
            // Starts from the default table and changes one entry, so the dimension of the blend
            // indices is the mesh's bone count under test.
            ChannelFormatTable formats = kDefaultChannelFormats;
            formats.channels[kShaderChannelBlendIndices] = {kChannelFormatUInt32, uint8_t(c.meshBones)};
            mesh->AddChannels(1u << kShaderChannelBlendIndices, formats);
        }
        m_Skin->SetMesh(c.meshBones < 0 ? nullptr : mesh);
        m_Skin->SetQuality(c.quality);
        m_Quality->GetCurrentForChange().skinWeights = c.skinWeights;
        EXPECT_EQ(m_Skin->GetBonesPerVertex(c.useQuality), c.expected);
    }
}

TEST_F(SkinnedRendererTest, BlendShapeWeightsCountUpToTheLastThatMatters)
{
    BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
    for (int i = 0; i < 3; ++i)
    {
        // Each of the three channels has a single frame, the one at index i.
        shapes.channels.push_back(MeshBlendShapeChannel{ConstantString(), 0, i, 1});
        shapes.shapes.push_back(MeshBlendShape{});
        shapes.fullWeights.push_back(100.0f);
    }
    struct Case
    {
        std::vector<float> weights;
        float firstFullWeight;
        int32_t expected;
    };
    // With a positive full weight, the trailing 0.00005 is too small to count, so the first case
    // gives 1. A negative first full weight makes it count, giving 3. A leading zero is still
    // included, so {0, 0.2, 0, 0} gives 2. Five weights are cut to the three channels.
    const Case cases[] = {
        {{0.5f, 0, 0.00005f}, 100, 1},
        {{0.5f, 0, 0.00005f}, -100, 3},
        {{0, 0.2f, 0, 0}, 100, 2},
        {{0.5f, 1, 1, 1, 1}, -100, 3},
        {{}, 100, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weights.size() << " weights, first full weight " << c.firstFullWeight);
        shapes.fullWeights[0] = c.firstFullWeight;
        m_Skin->SetBlendShapeWeights(c.weights.data(), int32_t(c.weights.size()));
        EXPECT_EQ(m_Skin->GetValidBlendShapeWeightCount(), c.expected);
    }
    shapes.Clear();
    EXPECT_EQ(m_Skin->GetValidBlendShapeWeightCount(), 0) << "no blend shapes";
}

TEST_F(SkinnedRendererTest, SampledVerticesBlendTheFramesAroundTheWeight)
{
    BlendShapeData shapes;
    // One channel owns both frames, starting at frame 0, with full weights of 50 and 100.
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString(), 0, 0, 2});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    // Frame 0 moves vertex 3 by (2, 0, 0); frame 1 moves it by (0, 4, 0) and turns its normal.
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.shapes.push_back(MeshBlendShape{1, 1, true, false});
    shapes.vertices.push_back(BlendShapeVertex{3, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    shapes.vertices.push_back(BlendShapeVertex{3, {0, 4, 0}, {0, 0, 2}, {0, 0, 0}});
    struct Case
    {
        float weight;
        std::vector<std::pair<int32_t, float>> frames;
    };
    // Weight 75 lies halfway between 50 and 100, so both frames get 0.5. Weight 25 is half of the
    // first full weight and uses frame 0 alone. Exactly at 50 or 100 only that frame is listed,
    // without a zero-weight neighbour, and weight 0 lists none.
    const Case cases[] = {
        {75, {{0, 0.5f}, {1, 0.5f}}},
        {25, {{0, 0.5f}}},
        {100, {{1, 1.0f}}},
        {50, {{0, 1.0f}}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
        CalculateBlendShapeFrameWeights(&c.weight, 1, shapes, 0.0f, 1.0f, frames);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ(frames[i].frame, c.frames[i].first);
            EXPECT_FLOAT_EQ(frames[i].weight, c.frames[i].second);
        }
    }
    const float weight = 75;
    // Vertex 3 is sampled twice, in slots 1 and 3, and both must receive the deltas. Vertices 0
    // and 5 have none.
    const uint32_t vertices[4] = {0, 3, 5, 3};
    // The arrays are indexed by axis first and sample second, so positions[1][1] is the y of the
    // second sample.
    float positions[3][4] = {};
    float normals[3][4] = {};
    ApplyBlendShapesToSampledVertices(&weight, 1, shapes, 0.0f, 1.0f, true, vertices, positions, normals);
    // At weight 75 each frame counts half: 0.5 * 2 gives x = 1, and 0.5 * 4 gives y = 2.
    EXPECT_FLOAT_EQ(positions[0][1], 1.0f);
    EXPECT_FLOAT_EQ(positions[1][1], 2.0f);
    EXPECT_FLOAT_EQ(normals[2][3], 1.0f) << "the frame with normals";
    EXPECT_FLOAT_EQ(positions[0][0] + positions[0][2], 0.0f) << "vertices without deltas stay";
}

TEST_F(SkinnedRendererTest, APreparedBlockHoldsRootTimesBoneTimesBindPose)
{
    EXPECT_EQ(m_Skin->GetBindPoseCount(), 2);
    const Matrix4x4f root = Translation(0, 100, 0);
    MeshSkinningData* data = m_Skin->PrepareSkin(root);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->cachedPose) % 64, 0u);
    EXPECT_EQ(data->boneCount, 2);
    EXPECT_EQ(data->vertexCount, 2);
    // The weights were set as four per vertex, so the block uses four although no vertex here
    // needs more than two.
    EXPECT_EQ(data->bonesPerVertex, 4);
    EXPECT_EQ(data->boneWeights, m_Mesh->GetSharedMeshData()->GetBoneWeights(4));
    EXPECT_EQ(data->sharedMeshData, m_Mesh->GetSharedMeshData()) << "the weights' payload is held";
    EXPECT_EQ(data->blendShapeWeights, nullptr);
    // The root matrix adds y = 100, bone A its world x = 11 and the bind pose z = 1. For bone B
    // the y becomes 100 + 2.
    ExpectNear(data->cachedPose[0], Translation(11, 100, 1));
    ExpectNear(data->cachedPose[1], Translation(11, 102, 2));
    // The block keeps the mesh's shared data alive, so each block that was prepared has to be
    // released.
    MeshSkinning::ReleaseSkinData(data);

    // A bone that is gone counts as the identity.
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(m_BoneA));
    bones.push_back(PPtr<Transform>());
    m_Skin->SetBones(bones);
    Matrix4x4f out[2];
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, root, m_Mesh->GetSharedMeshData()->GetBindPoses().data(), out, 2));
    // With the identity as the bone, only the root matrix and the second bind pose are left: (0,
    // 100, 2).
    ExpectNear(out[1], Translation(0, 100, 2));

    m_Skin->SetMesh(nullptr);
    // A null result means that there is nothing to draw with and nothing to release.
    EXPECT_EQ(m_Skin->PrepareSkin(root), nullptr);
    EXPECT_EQ(m_Skin->GetBindPoseCount(), 0);
    // Without a root bone set, the renderer's own transform takes its place.
    EXPECT_EQ(m_Skin->GetActualRootBone(), m_Renderer->GetGameObject().GetTransformPtr());
    m_Skin->SetRootBone(PPtr<Transform>(m_BoneA));
    EXPECT_EQ(m_Skin->GetActualRootBone(), m_BoneA);
}

TEST_F(SkinnedRendererTest, ACleanManagerSlotWalksItsRecordAndADirtyOneAsksTheBones)
{
    SkinnedMeshRendererManager& manager = Manager();
    manager.AddRenderer(*m_Skin);
    ASSERT_GE(m_Skin->GetManagerIndex(), 0);
    // A newly added renderer has no record yet, so it starts out dirty.
    EXPECT_TRUE(manager.IsDirty(m_Skin->GetManagerIndex()));
    const Matrix4x4f root = Translation(0, 100, 0);
    const Matrix4x4f* bindPoses = m_Mesh->GetSharedMeshData()->GetBindPoses().data();
    Matrix4x4f out[2];
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, root, bindPoses, out, 2));
    // Dirty: the bones' world matrices.
    ExpectNear(out[1], Translation(11, 102, 2));

    // Giving the slot a record large enough for both bones is what makes it clean.
    manager.SetPreparedHierarchy(*m_Skin, PrepareRecord(2));
    EXPECT_FALSE(manager.IsDirty(m_Skin->GetManagerIndex()));
    EXPECT_EQ(manager.GetDirtyCount(), 0u);
    EXPECT_EQ(manager.CountRecordsOfRoot(m_Root->GetGameObject().GetInstanceID()), 1u);
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, root, bindPoses, out, 2));
    // The walk starts at the root matrix and applies the locals below the root: A, then B.
    ExpectNear(out[0], Translation(1, 100, 1));
    // The root's own local x of 10 is left out, since the given root matrix stands in for it. That
    // is why x is 1 here and was 11 when the bones were asked.
    ExpectNear(out[1], Translation(1, 102, 2));
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateBoneMatrices(*m_Skin, out, 2));
    // The bone matrices contain neither the root matrix nor the bind poses, which leaves A and B's
    // local offsets: (1, 2, 0).
    ExpectNear(out[1], Translation(1, 2, 0));

    Matrix4x4f untouched[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // This record has room for one bone while two are requested. The call has to fail before it
    // writes anything, which the untouched identity confirms.
    manager.SetPreparedHierarchy(*m_Skin, PrepareRecord(1));
    EXPECT_FALSE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, root, bindPoses, untouched, 2)) << "too small a record";
    ExpectNear(untouched[0], Matrix4x4f::identity);

    // Marking the slot dirty also drops its record, so the next calculation asks the bones again
    // and x returns to 11.
    SkinnedMeshRendererManager::SetDirty(*m_Skin);
    EXPECT_TRUE(manager.IsDirty(m_Skin->GetManagerIndex()));
    EXPECT_EQ(manager.GetDirtyCount(), 1u);
    EXPECT_EQ(manager.GetPreparedHierarchy(m_Skin->GetManagerIndex()), nullptr);
    EXPECT_EQ(manager.CountRecordsOfRoot(m_Root->GetGameObject().GetInstanceID()), 0u);
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, root, bindPoses, out, 2));
    ExpectNear(out[1], Translation(11, 102, 2));

    manager.RemoveRenderer(*m_Skin);
    EXPECT_EQ(m_Skin->GetManagerIndex(), -1);
    // The slot was dirty when it was removed, so the dirty count has to go down with it.
    EXPECT_EQ(manager.GetDirtyCount(), 0u);

    // A renderer that goes away gives its slot back; the next one takes it.
    auto passing = std::make_unique<RendererSkin>(*m_Renderer);
    manager.AddRenderer(*passing);
    const int32_t slot = passing->GetManagerIndex();
    // The skin is destroyed without a call to RemoveRenderer, so its destructor has to give the
    // slot back.
    passing.reset();
    EXPECT_EQ(manager.GetDirtyCount(), 0u);
    manager.AddRenderer(*m_Skin);
    EXPECT_EQ(m_Skin->GetManagerIndex(), slot);
}

TEST_F(SkinnedRendererTest, TheAnimatorBindingNeedsMatchingBonesAndTheModule)
{
    FakeKinora kinora;
    FakeSkinAnimation animation;
    // The root transform stands in for the animator, because the fake accepts any component.
    animation.animator = m_Root;
    SetSkinnedMeshAnimation(&animation);
    SetKinoraAnimation(&kinora);
    {
        ScopedLogCapture log;
        // The mesh has two bind poses but no bone name hashes yet, so the counts differ and no
        // binding is made.
        m_Skin->CreateCachedAnimatorBinding();
        ASSERT_EQ(log.CountContaining("Bones do not match bindpose."), 1u);
        EXPECT_EQ(log.Entry(0).instanceID, m_Renderer->GetInstanceID());
        EXPECT_FALSE(m_Skin->HasAnimatorBinding());
    }
    // Two hashes now match the two bind poses, which leaves the missing module as the only reason
    // for the next attempt to fail.
    m_Mesh->GetBoneNameHashes().push_back(11);
    m_Mesh->GetBoneNameHashes().push_back(12);
    m_Mesh->SetRootBoneNameHash(99);
    SetKinoraAnimation(nullptr);
    m_Skin->CreateCachedAnimatorBinding();
    EXPECT_FALSE(m_Skin->HasAnimatorBinding()) << "no animation module";
    SetKinoraAnimation(&kinora);
    m_Skin->CreateCachedAnimatorBinding();
    ASSERT_TRUE(m_Skin->HasAnimatorBinding());
    // The hash passed on is the mesh's root bone hash.
    EXPECT_EQ(animation.rootHash, 99u);
    EXPECT_EQ(m_Skin->GetRootSkeletonIndex(), 7);
    EXPECT_EQ(std::vector<int32_t>(m_Skin->GetSkeletonIndices().begin(), m_Skin->GetSkeletonIndices().end()), (std::vector<int32_t>{10, 11}));

    // Without bone transforms the pose comes from the animator's skeleton, through the hook.
    m_Skin->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    // Only two matrices are written. The third leaves room for the shifted pointer below, whose
    // two matrices end 4 bytes past the second one.
    alignas(16) Matrix4x4f out[3];
    const Matrix4x4f* bindPoses = m_Mesh->GetSharedMeshData()->GetBindPoses().data();
    EXPECT_FALSE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, Matrix4x4f::identity, bindPoses, out, 2)) << "no hook";
    SetSkinPoseHook(&WritePoseFromSkeleton);
    gPoseHookCalls = 0;
    ASSERT_TRUE(SkinnedMeshRendererManager::CalculateSkinMatrices(*m_Skin, Matrix4x4f::identity, bindPoses, out, 2));
    // Bone 1 has skeleton index 11, so the hook gives x = 11, and the second bind pose adds z = 2.
    ExpectNear(out[1], Translation(11, 0, 2));
    {
        ScopedLogCapture log;
        // A shift of 4 bytes keeps the floats aligned but breaks the 16-byte alignment of the
        // matrices.
        Matrix4x4f* misaligned = reinterpret_cast<Matrix4x4f*>(reinterpret_cast<uint8_t*>(out) + 4);
        EXPECT_FALSE(SkinnedMeshRendererManager::CalculateBoneMatrices(*m_Skin, misaligned, 2));
        EXPECT_EQ(log.CountContaining("Skin matrices must be 16-byte aligned"), 1u);
        // The count is still 1 from the successful call above, so the alignment is checked before
        // the hook runs.
        EXPECT_EQ(gPoseHookCalls, 1) << "no job for a misaligned output";
    }

    // The animator's skeleton changing drops the binding.
    m_Root->InvokeEvent(3);
    EXPECT_FALSE(m_Skin->HasAnimatorBinding());
    // The bone indices belong to the old skeleton, so they have to go together with the binding.
    EXPECT_TRUE(m_Skin->GetSkeletonIndices().empty());
}
} // namespace RendererSkinTests
