/*
 * Turns one frame's motion sample, human poses and value arrays into avatar and skeleton
 * transforms, with state shared through AvatarMemory, AvatarWorkspace and AvatarOutput. For
 * humanoids, FeetPivot corrects the sample's root delta and predicts the avatar transform,
 * StabilizeFoot limits the foot goals against that prediction, HumanIKPass solves the pose and
 * stores the feet, and WriteHumanToAvatarPose carries the result onto the avatar skeleton.
 * AccumulateRootMotion reads the delta FeetPivot rewrites, so FeetPivot has to come first. Generic
 * rigs use the functions that move transforms between values and poses and take the root motion
 * out of a bone chain.
 */
#include "Modules/Animation/kinora/AvatarSteps.h"
#include <algorithm>
#include <cmath>
#include "Modules/Animation/kinora/HumanIK.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/KinoraSimd.h"
#include "Modules/Animation/kinora/MuscleSpace.h"

namespace kinora
{
using namespace simd;

namespace
{
// The humanoid steps dereference constant.m_Human on the strength of this test.
bool Humanoid(const AvatarConstant& constant)
{
    return AvatarIsHuman(constant);
}

// Takes over translation and rotation only; the scale keeps its default, so a sample's scale does
// not reach the avatar transform.
xform DeltaX(const MotionSample& sample)
{
    xform d;
    d.t = sample.m_DeltaX.t;
    d.q = sample.m_DeltaX.q;
    return d;
}

// A goal or look-at weight above 0 is what makes HumanIKPass solve, so clearing them all switches
// IK off until something raises one again.
void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4{};
}

// The node's global transform from a local pose, walking its ancestors.
xform GlobalOf(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    xform global = pose.m_X[node];
    // Ancestors multiply from the left, nearest first; a negative parent id marks the root and
    // ends the walk.
    for (int32_t parent = skeleton.m_Node[node].m_ParentId; parent >= 0; parent = skeleton.m_Node[parent].m_ParentId)
        global = XFormMul(pose.m_X[parent], global);
    return global;
}

// A root node gets the identity, so a local transform derived from it equals the global one.
xform ParentGlobalOf(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    return parent >= 0 ? GlobalOf(skeleton, pose, parent) : xform();
}

// Each component has its own binding, and a negative index means unbound: with position 3 and
// rotation -1, the translation comes from slot 3 and the rotation from the fallback.
void ReadTransform(const ValueArray& values, const TransformIndices& index, const xform& fallback, xform& out)
{
    out.t = index.position >= 0 ? values.m_PositionValues[index.position] : fallback.t;
    out.q = index.rotation >= 0 ? values.m_QuaternionValues[index.rotation] : fallback.q;
    out.s = index.scale >= 0 ? values.m_ScaleValues[index.scale] : fallback.s;
}

// Unbound components are skipped, so the values keep whatever they held for them.
void WriteTransform(const xform& x, const TransformIndices& index, ValueArray& values)
{
    if (index.position >= 0)
        values.m_PositionValues[index.position] = x.t;
    if (index.rotation >= 0)
        values.m_QuaternionValues[index.rotation] = x.q;
    if (index.scale >= 0)
        values.m_ScaleValues[index.scale] = x.s;
}
} // namespace

void UpdateFirstFrame(AvatarMemory& memory, float deltaTime)
{
    // Once cleared, the flag cannot be set again here. While it is set, FeetPivot and
    // StabilizeFoot skip the corrections that compare against stored positions.
    memory.m_FirstFrame = memory.m_FirstFrame && deltaTime == 0.0f;
}

