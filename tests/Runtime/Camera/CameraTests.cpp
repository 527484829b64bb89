#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/GeometryTypes.h"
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
} // namespace
