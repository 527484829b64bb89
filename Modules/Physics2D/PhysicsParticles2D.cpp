/*
 * Finds where moving particles hit 2D colliders, which particles cross or start inside given
 * colliders, and hands the resulting forces to rigid bodies. The collision search asks the broad
 * phase once for a box round all paths, narrows the candidates per block of four lanes, sweeps a
 * circle along each lane's path and takes the earliest hit. A temporary contact at the hit pose
 * then gives the normal and separation from which the output records are built. The search only
 * appends records and applies no force itself. ApplyParticleForces2D later turns the force records
 * into force and torque on the bodies, so it has to run after the search and before the step that
 * should feel them.
 */
#include "Modules/Physics2D/PhysicsParticles2D.h"
#include <algorithm>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Modules/ParticlePhysics2D.h"

namespace
{
// A lane whose step is shorter than this, or is NaN, is not swept.
constexpr float kShortestStep2D = 1e-6f;
// A particle's radius must be larger than this to collide at all.
constexpr float kSmallestRadius2D = 1e-4f;
// Added to the largest radius when the broad phase is queried, so that shapes just at the border
// are still found.
constexpr float kQueryMargin2D = 1e-5f;
// A displacement no longer than this is reported with a zero direction, since normalizing it would
// only amplify rounding.
constexpr float kStillDistance2D = 1e-5f;
// Separations at or above this leave the particle where the sweep stopped it.
constexpr float kPushOutSeparation2D = 1.1920929e-6f;

// One broad phase proxy, not one fixture: a fixture whose shape has several children can appear
// once per child, and each entry counts towards maxCollisionShapes.
struct ParticleCandidate2D
{
    r2AABB box;
    r2Fixture* fixture;
    int32_t childIndex;
    // Bit k: the candidate's box meets lane k's box in the current block.
    uint32_t laneMask;
};

// Boxes that share only an edge count as touching; a NaN bound makes the result false.
bool BoxesTouch2D(const r2AABB& a, const r2AABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x && a.lowerBound.y <= b.upperBound.y &&
           b.lowerBound.y <= a.upperBound.y;
}

// The path may run in either direction, so the corners are sorted per axis: from x 3 to x 1 with
// margin 0.5 gives 0.5 to 3.5.
r2AABB PathBounds2D(const ParticleCollisionBlock2D& block, int32_t lane, float margin)
{
    const float minX = std::min(block.previousX[lane], block.currentX[lane]), maxX = std::max(block.previousX[lane], block.currentX[lane]);
    const float minY = std::min(block.previousY[lane], block.currentY[lane]), maxY = std::max(block.previousY[lane], block.currentY[lane]);
    return r2AABB{r2Vec2(minX - margin, minY - margin), r2Vec2(maxX + margin, maxY + margin)};
}

float LargestRadius2D(const ParticleCollisionBlock2D& block)
{
    return std::max(std::max(block.radius[0], block.radius[1]), std::max(block.radius[2], block.radius[3]));
}

// The fixtures the particles may hit, in the broad phase's order, at most the maximum.
class ParticleCandidateQuery2D final : public r2QueryProxyCallback
{
public:
    ParticleCandidateQuery2D(const ParticleCollisionParameters2D& parameters, dynamic_array<ParticleCandidate2D>& candidates)
        : m_Parameters(parameters), m_Candidates(candidates)
    {
    }

