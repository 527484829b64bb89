// Skeleton pose math: lookups and remaps, copies, whole-pose and node-chain
// conversions between local and global space, negative-scale rotation signs,
// affine poses and the check of skeletons read from outside.
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include <vector>
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
using namespace kinora;

constexpr float kTolerance = 1e-4f;

void ExpectNear(float expected, float actual)
{
    // The tolerance grows with the expected value: 1e-4 at 0 and 1.1e-3 at 10, so large and small
    // components can share one check.
    EXPECT_NEAR(expected, actual, kTolerance * (1.0f + std::fabs(expected)));
}

// The rotation is compared by component, so q and -q count as different even though they turn
// alike. The fourth lanes of translation and scale are not looked at.
void ExpectXForm(const xform& expected, const xform& actual)
{
    ExpectNear(expected.t.x, actual.t.x);
    ExpectNear(expected.t.y, actual.t.y);
    ExpectNear(expected.t.z, actual.t.z);
    ExpectNear(expected.q.x, actual.q.x);
    ExpectNear(expected.q.y, actual.q.y);
    ExpectNear(expected.q.z, actual.q.z);
    ExpectNear(expected.q.w, actual.q.w);
    ExpectNear(expected.s.x, actual.s.x);
    ExpectNear(expected.s.y, actual.s.y);
    ExpectNear(expected.s.z, actual.s.z);
}

// The axis has to have unit length, since it is not normalised here; the angle is in radians.
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Stores the rotation as given, without normalising it, which lets a test pass in what it needs
// exactly.
xform Make(float tx, float ty, float tz, float4 q, float sx = 1.0f, float sy = 1.0f, float sz = 1.0f)
{
    xform x;
    x.t = float3{tx, ty, tz, 0.0f};
    x.q = q;
    x.s = float3{sx, sy, sz, 1.0f};
    return x;
}

// A skeleton with the given parents and identifiers and two poses of it.
struct Rig
{
    // Has to come before the pointers, and its lifetime bounds theirs: the skeleton and both poses
    // are allocated from it.
    memory::ChainedAllocator allocator{4096, kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    // Parents are listed in node order, with -1 for a root and each parent before its children;
    // nothing is checked here. Identifiers may be fewer than the parents, leaving the rest at 0,
    // but not more, because they are written without a bounds check.
    Rig(std::initializer_list<int32_t> parents, std::initializer_list<uint32_t> ids = {})
    {
        skeleton = NewSkeleton(uint32_t(parents.size()), 0, allocator);
        uint32_t i = 0;
        for (int32_t parent : parents)
            skeleton->m_Node[i++].m_ParentId = parent;
        i = 0;
        for (uint32_t id : ids)
            skeleton->m_ID[i++] = id;
        // The poses take their node count from the skeleton, so it has to exist first.
        local = NewSkeletonPose(*skeleton, allocator);
        global = NewSkeletonPose(*skeleton, allocator);
    }
};

TEST(SkeletonPose, NewSkeletonStartsAsUnmappedRootsWithDefaultAxes)
{
    memory::ChainedAllocator allocator{4096, kMemAnimation};
    Skeleton* skeleton = NewSkeleton(3, 2, allocator);
    ASSERT_NE(nullptr, skeleton);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(-1, skeleton->m_Node[i].m_ParentId);
        EXPECT_EQ(-1, skeleton->m_Node[i].m_AxesId);
        EXPECT_EQ(0u, skeleton->m_ID[i]);
    }
    const Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(1.0f, axes.m_PreQ.w);
    EXPECT_EQ(1.0f, axes.m_Sgn.x);
    // A minimum of 1 above a maximum of -1 is the mark for an axis without limits.
    EXPECT_EQ(1.0f, axes.m_Min.x);
    EXPECT_EQ(-1.0f, axes.m_Max.z);
    EXPECT_EQ(1.0f, axes.m_Length);
    EXPECT_EQ(3, axes.m_Type);
    DeleteSkeleton(skeleton, allocator);
    // Deleting null is allowed and does nothing.
    DeleteSkeleton(nullptr, allocator);
}

