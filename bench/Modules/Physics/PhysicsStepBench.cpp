// 200 boxes dropped on a plane, 100 fixed steps of 0.02 s from the drop, of
// one world stepped two ways: Bullet's bare stepSimulation of the kit's
// dynamics world, and the engine's step of the same scene (transform sync,
// pose write-back, pair reports and their dispatch). The engine's share is the
// engine's time less Bullet's bare time; the goal is at most half of Bullet's
// bare time, that is the engine at most 1.5 times the bare world.
#include <benchmark/benchmark.h>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/Bullet/BulletInternal.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Modules/Physics/PhysicsBenchSupport.h"

bool StartPhysicsBenchObjectModel()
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

GameObject* NewPhysicsBenchBox(const Vector3f& position, const Vector3f& size, bool body)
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

void DestroyPhysicsBenchObjects(const std::vector<GameObject*>& objects)
{
    for (GameObject* gameObject : objects)
        DestroyObjectUnchecked(gameObject, 0);
}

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

// The ground and the boxes, as bodies and colliders of the default scene.
std::vector<GameObject*> NewStepBenchScene()
{
    std::vector<GameObject*> objects;
    objects.push_back(NewPhysicsBenchBox(Vector3f(0, -0.5f, 0), Vector3f(100, 1, 100), false));
    for (int i = 0; i < kStepBenchBoxes; ++i)
    {
        const btVector3 p = StepBenchBoxPosition(i);
        objects.push_back(NewPhysicsBenchBox(Vector3f(p.x(), p.y(), p.z()), Vector3f::one, true));
    }
    return objects;
}

// Bullet's bare steps of the very world the engine steps (the kit's own
// dynamics world, its bodies, shapes, sleep thresholds and pair filter),
// with the friction, bounce and solver iterations the kit's step gives it.
void BM_BulletBareStepOf200BoxesOnAPlane(benchmark::State& state)
{
    if (!StartPhysicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects = NewStepBenchScene();
        PhysicsKit::World* kitWorld = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle())->GetKitScene();
        btDiscreteDynamicsWorld& world = static_cast<PhysicsKit::BulletWorld*>(kitWorld)->GetDynamicsWorld();
        const PhysicsKit::Material* material = GetDefaultKitMaterial();
        btCollisionObjectArray& bodies = world.getCollisionObjectArray();
        for (int i = 0; i < bodies.size(); ++i)
        {
            bodies[i]->setFriction(material->GetDynamicFriction());
            bodies[i]->setRestitution(material->GetRestitution());
        }
        world.getSolverInfo().m_numIterations = GetPhysicsManager().m_DefaultSolverIterations;
        state.ResumeTiming();
        for (int step = 0; step < kStepBenchSteps; ++step)
            world.stepSimulation(kStepBenchLength, 0);
        state.PauseTiming();
        DestroyPhysicsBenchObjects(objects);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletBareStepOf200BoxesOnAPlane)->Unit(benchmark::kMillisecond);

void BM_EngineStepOf200BoxesOnAPlane(benchmark::State& state)
{
    if (!StartPhysicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects = NewStepBenchScene();
        state.ResumeTiming();
        for (int step = 0; step < kStepBenchSteps; ++step)
            SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), kStepBenchLength);
        state.PauseTiming();
        DestroyPhysicsBenchObjects(objects);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineStepOf200BoxesOnAPlane)->Unit(benchmark::kMillisecond);
} // namespace
