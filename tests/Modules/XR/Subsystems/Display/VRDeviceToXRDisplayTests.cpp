// The legacy VR device interface answered from a display's frame layout:
// the answers before the first frame, eye-view selection, single-pass and
// culling rules, the eye bracket, the mirror crop, and Unregister.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "Modules/XR/Subsystems/Display/VRDeviceToXRDisplay.h"
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/XR/BridgeDisplaySupport.h"
#include "tests/Modules/XR/XRTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace XRTests
{
namespace
{
// Checks that the legacy VR device gives answers taken from a display's current frame layout. A
// test fills the global gBridgeLayout, calls Present to bring it to m_Display, and then questions
// the object from GetIVRDevice, which answers through a shim that the display installs. To change
// the layout midway, the tests stop the display, edit the global and present again. The base
// fixture is set up before the display and torn down after it, and m_Descriptor is a member so
// that it outlives the display made from it. A derived fixture adds a camera under a moved parent
// for the matrix and viewport checks.
class VRDeviceToXRDisplayTest : public XRManagerTest
{
protected:
    void SetUp() override
    {
        XRManagerTest::SetUp();
        m_Display = MakeBridgeDisplay(m_Descriptor);
        ASSERT_NE(m_Display, nullptr);
    }
    void TearDown() override
    {
        DestroyBridgeDisplay(m_Display);
        XRManagerTest::TearDown();
    }
    void Present() { PresentBridgeDisplay(*m_Display); }
    // Puts both eyes into one pass, side by side: eye 0 gets x from 0 to 0.5 and sits at -0.032,
    // eye 1 gets x from 0.5 to 1 and sits at 0.032, neither of them turned.
    static void TwoEyeViews(int32_t pass)
    {
        gBridgeLayout.renderPasses[pass].eyeViewCount = 2;
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            gBridgeLayout.renderPasses[pass].eyes[eye].viewport = Rectf(0.5f * static_cast<float>(eye), 0, 0.5f, 1);
            gBridgeLayout.renderPasses[pass].eyes[eye].position = Vector3f(eye ? 0.032f : -0.032f, 0, 0);
            gBridgeLayout.renderPasses[pass].eyes[eye].rotation = Quaternionf(0, 0, 0, 1);
        }
    }

    XRDisplaySubsystemDescriptor m_Descriptor;
    XRDisplaySubsystem* m_Display = nullptr;
};
} // namespace

TEST_F(VRDeviceToXRDisplayTest, BeforeTheFirstFrameEveryTextureAnswerIsEmpty)
{
    IVRDevice* device = GetIVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetEyeTexture(0), nullptr);
    EXPECT_EQ(device->GetEyeTextureForEye(1), nullptr);
    EXPECT_FALSE(device->GetEyeTexturesWanted());
    EXPECT_EQ(device->GetEyeTextureWidth(), 0u);
    EXPECT_EQ(device->GetEyeTextureHeight(), 0u);
    EXPECT_EQ(device->GetEyeTextureDimension(), 0);
    EXPECT_EQ(device->GetEyeAspectRatio(nullptr, 0, 0), 0.0f);
    EXPECT_FALSE(device->GetEyeDepthWanted());
    RenderTextureDesc desc;
    // A width that no answer uses, so that the 256 below proves the descriptor was written and not
    // left alone.
    desc.width = 7;
    // Unlike the texture questions above, this one succeeds without a frame and fills in a default
    // description.
    ASSERT_TRUE(device->GetEyeTextureDescriptor(desc));
    EXPECT_EQ(desc.width, 256);
    EXPECT_EQ(desc.height, 256);
    EXPECT_EQ(desc.colorFormat, 8);
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.mipCount, -1);
    EXPECT_EQ(desc.depthFormat, 2u);
    EXPECT_EQ(desc.dimension, 2u);
    EXPECT_EQ(desc.flags, 130u);
    // Starts at 5 to show that the call clears the output even though it reports failure.
    int32_t value = 5;
    EXPECT_FALSE(device->TryGetPluginValue2(&value)); // statistics missing
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(device->GetEnabled());
    EXPECT_TRUE(device->DeviceOwnsPause());
    // Being enabled does not wait for a frame, but being active does: the next test sees it turn
    // true after Present.
    EXPECT_FALSE(device->GetActive());
}

