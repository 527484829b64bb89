// The camera's life cycle: the all-cameras list, the frame resources and the
// shadow-map store it gives back, and the field of view a VR device dictates.
#include <algorithm>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CameraLifeCycleTests
{
using CameraLifeCycleTest = CameraTest;

// Compares pointers only and does not look into the camera, so it can be asked about one that has
// already been destroyed.
bool IsListed(const Camera* camera)
{
    const dynamic_array<Camera*>& all = GetAllCamerasList();
    return std::find(all.begin(), all.end(), camera) != all.end();
}

TEST_F(CameraLifeCycleTest, EveryCameraIsListedUntilItIsCleanedUp)
{
    // Counts are taken relative to this, so cameras already in the list do not disturb the test.
    const uint64_t before = GetAllCamerasList().size();
    // A bare camera without a game object, which shows that listing does not wait for activation.
    Camera* a = NewRegisteredObject<Camera>();
    Camera* b = MakeCamera(0.0f, false);
    Camera* c = MakeCamera();
    ASSERT_EQ(GetAllCamerasList().size(), before + 3);
    // Remembered before the removal, which fills the gap with the last entry. With n cameras
    // before, a, b and c sit at n, n + 1 and n + 2, and afterwards c is found at n.
    const uint64_t slotOfA = static_cast<uint64_t>(std::find(GetAllCamerasList().begin(), GetAllCamerasList().end(), a) - GetAllCamerasList().begin());
    DestroySingleObject(a);
    EXPECT_FALSE(IsListed(a));
    EXPECT_EQ(GetAllCamerasList()[slotOfA], c) << "the last entry takes the freed slot";
    EXPECT_TRUE(IsListed(b)) << "disabled or inactive cameras are listed too";
    DestroySingleObject(c);
    EXPECT_FALSE(IsListed(c));
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty()) << "the active camera left the render lists";
    EXPECT_EQ(GetAllCamerasList().size(), before + 1);
}

TEST_F(CameraLifeCycleTest, MonoCamerasEmptyTheirShadowMapsAfterAFrameStereoOnesKeepThem)
{
    FakeVRDevice device;
    // The device exists but is not installed yet, so this first half runs as mono.
    Camera* camera = MakeCamera();
    ShadowMapRecord record;
    record.cascadeCount = 2;
    PersistentShadowMaps::Add(camera->GetShadowMapCache(), record, 7);
    camera->ReleaseFrameResources();
    EXPECT_EQ(camera->GetShadowMapCache()->size(), 0u);

    SetIVRDevice(&device);
    // Fatal, since the check on the kept record means nothing if the camera is not in stereo.
    ASSERT_TRUE(camera->GetStereoEnabled());
    PersistentShadowMaps::Add(camera->GetShadowMapCache(), record, 7);
    camera->ReleaseFrameResources();
    EXPECT_EQ(camera->GetShadowMapCache()->size(), 1u) << "the second eye reuses them";
}

TEST_F(CameraLifeCycleTest, TheShadowMapStoreKeepsTheFirstRecordOfALight)
{
    PersistentShadowMaps* store = PersistentShadowMaps::Create();
    ShadowMapRecord first, second;
    first.cascadeCount = 1;
    second.cascadeCount = 4;
    PersistentShadowMaps::Add(store, first, 3);
    // The same light again: the store keeps the record it has, so the count stays 1 and does not
    // become 4.
    PersistentShadowMaps::Add(store, second, 3);
    // Negative light IDs are ordinary keys. With the duplicate ignored, 3 and -2 make the two
    // entries expected below.
    PersistentShadowMaps::Add(store, second, -2);
    ASSERT_NE(PersistentShadowMaps::Find(store, 3), nullptr);
    EXPECT_EQ(PersistentShadowMaps::Find(store, 3)->cascadeCount, 1);
    EXPECT_EQ(PersistentShadowMaps::Find(store, 5), nullptr);
    EXPECT_EQ(store->size(), 2u);
    // Records without a texture give nothing back to the pool.
    ScopedLogCapture capture;
    PersistentShadowMaps::Clear(store);
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(capture.Count(), 0u);
    PersistentShadowMaps::Destroy(store);
    // Looking up in no store at all gives null, like an unknown light.
    EXPECT_EQ(PersistentShadowMaps::Find(nullptr, 3), nullptr);
}

