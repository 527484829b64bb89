#include "Modules/Physics2D/PhysicsBodySync2D.h"
#include <atomic>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/JointHooks2D.h"
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/YieldProcessor.h"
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

// A listed body's shown pose for the frame and the transform it goes to;
// no transform when there is nothing to show.
struct ShownPose2D
{
    Transform* transform;
    PhysicsPose2D pose;
};

// How many records ahead the pose loops ask for the memory they are about to
// read: the bodies, their transforms and their blocks are scattered objects,
// each reached through a chain of loads, so the hints come in stages at this
// distance, half of it and a quarter of it.
constexpr size_t kPosePrefetchDistance2D = 16;

// Always inlined: a helper whose only effect is a prefetch is otherwise taken
// for a function without effects, and its calls are dropped.
[[gnu::always_inline]] inline void PrefetchForRead2D(const void* address)
{
    __builtin_prefetch(address, 0, 3);
}

// The rigid body (every line of it: its record sits at its end), then its
// library body and its game object, then that object's component list.
[[gnu::always_inline]] inline void PrefetchBodyStages2D(Rigidbody2D* const* bodies, size_t i, size_t count)
{
    if (i + kPosePrefetchDistance2D < count)
    {
        if (const Rigidbody2D* body = bodies[i + kPosePrefetchDistance2D])
        {
            for (size_t offset = 0; offset < sizeof(Rigidbody2D); offset += 64)
                PrefetchForRead2D(reinterpret_cast<const char*>(body) + offset);
        }
    }
    if (i + kPosePrefetchDistance2D / 2 < count)
    {
        if (const Rigidbody2D* body = bodies[i + kPosePrefetchDistance2D / 2])
        {
            if (const r2Body* library = body->GetBody())
            {
                PrefetchForRead2D(library);
                PrefetchForRead2D(&library->m_linearVelocity);
            }
            PrefetchForRead2D(body->GetGameObjectPtr());
        }
    }
    if (i + kPosePrefetchDistance2D / 4 < count)
    {
        const Rigidbody2D* body = bodies[i + kPosePrefetchDistance2D / 4];
        if (const GameObject* gameObject = body ? body->GetGameObjectPtr() : nullptr; gameObject && gameObject->GetComponentCount() > 0)
            PrefetchForRead2D(&gameObject->GetComponentPairAtIndex(0));
    }
}

// Each body's record takes the frame's mode, motion and shown pose; the
// records of a block are touched only by the thread that computes it.
void ComputeShownPosesOfBodies2D(Rigidbody2D* const* bodies, ShownPose2D* shown, size_t count, float t, double elapsed)
{
    for (size_t i = 0; i < count; ++i)
    {
        PrefetchBodyStages2D(bodies, i, count);
        shown[i].transform = nullptr;
        Rigidbody2D* body = bodies[i];
        if (!body)
            continue;
        PhysicsPoseRecord2D& record = body->GetPoses();
        record.mode = body->GetInterpolation();
        record.moving = body->GetSimulated() && body->IsAwake();
        record.velocity = body->GetVelocity();
        record.angularVelocity = body->GetAngularVelocity();
        if (!record.IsShown())
            continue;
        record.transform = ComputeShownPose2D(record, t, elapsed);
        shown[i].transform = BodyTransform2D(*body);
        shown[i].pose = record.transform;
    }
}

// The transform and the parts of its block the setter reads, in stages as above.
[[gnu::always_inline]] inline void PrefetchTransformStages2D(const ShownPose2D* shown, size_t i, size_t count)
{
    if (i + kPosePrefetchDistance2D < count && shown[i + kPosePrefetchDistance2D].transform)
        shown[i + kPosePrefetchDistance2D].transform->PrefetchHierarchyLink();
    if (i + kPosePrefetchDistance2D / 2 < count && shown[i + kPosePrefetchDistance2D / 2].transform)
        shown[i + kPosePrefetchDistance2D / 2].transform->PrefetchHierarchyHeader();
    if (i + kPosePrefetchDistance2D / 4 < count && shown[i + kPosePrefetchDistance2D / 4].transform)
        shown[i + kPosePrefetchDistance2D / 4].transform->PrefetchHierarchySlot();
}

