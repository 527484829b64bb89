#pragma once
// Cameras on active game objects, a render manager emptied around each test,
// and a VR device whose answers the test sets.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

struct FakeVRDevice : IVRDevice
{
    bool active = true, renders = true, fovControlled = false;
    float fov = 90.0f;
    // Eye matrices (left, right), the separation and eye texture size it reports, if any.
    Matrix4x4f views[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f projections[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    bool reportsSeparation = false;
    float separation = 0.064f;
    int32_t eyeWidth = 0, eyeHeight = 0;
    std::vector<const Camera*> added, removed;

    void BeforeSceneLoad() override {}
    bool GetActive() const override { return active; }
    bool ShouldRender() const override { return renders; }
    bool HasDeviceFieldOfView() const override { return fovControlled; }
    float GetFieldOfView() const override { return fov; }
    Matrix4x4f GetStereoViewMatrix(const Camera&, int32_t eye) const override { return views[eye]; }
    Matrix4x4f GetStereoProjectionMatrix(const Camera&, int32_t eye) const override { return projections[eye]; }
    bool DeviceSuppliesSeparation() const override { return reportsSeparation; }
    float GetStereoSeparation() const override { return separation; }
    uint32_t GetEyeTextureWidth() const override { return static_cast<uint32_t>(eyeWidth); }
    uint32_t GetEyeTextureHeight() const override { return static_cast<uint32_t>(eyeHeight); }
    void AddCamera(Camera& camera) override { added.push_back(&camera); }
    void RemoveCamera(Camera& camera) override { removed.push_back(&camera); }

    // Camera stacks: the eye texture it describes and hands out, and the stacks handed to it.
    bool describesEyeTexture = false;
    RenderTextureDesc eyeDesc;
    int32_t eyeLayout = 0;
    RenderTexture* eyeTextures[2] = {};
    bool rendersToEyeTexture = false;
    bool needsDepthAsTexture = false;
    std::vector<bool> forwardNotices;
    std::vector<RenderTextureDesc> submitted;
    bool decidesClear = false, clearCovers = false;

    bool GetEyeTextureDescriptor(RenderTextureDesc& desc) const override
    {
        desc = eyeDesc;
        return describesEyeTexture;
    }
    int32_t GetEyeTextureLayout() const override { return eyeLayout; }
    RenderTexture* GetEyeTextureForEye(int32_t eye) const override { return eyeTextures[eye & 1]; }
    bool CanRenderToEyeTexture() const override { return rendersToEyeTexture; }
    bool NeedsDepthBoundAsTexture(int32_t) const override { return needsDepthAsTexture; }
    void SetStackRendersForward(bool forward) override { forwardNotices.push_back(forward); }
    void SubmitCameraStack(const RenderTextureDesc& desc, Camera*, RenderTexture* const*) override { submitted.push_back(desc); }
    bool DecidesClearCoverage(bool& covers) const override
    {
        covers = clearCovers;
        return decidesClear;
    }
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
