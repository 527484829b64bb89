// Camera::RenderToCubemap over the null device: the faces of the mask at 90
// degrees and aspect 1 with inverted winding, the rendering path they use,
// the stereo eye values, the refused targets and the camera put back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraCubemapTesting
{
// What the camera and device looked like in each face's render loop.
struct FaceRender
{
    float fov;
    float aspect;
    // The path handed to the render loop. storedPath is the camera's own setting at that same
    // moment, so a test can tell an override of the setting from an override of the call alone.
    int32_t path;
    int32_t storedPath;
    bool invertedWinding;
    // Read from the device's built-in vector 114, and halfSeparation from vector 120, while the
    // face is being drawn.
    float eyeIndex;
    float halfSeparation;
    Matrix4x4f view;
    // Empty when the camera has no such texture during the face.
    std::string worldTexture;
};
// Filled by RecordFace, which is a free function and has no fixture to write to. It grows with
// each render, so a test clears it before each render it wants to count.
std::vector<FaceRender> gFaces;

void RecordFace(const RenderLoopCall& call)
{
    // Other kinds of call, and calls without a camera, are passed over. That keeps one entry per
    // rendered face, so the size of gFaces can be checked as a number of faces.
    if (call.kind != RenderLoopCall::kDoRenderLoop || !call.camera)
        return;
    const GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParams();
    // The values follow the field order of FaceRender, so a field added or moved there must be
    // moved here too. They are copied now because the camera is put back once the faces are done.
    gFaces.push_back({call.camera->GetFov(), call.camera->GetAspect(), call.renderingPath, call.camera->GetStoredRenderingPath(),
                      GetGfxDevice().GetRenderFlags().userBackfaceMode, builtins.vectors[114].x, builtins.vectors[120].x,
                      call.camera->GetWorldToCameraMatrix(),
                      call.camera->GetODSWorldTexture() ? call.camera->GetODSWorldTexture()->GetName() : ""});
}

class CameraCubemapTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        gFaces.clear();
        SetRenderLoopListener(&RecordFace);
        // The name turns up in the expected error messages. The field of view of 60 set next
        // differs from the 90 of the faces, so a camera that was not restored shows.
        m_Camera = MakeCamera(0.0f, true, "Cube");
        m_Camera->SetFov(60.0f);
    }
    void TearDown() override
    {
        // Removed first, so nothing is recorded while the world is torn down. The shader pass
        // context stays alive until the base class has finished.
        SetRenderLoopListener(nullptr);
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
    }
    static RenderTexture* MakeTarget(int32_t dimension)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        // Set before Create, so that the texture is created as a cube or as a 2D target. The 2D
        // kind serves the refusal test.
        texture->SetDimension(dimension);
        texture->Create();
        return texture;
    }

    Camera* m_Camera = nullptr;
};

TEST_F(CameraCubemapTest, TheMaskedFacesRenderSquareAtNinetyDegreesAndTheCameraIsPutBack)
{
    struct Case
    {
        uint32_t mask;
        // The number of bits set in the mask: 63 is 111111 and gives six faces, while 0x24 is
        // 100100 and gives two, bits 2 and 5.
        size_t faces;
    } cases[] = {{63, 6}, {1, 1}, {0x24, 2}};
    for (const Case& c : cases)
    {
        gFaces.clear();
        ASSERT_TRUE(m_Camera->RenderToCubemap(MakeTarget(kTexDimCube), c.mask)) << c.mask;
        ASSERT_EQ(gFaces.size(), c.faces) << c.mask;
        for (const FaceRender& face : gFaces)
        {
            EXPECT_FLOAT_EQ(face.fov, 90.0f);
            EXPECT_FLOAT_EQ(face.aspect, 1.0f);
            EXPECT_TRUE(face.invertedWinding) << "faces are seen from inside";
        }
        EXPECT_FLOAT_EQ(m_Camera->GetFov(), 60.0f);
        // The faces run at aspect 1, but that must not stay behind as an aspect set by hand.
        EXPECT_FALSE(m_Camera->IsAspectExplicit());
        EXPECT_FALSE(GetGfxDevice().GetRenderFlags().userBackfaceMode);
        EXPECT_EQ(m_Camera->GetTargetTexture(), nullptr);
    }
    // Mask 1 is +X alone: the face basis looks down +X.
    gFaces.clear();
    ASSERT_TRUE(m_Camera->RenderToCubemap(MakeTarget(kTexDimCube), 1));
    ASSERT_EQ(gFaces.size(), 1u);
    // Camera space looks down -z, so a world +X direction that lands on (0, 0, -1) lies straight
    // ahead of this face.
    EXPECT_EQ(gFaces[0].view.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(0, 0, -1));
}