// Shifts the root delta so that the weighted point between the feet stays where the last call
// stored it, then stores the new pivot and predicts the avatar transform.
void FeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!Humanoid(constant) || !output.m_MotionSample)
        return;
    MotionSample& sample = *output.m_MotionSample;
    xform d = DeltaX(sample);
    if (!memory.m_FirstFrame)
    {
        // Multiplying by the inverse of a foot's own delta steps it back to where it was before
        // this frame; the root delta in front then expresses that position in the same frame for
        // both feet.
        const V left = Load(XFormMul(d, XFormMul(sample.m_LeftFootX, XFormInvMul(sample.m_LeftFootDeltaX, xform()))).t);
        const V right = Load(XFormMul(d, XFormMul(sample.m_RightFootX, XFormInvMul(sample.m_RightFootDeltaX, xform()))).t);
        const V previous = left + math4::Splat(memory.m_PivotWeight) * (right - left);
        float3 c = Store3(XYZ(Load(memory.m_Pivot) - previous));
        // The correction is horizontal only; the height of the root motion stays as animated.
        c.y = 0.0f;
        const V correction = Load(c) * math4::Splat(input.m_FeetPivotWeight * sample.m_HorizontalWeight);
        // The correction is rotated and scaled by the delta because it is appended on the delta's
        // right side, as a further local translation.
        d.t = Store3(Load(d.t) + QRotate(Load(d.q), Load(d.s) * correction));
        // Written back into the sample so that AccumulateRootMotion picks up the corrected
        // translation.
        sample.m_DeltaX.t = d.t;
    }
    float w = memory.m_PivotWeight;
    // Without elapsed time the foot deltas say nothing about which foot is planted, so the
    // previous weight is kept.
    if (sample.m_DeltaTime != 0.0f)
    {
        const float l = Length3(Load(sample.m_LeftFootDeltaX.t));
        const float r = Length3(Load(sample.m_RightFootDeltaX.t));
        // The pivot leans to the foot that moved less: 0 is the left foot, 1 the right. With l =
        // 0.03, r = 0.01 and a horizontal weight of 1 the result is 0.75, near the right foot; a
        // horizontal weight of 0.5 pulls it back to 0.625. Two still feet give the middle.
        w = l + r > 0.0f ? 0.5f + (std::clamp(l / (l + r), 0.0f, 1.0f) - 0.5f) * sample.m_HorizontalWeight : 0.5f;
        memory.m_PivotWeight = w;
    }
    const V leftNow = Load(sample.m_LeftFootX.t);
    memory.m_Pivot = Store3(XYZ(leftNow + math4::Splat(w) * (Load(sample.m_RightFootX.t) - leftNow)));
    // Only the prediction is scaled to the human's size. The sample keeps the unscaled delta,
    // because AccumulateRootMotion applies the scale itself.
    xform scaled = d;
    scaled.t = Store3(Load(d.t) * math4::Splat(constant.m_Human->m_Scale));
    workspace.m_PredictedAvatarX = XFormMul(memory.m_AvatarX, scaled);
}

void AccumulateRootMotion(const AvatarConstant& constant, const AvatarInput&, const AvatarOutput& output, AvatarMemory& memory)
{
    if (!output.m_MotionSample)
        return;
    xform d = DeltaX(*output.m_MotionSample);
    if (Humanoid(constant))
        d.t = Store3(Load(d.t) * math4::Splat(constant.m_Human->m_Scale));
    // The delta multiplies from the right, so it is taken in the avatar's own frame: a forward
    // step follows the current heading.
    memory.m_AvatarX = XFormMul(memory.m_AvatarX, d);
}

// Converts the human pose to the local and global skeleton poses at the avatar's transform, and
// fills the base pose on the way.
void HumanPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
               bool poseReady)
{
    if (!Humanoid(constant) || !output.m_HumanPoseBase || !workspace.m_HumanLocalPose)
        return;
    const xform r = memory.m_AvatarX;
    HumanPose p;
    const HumanPose* source = &p;
    // With poseReady the pose is first copied into the base pose, which then serves as both source
    // and destination. Otherwise a local copy is the source, so it stays unchanged while the base
    // pose is written.
    if (poseReady)
    {
        *output.m_HumanPoseBase = *output.m_HumanPose;
        source = output.m_HumanPoseBase;
    }
    else
        p = *output.m_HumanPose;
    HumanPoseToSkeletonPose(*constant.m_Human, *source, output.m_HumanPoseIK, r, *output.m_HumanPoseBase, *workspace.m_HumanLocalPose,
                            *workspace.m_HumanGlobalPose);
    // Must come before the stabilisation, which sets the foot weights to 1; clearing afterwards
    // would cancel it.
    ClearIKWeights(*output.m_HumanPoseIK);
    if (input.m_StabilizeFeet)
    {
        StabilizeFoot(true, constant, input, memory, workspace, output);
        StabilizeFoot(false, constant, input, memory, workspace, output);
    }
}

