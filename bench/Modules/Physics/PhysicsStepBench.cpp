// 200 boxes dropped on a plane, 100 fixed steps of 0.02 s from the drop, in
// two worlds built the same way: Bullet's bare btDiscreteDynamicsWorld, and
// the engine's scene of bodies and colliders on the kit (transform sync, pose
// write-back, pair reports and their dispatch). The engine's share is the
// engine's time less Bullet's bare time; the goal is at most half of Bullet's
// bare time, that is the engine at most 1.5 times the bare world.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kStepBenchBoxes = 200;
constexpr int kStepBenchSteps = 100;
constexpr float kStepBenchLength = 0.02f;

// Box i's drop position: a 20 × 10 grid, 1.5 apart, two rows high.
btVector3 StepBenchBoxPosition(int i)
{
    return btVector3(static_cast<btScalar>((i % 20) * 1.5 - 15.0), static_cast<btScalar>(1.0 + (i / 100) * 1.5),
                     static_cast<btScalar>(((i / 20) % 5) * 1.5 - 4.0));
}

void BM_BulletBareStepOf200BoxesOnAPlane(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        // As the kit's worlds solve a body with the default six iterations.
        world.getSolverInfo().m_numIterations = 6;
        world.getSolverInfo().m_splitImpulse = 1;
        btBoxShape groundShape(btVector3(50, 0.5f, 50));
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &groundShape);
        groundInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.push_back(std::make_unique<btRigidBody>(groundInfo));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < kStepBenchBoxes; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            info.m_startWorldTransform.setOrigin(StepBenchBoxPosition(i));
            bodies.push_back(std::make_unique<btRigidBody>(info));
        }
        for (auto& body : bodies)
            world.addRigidBody(body.get());
        state.ResumeTiming();
        for (int step = 0; step < kStepBenchSteps; ++step)
            world.stepSimulation(kStepBenchLength, 0);
        state.PauseTiming();
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletBareStepOf200BoxesOnAPlane)->Unit(benchmark::kMillisecond);

bool StartStepBenchObjectModel()
{
    static const bool started = [] {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return false;
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
        return true;
    }();
    return started;
}

GameObject* NewStepBenchBox(const Vector3f& position, const Vector3f& size, bool body)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    transform->SetPosition(position);
    if (body)
        gameObject->AddComponentInternal(NewRegisteredObject<Rigidbody>());
    BoxCollider* box = NewRegisteredObject<BoxCollider>();
    box->SetSize(size);
    gameObject->AddComponentInternal(box);
    gameObject->Activate();
    return gameObject;
}

void BM_EngineStepOf200BoxesOnAPlane(benchmark::State& state)
{
    if (!StartStepBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects;
        objects.push_back(NewStepBenchBox(Vector3f(0, -0.5f, 0), Vector3f(100, 1, 100), false));
        for (int i = 0; i < kStepBenchBoxes; ++i)
        {
            const btVector3 p = StepBenchBoxPosition(i);
            objects.push_back(NewStepBenchBox(Vector3f(p.x(), p.y(), p.z()), Vector3f::one, true));
        }
        state.ResumeTiming();
        for (int step = 0; step < kStepBenchSteps; ++step)
            SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), kStepBenchLength);
        state.PauseTiming();
        for (GameObject* gameObject : objects)
            DestroyObjectUnchecked(gameObject, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineStepOf200BoxesOnAPlane)->Unit(benchmark::kMillisecond);
} // namespace
