// Skin matrices from an Animator's skeleton pose: root-relative with bind
// poses, global as they are, a culled Animator's default pose at its root,
// no pose at all, and an output that is not 16-byte aligned.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CalculateAnimatorSkinMatricesTests
{
// A two-bone skeleton with one evaluated and one default pose is turned into matrices, which are
// compared with values worked out by hand. Each test adjusts the fixture's prepared job and runs
// it directly, through the Animator's skinning hook or on worker threads. The job holds plain
// pointers to the fixture's skeleton, poses, bone indices and output, so these must stay alive
// until the calculation is done. Mesh references are counted: a job asked to release one consumes
// a reference that the test took beforehand.
const float kHalfSqrt2 = 0.70710678f;

// Get takes the row first and then the column, so the translation sits in the last column.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// Without a rotation argument the pose gets the identity quaternion.
kinora::xform Pose(float x, float y, float z, kinora::float4 q = {0.0f, 0.0f, 0.0f, 1.0f})
{
    kinora::xform pose;
    pose.t = kinora::float3{x, y, z, 0.0f};
    pose.q = q;
    return pose;
}

// A root and one child: the evaluated pose has the root at (5, 0, 0) turned
// a quarter about Y and the child one along x (so at (5, 0, -1)); the default pose has the child two up.
class AnimatorSkinMatricesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Skeleton = kinora::NewSkeleton(2, 0, m_Heap);
        m_Skeleton->m_ID[0] = 0;
        m_Skeleton->m_ID[1] = 11;
        // The first number is the parent and the second the axes index. Node 0 has no parent, node
        // 1 hangs from node 0, and neither has axes.
        m_Skeleton->m_Node[0] = kinora::SkeletonNode{-1, -1};
        m_Skeleton->m_Node[1] = kinora::SkeletonNode{0, -1};
        // With both parts at half the square root of two, the quaternion is a quarter turn about
        // Y, which carries the x axis to -z. The child's local (1, 0, 0) becomes (0, 0, -1), and
        // adding the root's (5, 0, 0) gives (5, 0, -1).
        m_Local[0] = Pose(5.0f, 0.0f, 0.0f, {0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2});
        m_Local[1] = Pose(1.0f, 0.0f, 0.0f);
        m_Default[0] = Pose(0.0f, 0.0f, 0.0f);
        m_Default[1] = Pose(0.0f, 2.0f, 0.0f);
        // The pose structures point at the fixture's arrays, so a test that changed an array would
        // change what the job reads.
        m_LocalPose = kinora::SkeletonPose{2, m_Local};
        m_DefaultPose = kinora::SkeletonPose{2, m_Default};
        m_Job.pose = {m_Skeleton, &m_LocalPose, true, &m_DefaultPose};
        m_Job.boneIndices = m_Bones;
        m_Job.boneCount = 2;
        m_Job.rootIndex = 0;
        m_Job.output = m_Out;
    }
    void TearDown() override
    {
        kinora::DeleteSkeleton(m_Skeleton, m_Heap);
        ObjectModelTest::TearDown();
    }

    RuntimeHeapAllocator m_Heap{kMemAnimation};
    kinora::Skeleton* m_Skeleton = nullptr;
    kinora::xform m_Local[2];
    kinora::xform m_Default[2];
    kinora::SkeletonPose m_LocalPose;
    kinora::SkeletonPose m_DefaultPose;
    // Bone i of the mesh uses skeleton node i, so the outputs line up with the nodes in the tests.
    const int32_t m_Bones[2] = {0, 1};
    alignas(16) Matrix4x4f m_Out[2];
    AnimatorSkinMatricesJobData m_Job;
};

