#pragma once
// Cameras on active game objects, a render manager emptied around each test,
// and a VR device whose answers the test sets.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

struct FakeVRDevice : IVRDevice
{
    bool active = true, renders = true, fovControlled = false;
    float fov = 90.0f;
    void BeforeSceneLoad() override {}
    bool IsActive() const override { return active; }
    bool ShouldRender() const override { return renders; }
    bool IsFovControlled() const override { return fovControlled; }
    float GetFov() const override { return fov; }
};

class CameraTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetRenderManagerForTests();
    }
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        SetCameraRenderCalls(nullptr);
        ObjectModelTest::TearDown();
        ResetRenderManagerForTests();
    }

    // A camera at the origin looking along +z, on a game object that is active unless asked otherwise.
    static Camera* MakeCamera(float depth = 0.0f, bool active = true, const char* name = "Camera")
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        camera->SetDepth(depth);
        go->AddComponentInternal(camera);
        if (active)
            go->SetSelfActive(true);
        return camera;
    }
};
