// The full-screen quad on the null device: its corners at the depth, each
// carrying its world position, once for a mono camera and once per eye,
// in that eye alone, while both eyes draw in one pass.
#include <vector>
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace DeferredUtilsTests
{
// The vertices and texture coordinates of each quad, with the eye mask and
// that eye's projection it was drawn under.
class QuadRecordingDevice : public GfxDeviceNull
{
public:
    struct Quad
    {
        std::vector<Vector3f> vertices, texCoords;
        int32_t eyeMask = 0;
        Matrix4x4f projections[2];
    };
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channels) override
    {
        quads.emplace_back();
        GfxDeviceNull::ImmediateBegin(type, channels);
    }
    void ImmediateTexCoordAll(float x, float y, float z) override
    {
        quads.back().texCoords.emplace_back(x, y, z);
        GfxDeviceNull::ImmediateTexCoordAll(x, y, z);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        quads.back().vertices.emplace_back(x, y, z);
        GfxDeviceNull::ImmediateVertex(x, y, z);
    }
    void ImmediateEnd() override
    {
        quads.back().eyeMask = GetStereoActiveEyeMask();
        for (int32_t eye = 0; eye < 2; ++eye)
            GetStereoMatrix(eye, kStereoMatrixProjection, quads.back().projections[eye]);
        GfxDeviceNull::ImmediateEnd();
    }
    std::vector<Quad> quads;
};

class FullScreenQuadTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    }
    void ExpectCorners(const QuadRecordingDevice::Quad& quad, CameraEye eye)
    {
        const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        ASSERT_EQ(quad.vertices.size(), 4u);
        ASSERT_EQ(quad.texCoords.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(quad.vertices[i], Vector3f(corners[i][0], corners[i][1], -kDepth));
            const Vector3f world = m_Camera->ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], kDepth), eye);
            EXPECT_TRUE(CompareApproximately(quad.texCoords[i], world, 1e-5f));
        }
    }
    static constexpr float kDepth = 0.5f;
    Camera* m_Camera = nullptr;
    QuadRecordingDevice m_Quads;
};

TEST_F(FullScreenQuadTest, AMonoCameraDrawsOneQuadAtTheDepthWithWorldPositions)
{
    DrawFullScreenQuad(m_Quads, *m_Camera, 0u, Rectf(0.0f, 0.0f, 1.0f, 1.0f), kDepth);
    ASSERT_EQ(m_Quads.quads.size(), 1u);
    ExpectCorners(m_Quads.quads[0], kCameraEyeMono);
    // The camera sits at the origin looking down +z: the corners lie on the plane at the depth.
    for (const Vector3f& world : m_Quads.quads[0].texCoords)
        EXPECT_NEAR(world.z, kDepth, 1e-5f);
}

TEST_F(FullScreenQuadTest, BothEyesInOnePassDrawOneQuadPerEyeInThatEyeAlone)
{
    Matrix4x4f before;
    before.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    for (int32_t eye = 0; eye < 2; ++eye)
        m_Quads.SetStereoMatrix(eye, kStereoMatrixProjection, before);
    m_Quads.SetStereoActiveEyeMask(3);
    m_Quads.SetSinglePassStereo(1);
    DrawFullScreenQuad(m_Quads, *m_Camera, 0u, Rectf(0.0f, 0.0f, 1.0f, 1.0f), kDepth);

    ASSERT_EQ(m_Quads.quads.size(), 2u);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        const QuadRecordingDevice::Quad& quad = m_Quads.quads[size_t(eye)];
        EXPECT_EQ(quad.eyeMask, 1 << eye);
        EXPECT_TRUE(CompareApproximately(quad.projections[eye], ortho, 1e-6f));
        ExpectCorners(quad, static_cast<CameraEye>(eye));
    }
    EXPECT_EQ(m_Quads.GetStereoActiveEyeMask(), 3) << "both eyes again";
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f after;
        m_Quads.GetStereoMatrix(eye, kStereoMatrixProjection, after);
        EXPECT_TRUE(CompareApproximately(after, before, 0.0f)) << "eye " << eye << " gets its projection back";
    }
    m_Quads.SetSinglePassStereo(0);
}
} // namespace DeferredUtilsTests