TEST_F(VRDeviceToXRDisplayTest, OnePassOfTwoViewsIsASinglePassLayout)
{
    gBridgeLayout.renderPassCount = 1;
    TwoEyeViews(0);
    Present();
    IVRDevice* device = GetIVRDevice();
    // Starts at -1, which is no pass, so the 0 below must have been written by the selection.
    int32_t pass = -1;
    const XREyeViewDesc& right = VRDeviceToXRDisplay::SelectEyeView(*m_Display, 1, pass);
    EXPECT_EQ(pass, 0);
    // Comparing addresses shows that the result refers into the display's own layout and is not a
    // copy of the view.
    EXPECT_EQ(&right, &m_Display->GetCurrentLayout().renderPasses[0].eyes[1]);
    EXPECT_EQ(device->GetStereoRenderingPath(), 1);
    EXPECT_TRUE(device->IsSinglePassLayout());
    EXPECT_FLOAT_EQ(device->GetNodeLocalPosition(kXRNodeRightEye).x, 0.032f);
    // The centre eye lies midway between the eyes: -0.032 and 0.032 give 0.
    EXPECT_FLOAT_EQ(device->GetNodeLocalPosition(kXRNodeCenterEye).x, 0.0f);
    EXPECT_EQ(device->GetNodeLocalRotation(kXRNodeCenterEye).w, 1.0f);
    EXPECT_TRUE(device->GetActive());
    m_Display->Stop();

    // The path depends on the array slices: with both views in one slice it was 1, and with the
    // right eye moved to slice 1 it becomes 2.
    gBridgeLayout.renderPasses[0].eyes[1].textureArraySlice = 1;
    Present();
    EXPECT_EQ(device->GetStereoRenderingPath(), 2);
}

TEST_F(VRDeviceToXRDisplayTest, TwoPassesAreOnePerEyeAndShareCullingOrNot)
{
    gBridgeLayout.renderPassCount = 2;
    gBridgeLayout.renderPasses[0].eyeViewCount = 1;
    gBridgeLayout.renderPasses[1].eyeViewCount = 1;
    gBridgeLayout.renderPasses[1].eyes[0].viewport = Rectf(0.25f, 0, 0.5f, 1);
    Present();
    IVRDevice* device = GetIVRDevice();
    int32_t pass = -1;
    // Each pass holds one view, so eye 1 is the first view of pass 1, not a second view of pass 0.
    VRDeviceToXRDisplay::SelectEyeView(*m_Display, 1, pass);
    EXPECT_EQ(pass, 1);
    EXPECT_TRUE(device->IsSinglePassLayout()); // both name culling view 0
    // Despite its name this can answer true: it does so further down, once the two passes use
    // different culling views.
    EXPECT_FALSE(device->AlwaysFalseB());
    EXPECT_EQ(device->GetStereoRenderingPath(), 0);
    m_Display->Stop();

    // Separate culling views are what ends the single-pass answer; the number of passes was two
    // before as well.
    gBridgeLayout.renderPasses[1].cullingViewIndex = 1;
    Present();
    EXPECT_FALSE(device->IsSinglePassLayout());
    EXPECT_TRUE(device->AlwaysFalseB());

    // The eye bracket: a zero-size viewport is the whole target.
    EXPECT_FALSE(device->IsRenderingEye());
    // Outside a BeginEye and EndEye pair the answer is false, even though eye 0 covers the whole
    // target.
    EXPECT_FALSE(device->IsDefaultViewport());
    device->BeginEye(nullptr, 0, 0);
    EXPECT_TRUE(device->IsRenderingEye());
    EXPECT_TRUE(device->IsDefaultViewport());
    device->EndEye(nullptr, 0);
    // Eye 1 has the viewport starting at 0.25 with width 0.5, so it counts as partial. A null
    // camera is accepted throughout the bracket.
    device->BeginEye(nullptr, 1, 0);
    EXPECT_FALSE(device->IsDefaultViewport());
    device->EndEye(nullptr, 1);
    EXPECT_FALSE(device->IsDefaultViewport());
    // After EndEye no eye is current, which is expressed as -1.
    EXPECT_EQ(VRDeviceToXRDisplay::GetCurrentEye(), -1);
}

