#pragma once
// Physics modules for code that casts rays on job workers: every ray that
// reaches into a box the test sets is a hit. Each keeps one query option,
// counts transform synchronisations and casts, and notes casts made while
// the option was on. Safe to cast from several workers at once.
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsRaycast.h"

struct FakePhysicsBox
{
    Vector3f min{0.0f, 0.0f, 0.0f};
    Vector3f max{0.0f, 0.0f, 0.0f};
    bool present = false;

    // Slab test of the segment origin + t direction, 0 <= t <= length.
    bool Hits(const Ray& ray, float length) const
    {
        // A new fake hits nothing until the test sets this flag, even for a ray that starts at the
        // zero-sized box.
        if (!present)
            return false;
        // Starting at 0 drops boxes behind the origin, and starting at length drops those too far
        // away. For a ray along +z from 0 and a box from z 5 to 6, length 10 ends with 5 <= 6, a
        // hit, while length 4 ends with 5 <= 4, a miss. These are multiples of the direction, so
        // length is a distance only for a unit vector.
        float enter = 0.0f, leave = length;
        const float origin[3] = {ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z};
        const float direction[3] = {ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z};
        const float lo[3] = {min.x, min.y, min.z};
        const float hi[3] = {max.x, max.y, max.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // A ray parallel to this slab never crosses its planes, and dividing by a zero
            // direction would give infinities or NaN. It can only pass if its origin already lies
            // between them.
            if (std::fabs(direction[axis]) < 1e-12f)
            {
                if (origin[axis] < lo[axis] || origin[axis] > hi[axis])
                    return false;
                continue;
            }
            float t0 = (lo[axis] - origin[axis]) / direction[axis];
            float t1 = (hi[axis] - origin[axis]) / direction[axis];
            // With a negative direction the high plane is reached first, so the two are put in
            // order.
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        return enter <= leave;
    }
};

struct FakePhysicsQueryState
{
    FakePhysicsBox box;
    int32_t sceneHandle = 0;
    std::atomic<int32_t> queryOption{1};
    std::atomic<int32_t> syncs{0};
    std::atomic<int32_t> casts{0};
    std::atomic<int32_t> castsWithOptionOn{0};
    // Differs from 0, the default scene handle, so a test can tell "no cast yet" from a cast into
    // scene 0.
    std::atomic<int32_t> lastScene{-100};
    std::atomic<int32_t> lastLayerMask{0};

    bool Cast(int32_t scene, const Ray& ray, int32_t layerMask, float length)
    {
        ++casts;
        if (queryOption.load() != 0)
            ++castsWithOptionOn;
        // Two separate stores: with casts on several workers, the scene and the mask may come from
        // different casts.
        lastScene = scene;
        lastLayerMask = layerMask;
        return box.Hits(ray, length);
    }
};

struct FakeFlarePhysics : PhysicsRaycast, FakePhysicsQueryState
{
    int32_t GetGameObjectSceneHandle(const GameObject&) const override { return sceneHandle; }
    void SyncTransforms() override { ++syncs; }
    int32_t GetQueryOption() const override { return queryOption.load(); }
    void SetQueryOption(int32_t value) override { queryOption = value; }
    bool Raycast(int32_t scene, const Ray& ray, int32_t layerMask, int32_t, PhysicsRaycastHit&, float distance) override
    {
        return Cast(scene, ray, layerMask, distance);
    }
    GameObject* GetHitGameObject(const PhysicsRaycastHit&) override { return nullptr; }
};

struct FakeFlarePhysics2D : IPhysics2D, FakePhysicsQueryState
{
    int32_t CreatePhysicsScene() override { return 1; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    int32_t GetGameObjectSceneHandle(const GameObject&) const override { return sceneHandle; }
    void SyncTransforms() override { ++syncs; }
    int32_t GetQueryOption() const override { return queryOption.load(); }
    void SetQueryOption(int32_t value) override { queryOption = value; }
    bool GetRayIntersection(int32_t scene, const Ray& ray, int32_t layerMask, PhysicsRaycastHit&, float distance) override
    {
        return Cast(scene, ray, layerMask, distance);
    }
};
