// A camera's render set-up on the null device: the order of what it puts on
// the device, the built-in shader values, the viewport height as an integer,
// the intermediate target format and the release of render textures it uses.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/CameraTargets.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/Billboard/BillboardBatchManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraRenderSetupTests
{
constexpr int32_t kHalfFloatFormat = 48;

// The device, its capabilities and the built-in shader values are reached through global getters,
// so these tests change shared state, run the camera's set-up and read the result back by shader
// name through the two lookup helpers.
class CameraRenderSetupTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // SetUp runs before every test while the name table is static, so an earlier test may have
        // filled it already. The check keeps it to one Initialize.
        if (!BuiltinShaderParamNames::IsInitialized())
            BuiltinShaderParamNames::Initialize();
    }
    const Vector4f& BuiltinVector(const char* name)
    {
        int32_t index = -1;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns one.
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        // A failed lookup has already been reported, so slot 0 merely keeps an index of -1 from
        // reading before the array. The result refers to the device's live values: a later set-up
        // changes what it shows.
        return GetGfxDevice().GetBuiltinParams().vectors[index < 0 ? 0 : index];
    }
    const Matrix4x4f& BuiltinMatrix(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinMatrixIndex(name, index)) << name;
        // Falls back to slot 0 for the same reason as BuiltinVector, once the failed lookup has
        // been reported.
        return GetGfxDevice().GetBuiltinParams().matrices[index < 0 ? 0 : index];
    }
    RenderTexture* Target(int32_t format)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        // These sizes are where the expected "SetViewport 0 0 64 32" comes from. Unequal sides
        // make a swap of width and height visible.
        texture->SetWidth(64);
        texture->SetHeight(32);
        texture->SetColorFormat(format);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
};