TEST_F(CameraCubemapTest, ForwardRendersFacesForEveryPathButDeferredShading)
{
    struct Case
    {
        int32_t path;
        // Only path 3 is kept while the faces render; 2, 0 and 1 all end up as 1.
        int32_t duringFaces;
    } cases[] = {{2, 1}, {0, 1}, {3, 3}, {1, 1}};
    // Both deferred paths are declared supported, so a change from 2 to 1 comes from the cubemap
    // rendering and not from a device that lacks the path.
    GetGraphicsCaps().hasDeferredLighting = true;
    GetGraphicsCaps().hasDeferredShading = true;
    for (const Case& c : cases)
    {
        gFaces.clear();
        m_Camera->SetRenderingPath(c.path);
        ASSERT_TRUE(m_Camera->RenderToCubemap(MakeTarget(kTexDimCube), 1));
        ASSERT_EQ(gFaces.size(), 1u);
        EXPECT_EQ(gFaces[0].storedPath, c.duringFaces) << c.path;
        EXPECT_EQ(gFaces[0].path, c.duringFaces) << c.path;
        // The setting itself was replaced during the faces, as storedPath shows, so it has to be
        // checked again after the call.
        EXPECT_EQ(m_Camera->GetStoredRenderingPath(), c.path);
    }
    // The caps are global and would otherwise leak into later tests.
    GetGraphicsCaps().hasDeferredLighting = false;
    GetGraphicsCaps().hasDeferredShading = false;
}

TEST_F(CameraCubemapTest, AStereoEyeFaceCarriesItsEyeIndexAndHalfTheSeparation)
{
    // The two eyes sit half of this to either side: a separation of 0.06 would give -0.03 for the
    // left eye and 0.03 for the right.
    const float separation = m_Camera->GetStereoSeparation();
    ScopedLogCapture capture;
    ASSERT_TRUE(m_Camera->RenderToCubemap(MakeTarget(kTexDimCube), 1, 1, kCubemapRenderLeftEye));
    ASSERT_EQ(gFaces.size(), 1u);
    // The missing shader is logged but doesn't stop the render, which still returns true and has
    // the world texture in place. Further messages may follow, so only the first is compared.
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Unable to find ODSWorldTexture shader");
    EXPECT_EQ(gFaces[0].worldTexture, "Camera ODSWorldTexture");
    EXPECT_EQ(gFaces[0].eyeIndex, 0.0f);
    EXPECT_FLOAT_EQ(gFaces[0].halfSeparation, -separation * 0.5f);
    // The stereo keyword must not stay on in the shared pass context once the call has returned.
    EXPECT_FALSE(GetShaderPassContext()->keywords.IsEnabled(kCameraKeywordStereoCubemap));

    gFaces.clear();
    ASSERT_TRUE(m_Camera->RenderToCubemap(MakeTarget(kTexDimCube), 1, 1, kCubemapRenderRightEye));
    ASSERT_EQ(gFaces.size(), 1u);
    EXPECT_EQ(gFaces[0].eyeIndex, 1.0f);
    EXPECT_FLOAT_EQ(gFaces[0].halfSeparation, separation * 0.5f);
}

TEST_F(CameraCubemapTest, TargetsThatCannotTakeTheFacesAreRefusedWithTheirError)
{
    Cubemap* unreadable = NewRegisteredObject<Cubemap>();
    unreadable->MarkNoLongerReadable();
    struct Case
    {
        Texture* target;
        const char* message;
    } cases[] = {
        {unreadable, "Unable to render to cubemap for camera with name 'Cube'. Make sure it's marked as 'Readable'."},
        {MakeTarget(kTexDim2D), "Render texture must be a cubemap for camera with name 'Cube'"},
        {nullptr, "A valid cubemap texture or render texture must be provided for camera with name 'Cube'."},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so the count of one covers this refusal alone.
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Camera->RenderToCubemap(c.target, 63));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.message);
        // The list is empty from SetUp and is not cleared here, so a face rendered for any of the
        // refused targets would show.
        EXPECT_TRUE(gFaces.empty());
        EXPECT_FLOAT_EQ(m_Camera->GetFov(), 60.0f);
    }

    // A readable cubemap whose format the device cannot read pixels into.
    Cubemap* readable = NewRegisteredObject<Cubemap>();
    // The same number must appear in the message below, so the fallback to 5 when the cubemap
    // reports no positive format has to be used in both places.
    const int32_t textureFormat = readable->GetTextureFormat() > 0 ? readable->GetTextureFormat() : 5;
    const uint32_t format = GetGraphicsFormat(textureFormat, false);
    // The usage value is a bit position. Clearing this one bit leaves the format's other usages
    // alone, so the refusal can only come from reading pixels.
    GetGraphicsCaps().formatUsages[format] &= ~(1u << FormatUsage::kReadPixels);
    ScopedLogCapture capture;
    EXPECT_FALSE(m_Camera->RenderToCubemap(readable, 63));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, std::string("Camera (Cube): Unsupported texture format for ReadPixels (") + GetGraphicsFormatDesc(format).name +
                                            ", " + std::to_string(textureFormat) +
                                            "). Use SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats");
    EXPECT_TRUE(gFaces.empty());
}
} // namespace CameraCubemapTesting
