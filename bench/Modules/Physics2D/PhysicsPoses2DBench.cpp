// The poses of 10,000 interpolated bodies for one frame against a plain loop
// that lerps and slerps the same poses with no checks and no blocks: the
// manager's frame update over real bodies that writes them to their
// transforms, and beside it the transform setter's part of that update alone.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"

namespace
{
constexpr size_t kPoseBenchBodies = 10000;

std::vector<PhysicsPoseRecord2D> MakePoseBenchRecords()
{
    std::vector<PhysicsPoseRecord2D> records(kPoseBenchBodies);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const float angle = 0.001f * static_cast<float>(i);
        records[i].previous.position = Vector3f(static_cast<float>(i), 0.0f, 1.0f);
        records[i].previous.rotation = Quaternionf(0.0f, 0.0f, std::sin(angle), std::cos(angle));
        records[i].current.position = Vector3f(static_cast<float>(i) + 0.5f, 0.25f, 1.0f);
        records[i].current.rotation = Quaternionf(0.0f, 0.0f, std::sin(angle + 0.1f), std::cos(angle + 0.1f));
        records[i].mode = kPhysicsInterpolate2D;
        records[i].valid = true;
        records[i].moving = true;
    }
    return records;
}

void BM_PoseBaselinePlainLerpAndSlerp(benchmark::State& state)
{
    std::vector<PhysicsPoseRecord2D> records = MakePoseBenchRecords();
    const float t = 0.375f;
    for (auto _ : state)
    {
        for (PhysicsPoseRecord2D& record : records)
        {
            const Vector3f& a = record.previous.position;
            const Vector3f& b = record.current.position;
            record.transform.position = Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z);
            record.transform.rotation = Slerp(record.previous.rotation, record.current.rotation, t);
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoseBenchBodies));
}
BENCHMARK(BM_PoseBaselinePlainLerpAndSlerp);

// 10,000 interpolated bodies on game objects, stepped twice so each has a
// previous and a current pose; null when the object model does not start.
PhysicsManager2D* MakePoseBenchManager()
{
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses(&RegisterTestColliders2D))
        return nullptr;
    CreatePhysicsManager2D();
    PhysicsManager2D& manager = *GetPhysicsManager2DPtr();
    manager.RegisterSystems();
    for (size_t i = 0; i < kPoseBenchBodies; ++i)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(Vector3f(static_cast<float>(i), 1000.0f, 1.0f));
        gameObject->Activate();
        Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
        body->SetInterpolation(kPhysicsInterpolate2D);
        gameObject->AddComponentInternal(body);
        body->SetVelocity(Vector2f(1.0f, 0.5f));
        body->SetAngularVelocity(45.0f);
    }
    PhysicsScene2D* scene = manager.FindScene(manager.GetDefaultPhysicsSceneHandle());
    for (int step = 0; step < 2; ++step)
        manager.Simulate(scene, 0.02f);
    return scene->GetPoseBodies().size() >= kPoseBenchBodies ? &manager : nullptr;
}

PhysicsManager2D* PoseBenchManager()
{
    static PhysicsManager2D* const manager = MakePoseBenchManager();
    return manager;
}

// The manager's frame update of the shown poses (the player's "PreUpdate" 2D system).
void BM_PoseManagerUpdateInterpolationOfInterpolatedBodies(benchmark::State& state)
{
    PhysicsManager2D* const manager = PoseBenchManager();
    if (!manager)
    {
        state.SkipWithError("no 2D world of interpolated bodies");
        return;
    }
    for (auto _ : state)
    {
        manager->UpdateInterpolation();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoseBenchBodies));
}
BENCHMARK(BM_PoseManagerUpdateInterpolationOfInterpolatedBodies);

// The part of the frame update no way of computing the poses avoids: the
// same bodies' shown poses (computed before the timed loop, at the ratio the
// manager shows) given to their transforms with SetPositionAndRotation, in
// list order on one thread.
void BM_PoseFloorTheTransformSetterAlone(benchmark::State& state)
{
    PhysicsManager2D* const manager = PoseBenchManager();
    if (!manager)
    {
        state.SkipWithError("no 2D world of interpolated bodies");
        return;
    }
    const PhysicsScene2D& scene = *manager->FindScene(manager->GetDefaultPhysicsSceneHandle());
    // No time manager here: the manager shows the poses at the last step's time.
    const float t = InterpolationRatio2D(scene.m_LastStepTime, scene.m_LastStepTime, scene.m_LastStepTimeStep);
    std::vector<Transform*> transforms;
    std::vector<PhysicsPose2D> poses;
    for (Rigidbody2D* body : scene.GetPoseBodies())
    {
        transforms.push_back(body->GetGameObject().GetTransformPtr());
        poses.push_back(ComputeShownPose2D(body->GetPoses(), t, 0.0));
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < poses.size(); ++i)
            transforms[i]->SetPositionAndRotation(poses[i].position, poses[i].rotation);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(poses.size()));
}
BENCHMARK(BM_PoseFloorTheTransformSetterAlone);
} // namespace