// The tolerance is absolute and shared by all four components. A NaN in either vector fails, since
// no comparison with NaN is true, so a test that expects NaN has to check for it separately.
void ExpectNear(const Vector4f& actual, const Vector4f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

TEST_F(CameraRenderSetupTest, SetupPutsTargetStateViewportAndMatricesOnTheDeviceInOrder)
{
    const struct
    {
        bool floatTarget;
        bool linear;
        // The expected calls, in order. sRGB writing is on just for the linear row, and the row
        // without the viewport flag expects no SetViewport line.
        int32_t flags;
        std::vector<std::string> lines;
    } cases[] = {
        {true, true, kCameraRenderSetViewport, {"SetSRGBWrite true", "SetViewport 0 0 64 32", "SetProjectionMatrix", "SetViewMatrix"}},
        {false, false, kCameraRenderSetViewport, {"SetSRGBWrite false", "SetViewport 0 0 64 32", "SetProjectionMatrix", "SetViewMatrix"}},
        {true, false, 0, {"SetSRGBWrite false", "SetProjectionMatrix", "SetViewMatrix"}},
    };
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    RenderTexture* floatTarget = Target(kHalfFloatFormat);
    RenderTexture* plainTarget = Target(kGraphicsFormatRGBA8UNorm);
    // The table relies on this format counting as a float one, so the test stops here if it does
    // not.
    ASSERT_TRUE(IsFloatFormat(kHalfFloatFormat));
    for (const auto& c : cases)
    {
        m_Player->m_ActiveColorSpace = c.linear ? 1 : 0;
        camera->SetCurrentTargetTexture(c.floatTarget ? floatTarget : plainTarget);
        m_Context.keywords.Reset();
        // The keyword starts out opposite to the expected result: on for the plain target, off for
        // the float one. The set-up therefore has to switch it both ways, and leaving it alone
        // would fail.
        if (!c.floatTarget)
            m_Context.keywords.Enable(kCameraKeywordHDR);
        // A value other than 0, so that finding 0 afterwards proves the set-up wrote the mode.
        RenderBufferManager::Get()->SetStereoMode(3);
        // Logging covers SetupRender alone, which keeps the work of making and choosing the
        // targets out of the compared lines.
        device().SetLogging(true);
        camera->SetupRender(m_Context, c.flags);
        device().SetLogging(false);

        std::vector<std::string> lines = Lines({GfxDeviceOp::kSetSRGBWrite, GfxDeviceOp::kSetViewport, GfxDeviceOp::kSetProjectionMatrix,
                                                GfxDeviceOp::kSetViewMatrix});
        for (std::string& line : lines)
        {
            // rfind with position 0 is a starts-with test. Matrix lines are cut at the first space
            // to leave the call's name, as the values are compared with the camera's own matrices
            // further down. A line without a space stays whole.
            if (line.rfind("SetProjectionMatrix", 0) == 0 || line.rfind("SetViewMatrix", 0) == 0)
                line = line.substr(0, line.find(' '));
        }
        // Binding the target sets its whole area first; the camera's viewport follows it.
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        // Since unique drops neighbouring repeats alone, a viewport or matrix that is set again
        // after a different call still shows up here as an extra line.
        EXPECT_EQ(lines, c.lines) << c.floatTarget << c.linear << c.flags;
        EXPECT_EQ(m_Context.keywords.IsEnabled(kCameraKeywordHDR), c.floatTarget);
        EXPECT_EQ(camera->IsTargetFloat(), c.floatTarget);
        EXPECT_TRUE(CompareApproximately(GetGfxDevice().GetProjectionMatrix(), camera->GetProjectionMatrix(), 1e-6f));
        EXPECT_TRUE(CompareApproximately(GetGfxDevice().GetViewMatrix(), camera->GetWorldToCameraMatrix(), 1e-6f));
        EXPECT_EQ(RenderBufferManager::Get()->GetStereoMode(), 0u) << "set back after the set-up";
        // The billboard values follow the camera's position.
        const Vector4f& billboard = BuiltinVector("quarn_BillboardCameraParams");
        EXPECT_EQ(Vector3f(billboard.x, billboard.y, billboard.z), Vector3f(1.0f, 2.0f, 3.0f)) << "billboards";
        // Without this the next row would also find this row's calls in its lines.
        device().ClearLoggedCalls();
    }
}

TEST_F(CameraRenderSetupTest, BuiltinValuesFollowPlanesViewportDepthDirectionAndProjection)
{
    // Serves as a marker that no calculation here should produce: if it is still in the vector
    // after the set-up, the value was not written.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kLeft = -0.011f, kRight = 0.011f;
    const struct
    {
        const char* what;
        float nearPlane, farPlane;
        bool reversedZ, flipped, orthographic, cubemapStereo;
        float eyeIndex;
        const char* name;
        // With near 0.3 and far 1000, far / near is 3333.33. The normal z buffer row is then 1 -
        // 3333.33 = -3332.33 and 3333.33, followed by both divided by far. Reversed z gives
        // 3333.33 - 1 = 3332.33 and 1, again followed by both over far: 3.3323 and 0.001. A far
        // plane of 0 expects 1 as the last projection value instead of a division by zero.
        Vector4f expected;
        float tolerance;
    } cases[] = {
        {"z buffer", 0.3f, 1000.0f, false, false, false, false, 0, "_ZBufferParams", {-3332.33f, 3333.33f, -3.3323f, 3.3333f}, 0.01f},
        {"reversed z", 0.3f, 1000.0f, true, false, false, false, 0, "_ZBufferParams", {3332.33f, 1.0f, 3.3323f, 0.001f}, 0.01f},
        {"projection", 0.3f, 1000.0f, false, false, false, false, 0, "_ProjectionParams", {1.0f, 0.3f, 1000.0f, 0.001f}, 1e-5f},
        {"far 0", 0.3f, 0.0f, false, false, false, false, 0, "_ProjectionParams", {1.0f, 0.3f, 0.0f, 1.0f}, 1e-5f},
        {"flipped", 0.3f, 1000.0f, false, true, false, false, 0, "_ProjectionParams", {-1.0f, 0.3f, 1000.0f, 0.001f}, 1e-5f},
        {"screen", 0.3f, 1000.0f, false, false, false, false, 0, "_ScreenParams", {640.0f, 480.0f, 1.0f + 1.0f / 640.0f, 1.0f + 1.0f / 480.0f}, 1e-5f},
        {"ortho", 0.3f, 1000.0f, false, false, true, false, 0, "quarn_OrthoParams", {10.0f, 5.0f, 0.0f, 1.0f}, 1e-5f},
        {"perspective", 0.3f, 1000.0f, false, false, false, false, 0, "quarn_OrthoParams", {10.0f, 5.0f, 0.0f, 0.0f}, 1e-5f},
        {"left eye", 0.3f, 1000.0f, false, false, false, true, 0, "quarn_HalfStereoSeparation", {kLeft, 0, 0, 0}, 1e-6f},
        {"right eye", 0.3f, 1000.0f, false, false, false, true, 1, "quarn_HalfStereoSeparation", {kRight, 0, 0, 0}, 1e-6f},
        {"mono", 0.3f, 1000.0f, false, false, false, false, 1, "quarn_HalfStereoSeparation", {kNaN, 0, 0, 0}, 0.0f},
    };
    for (const auto& c : cases)
    {
        Camera* camera = MakeCamera();
        // Feeds the screen row, whose last two values are 1 + 1/640 and 1 + 1/480.
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        // Differs from 640 / 480, so the ortho rows show that the camera's own aspect is used: 5 *
        // 2 = 10. The 5 is not set here; it is the size the camera comes with.
        camera->SetAspect(2.0f);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetOrthographic(c.orthographic);
        GetGraphicsCaps().usesReversedZBuffer = c.reversedZ;
        // This is device state that outlives the camera, which is why the end of the loop body
        // sets it back to false.
        GetGfxDevice().SetInvertProjectionMatrix(c.flipped);
        m_Context.keywords.Reset();
        if (c.cubemapStereo)
            m_Context.keywords.Enable(kCameraKeywordStereoCubemap);
        GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParamsForWrite();
        // The eye picks the sign of the separation: 0 gives -0.011 and 1 gives 0.011. The mono row
        // uses eye 1 without the keyword, to show that the index alone writes nothing.
        builtins.vectors[kBuiltinVectorStereoEyeIndex].x = c.eyeIndex;
        int32_t half = -1;
        // ASSERT, because the index is used for a write on the next line.
        ASSERT_TRUE(GetBuiltinVectorIndex("quarn_HalfStereoSeparation", half));
        builtins.vectors[half] = Vector4f(kNaN, 0, 0, 0);

        camera->SetCameraShaderProps(m_Context, camera->GetCameraRenderingParams());
        const Vector4f& value = BuiltinVector(c.name);
        // NaN is unequal even to itself, so the mono row needs isnan; its tolerance is not used.
        if (std::isnan(c.expected.x))
            EXPECT_TRUE(std::isnan(value.x)) << c.what << ": untouched without the cubemap-stereo keyword";
        else
            ExpectNear(value, c.expected, c.tolerance, c.what);
        EXPECT_TRUE(GetGfxDevice().GetBuiltinParams().dirty);
        GetGfxDevice().SetInvertProjectionMatrix(false);
    }
}

TEST_F(CameraRenderSetupTest, CameraMatricesAndTheReflectionMatrixComeFromTheView)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    // Taken after the move, so that the parameters hold the view from the new position.
    const CameraRenderingParams params = camera->GetCameraRenderingParams();
    camera->SetCameraShaderProps(m_Context, params);
    ExpectNear(BuiltinVector("_WorldSpaceCameraPos"), Vector4f(4.0f, 5.0f, 6.0f, 0.0f), 1e-6f, "position");
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // The product is left in the first argument, so worldToCamera becomes the view matrix with its
    // z axis flipped, which is what the shader value is expected to hold.
    MultiplyMatrices4x4(worldToCamera, params.worldToCamera);
    EXPECT_TRUE(CompareApproximately(BuiltinMatrix("quarn_WorldToCamera"), worldToCamera, 1e-6f));
    // The camera sits at the origin of its own space, so mapping the origin to the world must give
    // its position. The z flip does not move that point.
    const Vector3f origin = BuiltinMatrix("quarn_CameraToWorld").MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(origin.x, 4.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 6.0f, 1e-5f);
    EXPECT_TRUE(CompareApproximately(BuiltinMatrix("quarn_CameraProjection"), params.projection, 1e-6f));
    // A copy, because the multiplication overwrites its first argument. The projection times its
    // inverse should give the identity, with a wider tolerance for the rounding of the inversion.
    Matrix4x4f product = BuiltinMatrix("quarn_CameraProjection");
    MultiplyMatrices4x4(product, BuiltinMatrix("quarn_CameraInvProjection"));
    EXPECT_TRUE(CompareApproximately(product, Matrix4x4f::identity, 1e-4f));
    const Matrix4x4f* reflection = m_Context.properties.FindMatrix(PropertyIDFromName("_Reflection"));
    // The matrix is looked up in the context's property sheet, not among the device's built-in
    // values. The test must stop on null before reading through the pointer.
    ASSERT_NE(reflection, nullptr);
    // The camera stands at (4, 5, 6), so a zero position shows that the translation was dropped
    // from the view.
    EXPECT_EQ(reflection->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "no translation";
}

TEST_F(CameraRenderSetupTest, AnOrthographicParameterNeedsALastRowOfExactlyNoPerspective)
{
    Camera* camera = MakeCamera();
    CameraRenderingParams params = camera->GetCameraRenderingParams();
    const struct
    {
        float m30, m33;
        // The comparison is exact: 1e-7 is not 0, and 0.9999999f is still a float below 1, so both
        // rows count as perspective and give 0.
        float expected;
    } rows[] = {{0.0f, 1.0f, 1.0f}, {1e-7f, 1.0f, 0.0f}, {0.0f, 0.9999999f, 0.0f}};
    for (const auto& row : rows)
    {
        // Rebuilding the matrix for each row clears the entries changed by the row before. The
        // camera itself is not switched to orthographic; the result comes from the matrix passed
        // in.
        params.projection.SetOrtho(-1, 1, -1, 1, 0.3f, 10.0f);
        params.projection.Get(3, 0) = row.m30;
        params.projection.Get(3, 3) = row.m33;
        camera->SetCameraShaderProps(m_Context, params);
        EXPECT_EQ(BuiltinVector("quarn_OrthoParams").w, row.expected) << row.m30 << " " << row.m33;
    }
}

TEST_F(CameraRenderSetupTest, TheViewportHeightBecomesAnIntegerThatSaturates)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct
    {
        float height;
        // Fractions are cut off, so 480.9 gives 480, and NaN gives 0. Floats near 2^31 are 128
        // apart below it, so 2147483520 is the largest one that fits and must convert exactly,
        // while 3e9 is clamped. A plain cast of an out-of-range float would be undefined in C++.
        int32_t expected;
    } cases[] = {
        {480.0f, 480},
        {480.9f, 480},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3e9f, INT32_MAX},
        {kInf, INT32_MAX},
        {2147483520.0f, 2147483520},
        {-3e9f, INT32_MIN},
        {-kInf, INT32_MIN},
    };
    Camera* camera = MakeCamera();
    for (const auto& c : cases)
    {
        EXPECT_EQ(SaturatingFloatToInt32(c.height), c.expected) << c.height;
        // The same height also goes through a camera's pixel rectangle, so the viewport path must
        // clamp exactly as the bare conversion does.
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 10.0f, c.height));
        EXPECT_EQ(GetCameraViewportPixelHeight(*camera), c.expected) << c.height;
    }
}

