// 1000 closest-hit rays against one world of 400 boxes on a plane, cast two
// ways over the same kit world: the engine's PhysicsQuery::Raycast (filter,
// hit conversion) and Bullet's own btCollisionWorld::rayTest on the kit's
// dynamics world. The goal: the engine's rays take at most 1.5 times Bullet's.
#include <benchmark/benchmark.h>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/Bullet/BulletInternal.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Modules/Physics/PhysicsBenchSupport.h"

namespace
{
constexpr int kQueryBenchBoxes = 400;
constexpr int kQueryBenchRays = 1000;

// The world of one benchmark: a ground box, 400 boxes on a 20 × 20 grid,
// half of them bodies; destroyed when the benchmark ends.
class QueryBenchWorld
{
public:
    QueryBenchWorld()
    {
        Add(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(100.0f, 1.0f, 100.0f), false);
        for (int i = 0; i < kQueryBenchBoxes; ++i)
            Add(Vector3f((i % 20) * 2.0f - 20.0f, 0.5f + (i % 3), (i / 20) * 2.0f - 20.0f), Vector3f::one, i % 2 == 1);
    }
    ~QueryBenchWorld()
    {
        DestroyPhysicsBenchObjects(m_Objects);
    }

private:
    void Add(const Vector3f& position, const Vector3f& size, bool body)
    {
        m_Objects.push_back(NewPhysicsBenchBox(position, size, body));
    }
    std::vector<GameObject*> m_Objects;
};

// Ray i: from above the grid, down and slightly sideways.
Ray QueryBenchRay(int i)
{
    const float x = static_cast<float>(i % 40) - 20.0f + 0.3f, z = static_cast<float>(i / 40 % 25) * 1.6f - 20.0f;
    return Ray(Vector3f(x, 20.0f, z), Normalize(Vector3f(0.05f, -1.0f, 0.02f)));
}

btDiscreteDynamicsWorld& QueryBenchBulletWorld()
{
    PhysicsKit::World* world = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle())->GetKitScene();
    return static_cast<PhysicsKit::BulletWorld*>(world)->GetDynamicsWorld();
}

void BM_BulletRayTestOf1000Rays(benchmark::State& state)
{
    if (!StartPhysicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    const QueryBenchWorld boxes;
    btDiscreteDynamicsWorld& world = QueryBenchBulletWorld();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueryBenchRays; ++i)
        {
            const Ray ray = QueryBenchRay(i);
            const btVector3 from(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z);
            const btVector3 to = from + btVector3(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z) * 100.0f;
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit();
        }
    }
    // Both ways must hit alike for the comparison to hold.
    state.counters["hits per pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BulletRayTestOf1000Rays)->Unit(benchmark::kMicrosecond);

void BM_EngineRaycastOf1000Rays(benchmark::State& state)
{
    if (!StartPhysicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    const QueryBenchWorld boxes;
    const PhysicsQuery& query = PhysicsManager::GetPhysicsQuery();
    const int32_t scene = PhysicsManager::GetDefaultPhysicsSceneHandle();
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueryBenchRays; ++i)
        {
            RaycastHit hit;
            hits += query.Raycast(scene, QueryBenchRay(i), 100.0f, hit, -1, 0);
        }
    }
    // Both ways must hit alike for the comparison to hold.
    state.counters["hits per pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EngineRaycastOf1000Rays)->Unit(benchmark::kMicrosecond);
} // namespace
