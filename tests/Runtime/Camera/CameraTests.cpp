#include <gtest/gtest.h>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/GeometryTypes.h"

namespace
{
TEST(Camera, TheCameraUpdateTakesEachImplicitAspectFromItsViewport)
{
    ResetRenderManagerForTests();
    Camera wide, explicitAspect, empty;
    wide.SetPixelRect(Rectf(0.0f, 0.0f, 1334.0f, 750.0f));
    explicitAspect.SetPixelRect(Rectf(0.0f, 0.0f, 100.0f, 50.0f));
    explicitAspect.SetAspect(0.5f);
    empty.SetPixelRect(Rectf(0.0f, 0.0f, 100.0f, 0.0f));
    RenderManager& manager = GetRenderManager();
    manager.AddCamera(wide);
    manager.AddCamera(wide);
    manager.AddCamera(explicitAspect);
    manager.AddCamera(empty);
    EXPECT_EQ(manager.GetCameras().size(), 3u);
    manager.UpdateAllCameras();
    EXPECT_FLOAT_EQ(wide.GetAspect(), 1334.0f / 750.0f);
    EXPECT_FLOAT_EQ(explicitAspect.GetAspect(), 0.5f);
    EXPECT_FLOAT_EQ(empty.GetAspect(), 1.0f);
    explicitAspect.ResetAspect();
    EXPECT_FLOAT_EQ(explicitAspect.GetAspect(), 2.0f);

    manager.RemoveCamera(wide);
    manager.RemoveCamera(wide);
    EXPECT_EQ(manager.GetCameras().size(), 2u);
    ResetRenderManagerForTests();
    EXPECT_TRUE(manager.GetCameras().empty());
}

TEST(Camera, TargetBuffersResetToTheDefaultAndRaycastsFindNothingWithoutPhysics)
{
    RenderSurfaceBase color, depth;
    Camera camera;
    camera.SetTargetBuffers(&color, &depth);
    EXPECT_EQ(camera.GetTargetColorBuffer(), &color);
    camera.ResetTargetBuffers();
    EXPECT_EQ(camera.GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(camera.GetTargetDepthBuffer(), nullptr);
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(Camera::RaycastTry(camera, ray, 100.0f, -1), nullptr);
    EXPECT_EQ(Camera::RaycastTry2D(camera, ray, 100.0f, -1), nullptr);
}
} // namespace