    // Skips sensors, dynamic bodies when the parameters exclude them, and fixtures without a
    // collider or game object. The later steps rely on this: they read the collider of a hit
    // without a null check.
    bool ReportProxy(r2FixtureProxy* proxy) override
    {
        r2Fixture* fixture = proxy->fixture;
        if (!fixture->m_isSensor && (m_Parameters.collideWithDynamic || fixture->GetBody()->GetType() != r2_dynamicBody))
        {
            const auto* collider = static_cast<const Collider2D*>(fixture->m_userData);
            const GameObject* gameObject = collider ? collider->GetGameObjectPtr() : nullptr;
            // The layer selects one bit of the mask: layer 8 tests bit value 256.
            if (gameObject && (static_cast<uint32_t>(m_Parameters.layerMask) & (1u << gameObject->GetLayer())) != 0)
                m_Candidates.push_back(ParticleCandidate2D{proxy->aabb, fixture, proxy->childIndex, 0});
        }
        // Returning false ends the query. The limit is tested after the append, so the maximum
        // must be at least 1, and which shapes survive it depends on the tree's order, not on
        // their distance.
        return m_Candidates.size() < static_cast<size_t>(m_Parameters.maxCollisionShapes);
    }

private:
    const ParticleCollisionParameters2D& m_Parameters;
    dynamic_array<ParticleCandidate2D>& m_Candidates;
};

// Fills the list for the whole call. Afterwards only the lane masks change, never the size, so
// pointers to its elements stay valid.
bool GatherCandidates2D(const r2World& world, const ParticleCollisionBlock2D* blocks, size_t blockCount,
                        const ParticleCollisionParameters2D& parameters, dynamic_array<ParticleCandidate2D>& candidates)
{
    float largestRadius = 0.0f;
    // The box starts inside out, so the first path replaces both corners.
    r2AABB query{r2Vec2(INFINITY, INFINITY), r2Vec2(-INFINITY, -INFINITY)};
    for (size_t b = 0; b < blockCount; ++b)
    {
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            const r2AABB path = PathBounds2D(blocks[b], lane, 0.0f);
            query.lowerBound = r2Min(query.lowerBound, path.lowerBound);
            query.upperBound = r2Max(query.upperBound, path.upperBound);
        }
        // One margin serves all blocks. With x paths 0 to 2 and -1 to 1 and radii 0.1 and 0.5, the
        // query spans about -1.5 to 2.5. Lanes that are skipped later still widen it.
        largestRadius = std::max(largestRadius, LargestRadius2D(blocks[b]));
    }
    const r2Vec2 margin(largestRadius + kQueryMargin2D, largestRadius + kQueryMargin2D);
    query.lowerBound -= margin;
    query.upperBound += margin;
    candidates.reserve(static_cast<size_t>(parameters.maxCollisionShapes));
    ParticleCandidateQuery2D callback(parameters, candidates);
    world.QueryAABBProxies(&callback, query);
    return !candidates.empty();
}

// What one lane's sweep found; a later candidate wins a tie.
struct ParticleHit2D
{
    const ParticleCandidate2D* candidate = nullptr;
    // Fraction of the path, 0 at the previous and 1 at the current position. It starts at 1 and is
    // compared with <=, so a hit exactly at the end of the path still counts.
    float t = 1.0f;
};

