#include "Modules/Physics2D/PhysicsBodySync2D.h"
#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/JointHooks2D.h"
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr float kOwnPoseTolerance2D = 1e-4f;
constexpr float kRebuildTolerance2D = 1e-5f;

Transform* BodyTransform2D(const Rigidbody2D& body)
{
    const GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

bool FollowsItsTransform2D(const Rigidbody2D& body)
{
    const Rigidbody2D* parent = body.GetParentRigidbody();
    return body.GetBodyType() == kRigidbodyKinematic2D && parent && (!parent->GetBody() || parent->GetBody()->IsAwake());
}

void WriteBackBody2D(Rigidbody2D& rigidbody, Transform& transform)
{
    r2Body& body = *rigidbody.GetBody();
    PhysicsPoseRecord2D& poses = rigidbody.GetPoses();
    if (FollowsItsTransform2D(rigidbody))
    {
        transform.GetPositionAndRotation(poses.transform.position, poses.transform.rotation);
        body.SetTransform(r2Vec2(poses.transform.position.x, poses.transform.position.y), AngleAboutZ2D(poses.transform.rotation));
        rigidbody.WakeUp();
        poses.current = poses.transform;
        return;
    }
    if (!std::isfinite(body.GetPosition().x) || !std::isfinite(body.GetPosition().y) || !std::isfinite(body.GetAngle()))
        rigidbody.ResetBodyPose();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // The turn about z goes on the world side, so tilts about x and y stay.
    const float half = 0.5f * (body.GetAngle() - AngleAboutZ2D(rotation));
    poses.transform.position = Vector3f(body.GetPosition().x, body.GetPosition().y, position.z);
    poses.transform.rotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * rotation;
    transform.SetPositionAndRotation(poses.transform.position, poses.transform.rotation);
    poses.current = poses.transform;
}

void StorePreviousPoses2D(Rigidbody2D* const* bodies, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Rigidbody2D* body = bodies[i];
        if (!body || !body->GetSimulated())
            continue;
        PhysicsPoseRecord2D& poses = body->GetPoses();
        poses.valid = body->GetInterpolation() != kPhysicsInterpolationNone2D;
        if (poses.valid)
            poses.previous = poses.current;
    }
}

bool PosesDiffer2D(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int32_t i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a[i] - b[i]) <= kRebuildTolerance2D))
            return true;
    }
    return false;
}
} // namespace

PreviousPoseJob2D::PreviousPoseJob2D(const PhysicsScene2D& scene, int32_t posesPerJob) : m_Bodies(scene.GetPoseBodies().data())
{
    const size_t count = scene.GetPoseBodies().size();
    if (count == 0)
        return;
    const int32_t blocks = CountPoseJobBlocks2D(count, posesPerJob, GetJobQueueThreadCount());
    const int32_t used = SplitIntoBlockRanges(m_Ranges, count, blocks);
    if (used <= 1)
    {
        StorePreviousPoses2D(m_Bodies, count);
        return;
    }
    ScheduleJobForEach(m_Fence, &StoreBlock, this, static_cast<uint32_t>(used), nullptr, kJobScheduleReleaseNow);
}

void PreviousPoseJob2D::Wait()
{
    if (m_Fence.NamesGroup())
        SyncFence(m_Fence);
}

void PreviousPoseJob2D::StoreBlock(void* userData, uint32_t index)
{
    const PreviousPoseJob2D& job = *static_cast<const PreviousPoseJob2D*>(userData);
    const BlockRange& range = job.m_Ranges[index];
    StorePreviousPoses2D(job.m_Bodies + range.startIndex, range.rangeSize);
}

void WriteBackBodies2D(PhysicsScene2D& scene)
{
    const bool rebuild = scene.IsOrderDirty();
    if (rebuild)
        scene.ClearPoseBodies();
    for (int32_t depth = 0; depth < PhysicsScene2D::kRigidbodyListCount; ++depth)
    {
        PhysicsScene2D::RigidbodyList& list = scene.GetRigidbodyList(depth);
        for (PhysicsListNode2D<Rigidbody2D>* node = list.First(); node; node = list.Next(*node))
        {
            Rigidbody2D& rigidbody = *node->m_Owner;
            Transform* transform = BodyTransform2D(rigidbody);
            // A root body that never woke (a static one, say) has nothing new to show.
            const bool written = rigidbody.GetParentRigidbody() || (depth != 0 && rigidbody.GetBodyType() == kRigidbodyStatic2D) ||
                                 rigidbody.IsAwake();
            if (rigidbody.GetSimulated() && written && rigidbody.GetBody() && transform)
                WriteBackBody2D(rigidbody, *transform);
            rigidbody.EndPositionMove();
            rigidbody.EndRotationMove();
            if (rebuild && rigidbody.GetBodyType() != kRigidbodyStatic2D && rigidbody.GetInterpolation() != kPhysicsInterpolationNone2D)
                scene.AddPoseBody(rigidbody);
        }
    }
}