TEST(SkeletonPose, LookupsTakeTheLowerDuplicateAndLeaveUnmappedTargetsAtMinusOne)
{
    // Identifier 8 sits on nodes 0 and 2 of the target, while 7 does not occur there and 5 has no
    // source. One pair of rigs thus covers the duplicate, the missing target and the missing
    // source.
    Rig from({-1, 0, 1}, {7, 8, 9});
    Rig to({-1, 0, 1, 2}, {8, 5, 8, 9});
    EXPECT_EQ(0, FindSkeletonNode(*to.skeleton, 8));
    EXPECT_EQ(-1, FindSkeletonNode(*to.skeleton, 7));

    std::vector<int32_t> index(3);
    SkeletonBuildIndexArray(index.data(), *from.skeleton, *to.skeleton);
    // Source nodes 0, 1 and 2 carry 7, 8 and 9: 7 is not found, 8 takes the lower node 0, and 9 is
    // node 3.
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 3}), index);
    // Filled with 42 to prove that the function itself writes -1 where no source maps. The array
    // is as long as the target skeleton, not as the index.
    std::vector<int32_t> reverse(4, 42);
    SkeletonBuildReverseIndexArray(reverse.data(), index.data(), 3, *to.skeleton);
    // Target node 2 also has identifier 8 but stays at -1, since the forward index chose node 0.
    EXPECT_EQ((std::vector<int32_t>{1, -1, -1, 2}), reverse);

    from.local->m_X[2].t.x = 3.0f;
    from.local->m_X[1].t.x = 2.0f;
    CopyPoseByNodeId(*from.skeleton, *from.local, *to.skeleton, *to.local);
    EXPECT_EQ(2.0f, to.local->m_X[0].t.x);
    // The second node with identifier 8 receives nothing and keeps its initial 0.
    EXPECT_EQ(0.0f, to.local->m_X[2].t.x);
    EXPECT_EQ(3.0f, to.local->m_X[3].t.x);
    // Uses the forward index from above. Its first entry is -1, so source node 0 has to be skipped
    // rather than written before the start of the pose.
    SkeletonPoseScatter(*from.local, *to.global, 3, index.data());
    EXPECT_EQ(2.0f, to.global->m_X[0].t.x);
    EXPECT_EQ(3.0f, to.global->m_X[3].t.x);
}

TEST(SkeletonPose, CopyPoseCopiesTheShorterCountAndOneNodeConversionsCopyNodeZero)
{
    memory::ChainedAllocator allocator{8192, kMemAnimation};
    SkeletonPose* ten = NewSkeletonPose(10, allocator);
    SkeletonPose* seven = NewSkeletonPose(7, allocator);
    for (uint32_t i = 0; i < 10; ++i)
        ten->m_X[i].t.x = float(i + 1);
    // The target is the shorter pose, so the copy must stop after 7 nodes or it would write past
    // the end.
    CopyPose(*ten, *seven);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(float(i + 1), seven->m_X[i].t.x);

    Rig one({-1});
    // The x scale is 0. A lone root is copied in both directions, so the zero comes back unchanged
    // instead of being divided by.
    one.local->m_X[0] = Make(1.0f, 2.0f, 3.0f, AxisAngle(0.0f, 1.0f, 0.0f, 0.5f), 0.0f, 2.0f, 3.0f);
    SkeletonPoseComputeGlobal(*one.skeleton, *one.local, *one.global);
    ExpectXForm(one.local->m_X[0], one.global->m_X[0]);
    SkeletonPose* back = NewSkeletonPose(1, allocator);
    SkeletonPoseComputeLocal(*one.skeleton, *one.global, *back);
    ExpectXForm(one.local->m_X[0], back->m_X[0]);
}