// Runs a time of impact test of the circle against each candidate marked for the lane and keeps
// the smallest fraction. The circle's radius must be set before the call, because the proxy is
// built from it here.
ParticleHit2D SweepLane2D(const ParticleCollisionBlock2D& block, int32_t lane, const r2CircleShape& circle,
                          const dynamic_array<ParticleCandidate2D>& candidates)
{
    r2TOIInput input;
    input.proxyA.Set(&circle, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0 = r2Vec2(block.previousX[lane], block.previousY[lane]);
    input.sweepA.c = r2Vec2(block.currentX[lane], block.currentY[lane]);
    input.tMax = 1.0f;
    ParticleHit2D hit;
    const uint32_t bit = 1u << lane;
    for (const ParticleCandidate2D& candidate : candidates)
    {
        if ((candidate.laneMask & bit) == 0)
            continue;
        const r2Body& body = *candidate.fixture->GetBody();
        input.sweepB.localCenter = body.GetLocalCenter();
        // Start and end of the collider's sweep are the same, so it stands still at its present
        // pose while the particle moves.
        input.sweepB.c0 = input.sweepB.c = body.GetWorldCenter();
        input.sweepB.a0 = input.sweepB.a = body.GetAngle();
        input.proxyB.Set(candidate.fixture->GetShape(), candidate.childIndex);
        r2TOIOutput output;
        r2TimeOfImpact(&output, &input);
        // The state has to be checked as well as the time: a separated result reports t = 1, which
        // would pass the comparison below. A particle that already overlaps at the start hits at t
        // = 0.
        const bool hits = output.state == r2TOIOutput::e_overlapped || output.state == r2TOIOutput::e_touching;
        if (hits && output.t <= hit.t)
        {
            hit.candidate = &candidate;
            hit.t = output.t;
        }
    }
    return hit;
}

// The normal from the collider towards the particle and the first separation,
// from a contact of the particle's circle (at its pose) with the hit fixture.
bool EvaluateHit2D(r2Fixture& particleFixture, const r2Transform& particlePose, const ParticleCandidate2D& hit, r2BlockAllocator& allocator,
                   r2Vec2& normal, float& separation)
{
    // The factory returns null when no contact type handles the two shapes, and it may swap the
    // fixtures to suit the type it picks.
    r2Contact* contact = r2Contact::Create(&particleFixture, 0, hit.fixture, hit.childIndex, &allocator);
    if (!contact)
        return false;
    // Poses and radii must follow the contact's order, or the manifold is computed for the wrong
    // shapes.
    const bool particleFirst = contact->GetFixtureA() == &particleFixture;
    const r2Transform& colliderPose = hit.fixture->GetBody()->GetTransform();
    const r2Transform& poseA = particleFirst ? particlePose : colliderPose;
    const r2Transform& poseB = particleFirst ? colliderPose : particlePose;
    r2Manifold& manifold = *contact->GetManifold();
    contact->Evaluate(&manifold, poseA, poseB);
    // Without contact points the call still succeeds, with a zero normal and zero separation. The
    // hit is then recorded without a push-out, and its force is 0 if it is scaled by the angle.
    normal.SetZero();
    separation = 0.0f;
    if (manifold.pointCount > 0)
    {
        r2WorldManifold world;
        world.Initialize(&manifold, poseA, contact->m_radiusA, poseB, contact->m_radiusB);
        // The world normal points from fixture A to fixture B, so it is turned round when the
        // particle is A.
        normal = particleFirst ? -world.normal : world.normal;
        separation = world.separations[0];
    }
    // Without points destroying the contact wakes no body: other jobs read them.
    manifold.pointCount = 0;
    r2Contact::Destroy(contact, &allocator);
    return true;
}

// Queues a force along the particle's direction of travel, not along the normal. For example,
// moving 0.1 in x within a step of 0.02 gives speed 5; a collider force of 2 multiplied by speed
// becomes 10.
void AppendForce2D(const ParticleCollisionBlock2D& block, int32_t lane, float inverseStep, const r2Vec2& centre, const r2Vec2& normal,
                   const Rigidbody2D& rigidbody, const ParticleCollisionParameters2D& parameters, ParticleCollisionOutput2D& output)
{
    const r2Vec2 velocity = inverseStep * r2Vec2(block.currentX[lane] - block.previousX[lane], block.currentY[lane] - block.previousY[lane]);
    const float speed = velocity.Length();
    // A particle that did not move has no direction, which makes its force zero and avoids
    // dividing by zero.
    const r2Vec2 direction = speed > 0.0f ? (1.0f / speed) * velocity : r2Vec2();
    float force = parameters.colliderForce;
    if (parameters.multiplyByAngle)
        force *= std::max(0.0f, -r2Dot(direction, normal));
    if (parameters.multiplyBySpeed)
        force *= speed;
    const float radius = block.radius[lane];
    // The size factor is the area of the particle's circle.
    if (parameters.multiplyBySize)
        force *= kPi * radius * radius;
    // At the surface under the particle's centre, wherever the push-out moved the centre.
    const r2Vec2 point = centre - radius * normal;
    ParticleCollisionForce& record = output.forces.emplace_back();
    record.force[0] = direction.x * force;
    record.force[1] = direction.y * force;
    record.force[2] = 0.0f;
    record.point[0] = point.x;
    record.point[1] = point.y;
    record.point[2] = 0.0f;
    // The body is stored by ID because the record is applied later, when the body may no longer
    // exist.
    record.bodyInstanceID = rigidbody.GetInstanceID();
}

// Appends one hit. The work is in the plane, so the reported z is the particle's previous z and
// direction and normal have none.
void AppendCollision2D(const ParticleCollisionBlock2D& block, int32_t lane, const r2Vec2& position, const r2Vec2& normal,
                       const r2Fixture& fixture, ParticleCollisionOutput2D& output)
{
    ParticleCollision2D& record = output.collisions.emplace_back();
    record.particleIndex = block.index[lane];
    record.previous[0] = block.previousX[lane];
    record.previous[1] = block.previousY[lane];
    record.previous[2] = block.previousZ[lane];
    r2Vec2 direction(block.currentX[lane] - block.previousX[lane], block.currentY[lane] - block.previousY[lane]);
    if (direction.Length() > kStillDistance2D)
        direction.Normalize();
    else
        direction.SetZero();
    record.direction[0] = direction.x;
    record.direction[1] = direction.y;
    record.direction[2] = 0.0f;
    record.normal[0] = normal.x;
    record.normal[1] = normal.y;
    record.normal[2] = 0.0f;
    record.position[0] = position.x;
    record.position[1] = position.y;
    record.position[2] = block.previousZ[lane];
    const auto* collider = static_cast<const Collider2D*>(fixture.m_userData);
    const auto* rigidbody = static_cast<const Rigidbody2D*>(fixture.GetBody()->GetUserData());
    record.colliderInstanceID = collider->GetInstanceID();
    // A collider whose body has no Rigidbody2D reports its own ID here.
    record.rigidbodyOrColliderInstanceID = rigidbody ? rigidbody->GetInstanceID() : record.colliderInstanceID;
}

// A particle whose circle sinks into the collider is pushed out as the
// position solver would push it.
r2Vec2 PushOut2D(const r2Vec2& position, const r2Vec2& normal, float separation)
{
    // The negated comparison also returns the position unchanged for a NaN separation.
    if (!(separation < kPushOutSeparation2D))
        return position;
    const r2Settings& settings = r2GetSettings();
    // The correction is zero or negative: overlap within the slop is tolerated, the rest is scaled
    // and then limited. With a slop of 0.005, a factor of 0.2 and a separation of -0.055 it is
    // -0.01, which moves the particle 0.01 along the normal.
    const float correction = std::max(std::min((separation + r2::kLinearSlop) * settings.baumgarte, 0.0f), -settings.maxLinearCorrection);
    return position - correction * normal;
}

// Rebuilds the masks for one block; a candidate that meets lanes 0 and 2 gets mask 5. The block's
// largest radius serves all four lanes, so a mark may be too generous, which the exact sweep sorts
// out. lanesMet joins the masks so that lanes without candidates can be skipped.
void MarkCandidateLanes2D(const ParticleCollisionBlock2D& block, dynamic_array<ParticleCandidate2D>& candidates, uint32_t& lanesMet)
{
    const float margin = LargestRadius2D(block);
    r2AABB laneBoxes[4];
    for (int32_t lane = 0; lane < 4; ++lane)
        laneBoxes[lane] = PathBounds2D(block, lane, margin);
    lanesMet = 0;
    for (ParticleCandidate2D& candidate : candidates)
    {
        candidate.laneMask = 0;
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            if (BoxesTouch2D(candidate.box, laneBoxes[lane]))
                candidate.laneMask |= 1u << lane;
        }
        lanesMet |= candidate.laneMask;
    }
}
} // namespace

