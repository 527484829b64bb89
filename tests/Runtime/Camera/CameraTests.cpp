#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class CameraListTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetRenderManagerForTests();
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        ResetRenderManagerForTests();
    }
};

TEST_F(CameraListTest, TheCameraUpdateTakesEachImplicitAspectFromItsViewport)
{
    Camera* wide = NewRegisteredObject<Camera>();
    Camera* explicitAspect = NewRegisteredObject<Camera>();
    Camera* empty = NewRegisteredObject<Camera>();
    wide->SetPixelRect(Rectf(0.0f, 0.0f, 1334.0f, 750.0f));
    explicitAspect->SetPixelRect(Rectf(0.0f, 0.0f, 100.0f, 50.0f));
    explicitAspect->SetAspect(0.5f);
    empty->SetPixelRect(Rectf(0.0f, 0.0f, 100.0f, 0.0f));
    RenderManager& manager = GetRenderManager();
    manager.AddCamera(*wide);
    manager.AddCamera(*wide);
    manager.AddCamera(*explicitAspect);
    manager.AddCamera(*empty);
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 3u);
    manager.UpdateAllCameraAspects();
    EXPECT_FLOAT_EQ(wide->GetAspect(), 1334.0f / 750.0f);
    EXPECT_FLOAT_EQ(explicitAspect->GetAspect(), 0.5f);
    EXPECT_FLOAT_EQ(empty->GetAspect(), 1.0f);
    explicitAspect->ResetAspect();
    EXPECT_FLOAT_EQ(explicitAspect->GetAspect(), 2.0f);

    manager.RemoveCamera(*wide);
    manager.RemoveCamera(*wide);
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 2u);
    ResetRenderManagerForTests();
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());
}

TEST_F(CameraListTest, TargetBuffersResetToTheDefaultAndRaycastsFindNothingWithoutPhysics)
{
    RenderSurfaceBase color, depth;
    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetTargetBuffers(&color, &depth);
    EXPECT_EQ(camera->GetTargetColorBuffer(), &color);
    camera->ResetTargetBuffers();
    EXPECT_EQ(camera->GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(camera->GetTargetDepthBuffer(), nullptr);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(Camera::RaycastTry(*camera, ray, 100.0f, -1), nullptr);
    EXPECT_EQ(Camera::RaycastTry2D(*camera, ray, 100.0f, -1), nullptr);
}
// What one ray cast was asked, and the object a hit reports.
struct CastRecord
{
    int32_t scene = -1;
    Ray ray{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t layerMask = 0;
    int32_t triggerInteraction = -1;
    float distance = 0.0f;
};

struct FakePhysicsRaycast : PhysicsRaycast
{
    std::vector<CastRecord> casts;
    GameObject* target = nullptr;
    bool Raycast(int32_t scene, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, PhysicsRaycastHit& hit, float distance) override
    {
        casts.push_back({scene, ray, layerMask, triggerInteraction, distance});
        hit.colliderInstanceID = 77;
        return target != nullptr;
    }
    GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) override { return hit.colliderInstanceID == 77 ? target : nullptr; }
};

struct FakePhysics2D : IPhysics2D
{
    std::vector<CastRecord> casts;
    GameObject* target = nullptr;
    int32_t CreatePhysicsScene() override { return 1; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    bool GetRayIntersection(int32_t scene, const Ray& ray, int32_t layerMask, PhysicsRaycastHit& hit, float distance) override
    {
        casts.push_back({scene, ray, layerMask, -1, distance});
        hit.colliderInstanceID = 78;
        return target != nullptr;
    }
    GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) override { return hit.colliderInstanceID == 78 ? target : nullptr; }
};

class CameraRaycastTest : public CameraListTest
{
protected:
    void TearDown() override
    {
        SetPhysicsRaycast(nullptr);
        SetIPhysics2D(nullptr);
        CameraListTest::TearDown();
    }
};

TEST_F(CameraRaycastTest, MouseEventRaysFollowTheNullRulesAndCastOverTheCamerasLayers)
{
    FakePhysicsRaycast physics;
    FakePhysics2D physics2D;
    GameObject* target = NewRegisteredObject<GameObject>();
    physics.target = physics2D.target = target;
    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetCullingMask(0x0000FF0Fu);
    camera->SetEventMask(0x00000FFFu);
    const Ray ray(Vector3f(1, 2, 3), Vector3f(0, 0, 4));
    EXPECT_EQ(Camera::RaycastTry(*camera, ray, 50.0f, -1), nullptr) << "no physics module";
    EXPECT_EQ(Camera::RaycastTry2D(*camera, ray, 50.0f, -1), nullptr) << "no 2D physics";
    SetPhysicsRaycast(&physics);
    SetIPhysics2D(&physics2D);

    // Too short a distance or direction casts nothing.
    const struct
    {
        Ray ray;
        float distance;
    } refused[] = {
        {ray, 1e-8f},
        {ray, -1.0f},
        {Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1e-5f)), 50.0f},
        {Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 50.0f},
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ(Camera::RaycastTry(*camera, c.ray, c.distance, -1), nullptr);
        EXPECT_EQ(Camera::RaycastTry2D(*camera, c.ray, c.distance, -1), nullptr);
    }
    EXPECT_TRUE(physics.casts.empty());
    EXPECT_TRUE(physics2D.casts.empty());

    // One cast each over culling & event & ~4 (and the caller's mask), with a unit direction.
    EXPECT_EQ(Camera::RaycastTry(*camera, ray, 50.0f, -1), target);
    EXPECT_EQ(Camera::RaycastTry2D(*camera, ray, 50.0f, 0x7FFFFFFF), target);
    for (const std::vector<CastRecord>* casts : {&physics.casts, &physics2D.casts})
    {
        ASSERT_EQ(casts->size(), 1u);
        const CastRecord& cast = casts->front();
        EXPECT_EQ(cast.layerMask, 0x00000F0B);
        EXPECT_EQ(cast.ray.m_Origin, Vector3f(1, 2, 3));
        EXPECT_EQ(cast.ray.m_Direction, Vector3f(0, 0, 1));
        EXPECT_EQ(cast.distance, 50.0f);
        EXPECT_EQ(cast.scene, 0) << "the default physics scene";
    }
    EXPECT_EQ(physics.casts[0].triggerInteraction, 0);
    EXPECT_EQ(Camera::RaycastTry(*camera, ray, 50.0f, 0x3), target);
    EXPECT_EQ(physics.casts.back().layerMask, 0x3) << "a narrower mask narrows the cast";

    // A miss answers null.
    physics.target = physics2D.target = nullptr;
    EXPECT_EQ(Camera::RaycastTry(*camera, ray, 50.0f, -1), nullptr);
    EXPECT_EQ(Camera::RaycastTry2D(*camera, ray, 50.0f, -1), nullptr);
}
} // namespace