TEST(SkeletonPose, GlobalToLocalDividesByTheParentScaleAndZeroesNearZeroAxes)
{
    Rig rig({-1, 0});
    // Covers a normal, a zero and a nearly zero scale in one parent. Plain division would give
    // infinity on y and about 8e10 on z.
    rig.global->m_X[0] = Make(0.0f, 0.0f, 0.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 0.0f, 1e-10f);
    rig.global->m_X[1] = Make(4.0f, 6.0f, 8.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}, 6.0f, 5.0f, 7.0f);
    SkeletonPoseComputeLocal(*rig.skeleton, *rig.global, *rig.local);
    const xform& child = rig.local->m_X[1];
    // On x, 4 / 2 = 2 for the translation and 6 / 2 = 3 for the scale. On y and z both results are
    // set to 0, so a collapsed axis cannot be recovered from the global pose.
    ExpectXForm(Make(2.0f, 0.0f, 0.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}, 3.0f, 0.0f, 0.0f), child);
    EXPECT_TRUE(std::isfinite(child.t.z) && std::isfinite(child.s.z));
}

TEST(SkeletonPose, LocalAndGlobalRoundTripWholeAffineAndByNode)
{
    // Node 0 is the root, node 1 its child, and nodes 2 and 3 are siblings under node 1, so one
    // branch can be walked without the other.
    Rig rig({-1, 0, 1, 1});
    rig.local->m_X[0] = Make(1.0f, 0.0f, 0.0f, AxisAngle(0.0f, 0.0f, 1.0f, 0.7f), 2.0f, 1.0f, 1.5f);
    rig.local->m_X[1] = Make(0.0f, 1.0f, 0.5f, AxisAngle(1.0f, 0.0f, 0.0f, -0.4f));
    rig.local->m_X[2] = Make(0.2f, 0.3f, 0.0f, AxisAngle(0.0f, 1.0f, 0.0f, 1.1f), 1.0f, 0.5f, 1.0f);
    rig.local->m_X[3] = Make(-1.0f, 0.0f, 2.0f, AxisAngle(0.6f, 0.0f, 0.8f, 0.3f));
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    // Node 2 by hand: parent chain 0 -> 1 -> 2.
    ExpectXForm(XFormMul(XFormMul(rig.local->m_X[0], rig.local->m_X[1]), rig.local->m_X[2]), rig.global->m_X[2]);

    Rig back({-1, 0, 1, 1});
    // Written into a fresh pose, so a match cannot come from values that were there before.
    SkeletonPoseComputeLocal(*back.skeleton, *rig.global, *back.local);
    for (uint32_t i = 0; i < 4; ++i)
        ExpectXForm(rig.local->m_X[i], back.local->m_X[i]);
    // The node walk up from 3 to the root gives the same local values.
    Rig walked({-1, 0, 1, 1});
    SkeletonPoseComputeLocalNode(*walked.skeleton, *rig.global, *walked.local, 3, 0);
    // Node 2 is left out because it is not on the way from 3 to the root, and the walk does not
    // compute it.
    for (uint32_t i : {0u, 1u, 3u})
        ExpectXForm(rig.local->m_X[i], walked.local->m_X[i]);

    // Affine composition agrees with the xform one on uniformly scaled nodes.
    memory::ChainedAllocator allocator{8192, kMemAnimation};
    SkeletonPoseAffine* localAffine = NewSkeletonPoseAffine(4, allocator);
    SkeletonPoseAffine* globalAffine = NewSkeletonPoseAffine(4, allocator);
    SkeletonPoseAffine* expected = NewSkeletonPoseAffine(4, allocator);
    // An xform keeps a rotation and one scale per axis. A non-uniform parent scale over a turned
    // child produces shear, which a matrix can hold and an xform cannot, so the two routes agree
    // only after these scales are made uniform.
    rig.local->m_X[0].s = float3{2.0f, 2.0f, 2.0f, 1.0f};
    rig.local->m_X[2].s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    // The local scales have just changed, so the global pose has to be rebuilt before it can serve
    // as the reference.
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    SkeletonPoseToAffine(*rig.local, *localAffine);
    // Two routes to the same matrices: convert and then compose here, compose and then convert in
    // the expected pose.
    SkeletonPoseComputeGlobalAffine(*rig.skeleton, *localAffine, *globalAffine);
    SkeletonPoseToAffine(*rig.global, *expected);
    for (uint32_t i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
        {
            // Steps from the first column to column c, which relies on the four columns lying next
            // to each other in the struct. Three components per column are compared, without the
            // fourth lane.
            const float* e = &(&expected->m_X[i].c0)[c].x;
            const float* a = &(&globalAffine->m_X[i].c0)[c].x;
            for (int k = 0; k < 3; ++k)
                ExpectNear(e[k], a[k]);
        }
}

TEST(SkeletonPose, ComputeGlobalNodeRecomputesTheChainFromStopNodeOnly)
{
    // A plain chain without rotation in which node 0 moves along x, node 1 along y and node 2
    // along z, so the result shows which nodes took part.
    Rig rig({-1, 0, 1});
    rig.local->m_X[0] = Make(1.0f, 0.0f, 0.0f, float4{0.0f, 0.0f, 0.0f, 1.0f});
    rig.local->m_X[1] = Make(0.0f, 1.0f, 0.0f, float4{0.0f, 0.0f, 0.0f, 1.0f});
    rig.local->m_X[2] = Make(0.0f, 0.0f, 1.0f, float4{0.0f, 0.0f, 0.0f, 1.0f});
    // A stale parent global is used as stored when the walk stops at n.
    rig.global->m_X[1] = Make(10.0f, 0.0f, 0.0f, float4{0.0f, 0.0f, 0.0f, 1.0f});
    SkeletonPoseComputeGlobalNode(*rig.skeleton, *rig.local, *rig.global, 2, 2);
    // The stored (10, 0, 0) of node 1 plus its child's (0, 0, 1). Node 1's own local value is not
    // used.
    ExpectXForm(Make(10.0f, 0.0f, 1.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}), rig.global->m_X[2]);
    EXPECT_EQ(0.0f, rig.global->m_X[0].t.x);
    // Stopping at 1 recomputes 1 and 2 from the stored root global.
    SkeletonPoseComputeGlobalNode(*rig.skeleton, *rig.local, *rig.global, 2, 1);
    // Node 1 is rebuilt as (0, 0, 0) + (0, 1, 0), because the root's global is still at its
    // initial zero and its local x of 1 has not been applied. Node 2 then adds its z.
    ExpectXForm(Make(0.0f, 1.0f, 1.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}), rig.global->m_X[2]);
    // A root copies its local value; a chain reaching the root restarts there.
    SkeletonPoseComputeGlobalNode(*rig.skeleton, *rig.local, *rig.global, 0, 0);
    ExpectXForm(rig.local->m_X[0], rig.global->m_X[0]);
    // A deliberately wrong root. Stopping at -1 takes the walk through the root, which is rebuilt
    // from its local value, so the 99 must not reach node 2.
    rig.global->m_X[0].t.x = 99.0f;
    SkeletonPoseComputeGlobalNode(*rig.skeleton, *rig.local, *rig.global, 2, -1);
    ExpectXForm(Make(1.0f, 1.0f, 1.0f, float4{0.0f, 0.0f, 0.0f, 1.0f}), rig.global->m_X[2]);

    // The rotation-only walks normalise and invert each other.
    rig.local->m_X[1].q = float4{0.0f, 0.0f, 2.0f, 2.0f};
    SkeletonPoseComputeGlobalRotationNode(*rig.skeleton, *rig.local, *rig.global, 2, -1);
    // (0, 0, 2, 2) has length 2.83 and normalises to 0.7071 in z and w, a quarter turn about z.
    // Node 2 has no rotation of its own and inherits it.
    ExpectNear(std::sqrt(0.5f), rig.global->m_X[2].q.z);
    ExpectNear(std::sqrt(0.5f), rig.global->m_X[2].q.w);
    Rig back({-1, 0, 1});
    SkeletonPoseComputeLocalRotationNode(*back.skeleton, *rig.global, *back.local, 2, -1);
    // Node 1 gets the quarter turn back, in normalised form. Node 2 has the same global rotation
    // as its parent, so its local one is the identity.
    ExpectNear(std::sqrt(0.5f), back.local->m_X[1].q.z);
    ExpectNear(1.0f, back.local->m_X[2].q.w);
}

