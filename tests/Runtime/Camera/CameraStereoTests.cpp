// A stereo camera with a fake VR device: when both eyes can share one pass,
// the single-pass modes and keywords, each eye's device matrices, the eyes
// rendered and what is put back afterwards.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace CameraStereoTesting
{
// The fake device's BeginEye and EndEye and the RecordEye callback append to this one list, so a
// test can compare the order of device calls and renders as a single sequence. It sits outside the
// fixture because RecordEye is static and has no fixture to reach.
std::vector<std::string> gStereoCalls;

// The answers are plain fields read at the time of each call, so a test can change them between
// two camera calls without installing the device again.
struct StereoVRDevice : FakeVRDevice
{
    bool singlePass = false, veto = false, combined = true;
    int32_t path = 2;
    Matrix4x4f combinedView = Matrix4x4f::identity;

    bool IsSinglePassLayout() const override { return singlePass; }
    int32_t GetStereoRenderingMode() const override { return path; }
    bool VetoesSinglePassStereo(const Camera&) const override { return veto; }
    // Both eyes are culled with the left eye's projection here, and the separation argument is
    // ignored. The result comes from the combined field, while the matrices are filled in either
    // way.
    bool GetCombinedCullingMatrices(const Camera&, float, Matrix4x4f& view, Matrix4x4f& projection) const override
    {
        view = combinedView;
        projection = projections[0];
        return combined;
    }
    // A fixed ratio other than 1, so the recorded render lines show whether the eye's aspect
    // reached the camera: 0.9f prints as 0.900000.
    float GetEyeAspectRatio(const Rectf*, int32_t, int32_t) const override { return 0.9f; }
    void BeginEye(Camera*, int32_t eye, int32_t stereoPath) override
    {
        gStereoCalls.push_back("begin " + std::to_string(eye) + " " + std::to_string(stereoPath));
    }
    void EndEye(Camera*, int32_t eye) override { gStereoCalls.push_back("end " + std::to_string(eye)); }
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, 0, 0));
    return matrix;
}

// The fixture owns the device and lends its address to the global VR slot, so the slot has to be
// emptied before the fixture goes away.
class CameraStereoTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        gStereoCalls.clear();
        m_VR.reportsSeparation = true;
        // The views are shifted by 0.032 in opposite directions along x, which puts the eyes 0.064
        // apart.
        m_VR.views[0] = Translation(0.032f);
        m_VR.views[1] = Translation(-0.032f);
        m_VR.projections[0].SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
        m_VR.projections[1] = m_VR.projections[0];
        // The off-centre term makes the right projection differ from the left one, so swapped eyes
        // would fail the matrix test.
        m_VR.projections[1].Get(0, 2) = 0.1f;
        SetIVRDevice(&m_VR);
        m_Camera = MakeCamera(0.0f, true, "Eyes");
    }
    void TearDown() override
    {
        // The device is taken out first, so the base teardown runs without a VR device in place.
        SetIVRDevice(nullptr);
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
    }
    // Stands in for the real rendering of an eye and notes the flags and the aspect the camera has
    // at that moment, which is gone again once RenderStereoEyes returns.
    static void RecordEye(Camera& camera, CullResults&, int32_t flags)
    {
        gStereoCalls.push_back("render " + std::to_string(flags) + " aspect " + std::to_string(camera.GetAspect()));
    }

    StereoVRDevice m_VR;
    Camera* m_Camera = nullptr;
};

