/*
 * Smooths the transforms of moving bodies between physics steps. CaptureInterpolationPoses stores
 * the kit poses as previous poses, so it has to run before a step changes them;
 * InterpolateBodyTransforms then blends from there to the current kit pose, or extrapolates from
 * the current pose by velocity. Both, like ResetInterpolatedTransforms, work on a list collected
 * afresh from the live bodies on each call. Sleeping bodies are captured but their transforms are
 * not written.
 */
#include "Modules/Physics/InterpolatedBodies.h"
#include <algorithm>
#include "Modules/Physics/BodyInterpolation.h"
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace InterpolatedBodiesDetail
{
struct InterpolatedEntry
{
    Rigidbody* body;
    int32_t depth;
};

// The bodies with an actor and an interpolation mode, by ascending depth.
dynamic_array<InterpolatedEntry> CollectInterpolatedBodies()
{
    dynamic_array<InterpolatedEntry> entries(kMemTempAlloc);
    for (int32_t i = 0; i < Rigidbody::GetLiveCount(); ++i)
    {
        Rigidbody* body = Rigidbody::GetLive(i);
        if (body->GetInterpolation() == Rigidbody::kInterpolateNone)
            continue;
        Transform* transform = PhysicsTransformOf(*body);
        entries.push_back({body, transform ? transform->GetDepth() : 0});
    }
    // Parents come before their children, so a parent's transform is not written after a child's
    // and cannot carry the child off its new pose. Bodies of equal depth keep their live order.
    std::stable_sort(entries.begin(), entries.end(), [](const InterpolatedEntry& a, const InterpolatedEntry& b) { return a.depth < b.depth; });
    return entries;
}

BodyPose KitPoseOf(const Rigidbody& body)
{
    const PhysicsKit::Pose pose = body.GetKitActor()->GetGlobalPose();
    return {EngineVector(pose.p), EngineRotation(pose.q)};
}

// One capture per body; the bodies are disjoint, the kit is only read.
void CaptureOne(void* userData, uint32_t index)
{
    Rigidbody* body = static_cast<InterpolatedEntry*>(userData)[index].body;
    // Extrapolation starts from the current pose alone, so those bodies need no capture.
    if (body->GetInterpolation() == Rigidbody::kInterpolate)
        body->SetPreviousPose(KitPoseOf(*body));
}
} // namespace InterpolatedBodiesDetail

using namespace InterpolatedBodiesDetail;

bool HasInterpolatedBodies()
{
    for (int32_t i = 0; i < Rigidbody::GetLiveCount(); ++i)
        if (Rigidbody::GetLive(i)->GetInterpolation() != Rigidbody::kInterpolateNone)
            return true;
    return false;
}

void CaptureInterpolationPoses()
{
    dynamic_array<InterpolatedEntry> entries = CollectInterpolatedBodies();
    if (entries.empty())
        return;
    JobFence fence;
    ScheduleJobForEach(fence, &CaptureOne, entries.data(), static_cast<uint32_t>(entries.size()), nullptr);
    // The jobs read the local entries array, so it must outlive them; after the wait the previous
    // poses are complete.
    SyncFence(fence);
}

void InterpolateBodyTransforms(double frameTime, double stepTime, float stepLength)
{
    const float t = ComputeInterpolationFraction(frameTime, stepTime, stepLength);
    // Subtracted as doubles before narrowing: near 100000 seconds a float steps by about 0.008,
    // too coarse for a gap such as 0.01.
    const float elapsed = static_cast<float>(frameTime - stepTime);
    for (const InterpolatedEntry& entry : CollectInterpolatedBodies())
    {
        Rigidbody& body = *entry.body;
        if (body.IsSleeping())
            continue;
        const BodyPose current = KitPoseOf(body);
        const BodyPose pose = body.GetInterpolation() == Rigidbody::kInterpolate
                                  ? InterpolateBodyPose(body.GetPreviousPose(), current, t)
                                  : ExtrapolateBodyPose(current, body.GetVelocity(), body.GetAngularVelocity(), elapsed);
        body.WriteTransformPose(pose.position, pose.rotation);
    }
}

void ResetInterpolatedTransforms()
{
    for (const InterpolatedEntry& entry : CollectInterpolatedBodies())
    {
        if (!entry.body->IsSleeping())
            entry.body->WriteBackPose();
    }
}