void SyncBodyFromTransform2D(Rigidbody2D& rigidbody, Transform& transform, bool moved, bool turned, bool scaled, bool animated)
{
    r2Body* body = rigidbody.GetBody();
    if (!body)
        return;
    animated = animated && body->GetType() != r2_staticBody;
    PhysicsPoseRecord2D& poses = rigidbody.GetPoses();
    bool positionChanged = moved;
    bool bodyMoved = false;
    if (moved || turned)
    {
        Vector3f position;
        Quaternionf rotation;
        transform.GetPositionAndRotation(position, rotation);
        if (moved && rigidbody.GetInterpolation() == kPhysicsInterpolate2D && poses.valid &&
            std::fabs(position.x - poses.transform.position.x) <= kOwnPoseTolerance2D &&
            std::fabs(position.y - poses.transform.position.y) <= kOwnPoseTolerance2D)
            positionChanged = false;
        poses.transform.position = position;
        poses.transform.rotation = rotation;
        const r2Vec2 target = moved ? r2Vec2(position.x, position.y) : body->GetPosition();
        if (turned || positionChanged)
        {
            body->SetTransform(target, turned ? AngleAboutZ2D(rotation) : body->GetAngle());
            rigidbody.RefreshColliders();
            rigidbody.ApplyConstraints();
            bodyMoved = true;
        }
    }
    if (animated)
        return;
    if (bodyMoved)
    {
        // The interpolation starts again from here.
        poses.valid = false;
        poses.previous = poses.transform;
        poses.current = poses.transform;
    }
    if (moved)
        rigidbody.EndPositionMove();
    if (turned)
        rigidbody.EndRotationMove();
    if (moved || turned || scaled)
        RebuildAttachedJoints2D(*body);
}

void SyncColliderFromTransform2D(Collider2D& collider)
{
    if (!collider.GetEnabled() || !collider.IsAddedToManager())
        return;
    Matrix4x4f pose;
    r2Body* body = collider.ComputeRelativePose(nullptr, pose);
    const auto* rigidbody = body ? static_cast<const Rigidbody2D*>(body->GetUserData()) : nullptr;
    const Vector3f scale = rigidbody ? BodyTransform2D(*rigidbody)->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f built = collider.GetBuiltScale();
    const Vector3f d(scale.x - built.x, scale.y - built.y, scale.z - built.z);
    const bool rescaled = !(d.x * d.x + d.y * d.y + d.z * d.z <= kRebuildTolerance2D * kRebuildTolerance2D);
    if (rescaled || PosesDiffer2D(pose, collider.GetRelativePose()) || body != collider.GetBody())
        collider.Recreate();
}

void ShowPoses2D(PhysicsScene2D& scene, double frameTime, int32_t posesPerJob)
{
    const dynamic_array<Rigidbody2D*>& bodies = scene.GetPoseBodies();
    const double elapsed = frameTime - scene.m_LastStepTime;
    const float t = InterpolationRatio2D(frameTime, scene.m_LastStepTime, scene.m_LastStepTimeStep);
    // The records are gathered into one array the pose jobs split into blocks.
    dynamic_array<PhysicsPoseRecord2D> records(kMemTempAlloc);
    records.resize_uninitialized(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        PhysicsPoseRecord2D& record = records[i];
        Rigidbody2D* body = bodies[i];
        if (!body)
        {
            record = PhysicsPoseRecord2D();
            continue;
        }
        record = body->GetPoses();
        record.mode = body->GetInterpolation();
        record.moving = body->GetSimulated() && body->IsAwake();
        record.velocity = body->GetVelocity();
        record.angularVelocity = body->GetAngularVelocity();
    }
    ComputeShownPosesOnJobs2D(records.data(), records.size(), t, elapsed, posesPerJob);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (!bodies[i] || !records[i].IsShown())
            continue;
        bodies[i]->GetPoses().transform = records[i].transform;
        if (Transform* transform = BodyTransform2D(*bodies[i]))
            transform->SetPositionAndRotation(records[i].transform.position, records[i].transform.rotation);
    }
}
