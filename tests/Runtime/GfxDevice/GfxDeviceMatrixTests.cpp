/*
 * Checks how the device turns a projection, view or world matrix into the values it keeps for
 * shaders. Each test sets matrices through the device's setters and reads back the stored matrix,
 * the device-adjusted one and the builtin parameters derived from them. Most comparisons use
 * memcmp, so the match must be exact to the bit. The graphics caps steer the projection
 * adjustment, so they have to be set before the projection is.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// Gives all sixteen elements a different non-zero value, so a swapped row, a swapped column or a
// lost sign shows up in the result.
Matrix4x4f MakeCountingMatrix()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    return m;
}

TEST_F(GfxDeviceTest, TheProjectionIsKeptAsGivenAndAdjustedForTheDevice)
{
    struct Case
    {
        bool clipMinusOneToOne;
        bool reversed;
        bool invertY;
        // Elements of row 1 and row 2 of the counting matrix after adjustment (columns 0..3).
        float row1[4];
        float row2[4];
    };
    // Row r, column c of the counting matrix is 4c + r + 1; row 3 is 4, 8, 12, 16.
    const Case cases[] = {
        {true, false, false, {2, 6, 10, 14}, {3, 7, 11, 15}},
        {true, true, false, {2, 6, 10, 14}, {-3, -7, -11, -15}},
        {true, false, true, {2, 6, 10, 14}, {3, 7, 11, 15}},
        {false, false, false, {2, 6, 10, 14}, {3.5f, 7.5f, 11.5f, 15.5f}},
        {false, true, false, {2, 6, 10, 14}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {false, false, true, {-2, -6, -10, -14}, {3.5f, 7.5f, 11.5f, 15.5f}},
    };
    for (const Case& c : cases)
    {
        // The depth row follows from rows 2 and 3. With a 0 to 1 clip range it becomes half their
        // sum, in column 0 (3 + 4) / 2 = 3.5; reversed depth negates row 2 first, giving (4 - 3) /
        // 2 = 0.5. With a -1 to 1 range row 2 is only kept or negated.
        GetGraphicsCaps().usesClipDepthMinusOneToOne = c.clipMinusOneToOne;
        GetGraphicsCaps().usesReversedZBuffer = c.reversed;
        // Turned off so that the device matrix compared at the end of the pass carries no flip,
        // matching the false passed to the calculation there.
        device().SetInvertProjectionMatrix(false);
        Matrix4x4f m = MakeCountingMatrix();
        // The flip request takes effect only together with the 0 to 1 clip range; with -1 to 1 the
        // table expects row 1 unchanged.
        device().CalculateDeviceProjectionMatrix(m, c.clipMinusOneToOne, c.invertY);
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(m.Get(1, column), c.row1[column]) << c.clipMinusOneToOne << c.reversed << c.invertY;
            EXPECT_EQ(m.Get(2, column), c.row2[column]) << c.clipMinusOneToOne << c.reversed << c.invertY;
        }
        const Matrix4x4f given = MakeCountingMatrix();
        device().SetProjectionMatrix(given);
        EXPECT_EQ(std::memcmp(&device().GetProjectionMatrix(), &given, sizeof(given)), 0);
        Matrix4x4f adjusted = given;
        device().CalculateDeviceProjectionMatrix(adjusted, c.clipMinusOneToOne, false);
        EXPECT_EQ(std::memcmp(&device().GetDeviceProjectionMatrix(), &adjusted, sizeof(adjusted)), 0);
    }
    EXPECT_NE(device().GetBuiltinParamsDirtyMask() & kBuiltinDirtyProjection, 0u);
}

TEST_F(GfxDeviceTest, InvertingTheProjectionTwiceChangesItOnceAndUninvertingRestoresItExactly)
{
    Matrix4x4f projection = MakeCountingMatrix();
    // Neither 0.1 nor 1/3 has an exact float form, so restoring the matrix by arithmetic that
    // rounds would fail the byte comparison below.
    projection[5] = 0.1f;
    projection[9] = 1.0f / 3.0f;
    device().SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetIdentity();
    view[12] = 2.0f;
    device().SetViewMatrix(view);
    // Copied by value, because the calls below change the matrix inside the device.
    const Matrix4x4f before = device().GetDeviceProjectionMatrix();
    const Matrix4x4f viewProjectionBefore = device().GetBuiltinParams().matrices[kBuiltinMatrixViewProjection];

    device().SetInvertProjectionMatrix(true);
    const Matrix4x4f inverted = device().GetDeviceProjectionMatrix();
    // Setting the same state again must not negate a second time, which would bring back the
    // uninverted matrix.
    device().SetInvertProjectionMatrix(true);
    EXPECT_EQ(std::memcmp(&device().GetDeviceProjectionMatrix(), &inverted, sizeof(inverted)), 0);
    EXPECT_EQ(inverted[5], -before[5]);
    EXPECT_EQ(inverted[13], -before[13]);
    // Element 1 is row 1 of column 0 and keeps its sign here, whereas
    // CalculateDeviceProjectionMatrix negates the whole row.
    EXPECT_EQ(inverted[1], before[1]);
    EXPECT_EQ(device().GetBuiltinParams().vectors[kBuiltinVectorProjectionParams].x, -1.0f);

    device().SetInvertProjectionMatrix(false);
    EXPECT_EQ(std::memcmp(&device().GetDeviceProjectionMatrix(), &before, sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(&device().GetBuiltinParams().matrices[kBuiltinMatrixViewProjection], &viewProjectionBefore,
                          sizeof(viewProjectionBefore)),
              0);
    EXPECT_EQ(device().GetBuiltinParams().vectors[kBuiltinVectorProjectionParams].x, 1.0f);
}

TEST_F(GfxDeviceTest, TheViewMatrixResetsTheWorldAndUpdatesInverseAndViewProjection)
{
    Matrix4x4f world;
    world.SetIdentity();
    world[12] = 5.0f;
    device().SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetIdentity();
    view[13] = 3.0f;
    device().SetViewMatrix(view);
    // Setting the view put the world back to identity, so a caller has to set the view first and
    // the world after it.
    EXPECT_EQ(device().GetWorldMatrix()[12], 0.0f);
    EXPECT_EQ(device().GetBuiltinParams().matrices[kBuiltinMatrixInvView][13], -3.0f);
    device().SetWorldMatrix(world);
    EXPECT_EQ(device().GetWorldViewMatrix()[12], 5.0f);
    EXPECT_EQ(device().GetWorldViewMatrix()[13], 3.0f);

    // While stereo is active, a plain SetViewMatrix also has to reach the per-eye matrices; eye 1
    // is read to show it.
    device().SetStereoActive(true);
    device().SetViewMatrix(view);
    Matrix4x4f eyeView;
    device().GetStereoMatrix(1, kStereoMatrixView, eyeView);
    EXPECT_EQ(eyeView[13], 3.0f);
}
} // namespace