TEST(VRDeviceToXRDisplay, ViewportsAndTheMirrorCrop)
{
    // The width is tiny but not zero, so the rule works with a threshold; the offset of 0.2 is
    // dropped along with the size.
    const Rectf whole = VRDeviceToXRDisplay::EffectiveViewport(Rectf(0.2f, 0.2f, 0.00001f, 0.5f));
    EXPECT_EQ(whole.width, 1.0f);
    EXPECT_EQ(whole.x, 0.0f);
    // A 1000 x 1000 eye on a screen twice as wide: half the height, centred.
    const Rectf wide = VRDeviceToXRDisplay::ComputeMirrorCrop(1000, 1000, Rectf(0, 0, 1, 1), 2000, 1000);
    EXPECT_FLOAT_EQ(wide.height, 0.5f);
    EXPECT_FLOAT_EQ(wide.y, 0.25f);
    EXPECT_FLOAT_EQ(wide.width, 1.0f);
    // A tall screen crops the width instead.
    const Rectf tall = VRDeviceToXRDisplay::ComputeMirrorCrop(1000, 1000, Rectf(0, 0, 0.5f, 1), 250, 1000);
    EXPECT_FLOAT_EQ(tall.width, 0.25f);
    EXPECT_FLOAT_EQ(tall.x, 0.125f);
}

TEST_F(VRDeviceToXRDisplayTest, ShutdownRestoresTheForwardingDefaults)
{
    EXPECT_TRUE(GetIVRDeviceShim().IsInstalled());
    // TearDown still destroys this display, so destroying one that is already shut down has to
    // work.
    m_Display->Shutdown();
    EXPECT_FALSE(GetIVRDeviceShim().IsInstalled());
}
} // namespace XRTests

namespace XRTests
{
TEST_F(VRDeviceToXRDisplayTest, ADisplayDestroyedWithoutShutdownLeavesNoAnswers)
{
    auto* second = static_cast<XRDisplaySubsystem*>(m_Descriptor.CreateInstance());
    second->SetDescriptor(&m_Descriptor);
    ASSERT_EQ(second->Initialize(), 0); // the shim now answers from the second display
    // Deleting without Shutdown must also take the shim out, or it would go on answering from a
    // dead object. It does not fall back to the first display, though that one still exists.
    XRDelete(second);
    EXPECT_FALSE(GetIVRDeviceShim().IsInstalled());
}
} // namespace XRTests