TEST_F(CameraLifeCycleTest, StereoNeedsAnActiveDeviceAnEyeAndNoTargetTexture)
{
    FakeVRDevice device;
    Camera* camera = MakeCamera();
    EXPECT_FALSE(camera->GetStereoEnabled()) << "no device";
    SetIVRDevice(&device);
    EXPECT_TRUE(camera->GetStereoEnabled());
    device.active = false;
    EXPECT_FALSE(camera->GetStereoEnabled());
    device.active = true;
    RenderSurfaceBase* colors[1] = {nullptr};
    // A target texture is now set, and that alone takes a playing camera out of stereo although
    // the device is active.
    camera->SetTargetBuffers(NewRegisteredObject<RenderTexture>(), 1, colors, nullptr, nullptr);
    SetIsWorldPlaying(true);
    EXPECT_FALSE(camera->GetStereoEnabled());
    // Rendering an eye overrides the target texture.
    camera->SetStereoEyeRendering(true);
    EXPECT_TRUE(camera->GetStereoEnabled()) << "inside a stereo frame";
    // The playing flag is global, so it is put back for the tests that follow.
    SetIsWorldPlaying(false);
}

TEST_F(CameraLifeCycleTest, AFieldOfViewTheDeviceDictatesIsNotSetAndComesBackAfterwards)
{
    FakeVRDevice device;
    device.fovControlled = true;
    device.fov = 95.0f;
    Camera* camera = MakeCamera(0.0f, true, "Head");
    // Set while no device is installed, so it is accepted; this is the value that must come back
    // at the end.
    camera->SetFov(50.0f);
    SetIVRDevice(&device);
    SetIsWorldPlaying(true);
    EXPECT_EQ(camera->GetFov(), 95.0f);
    {
        // The capture is limited to the one refused call, so exactly one message is expected.
        ScopedLogCapture capture;
        camera->SetFov(30.0f);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Cannot set field of view on camera with name 'Head' while VR is enabled.");
        EXPECT_EQ(capture.Entry(0).instanceID, camera->GetInstanceID());
    }
    EXPECT_EQ(camera->GetFov(), 95.0f);
    SetIVRDevice(nullptr);
    SetIsWorldPlaying(false);
    // Called once the device is gone and the world has stopped; with the device still dictating,
    // GetFov would report 95.
    camera->RestoreFovAfterVR();
    EXPECT_EQ(camera->GetFov(), 50.0f);
    // The saved value is back at zero after the restore.
    EXPECT_EQ(camera->GetState().m_PreVRFieldOfView, 0.0f);
}

TEST_F(CameraLifeCycleTest, VelocityIsTheMovementSinceTheLastUpdate)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    camera->UpdateVelocity();
    // No time manager: no elapsed time to divide by, so no velocity.
    EXPECT_EQ(camera->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    // After being switched off and on, the camera's last position is its present one, so the next
    // velocity does not include an old jump.
    camera->SetEnabled(false);
    camera->SetEnabled(true);
    EXPECT_EQ(camera->GetState().m_LastPosition, Vector3f(1.0f, 0.0f, 0.0f));
}
TEST_F(CameraLifeCycleTest, StereoCamerasJoinTheDeviceOnLoadAndAsTheirEyesChange)
{
    FakeVRDevice device;
    Camera* camera = MakeCamera();
    // No device is installed yet, so this load adds the camera nowhere; the single entry below
    // comes from the second load.
    camera->AwakeFromLoad(0);
    SetIVRDevice(&device);
    camera->AwakeFromLoad(0);
    ASSERT_EQ(device.added.size(), 1u);
    EXPECT_EQ(device.added[0], camera);

    camera->SetTargetEye(3); // unchanged: nothing
    // Going from eye 3 to 0 removes the camera from the device, and going from 0 to 1 adds it
    // again: one removal and two additions in all.
    camera->SetTargetEye(0);
    camera->SetTargetEye(1);
    EXPECT_EQ(device.removed, (std::vector<const Camera*>{camera}));
    EXPECT_EQ(device.added.size(), 2u);
    EXPECT_EQ(camera->GetTargetEye(), 1);
    camera->SetTargetEye(0);
    camera->AwakeFromLoad(0);
    EXPECT_EQ(device.added.size(), 2u) << "a camera without eyes is not stereo";
}

TEST_F(CameraLifeCycleTest, ACameraHasAnEmptyCommandBufferListForEachOfItsEvents)
{
    Camera* camera = MakeCamera();
    const RenderingEvents& events = camera->GetRenderEvents();
    ASSERT_EQ(events.GetEventCount(), 25);
    // Valid events are 0 to 24. The loop also asks for -1 and 25, just outside both ends, which
    // must count as empty too.
    for (int32_t event = -1; event <= 25; ++event)
        EXPECT_EQ(events.GetCommandBufferCount(event), 0u) << event;
}

