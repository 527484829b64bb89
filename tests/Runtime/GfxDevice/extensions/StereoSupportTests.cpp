/*
 * Tests how StereoSupport keeps matrices for each eye and how the device saves and restores its
 * own matrix state. The StereoSupport tests use a bare object with no device or back end, so they
 * check only stored values and log messages. The device tests set state through the fixture's
 * device and read it back through its getters.
 */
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
    // The view-projection is worked out from the two matrices set above: scale 2 times translation
    // 3 gives 6 in element 12, so the projection is applied after the view.
    stereo.GetStereoMatrix(1, kStereoMatrixViewProjection, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[12], 6.0f);
    // Eye 0 has not been set, so 1 is its default; eye 1's value would be 2.
    EXPECT_EQ(stereo.GetStereoViewProjectionMatrix(2)[0], 1.0f) << "eye 2 reads eye 0";

    constexpr const char* kSetUnsupported = "Trying to set an unsupported stereo matrix.";
    constexpr const char* kInvalidParam = "Invalid param to SetStereoMatrix()";
    constexpr const char* kGetUnsupported = "Trying to get an unsupported stereo matrix.";
    struct Case
    {
        int32_t eye;
        int32_t kind;
        bool set;
        // The messages in the order they are logged; a null second entry means that there is just
        // one.
        const char* messages[2];
    };
    // A bad eye with a good kind logs one message on set, a kind that cannot be set logs two, and
    // a failing get logs one. The view-projection can be read but not set.
    const Case cases[] = {
        {3, kStereoMatrixView, true, {kInvalidParam, nullptr}},
        {0, 7, true, {kSetUnsupported, kInvalidParam}},
        {0, kStereoMatrixViewProjection, true, {kSetUnsupported, kInvalidParam}},
        {0, 7, false, {kGetUnsupported, nullptr}},
        {0, 2, false, {kGetUnsupported, nullptr}},
        {-1, kStereoMatrixView, false, {kGetUnsupported, nullptr}},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        // Starts with 3 in element 12, so a failed get that still wrote a result would show.
        Matrix4x4f kept = view;
        if (c.set)
            stereo.SetStereoMatrix(c.eye, c.kind, projection);
        else
            stereo.GetStereoMatrix(c.eye, c.kind, kept);
        const size_t expected = c.messages[1] ? 2u : 1u;
        ASSERT_EQ(log.Count(), expected) << c.messages[0];
        for (size_t i = 0; i < expected; ++i)
            EXPECT_EQ(log.Entry(i).message, c.messages[i]);
        EXPECT_EQ(kept[12], 3.0f) << "the out matrix stays as it was";
    }
    stereo.GetStereoMatrix(1, kStereoMatrixView, out);
    EXPECT_EQ(out[12], 3.0f) << "rejected sets store nothing";

    stereo.PushMatrices();
    // This matrix has 0 in element 12, so reading 3 after the pop shows that the pushed view came
    // back.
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
        // The new projection maps x from 0..1 to -1..1: 0.5 becomes 0.5 * 2 - 1 = 0. The
        // destructor of saved puts the old matrices back at the closing brace.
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
            // Eye 0 stores the kind's number and eye 1 that number plus 10. The writes are
            // finished before the first read, so a later write that landed on an earlier matrix
            // would show up as a wrong value.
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
    // The eye index is kept as a float in the x of a builtin vector, hence the comparison with
    // 1.0f.
    device().SetStereoEyeIndex(1);
    EXPECT_EQ(device().GetBuiltinParams().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);
    device().SetStereoActiveEyeMask(1);
    EXPECT_EQ(device().GetStereoActiveEyeMask(), 1);
}
} // namespace