// Moves the stored foot towards the animated goal no faster than the root and foot speeds allow,
// and makes the result the new goal. The root's speed is the gap between m_AvatarX and
// m_PredictedAvatarX, which closes once AccumulateRootMotion has applied the same delta.
void StabilizeFoot(bool left, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory, const AvatarWorkspace& workspace,
                   AvatarOutput& output)
{
    if (!Humanoid(constant) || !output.m_HumanPoseIK || !output.m_MotionSample)
        return;
    HumanGoal& goal = output.m_HumanPoseIK->m_GoalArray[left ? 0 : 1];
    xform& g = goal.m_X;
    xform& f = left ? memory.m_LeftFootX : memory.m_RightFootX;
    const xform& a = memory.m_AvatarX;
    const xform& w = workspace.m_PredictedAvatarX;
    const MotionSample& sample = *output.m_MotionSample;
    const float dt = input.m_DeltaTime;
    const V turn = Load(RotationAngles(Store4(QMul(QConj(Load(a.q)), Load(w.q)))));
    goal.m_WeightT = goal.m_WeightR = 1.0f;
    if (input.m_BlendFeet && !memory.m_FirstFrame && dt != 0.0f)
    {
        const V inverseF = QConj(Load(f.q));
        // The step is measured in the stored foot's frame, the same frame it is applied in below.
        V d = QRotate(inverseF, Load(g.t) - Load(f.t));
        if (const float distance = Length3(d); distance > 0.0f)
        {
            const float s = Length3(QRotate(QConj(Load(a.q)), Load(w.t) - Load(a.t))) / dt + (left ? sample.m_LeftFootSpeed : sample.m_RightFootSpeed);
            // Speeds up to 0.1 hold the foot still, and those above 1 are doubled so that it can
            // catch up. With dt = 0.02 and a distance of 0.1, v is 5: s = 0.5 gives a factor of
            // 0.1 and a step of 0.01, while s = 1.5 gives a limit of 3 and a step of 0.06.
            float limit = s > 0.1f ? s : 0.0f;
            if (limit > 1.0f)
                limit *= 2.0f;
            const float v = distance / dt;
            d = d * math4::Splat(std::min(limit, v) / v);
        }
        V rotation = QMul(inverseF, Load(g.q));
        float3 b = RotationAngles(Store4(rotation));
        if (const float angle = Length3(Load(b)); angle > 0.0f)
        {
            const float omega = Length3(turn) / dt + (left ? sample.m_LeftFootAngularSpeed : sample.m_RightFootAngularSpeed);
            // The same rule for rotation, with thresholds of 10 and 100 degrees per second written
            // in radians.
            float limit = omega > 0.17453292f ? omega : 0.0f;
            if (limit > 1.7453292f)
                limit *= 2.0f;
            const float u = angle / dt;
            b = Store3(Load(b) * math4::Splat(std::min(limit, u) / u));
            float halves[3] = {b.x, b.y, b.z};
            // Rebuilds the quaternion from tangents of half angles: for a turn about one axis,
            // (tan(a/2), 0, 0, 1) normalises to (sin(a/2), 0, 0, cos(a/2)). The clamp stops just
            // short of a quarter turn, where the tangent has no finite value.
            for (float& h : halves)
                h = std::tan(std::clamp(0.5f * WrapAngle(h), -1.5707954f, 1.5707954f));
            rotation = Normalize(math4::Set(halves[0], halves[1], halves[2], 1.0f));
        }
        // The translation goes first because d is expressed in the old rotation; updating f.q
        // earlier would turn the step.
        f.t = Store3(Load(f.t) + QRotate(Load(f.q), Load(f.s) * d));
        f.q = Store4(QMul(Load(f.q), rotation));
        g = f;
    }
    // Offsets the goal along its own z axis, in opposite directions for the two feet. Dropping y
    // keeps the goal's height.
    const float k = constant.m_Human->m_Scale * constant.m_Human->m_Tuning[6];
    float3 o = Store3(QRotate(Load(g.q), math4::Set(0.0f, 0.0f, (left ? -1.0f : 1.0f) * k, 0.0f)));
    o.y = 0.0f;
    g.t = Store3(Load(g.t) + Load(a.s) * Load(o));
}

