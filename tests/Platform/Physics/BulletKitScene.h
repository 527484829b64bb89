#pragma once
// A kit scene on Bullet for the kit's tests: a foundation over an aligned
// allocator and recorded errors, a physics object, one material and one world
// with a test filter; actors made through it are released with it.
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"

namespace PhysicsKit
{
class AlignedAllocator final : public AllocatorCallback
{
public:
    void* Allocate(size_t size, const char*, const char*, int32_t) override
    {
        ++allocations;
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void Deallocate(void* pointer) override { std::free(pointer); }
    int allocations = 0;
};

class RecordedErrors final : public ErrorCallback
{
public:
    void ReportError(int32_t code, const char* message, const char*, int32_t) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int32_t> codes;
    std::vector<std::string> messages;
};

// Shapes whose word 0 is 1 never meet one another.
inline uint16_t SuppressWordOneFilter(uint32_t attributes0, const FilterData& data0, uint32_t attributes1, const FilterData& data1, uint16_t& flags)
{
    if (data0.word0 == 1 && data1.word0 == 1)
        return kFilterSuppress;
    flags = ((attributes0 | attributes1) & kFilterObjectTrigger) ? 0x414 : 0x401;
    return kFilterDefault;
}

inline Pose At(float x, float y, float z)
{
    Pose pose;
    pose.p = {x, y, z};
    return pose;
}

inline Geometry Box(float hx, float hy, float hz)
{
    Geometry geometry;
    geometry.type = GeometryType::kBox;
    geometry.halfExtents = {hx, hy, hz};
    return geometry;
}

inline Geometry Sphere(float radius)
{
    Geometry geometry;
    geometry.type = GeometryType::kSphere;
    geometry.radius = radius;
    return geometry;
}

// A foundation, a physics object, one material and one world with the test
// filter; actors made through it are released with it.
struct KitScene
{
    explicit KitScene(FilterFunction filter = &SuppressWordOneFilter)
    {
        foundation = CreateFoundation(allocator, errors);
        physics = foundation ? CreatePhysics(*foundation, TolerancesScale{}) : nullptr;
        if (!physics)
            return;
        material = physics->CreateMaterial(0.6f, 0.6f, 0.0f);
        WorldDescriptor descriptor;
        descriptor.filter = filter;
        world = physics->CreateWorld(descriptor);
    }
    ~KitScene()
    {
        for (Actor* actor : actors)
            actor->Release();
        if (world)
            world->Release();
        if (physics)
            physics->Release();
        if (foundation)
            foundation->Release();
    }
    StaticActor* AddStatic(const Geometry& geometry, const Pose& pose, uint32_t word0 = 0, uint32_t flags = kShapeSimulation | kShapeSceneQuery)
    {
        StaticActor* actor = physics->CreateStaticActor(pose);
        Shape* shape = actor->CreateShape(geometry, *material, flags);
        shape->SetSimulationFilterData({word0, 0, 0, 0});
        world->AddActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    DynamicActor* AddDynamic(const Geometry& geometry, const Pose& pose, uint32_t word0 = 0)
    {
        DynamicActor* actor = physics->CreateDynamicActor(pose);
        Shape* shape = actor->CreateShape(geometry, *material, kShapeSimulation | kShapeSceneQuery);
        shape->SetSimulationFilterData({word0, 0, 0, 0});
        actor->SetMassAndUpdateInertia(1.0f);
        world->AddActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    void Step(int steps, float elapsed = 0.02f)
    {
        for (int i = 0; i < steps; ++i)
        {
            world->Simulate(elapsed);
            world->FetchResults(true);
        }
    }
    // The ground: a wide static box whose top is y = 0.
    void AddGround(uint32_t word0 = 0, uint32_t flags = kShapeSimulation | kShapeSceneQuery)
    {
        AddStatic(Box(20.0f, 0.5f, 20.0f), At(0.0f, -0.5f, 0.0f), word0, flags);
    }

    AlignedAllocator allocator;
    RecordedErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    PhysicsKit::Material* material = nullptr;
    World* world = nullptr;
    std::vector<Actor*> actors;
};
} // namespace PhysicsKit