// Cameras whose temporary textures come from the pool, on the null device.
class CameraResourcesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        // The settings are installed before the pool is created and removed only after the pool
        // and the cameras are gone.
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        RenderBufferManager::InitializeClass();
        m_Pool = RenderBufferManager::Get();
    }
    void TearDown() override
    {
        // No texture may stay active while the pool that owns it is being destroyed.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        RenderBufferManager::CleanupClass();
        CameraTest::TearDown();
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    }
    // Every call asks for the same size and format, so a parked texture fits the next request and
    // the tests can tell which one comes back.
    RenderTexture* Temporary() { return m_Pool->GetTempBuffer(64, 64, 1, 0, kGraphicsFormatRGBA8UNorm, 0, 1, 0); }

    // As a member it is built before SetUp and destroyed after TearDown, so the textures never
    // outlive their device.
    ScopedNullGfxDevice m_Device;
    PlayerSettings* m_Settings = nullptr;
    RenderBufferManager* m_Pool = nullptr;
};

TEST_F(CameraResourcesTest, ClearingTheShadowStoreGivesItsTexturesBackToThePool)
{
    PersistentShadowMaps* store = PersistentShadowMaps::Create();
    ShadowMapRecord a, b, none;
    a.shadowMap = Temporary();
    b.shadowMap = Temporary();
    ASSERT_NE(a.shadowMap, nullptr);
    ASSERT_NE(b.shadowMap, nullptr);
    // Added as 9, -4, 2 but cleared as -4, 2, 9. So b is parked before a, and insertion order
    // would give the opposite result below.
    PersistentShadowMaps::Add(store, a, 9);
    PersistentShadowMaps::Add(store, b, -4);
    PersistentShadowMaps::Add(store, none, 2);
    ASSERT_EQ(m_Pool->GetInUseTextureCount(), 2u);
    ScopedLogCapture capture;
    PersistentShadowMaps::Clear(store);
    EXPECT_EQ(capture.Count(), 0u) << "only set textures are given back, each once";
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 2u);
    // In key order (light -4, then 9): the pool hands out the last one parked first.
    EXPECT_EQ(Temporary(), a.shadowMap);
    EXPECT_EQ(Temporary(), b.shadowMap);
    PersistentShadowMaps::Destroy(store);
}

TEST_F(CameraResourcesTest, AFrameGivesBackItsDepthTexturesAndItsShadowMaps)
{
    Camera* camera = MakeCamera();
    ShadowMapRecord record;
    record.shadowMap = Temporary();
    PersistentShadowMaps::Add(camera->GetShadowMapCache(), record, 3);
    // With the shadow map above, these three make the four textures in use.
    camera->SetDepthTextures(Temporary(), Temporary(), Temporary());
    ASSERT_EQ(m_Pool->GetInUseTextureCount(), 4u);
    camera->ReleaseFrameResources();
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    EXPECT_EQ(camera->GetODSWorldTexture(), nullptr);
    camera->ReleaseFrameResources(); // nothing left: nothing happens
    // Still four: the second release did not park a texture twice.
    EXPECT_EQ(m_Pool->GetParkedTextureCount(), 4u);
}

TEST_F(CameraResourcesTest, ADestroyedCameraReleasesItsTargetTextureWarningOnlyAboutOthers)
{
    RenderTexture* target = NewRegisteredObject<RenderTexture>();
    // The size is set before the texture becomes a target, because SetTargetTexture creates it.
    target->SetWidth(32);
    target->SetHeight(32);
    Camera* dying = MakeCamera(0.0f, true, "Dying");
    Camera* other = MakeCamera(1.0f, true, "Other");
    dying->SetTargetTexture(target);
    ASSERT_TRUE(target->IsCreated());
    {
        ScopedLogCapture capture;
        // The other camera does not render into this texture yet, so its release causes no
        // warning.
        DestroySingleObject(dying);
        EXPECT_EQ(capture.Count(), 0u);
    }
    EXPECT_FALSE(target->IsCreated()) << "its GPU resources went with the camera";
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());

    // Only a camera that renders into the surfaces without a target texture of its own is warned about.
    ASSERT_NE(RenderTexture::CreateIfNeeded(target), nullptr);
    // This camera uses the surfaces directly and has no target texture of its own, which is the
    // case the warning is for.
    other->SetTargetBuffers(target->GetColorSurface(), target->GetDepthSurface());
    Camera* second = MakeCamera(2.0f, true, "Second");
    second->SetTargetTexture(target);
    ScopedLogCapture capture;
    // Destroying the second camera releases the texture while the other still draws into its
    // surfaces, so the warning names 'Other' and not 'Second'.
    DestroySingleObject(second);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for "
                                        "camera with name 'Other'.");
}
} // namespace CameraLifeCycleTests