// Solves IK when any weight is above 0, and stores the foot goals that the next StabilizeFoot
// starts from. With the IK flag off nothing is stored.
void HumanIKPass(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                 bool hints)
{
    if (!workspace.m_IKEnabled || !Humanoid(constant) || !output.m_HumanPoseIK || !workspace.m_HumanLocalPose)
        return;
    HumanPose& ik = *output.m_HumanPoseIK;
    const float4& look = ik.m_LookAtWeight;
    bool needed = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (const HumanGoal& goal : ik.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    const Human& human = *constant.m_Human;
    // The root has to be in place before the global pose is computed, and it is written even when
    // nothing is solved.
    workspace.m_HumanLocalPose->m_X[0] = ik.m_RootX;
    if (needed || hints)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
        // Hints are taken from the pose as it stands before solving, and replace any hint
        // positions the goals already had.
        if (hints)
            for (int32_t g = 0; g < int32_t(HumanPose::kGoalCount); ++g)
                ik.m_GoalArray[g].m_HintT = HumanComputeHintPosition(human, *workspace.m_HumanGlobalPose, g);
        if (needed)
            HumanSolveIK(human, ik, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose, *workspace.m_HumanScratchPose);
    }
    memory.m_LeftFootX = ik.m_GoalArray[0].m_X;
    memory.m_RightFootX = ik.m_GoalArray[1].m_X;
    // The weights last for one solve; the next pass needs them raised again.
    ClearIKWeights(ik);
}

void WriteHumanToAvatarPose(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, const AvatarMemory& memory,
                            AvatarWorkspace& workspace)
{
    if (!Humanoid(constant) || !output.m_SkeletonPose || !workspace.m_HumanLocalPose || !constant.m_AvatarSkeleton ||
        !constant.m_AvatarSkeletonPose || constant.m_HumanSkeletonIndexCount == 0)
        return;
    const Human& human = *constant.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    SkeletonPose& humanPose = *workspace.m_HumanGlobalPose;
    // The global pose buffer is reused here as a working copy of the local pose. The twist fix
    // therefore leaves m_HumanLocalPose alone, but m_HumanGlobalPose no longer holds globals after
    // this call.
    CopyPose(*workspace.m_HumanLocalPose, humanPose);
    HumanFixTwist(human, humanPose, *workspace.m_HumanScratchPose);
    SkeletonPose& avatarPose = *output.m_SkeletonPose;
    // Starts from the avatar's own skeleton pose, so nodes without a human bone have a value too.
    // The root is set next because the globals computed below depend on it.
    CopyPose(*constant.m_AvatarSkeletonPose, avatarPose);
    if (avatarPose.m_Count)
        avatarPose.m_X[0] = memory.m_AvatarX;
    const int32_t h = constant.m_HumanSkeletonIndexArray[0];
    if (h >= 0 && uint32_t(h) < avatarPose.m_Count && humanSkeleton.m_Count > 1)
    {
        // The body's global placement carried onto the avatar node the
        // human skeleton hangs from, then both made local again.
        const xform body = GlobalOf(humanSkeleton, humanPose, 1);
        xform placed = GlobalOf(avatarSkeleton, avatarPose, h);
        // Only translation and rotation are taken over; the avatar node keeps its own scale.
        placed.t = body.t;
        placed.q = body.q;
        avatarPose.m_X[h] = XFormInvMul(ParentGlobalOf(avatarSkeleton, avatarPose, h), placed);
        humanPose.m_X[1] = XFormInvMul(ParentGlobalOf(humanSkeleton, humanPose, 1), body);
    }
    SkeletonPoseScatter(humanPose, avatarPose, constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray);
}