// Appends at most one collision per lane, in block and lane order, and does not clear the output
// first. stepLanes holds four steps that apply to the same lanes of every block.
void FindParticleCollisions2D(const PhysicsScene2D* scene, const float* stepLanes, const ParticleCollisionBlock2D* blocks, size_t blockCount,
                              int32_t particleCount, const ParticleCollisionParameters2D& parameters, ParticleCollisionOutput2D& output)
{
    // A maximum of zero or less must stop here, because the query callback compares it as an
    // unsigned size.
    if (!scene || scene->IsEmpty() || parameters.maxCollisionShapes <= 0 || blockCount == 0)
        return;
    dynamic_array<ParticleCandidate2D> candidates(kMemTempAlloc);
    if (!GatherCandidates2D(*scene->GetWorld(), blocks, blockCount, parameters, candidates))
        return;

    // Each call has its own allocator, circle and fixture, so several calls may run at once.
    r2BlockAllocator allocator(kMemPhysics2D);
    r2CircleShape circle;
    r2Fixture particleFixture;
    // The fixture refers to the one circle, so changing the radius per lane is enough to reuse
    // both.
    particleFixture.m_shape = &circle;
    float inverseSteps[4];
    // A zero step gets an inverse of 0 rather than infinity.
    for (int32_t lane = 0; lane < 4; ++lane)
        inverseSteps[lane] = stepLanes[lane] > 0.0f ? 1.0f / stepLanes[lane] : 0.0f;
    const bool forces = parameters.colliderForce > 0.0f && IsWorldPlaying();

    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleCollisionBlock2D& block = blocks[b];
        uint32_t lanesMet = 0;
        MarkCandidateLanes2D(block, candidates, lanesMet);
        for (int32_t lane = 0; lane < 4 && lanesMet != 0; ++lane)
        {
            // Drops lanes that hold no live particle, such as index 6 or 7 with a count of 6. The
            // negated comparisons reject NaN steps and radii too.
            if (!(stepLanes[lane] >= kShortestStep2D) || block.index[lane] >= particleCount || (lanesMet & (1u << lane)) == 0 ||
                !(block.radius[lane] > kSmallestRadius2D))
                continue;
            circle.m_radius = block.radius[lane];
            const ParticleHit2D hit = SweepLane2D(block, lane, circle, candidates);
            if (!hit.candidate)
                continue;
            const float t = hit.t;
            // The centre at the moment of impact: from x 0 to x 4 with t = 0.25 it is 1.
            const r2Vec2 centre((1.0f - t) * block.previousX[lane] + t * block.currentX[lane],
                                (1.0f - t) * block.previousY[lane] + t * block.currentY[lane]);
            r2Transform particlePose;
            particlePose.Set(centre, 0.0f);
            r2Vec2 normal;
            float separation = 0.0f;
            if (!EvaluateHit2D(particleFixture, particlePose, *hit.candidate, allocator, normal, separation))
                continue;
            AppendCollision2D(block, lane, PushOut2D(centre, normal, separation), normal, *hit.candidate->fixture, output);
            const auto* rigidbody = static_cast<const Rigidbody2D*>(hit.candidate->fixture->GetBody()->GetUserData());
            // Only dynamic bodies can be moved by a force, so other hits give just the collision
            // record.
            if (forces && rigidbody && rigidbody->GetBodyType() == kRigidbodyDynamic2D)
                AppendForce2D(block, lane, inverseSteps[lane], centre, normal, *rigidbody, parameters, output);
        }
    }
}