TEST_F(CameraStereoTest, BothEyesShareOnePassOnlyWhenAllFiveConditionsHold)
{
    struct Case
    {
        const char* name;
        bool vrDevice;
        int32_t viewMode;
        bool explicitProjection;
        int32_t eyeMask;
        bool deviceSinglePass;
        bool veto;
        bool expected;
    } cases[] = {
        {"both eyes, implicit projections", true, 0, false, 3, false, false, true},
        {"no VR device: not stereo", false, 0, false, 3, false, false, false},
        {"view mode 1", true, 1, false, 3, false, false, false},
        {"an explicit projection without non-jittered eyes", true, 0, true, 3, false, false, false},
        {"one eye on a multi-pass device", true, 0, false, 1, false, false, false},
        {"one eye on a single-pass device", true, 0, false, 1, true, false, true},
        {"the device vetoes it", true, 0, false, 3, false, true, false},
    };
    // A new camera per case keeps an explicit projection or a view mode from leaking into the next
    // one. The device is shared, so both of its fields are set again every time.
    for (const Case& c : cases)
    {
        Camera* camera = MakeCamera(0.0f, true, c.name);
        SetIVRDevice(c.vrDevice ? &m_VR : nullptr);
        camera->SetStereoViewMode(c.viewMode);
        // Setting the left eye alone is enough to rule out the shared pass.
        if (c.explicitProjection)
            camera->SetStereoProjectionMatrix(kCameraEyeLeft, Matrix4x4f::identity);
        camera->SetTargetEye(c.eyeMask);
        m_VR.singlePass = c.deviceSinglePass;
        m_VR.veto = c.veto;
        EXPECT_EQ(camera->CanUseSinglePassStereo(), c.expected) << c.name;
    }
}

TEST_F(CameraStereoTest, SinglePassFlagsSetTheDeviceModeAndKeywordUntilTheEnd)
{
    GetGraphicsCaps().singlePassStereo = 1;
    ShaderPassContext& context = *GetShaderPassContext();
    // Flags 0x2 and 0x200 both give mode 1 and differ by keyword, 27 against 30, so the mode alone
    // would not tell them apart.
    struct Case
    {
        int32_t flag;
        int32_t mode;
        int32_t keyword;
    } cases[] = {{0x2, 1, 27}, {0x100, 2, 29}, {0x200, 1, 30}};
    for (const Case& c : cases)
    {
        m_Camera->BeginStereoRendering(GetGfxDevice(), context, c.flag, false);
        EXPECT_EQ(GetGfxDevice().GetRenderFlags().singlePassStereoMode, c.mode) << c.flag;
        EXPECT_TRUE(context.keywords.IsEnabled(c.keyword)) << c.flag;
        // The end is a static call with no camera to remember what was begun, so it gets the same
        // flag again to know which keyword to switch off.
        Camera::EndStereoRendering(GetGfxDevice(), context, c.flag);
        EXPECT_EQ(GetGfxDevice().GetRenderFlags().singlePassStereoMode, 0) << c.flag;
        EXPECT_FALSE(context.keywords.IsEnabled(c.keyword)) << c.flag;
    }
    // The capabilities are global. A failed EXPECT does not leave the test, so this line still
    // runs after one.
    GetGraphicsCaps().singlePassStereo = 0;
}

TEST_F(CameraStereoTest, EachEyeSetsItsSixDeviceMatrices)
{
    m_Camera->BeginStereoRendering(GetGfxDevice(), *GetShaderPassContext(), 0, false);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f inverse, worldToCamera, cameraToWorld;
        // A perspective projection is not affine, so it needs the general inverse. The camera
        // matrix below is affine and takes the simpler one.
        InvertGeneralMatrix(m_VR.projections[eye], inverse);
        // World-to-camera is the view with z negated. For the left eye that gives a diagonal of 1,
        // 1, -1, 1 and an x offset of 0.032.
        worldToCamera.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(worldToCamera, m_VR.views[eye]);
        InvertAffineMatrix(worldToCamera, cameraToWorld);
        const std::pair<int32_t, Matrix4x4f> expected[] = {{kStereoMatrixProjection, m_VR.projections[eye]},
                                                            {kStereoMatrixView, m_VR.views[eye]},
                                                            {kStereoMatrixCameraProjection, m_VR.projections[eye]},
                                                            {kStereoMatrixCameraInvProjection, inverse},
                                                            {kStereoMatrixWorldToCamera, worldToCamera},
                                                            {kStereoMatrixCameraToWorld, cameraToWorld}};
        for (const auto& [kind, matrix] : expected)
        {
            Matrix4x4f set;
            GetGfxDevice().GetStereoMatrix(eye, kind, set);
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(set[i], matrix[i]) << "eye " << eye << " kind " << kind << " element " << i;
        }
    }
}