TEST_F(AnimatorSkinMatricesTest, RootRelativeMatricesTakeTheBindPosesAndGlobalOnesNeither)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    mesh->GetBindPoses().push_back(Matrix4x4f::identity);
    mesh->GetBindPoses().push_back(Translation(-1.0f, 0.0f, 0.0f));
    m_Job.sharedMeshData = mesh;
    {
        SCOPED_TRACE("root-relative");
        ScopedLogCapture log;
        ASSERT_TRUE(CalculateAnimatorSkinMatrices(m_Job));
        EXPECT_EQ(log.Count(), 0u);
        // Relative to itself the root is the identity; its position of 5 and its turn have dropped
        // out.
        ExpectNear(m_Out[0], Matrix4x4f::identity);
        // One along the root's own x, and the bind pose takes it back.
        ExpectNear(m_Out[1], Matrix4x4f::identity);
    }
    {
        SCOPED_TRACE("global");
        // With global matrices the bind poses are ignored. Had the child's been applied, its shift
        // of -1 along the turned x axis would have moved the result from (5, 0, -1) to (5, 0, 0).
        m_Job.globalMatrices = true;
        ASSERT_TRUE(CalculateAnimatorSkinMatrices(m_Job));
        Matrix4x4f child;
        child.SetTRS(Vector3f(5.0f, 0.0f, -1.0f), Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2), Vector3f(1.0f, 1.0f, 1.0f));
        ExpectNear(m_Out[1], child);
    }
    EXPECT_EQ(mesh->GetRefCount(), 1) << "no release was asked for";
    mesh->Release();
}

TEST_F(AnimatorSkinMatricesTest, ACulledAnimatorsMeshIsSkinnedInTheDefaultPoseAtTheRootTransform)
{
    GameObject* object = NewActiveGameObject(nullptr);
    Transform& root = *object->GetTransformPtr();
    root.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_Job.rootTransform = root.GetTransformAccess();
    // This flag selects the default pose in place of the evaluated one, whose root at x = 5 would
    // be plain to see in the results. The root transform now supplies the place: the child's 2 on
    // top of the root's 2 gives a height of 4.
    m_Job.pose.transformsWritten = false;
    m_Job.globalMatrices = true;
    ASSERT_TRUE(CalculateAnimatorSkinMatrices(m_Job));
    ExpectNear(m_Out[0], Translation(1.0f, 2.0f, 3.0f));
    ExpectNear(m_Out[1], Translation(1.0f, 4.0f, 3.0f));
    m_Job.globalMatrices = false;
    ASSERT_TRUE(CalculateAnimatorSkinMatrices(m_Job));
    // Relative to the root its transform drops out again. The test gives no mesh and so no bind
    // poses, which leaves the child's plain offset of 2.
    ExpectNear(m_Out[1], Translation(0.0f, 2.0f, 0.0f));
}

TEST_F(AnimatorSkinMatricesTest, WithoutAPoseTheMatricesAreTheIdentityAndTheMeshIsStillReleased)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    // Creation gives one reference and this adds the one the job is to release. A count of 1
    // afterwards shows that the failing path releases it too, and exactly once.
    mesh->Retain();
    m_Job.sharedMeshData = mesh;
    m_Job.releaseSharedMeshData = true;
    m_Job.pose.localPose = nullptr;
    // Values that are clearly wrong, so the identity found later must have been written by the
    // call.
    m_Out[0] = Translation(9.0f, 9.0f, 9.0f);
    m_Out[1] = Translation(9.0f, 9.0f, 9.0f);
    ScopedLogCapture log;
    EXPECT_FALSE(CalculateAnimatorSkinMatrices(m_Job));
    EXPECT_EQ(log.CountContaining("no animated pose. thread failure."), 1u);
    ExpectNear(m_Out[0], Matrix4x4f::identity);
    ExpectNear(m_Out[1], Matrix4x4f::identity);
    EXPECT_EQ(mesh->GetRefCount(), 1);

    SCOPED_TRACE("through the hook, an input without Animator");
    SkinPoseJobInput input;
    input.skeletonIndices = m_Bones;
    input.boneCount = 2;
    input.sharedMeshData = mesh;
    input.wantsSharedMeshData = true;
    input.outMatrices = m_Out;
    // The hook is told to take the mesh data and consumes a reference, so the test has to supply
    // another one first.
    mesh->Retain();
    m_Out[1] = Translation(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(Animator::SkinningHook(input));
    // The same capture is still running, so the count includes the message from the direct call
    // above.
    EXPECT_EQ(log.CountContaining("no animated pose. thread failure."), 2u);
    ExpectNear(m_Out[1], Matrix4x4f::identity);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release();
}