TEST_F(CameraRenderSetupTest, TheIntermediateFormatFollowsTheTierAndWhatTheDeviceRendersTo)
{
    constexpr int32_t kNone = -1;
    const struct
    {
        bool useHDR;
        int32_t hdrMode;
        bool hdr, gles2Exception, ldrAllowed;
        int32_t supported[3];
        // An expected 0 means the device's default LDR format, filled in inside the loop. With HDR
        // on, mode 2 takes 74 and falls back to 48 when 74 cannot be rendered to. Without HDR, 75
        // is taken before 78, and 48 is passed over even when supported.
        int32_t expected;
    } cases[] = {
        {true, 1, true, false, false, {48, 74, kNone}, 48},
        {true, 2, true, false, false, {48, 74, kNone}, 74},
        {true, 2, true, false, false, {48, kNone, kNone}, 48},
        {true, 2, true, true, false, {74, kNone, kNone}, 74}, // the exception is for OpenGL ES 2 devices only
        {true, 1, true, false, false, {75, kNone, kNone}, 0},  // HDR wanted and unsupported: the default
        {false, 1, true, false, false, {78, kNone, kNone}, 78},
        {false, 1, true, false, false, {75, 78, kNone}, 75},
        {true, 1, false, false, false, {48, 75, kNone}, 75},
        {false, 1, false, false, true, {48, 75, 78}, 0},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t defaultLDR = caps.GetDefaultFormat(kDefaultFormatLDR);
    for (const auto& c : cases)
    {
        // Clears the render bit of all four candidates before the row's own are set again, so
        // support from an earlier row cannot carry over. Other usage bits stay as they are.
        for (int32_t format : {48, 74, 75, 78})
            caps.formatUsages[format] &= ~(1u << FormatUsage::kRender);
        for (int32_t format : c.supported)
        {
            // The unused slots hold -1, which would index before the table.
            if (format != kNone)
                caps.formatUsages[format] |= 1u << FormatUsage::kRender;
        }
        Tier().useHDR = c.useHDR;
        Tier().hdrMode = c.hdrMode;
        const int32_t expected = c.expected == 0 ? static_cast<int32_t>(defaultLDR) : c.expected;
        EXPECT_EQ(Camera::GetCameraTargetColorFormat(c.hdr, c.gles2Exception, c.ldrAllowed), expected)
            << c.useHDR << c.hdrMode << c.hdr << c.ldrAllowed << " " << c.supported[0];
    }
}

TEST_F(CameraRenderSetupTest, AReleasedSurfaceLeavesTheCamerasThatUseIt)
{
    enum Use
    {
        // The texture's surfaces are set as the camera's buffers, without naming the texture as
        // its target.
        kExplicitSurfaces,
        kTargetTexture,
        kCurrentTargetOnly,
        kUnrelated,
    };
    const struct
    {
        Use use;
        bool active;
        // Buffers and current target are judged separately: a camera merely drawing into the
        // texture loses its current target but keeps its buffers. The warning needs both explicit
        // surfaces and an active camera.
        bool buffersReset, currentCleared, warns;
    } cases[] = {
        {kExplicitSurfaces, true, true, false, true},
        {kExplicitSurfaces, false, true, false, false},
        {kTargetTexture, true, true, true, false},
        {kCurrentTargetOnly, true, false, true, false},
        {kUnrelated, true, false, false, false},
    };
    // This texture is not released, so cameras pointing at it must keep their state.
    RenderTexture* other = Target(kGraphicsFormatRGBA8UNorm);
    for (const auto& c : cases)
    {
        // A fresh texture for each row, so that cameras from earlier rows do not use the one
        // released now.
        RenderTexture* texture = Target(kGraphicsFormatRGBA8UNorm);
        Camera* camera = MakeCamera(0.0f, c.active, "User");
        switch (c.use)
        {
        case kExplicitSurfaces:
            camera->SetTargetBuffers(texture->GetColorSurface(), texture->GetDepthSurface());
            break;
        case kTargetTexture:
            camera->SetTargetTexture(texture);
            break;
        case kCurrentTargetOnly:
            camera->SetTargetBuffers(other->GetColorSurface(), other->GetDepthSurface());
            camera->SetCurrentTargetTexture(texture);
            break;
        case kUnrelated:
            camera->SetTargetBuffers(other->GetColorSurface(), other->GetDepthSurface());
            camera->SetCurrentTargetTexture(other);
            break;
        }
        // Starts after the camera is set up, so that just the messages of the release are counted.
        ScopedLogCapture capture;
        texture->Release();
        EXPECT_EQ(camera->GetTargetColorBuffer() == nullptr && camera->GetTargetDepthBuffer() == nullptr, c.buffersReset) << c.use;
        // A camera given explicit surfaces has no current target texture to begin with, so null is
        // expected there although nothing was cleared.
        EXPECT_EQ(camera->GetCurrentTargetTexture() == nullptr, c.currentCleared || c.use == kExplicitSurfaces) << c.use;
        // ASSERT, because the first entry is read below when a warning is expected.
        ASSERT_EQ(capture.Count(), c.warns ? 1u : 0u) << c.use << c.active;
        if (c.warns)
        {
            EXPECT_EQ(capture.Entry(0).message, "Releasing a render texture which is being used as a camera target (via "
                                                "Camera.SetTargetBuffers) for camera with name 'User'.");
        }
    }
}

TEST_F(CameraRenderSetupTest, AReleasedTargetTextureSendsItsCamerasToTheBackBuffer)
{
    const struct
    {
        bool usesTexture, active;
        // An inactive camera is reset like an active one, but without the error.
        bool reset, errors;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
    };
    for (const auto& c : cases)
    {
        RenderTexture* texture = Target(kGraphicsFormatRGBA8UNorm);
        RenderTexture* other = Target(kGraphicsFormatRGBA8UNorm);
        Camera* camera = MakeCamera(0.0f, c.active);
        camera->SetTargetTexture(c.usesTexture ? texture : other);
        ScopedLogCapture capture;
        // From the second row on there is also a camera whose target was already reset. Null must
        // not match it.
        CameraReleaseTargetTexture(nullptr);
        EXPECT_EQ(capture.Count(), 0u) << "no texture: no camera uses it";
        CameraReleaseTargetTexture(texture);
        // Instance ID 0 means that no target texture is set.
        EXPECT_EQ(camera->GetTargetTextureInstanceID() == 0, c.reset);
        if (c.reset)
        {
            EXPECT_EQ(camera->GetTargetColorBuffer(), GetGfxDevice().GetBackBufferColorSurface());
            EXPECT_EQ(camera->GetTargetDepthBuffer(), GetGfxDevice().GetBackBufferDepthSurface());
            EXPECT_EQ(camera->GetCurrentTargetTexture(), nullptr);
        }
        ASSERT_EQ(capture.Count(), c.errors ? 1u : 0u);
        if (c.errors)
        {
            EXPECT_EQ(capture.Entry(0).message, "Releasing render texture that is set as Camera.targetTexture!");
            // The error points at the texture, not at the camera that used it.
            EXPECT_EQ(capture.Entry(0).instanceID, texture->GetInstanceID());
        }
    }
}
} // namespace CameraRenderSetupTests