namespace XRTests
{
namespace
{
// A camera of the object model below a moved and turned parent.
class VRDeviceToXRDisplayCameraTest : public VRDeviceToXRDisplayTest
{
protected:
    // The object model has to run before any object is made, and it stops after the display is
    // gone, in the reverse order of this set-up.
    void SetUp() override
    {
        StartObjectModelForTests();
        VRDeviceToXRDisplayTest::SetUp();
        m_Parent = NewRegisteredObject<Transform>();
        NewRegisteredObject<GameObject>()->AddComponentInternal(m_Parent);
        m_Parent->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        // Half the angle goes into the quaternion: the sine and cosine of 45 degrees are both
        // about 0.7071.
        m_Parent->SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)); // a quarter turn about y
        GameObject* object = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        object->AddComponentInternal(transform);
        m_Camera = NewRegisteredObject<Camera>();
        object->AddComponentInternal(m_Camera);
        // Keeping the local position leaves the camera at its own local pose under the parent, so
        // the parent's move and turn show up in its world pose.
        transform->SetParent(m_Parent, Transform::kLocalPositionStays);
        m_Camera->SetNear(0.5f);
        m_Camera->SetFar(100.0f);
    }
    void TearDown() override
    {
        VRDeviceToXRDisplayTest::TearDown();
        StopObjectModelForTests();
    }
    // Two passes of one eye each, eye 1 in the right half with culling view 1.
    static void TwoPasses()
    {
        gBridgeLayout.renderPassCount = 2;
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            XREyeViewDesc& eye = gBridgeLayout.renderPasses[pass].eyes[0];
            gBridgeLayout.renderPasses[pass].eyeViewCount = 1;
            gBridgeLayout.renderPasses[pass].cullingViewIndex = pass;
            eye.position = Vector3f(pass ? 0.032f : -0.032f, 0.0f, 0.0f);
            eye.rotation = Quaternionf(0, 0, 0, 1);
            eye.projection.kind = XRProjection::kHalfAngles;
            // Left, right, top and bottom. The opposite signs make the horizontal extent 2 and the
            // vertical one 1, from which the projection test gets its scales.
            eye.projection.tangents = {-1.0f, 1.0f, 0.5f, -0.5f};
            eye.viewport = pass ? Rectf(0.5f, 0.0f, 0.5f, 1.0f) : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
            // Only pass 0's culling view is set back to z = -1, so a test can tell which of the
            // two was used.
            gBridgeLayout.cullingViews[pass].position = Vector3f(0.0f, 0.0f, pass ? 0.0f : -1.0f);
            gBridgeLayout.cullingViews[pass].rotation = Quaternionf(0, 0, 0, 1);
        }
    }
    // The view matrix takes the pose, placed under the parent, to the
    // camera's space: the pose's own axes, its forward negated.
    void ExpectViewOf(const Matrix4x4f& view, const Vector3f& localPosition) const
    {
        Matrix4x4f parent, pose;
        parent.SetTR(m_Parent->GetLocalPosition(), m_Parent->GetLocalRotation());
        pose.SetTR(localPosition, Quaternionf(0, 0, 0, 1));
        // The product ends up in parent, which from here on maps points of the pose into the
        // world.
        MultiplyMatrices4x4(parent, pose);
        // The origin and the three unit points fix an affine matrix completely, so a wrong turn,
        // scale or offset shows in at least one of them.
        for (const Vector3f& axis : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)})
        {
            const Vector3f seen = view.MultiplyPoint3(parent.MultiplyPoint3(axis));
            EXPECT_NEAR(seen.x, axis.x, 1e-5f);
            EXPECT_NEAR(seen.y, axis.y, 1e-5f);
            EXPECT_NEAR(seen.z, -axis.z, 1e-5f);
        }
    }

    Transform* m_Parent = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(VRDeviceToXRDisplayCameraTest, EyeMatricesComeFromTheLayoutUnderTheCamerasParents)
{
    TwoPasses();
    Present();
    IVRDevice* device = GetIVRDevice();
    ExpectViewOf(device->GetStereoViewMatrix(*m_Camera, 0), Vector3f(-0.032f, 0.0f, 0.0f));
    ExpectViewOf(device->GetStereoViewMatrix(*m_Camera, 1), Vector3f(0.032f, 0.0f, 0.0f));

    // Half-angle tangents at the camera's clip planes.
    const Matrix4x4f projection = device->GetStereoProjectionMatrix(*m_Camera, 1);
    // Scales are 2 over the extent: 2 / (1 + 1) = 1 across and 2 / (0.5 + 0.5) = 2 upwards.
    EXPECT_FLOAT_EQ(projection.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(projection.Get(1, 1), 2.0f);
    // With near 0.5 and far 100 the depth terms are -(100 + 0.5) / (100 - 0.5) and -2 * 100 * 0.5
    // / (100 - 0.5).
    EXPECT_FLOAT_EQ(projection.Get(2, 2), -100.5f / 99.5f);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), -100.0f / 99.5f);
    EXPECT_FLOAT_EQ(projection.Get(3, 2), -1.0f);

    // Culling: pass 0's culling view, under the parents as well.
    Matrix4x4f view, culling;
    float value = -1.0f;
    device->GetStereoCullingMatrices(*m_Camera, &view, &culling, &value);
    ExpectViewOf(view, Vector3f(0.0f, 0.0f, -1.0f));
}

TEST_F(VRDeviceToXRDisplayCameraTest, BeginEyeSetsThePartialViewportAndRecordsTheEye)
{
    TwoPasses();
    Present();
    IVRDevice* device = GetIVRDevice();
    CameraStackRenderingState state;
    state.SetupForSingleCamera(*m_Camera);
    // BeginEye is given no state, so the eye can be recorded only if the render manager already
    // holds this one as current.
    ASSERT_EQ(GetRenderManager().GetCurrentCameraState(), &state);
    const Rectf before = m_Camera->GetNormalizedViewportRect();

    device->BeginEye(m_Camera, 0, 0); // the whole target: the camera's rect stays
    EXPECT_EQ(m_Camera->GetNormalizedViewportRect(), before);
    EXPECT_EQ(state.GetCurrentEye(), 0);
    device->EndEye(m_Camera, 0);

    // Eye 1 has a partial viewport, so this time the camera's own rectangle is replaced by the
    // eye's.
    device->BeginEye(m_Camera, 1, 0);
    EXPECT_EQ(m_Camera->GetNormalizedViewportRect(), Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(state.GetCurrentEye(), 1);
    EXPECT_FALSE(device->IsDefaultViewport());
    device->EndEye(m_Camera, 1);
}
} // namespace XRTests