TEST_F(AnimatorSkinMatricesTest, AMisalignedOutputIsLoggedAndStillWritten)
{
    // The buffer is aligned and the output starts 4 bytes into it, so the address is off by
    // exactly 4. The 16 extra bytes leave room for both matrices after the shift.
    alignas(16) unsigned char buffer[2 * sizeof(Matrix4x4f) + 16];
    Matrix4x4f* misaligned = reinterpret_cast<Matrix4x4f*>(buffer + 4);
    m_Job.output = misaligned;
    m_Job.globalMatrices = true;
    ScopedLogCapture log;
    ASSERT_TRUE(CalculateAnimatorSkinMatrices(m_Job));
    EXPECT_EQ(log.CountContaining("Skin matrices must be 16-byte aligned"), 1u);
    Matrix4x4f written[2];
    // The bytes are copied into proper matrices before the comparison, which then does not work on
    // the shifted address.
    std::memcpy(written, buffer + 4, sizeof(written));
    Matrix4x4f child;
    child.SetTRS(Vector3f(5.0f, 0.0f, -1.0f), Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2), Vector3f(1.0f, 1.0f, 1.0f));
    ExpectNear(written[1], child);
}
// Every index has its own job and its own pair of matrices, so no two workers write to the same
// place. The skeleton and the poses behind the jobs are shared.
struct SkinJobGroup
{
    AnimatorSkinMatricesJobData jobs[16];
    alignas(16) Matrix4x4f out[16][2];
};

// The result of the calculation is dropped, since a job has no way to return it; the test judges
// by the matrices and the reference count.
void RunSkinJob(void* userData, uint32_t index)
{
    CalculateAnimatorSkinMatrices(static_cast<SkinJobGroup*>(userData)->jobs[index]);
}

TEST_F(AnimatorSkinMatricesTest, MeshesOfOneAnimatorAreSkinnedOnWorkersAndEachReleasesItsMeshReference)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    mesh->GetBindPoses().push_back(Matrix4x4f::identity);
    mesh->GetBindPoses().push_back(Translation(-1.0f, 0.0f, 0.0f));
    SkinJobGroup group;
    for (uint32_t i = 0; i < 16; ++i)
    {
        // The copy is shallow: all 16 jobs keep pointing at the fixture's skeleton and poses, and
        // just the mesh settings and the output are replaced.
        group.jobs[i] = m_Job;
        group.jobs[i].sharedMeshData = mesh;
        group.jobs[i].releaseSharedMeshData = true;
        group.jobs[i].output = group.out[i];
    }
    // All 16 references are taken before the first job can run, which makes 17. Each job gives one
    // back, so the mesh cannot be freed while another job still reads its bind poses, and 1 is
    // left at the end.
    mesh->Retain(16);
    // A queue that already runs is used and left running; the test destroys just the one it
    // created itself.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Skin matrices worker", 3);
    JobFence fence;
    ScheduleJobForEach(fence, &RunSkinJob, &group, 16, nullptr);
    // The wait has to come before the matrices are read, before the queue is destroyed and before
    // group, a local variable the workers write to, goes out of scope.
    SyncFence(fence);
    if (ownQueue)
        DestroyJobQueue();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    for (uint32_t i = 0; i < 16; ++i)
        ExpectNear(group.out[i][1], Matrix4x4f::identity);
    mesh->Release();
}
} // namespace CalculateAnimatorSkinMatricesTests
