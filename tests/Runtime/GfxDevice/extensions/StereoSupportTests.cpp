#include <gtest/gtest.h>
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST(StereoSupport, StoresEyeMatricesAndRejectsBadEyesAndKinds)
{
    StereoSupport stereo;
    Matrix4x4f projection;
    projection.SetIdentity();
    projection[0] = 2.0f;
    Matrix4x4f view;
    view.SetIdentity();
    view[12] = 3.0f;
    stereo.SetStereoMatrix(1, kStereoMatrixProjection, projection);
    stereo.SetStereoMatrix(1, kStereoMatrixView, view);
    Matrix4x4f out;
    stereo.GetStereoMatrix(1, kStereoMatrixViewProjection, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[12], 6.0f);
    EXPECT_EQ(stereo.GetStereoViewProjectionMatrix(2)[0], 1.0f) << "eye 2 reads eye 0";

    struct Case
    {
        int32_t eye;
        int32_t kind;
        bool set;
        const char* message;
    };
    const Case cases[] = {
        {2, kStereoMatrixView, true, "Invalid param to SetStereoMatrix()"},
        {0, 7, true, "Invalid param to SetStereoMatrix()"},
        {0, kStereoMatrixViewProjection, true, "Trying to set an unsupported stereo matrix."},
        {0, 7, false, "Trying to get an unsupported stereo matrix."},
        {-1, kStereoMatrixView, false, "Trying to get an unsupported stereo matrix."},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        Matrix4x4f kept = view;
        if (c.set)
            stereo.SetStereoMatrix(c.eye, c.kind, projection);
        else
            stereo.GetStereoMatrix(c.eye, c.kind, kept);
        ASSERT_EQ(log.Count(), 1u) << c.message;
        EXPECT_EQ(log.Entry(0).message, c.message);
        EXPECT_EQ(kept[12], 3.0f) << "the out matrix stays as it was";
    }

    stereo.PushMatrices();
    stereo.SetStereoMatrix(1, kStereoMatrixView, projection);
    stereo.PopMatrices();
    stereo.GetStereoMatrix(1, kStereoMatrixView, out);
    EXPECT_EQ(out[12], 3.0f);
    stereo.PopMatrices(); // nothing pushed: nothing happens
}

TEST_F(GfxDeviceTest, MatricesStateRestoresWorldViewAndProjection)
{
    Matrix4x4f view;
    view.SetIdentity();
    view[13] = 4.0f;
    device().SetViewMatrix(view);
    Matrix4x4f world;
    world.SetIdentity();
    world[12] = 1.0f;
    device().SetWorldMatrix(world);
    {
        DeviceMVPMatricesState saved(device());
        LoadFullScreenOrthoMatrix(device(), -1.0f, 100.0f);
        EXPECT_EQ(device().GetViewMatrix()[13], 0.0f);
        EXPECT_EQ(device().GetProjectionMatrix()[0], 2.0f);
        EXPECT_EQ(device().GetProjectionMatrix()[12], -1.0f);
    }
    EXPECT_EQ(device().GetViewMatrix()[13], 4.0f);
    EXPECT_EQ(device().GetWorldMatrix()[12], 1.0f);
    EXPECT_EQ(device().GetProjectionMatrix()[0], 1.0f);
}

TEST(StereoSupport, KeepsEachEyesCameraMatricesUnderTheirBuiltinNumbers)
{
    StereoSupport stereo;
    const int32_t kinds[] = {kStereoMatrixWorldToCamera, kStereoMatrixCameraToWorld, kStereoMatrixCameraProjection, kStereoMatrixCameraInvProjection};
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        for (int32_t kind : kinds)
        {
            Matrix4x4f matrix;
            matrix.SetIdentity();
            matrix[12] = static_cast<float>(10 * eye + kind);
            stereo.SetStereoMatrix(eye, kind, matrix);
        }
    }
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        for (int32_t kind : kinds)
        {
            Matrix4x4f out;
            stereo.GetStereoMatrix(eye, kind, out);
            EXPECT_EQ(out[12], static_cast<float>(10 * eye + kind)) << eye << " " << kind;
        }
    }
}

TEST_F(GfxDeviceTest, SinglePassStereoModeIsStoredAsGiven)
{
    device().SetSinglePassStereo(2);
    EXPECT_EQ(device().GetStereoSupport().GetSinglePassStereoMode(), 2);
    device().SetStereoEyeIndex(1);
    EXPECT_EQ(device().GetBuiltinParams().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);
    device().SetStereoActiveEyeMask(1);
    EXPECT_EQ(device().GetStereoActiveEyeMask(), 1);
}
} // namespace