TEST_F(CameraStereoTest, TheEyesRenderInOneOrSeveralPassesAndTheCameraIsPutBack)
{
    // Several passes bracket each rendered eye with its own begin and end. The single pass has one
    // bracket, under eye 0, and its flags are 260, which is 4 plus the 0x100 that selects mode 2
    // in the flags test.
    struct Case
    {
        const char* name;
        int32_t eyeMask;
        bool deviceSinglePass;
        std::vector<std::string> calls;
    } cases[] = {
        {"left eye only, multi-pass", 1, false, {"begin 0 0", "render 4 aspect 0.900000", "end 0"}},
        {"both eyes, multi-pass", 3, false, {"begin 0 0", "render 4 aspect 0.900000", "end 0", "begin 1 0", "render 4 aspect 0.900000", "end 1"}},
        {"both eyes, instanced single pass", 3, true, {"begin 0 2", "render 260 aspect 0.900000", "end 0"}},
    };
    for (const Case& c : cases)
    {
        gStereoCalls.clear();
        m_VR.singlePass = c.deviceSinglePass;
        m_Camera->SetTargetEye(c.eyeMask);
        // A record is put in beforehand, since an empty cache would meet the size check below
        // without having been cleared.
        PersistentShadowMaps::Add(m_Camera->GetShadowMapCache(), ShadowMapRecord(), 7);
        m_Camera->RenderStereoEyes(kCameraRenderFlagsFromLoop, 0, &RecordEye);
        EXPECT_EQ(gStereoCalls, c.calls) << c.name;
        EXPECT_EQ(m_Camera->GetShadowMapCache()->size(), 0u) << c.name;
        // The renders saw an aspect of 0.9, so this checks that the eye's value does not stay
        // behind as an explicit one.
        EXPECT_FALSE(m_Camera->IsAspectExplicit()) << c.name;
        EXPECT_EQ(m_Camera->GetProjectionMatrixMode(), kProjectionImplicit) << c.name;
        EXPECT_EQ(m_Camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1)) << c.name;
    }
}

TEST_F(CameraStereoTest, EyesWithinHalfTheSeparationShareOneCulling)
{
    // Half of this is 0.032, the offset of the right eye throughout the table. The cases change
    // the left view alone.
    m_VR.separation = 0.064f;
    Matrix4x4f turned;
    turned.SetIdentity();
    // A quarter turn about the y axis, with no offset.
    turned.Get(0, 0) = 0.0f;
    turned.Get(0, 2) = 1.0f;
    turned.Get(2, 0) = -1.0f;
    turned.Get(2, 2) = 0.0f;
    struct Case
    {
        const char* name;
        Matrix4x4f leftView;
        bool close;
    } cases[] = {
        {"half the separation each way", Translation(0.032f), true},
        {"just inside the tolerance", Translation(0.0329f), true},
        {"beyond it", Translation(0.05f), false},
        {"turned away", turned, false},
    };
    for (const Case& c : cases)
    {
        m_VR.views[0] = c.leftView;
        EXPECT_EQ(m_Camera->AreEyesCloseForCombinedCulling(), c.close) << c.name;
    }
    // In view mode 1 the camera keeps its last eye views and its own separation (0.022).
    m_VR.views[0] = Translation(0.005f);
    m_VR.views[1] = Translation(-0.005f);
    // An offset of 0.005 is also below 0.011, half of the camera's own 0.022, so the views kept
    // for mode 1 still count as close. The mode set as 1 then reads back as 2 after rendering.
    EXPECT_TRUE(m_Camera->AreEyesCloseForCombinedCulling());
    m_Camera->SetStereoViewMode(1);
    m_Camera->RenderStereoEyes(kCameraRenderFlagsFromLoop, 0, &RecordEye);
    EXPECT_EQ(m_Camera->GetStereoViewMode(), 2);
}
} // namespace CameraStereoTesting