TEST(SkeletonPose, NegativeParentScalesFlipTheRotationSigns)
{
    const float4 q{0.1f, 0.2f, 0.3f, 0.9f};
    // One mirrored axis turns the rotation's axis to (x, -y, -z) for x; two
    // mirrored axes are a half turn about the third, flipping the other two.
    struct Case
    {
        // The parent's scale, followed by the sign expected on x, y and z of the child's rotation.
        // Each sign is the product of the signs of the other two scales: for (1, -1, -3), x gets
        // (-1)(-1) = 1, while y and z get -1. The sizes 2 and 3 have no effect.
        float sx, sy, sz;
        float fx, fy, fz;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {-1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
        {1.0f, -2.0f, 1.0f, -1.0f, 1.0f, -1.0f},
        {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f},
        {1.0f, -1.0f, -3.0f, 1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        Rig rig({-1, 0});
        // The parent keeps the identity rotation, so the result is the child's rotation with
        // nothing but its signs changed.
        rig.local->m_X[0].s = float3{c.sx, c.sy, c.sz, 1.0f};
        rig.local->m_X[1].q = q;
        const float4 r = SkeletonNodeGlobalRotationSigned(*rig.skeleton, *rig.local, 1);
        // Exact equality is intended. q is not quite of unit length (its squares sum to 0.95), so
        // a normalising step would also show up here.
        EXPECT_EQ(c.fx * q.x, r.x) << c.sx << " " << c.sy << " " << c.sz;
        EXPECT_EQ(c.fy * q.y, r.y) << c.sx << " " << c.sy << " " << c.sz;
        EXPECT_EQ(c.fz * q.z, r.z) << c.sx << " " << c.sy << " " << c.sz;
        EXPECT_EQ(q.w, r.w);
    }
}

TEST(SkeletonPose, IsValidSkeletonRejectsForwardParentsAndAxesOutOfRange)
{
    struct Case
    {
        std::vector<int32_t> parents;
        std::vector<int32_t> axes;
        bool valid;
    };
    // A parent must be -1 or a lower index than the node itself, which rules out cycles and means
    // that a single pass from front to back finds each parent done. Several roots are allowed. The
    // axes index must be -1 or below the axes count, here 2, so 2 is already out of range; -2 is
    // not accepted as a mark for "none" in either field.
    const Case cases[] = {
        {{-1, 0, 1, 0}, {-1, 0, 1, -1}, true},
        {{-1, -1}, {-1, -1}, true},
        {{0, 0}, {-1, -1}, false},
        {{-1, 2, 1}, {-1, -1, -1}, false},
        {{-1, 1}, {-1, -1}, false},
        {{-1, 5}, {-1, -1}, false},
        {{-1, -2}, {-1, -1}, false},
        {{-1, 0}, {-1, 2}, false},
        {{-1, 0}, {-2, -1}, false},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator allocator{4096, kMemAnimation};
        Skeleton* skeleton = NewSkeleton(uint32_t(c.parents.size()), 2, allocator);
        // The two lists of a case have to be equally long, since the parents' count drives both.
        for (size_t i = 0; i < c.parents.size(); ++i)
            skeleton->m_Node[i] = SkeletonNode{c.parents[i], c.axes[i]};
        EXPECT_EQ(c.valid, IsValidSkeleton(*skeleton)) << testing::PrintToString(c.parents) << testing::PrintToString(c.axes);
    }
}
} // namespace