void ApplyShownPoses2D(const ShownPose2D* shown, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        PrefetchTransformStages2D(shown, i, count);
        if (shown[i].transform)
            shown[i].transform->SetPositionAndRotation(shown[i].pose.position, shown[i].pose.rotation);
    }
}

// The frame's poses in blocks: the workers compute them while the calling
// thread applies the blocks in list order, each as soon as it is done. A
// block is computed once, by whichever thread takes it first: the calling
// thread takes them from the front, as it needs them, and the workers from
// the back, so the caller rarely waits for a worker that is still starting
// or has lost its core, and takes every block itself when none comes.
class ShownPosesJob2D
{
public:
    ShownPosesJob2D(Rigidbody2D* const* bodies, ShownPose2D* shown, size_t count, float t, double elapsed, int32_t blocks)
        : m_Bodies(bodies), m_Shown(shown), m_T(t), m_Elapsed(elapsed)
    {
        m_BlockCount = SplitIntoBlockRanges(m_Ranges, count, blocks);
        for (std::atomic<uint8_t>& state : m_States)
            state.store(kWaiting, std::memory_order_relaxed);
    }
    int32_t GetBlockCount() const { return m_BlockCount; }
    const BlockRange& GetRange(int32_t block) const { return m_Ranges[block]; }
    // One job per block but the first, which the calling thread takes at once.
    void Start(JobFence& fence)
    {
        ScheduleJobForEach(fence, &ComputeOnWorker, this, static_cast<uint32_t>(m_BlockCount - 1), nullptr, kJobScheduleReleaseNow);
    }
    // Returns once the block's poses are in place.
    void WaitForBlock(int32_t block)
    {
        if (Take(block))
            return;
        for (uint32_t spins = 0; m_States[block].load(std::memory_order_acquire) != kDone; ++spins)
        {
            if (spins < kSpinsBeforeYield)
                YieldProcessor();
            else
                ThreadYield();
        }
    }

private:
    enum : uint8_t
    {
        kWaiting,
        kTaken,
        kDone,
    };
    static constexpr uint32_t kSpinsBeforeYield = 64;

    // Computes the block unless another thread took it first; true when this one did.
    bool Take(int32_t block)
    {
        if (m_States[block].load(std::memory_order_relaxed) != kWaiting)
            return false;
        uint8_t expected = kWaiting;
        if (!m_States[block].compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel))
            return false;
        const BlockRange& range = m_Ranges[block];
        ComputeShownPosesOfBodies2D(m_Bodies + range.startIndex, m_Shown + range.startIndex, range.rangeSize, m_T, m_Elapsed);
        m_States[block].store(kDone, std::memory_order_release);
        return true;
    }
    // A worker's job takes the last block nobody has taken, if any is left.
    static void ComputeOnWorker(void* userData, uint32_t)
    {
        ShownPosesJob2D& job = *static_cast<ShownPosesJob2D*>(userData);
        for (int32_t block = job.m_BlockCount - 1; block > 0; --block)
        {
            if (job.Take(block))
                return;
        }
    }

    Rigidbody2D* const* m_Bodies;
    ShownPose2D* m_Shown;
    float m_T;
    double m_Elapsed;
    int32_t m_BlockCount = 0;
    BlockRange m_Ranges[kMaxBlockRanges];
    std::atomic<uint8_t> m_States[kMaxBlockRanges];
};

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
    const size_t count = bodies.size();
    if (count == 0)
        return;
    dynamic_array<ShownPose2D> shown(kMemTempAlloc);
    shown.resize_uninitialized(count);
    ShownPosesJob2D job(bodies.data(), shown.data(), count, InterpolationRatio2D(frameTime, scene.m_LastStepTime, scene.m_LastStepTimeStep),
                        frameTime - scene.m_LastStepTime, CountPoseJobBlocks2D(count, posesPerJob, GetJobQueueThreadCount()));
    JobFence fence;
    if (job.GetBlockCount() > 1)
        job.Start(fence);
    // Applied in list order on this thread: a parent's pose is in place before its children's.
    for (int32_t block = 0; block < job.GetBlockCount(); ++block)
    {
        job.WaitForBlock(block);
        const BlockRange& range = job.GetRange(block);
        ApplyShownPoses2D(shown.data() + range.startIndex, range.rangeSize);
    }
    if (fence.NamesGroup())
        SyncFence(fence);
}