void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformIndices* bindings,
                          SkeletonPose& pose, const int32_t* humanNodeMap, uint32_t firstNode)
{
    const uint32_t count = std::min({skeleton.m_Count, defaultPose.m_Count, pose.m_Count});
    // Skipped nodes keep what the pose already held. With firstNode 1 and a map of {-1, 0, -1},
    // nodes 0 and 1 stay as they are and only node 2 is read.
    for (uint32_t node = firstNode; node < count; ++node)
        if (!humanNodeMap || humanNodeMap[node] == -1)
            ReadTransform(values, bindings[node], defaultPose.m_X[node], pose.m_X[node]);
}

void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformIndices* bindings, ValueArray& values)
{
    const uint32_t count = std::min(skeleton.m_Count, pose.m_Count);
    for (uint32_t node = 0; node < count; ++node)
        WriteTransform(pose.m_X[node], bindings[node], values);
}

void ExtractGenericRootMotion(const AvatarConstant& constant, const TransformIndices* bindings, const xform& rootX, ValueArray& values,
                              SkeletonPose& chainPose, SkeletonPose& chainGlobalPose)
{
    // The last chain node is the root motion bone and node 0 the chain's root, so at least two
    // nodes are needed.
    const Skeleton* chain = constant.m_RootMotionSkeleton;
    if (!chain || chain->m_Count < 2 || constant.m_RootMotionSkeletonIndexCount < chain->m_Count || !constant.m_AvatarSkeletonPose ||
        !constant.m_DefaultPose || chainPose.m_Count < chain->m_Count || chainGlobalPose.m_Count < chain->m_Count)
        return;
    const int32_t n = int32_t(chain->m_Count);
    const int32_t* avatarNode = constant.m_RootMotionSkeletonIndexArray;
    auto inRange = [&](int32_t node) { return node >= 0 && uint32_t(node) < constant.m_AvatarSkeletonPose->m_Count; };
    // Reads the animated local transforms from the bone up to, but not including, node 0.
    for (int32_t node = n - 1; node > 0; node = chain->m_Node[node].m_ParentId)
        if (inRange(avatarNode[node]))
            ReadTransform(values, bindings[avatarNode[node]], constant.m_AvatarSkeletonPose->m_X[avatarNode[node]], chainPose.m_X[node]);
    SkeletonPoseComputeGlobal(*chain, chainPose, chainGlobalPose);
    // From here chainPose describes the chain without its motion, with rootX at the root and
    // default transforms between, while chainGlobalPose still holds the animated globals.
    chainPose.m_X[0] = rootX;
    for (int32_t node = 1; node < n - 1; ++node)
        if (inRange(avatarNode[node]) && uint32_t(avatarNode[node]) < constant.m_DefaultPose->m_Count)
            chainPose.m_X[node] = constant.m_DefaultPose->m_X[avatarNode[node]];
    // Recomputes the globals above the bone and leaves the bone's own global as animated. The
    // local derived next is then what remains after the root motion: with translations on one
    // axis, a bone at 5, rootX at 4 and a middle node at 0.5 leave 5 - 4.5 = 0.5.
    if (!AvatarIsHuman(constant) && constant.m_RootMotionBoneIndex > 0)
        SkeletonPoseComputeGlobalNode(*chain, chainPose, chainGlobalPose, n - 2, -1);
    SkeletonPoseComputeLocalNode(*chain, chainGlobalPose, chainPose, n - 1, n - 1);
    // Node 0 is not read from the values, so the identity left here is what the next call's global
    // pass starts from if the same pose is passed in.
    chainPose.m_X[0] = xform();
    for (int32_t node = n - 1; node > 0; node = chain->m_Node[node].m_ParentId)
        if (inRange(avatarNode[node]))
            WriteTransform(chainPose.m_X[node], bindings[avatarNode[node]], values);
}
} // namespace kinora