// Tests the path of the particle's centre and ignores its radius. Lanes are only ever set to 1,
// never cleared, so a lane without a hit keeps the value it came with.
void FindParticlesInside2D(ParticleTriggerBlock2D* blocks, size_t blockCount, Component* const* colliders, int32_t colliderCount)
{
    for (size_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock2D& block = blocks[b];
        const ParticleCollisionBlock2D& lanes = block.particles;
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            r2RayCastInput path;
            path.p1 = r2Vec2(lanes.previousX[lane], lanes.previousY[lane]);
            path.p2 = r2Vec2(lanes.currentX[lane], lanes.currentY[lane]);
            path.maxFraction = 1.0f;
            for (int32_t c = 0; c < colliderCount; ++c)
            {
                const Component* component = colliders[c];
                if (!component || !component->Is<Collider2D>() || static_cast<const Collider2D*>(component)->GetIsTrigger())
                    continue;
                for (const r2Fixture* fixture : static_cast<const Collider2D*>(component)->GetFixtures())
                {
                    const r2Transform& pose = fixture->GetBody()->GetTransform();
                    r2RayCastOutput crossing;
                    // Both tests are needed: a ray that starts inside a solid shape reports no
                    // hit, so the point test covers that case, and the ray covers entering or
                    // passing through.
                    if (fixture->GetShape()->TestPoint(pose, path.p1) || fixture->GetShape()->RayCast(&crossing, path, pose, 0))
                    {
                        block.inside[lane] = 1;
                        break;
                    }
                }
            }
        }
    }
}

void ApplyParticleForces2D(const ParticleCollisionForce* forces, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleCollisionForce& record = forces[i];
        // The ID is looked up again here; a body that is gone, or is no longer dynamic, drops its
        // record.
        Object* object = Object::IDToPointer(record.bodyInstanceID);
        r2Body* body = object && object->Is<Rigidbody2D>() ? static_cast<Rigidbody2D*>(object)->GetBody() : nullptr;
        if (!body || body->GetType() != r2_dynamicBody)
            continue;
        // The solver leaves sleeping bodies out, so the body must be awake for the force to take
        // effect.
        if (!body->IsAwake())
            body->SetAwake(true);
        const r2Vec2 force(record.force[0], record.force[1]);
        const r2Vec2 point(record.point[0], record.point[1]);
        body->m_force += force;
        // The lever arm runs from the centre of mass: an offset of (1, 0) and a force of (0, 2)
        // add a torque of 2.
        body->m_torque += r2Cross(point - body->GetWorldCenter(), force);
    }
}
