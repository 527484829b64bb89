// Capturing a probe with the capture camera: which probe types render, what
// the camera renders with, and what is put back afterwards.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/ReflectionProbeTestSupport.h"

namespace ReflectionProbeCaptureTests
{
// What the camera rendered with, seen from its events.
struct SeenCapture
{
    bool orthographic;
    float orthographicSize;
    float aspect;
    uint32_t clearFlags;
    uint32_t cullingMask;
    ColorRGBAf background;
    // Comes from the current quality settings rather than the camera, so a change the capture
    // makes there shows up here.
    float shadowDistance;
};
// The list outlives each test, so SetUp empties it, and a test that captures in a loop must empty
// it again for each case.
std::vector<SeenCapture>& Seen()
{
    static std::vector<SeenCapture> seen;
    return seen;
}

class ReflectionProbeCaptureTest : public ReflectionProbeTest
{
protected:
    void SetUp() override
    {
        ReflectionProbeTest::SetUp();
        Seen().clear();
        // The values are copied while the camera renders, because the capture puts the camera and
        // quality settings back before it returns. The event number is ignored, so one render may
        // add several entries; tests look at the first entry or at all of them, not at how many
        // there are.
        SetCameraEventListener([](const Camera& camera, int32_t) {
            Seen().push_back({camera.GetOrthographic(), camera.GetOrthographicSize(), camera.GetAspect(), camera.GetClearFlags(),
                              camera.GetCullingMask(), camera.GetBackgroundColor(), GetQualitySettings()->GetCurrent().shadowDistance});
        });
        m_Camera = MakeCamera(0.0f, true, "Capture");
        m_Target = NewRegisteredObject<RenderTexture>();
        m_Target->SetWidth(16);
        m_Target->SetHeight(16);
        // Differs from the 7 and 9 the probes use, so a probe's distance left behind after a
        // capture would be noticed.
        Quality().shadowDistance = 40.0f;
    }
    Vector3f CameraPosition() { return m_Camera->GetGameObject().GetTransformPtr()->GetPosition(); }

    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

TEST_F(ReflectionProbeCaptureTest, OnlyCubeAndCardProbesAreCapturedAndTheShadowDistanceComesBack)
{
    struct Case
    {
        int32_t type;
        bool captured;
    };
    // Types 0 and 1 are accepted; 2 and 5 must be turned away without touching the camera.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {5, false}};
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe("Probe", kReflectionProbeRealtime, kReflectionProbeRefreshViaScripting, Vector3f(3, 4, 5));
        probe->SetProbeType(c.type);
        probe->SetShadowDistance(7.0f);
        // Set again for each case, since a capture leaves the camera where it rendered. The probe
        // stands at (3, 4, 5), so a camera still at (-1, -1, -1) means that nothing was captured.
        m_Camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(-1, -1, -1));
        CaptureReflectionProbe(*m_Camera, *m_Target, probe, 63, true);
        EXPECT_EQ(CameraPosition() != Vector3f(-1, -1, -1), c.captured) << "type " << c.type;
        EXPECT_EQ(Quality().shadowDistance, 40.0f) << "type " << c.type;
    }
}

TEST_F(ReflectionProbeCaptureTest, ACardCaptureIsOrthographicOverTheProbesScale)
{
    struct Case
    {
        Vector3f scale;
        float size;
        float aspect;
    };
    // The size is the y scale and the aspect is x over y, each scale raised to at least 0.01
    // first. Scale (4, 2) gives 2 and 4 / 2 = 2; (0, 0) gives 0.01 and 0.01 / 0.01 = 1; (1, 0.001)
    // gives 0.01 and 1 / 0.01 = 100. The floor keeps a flat card from dividing by zero.
    const Case cases[] = {{Vector3f(4, 2, 1), 2.0f, 2.0f}, {Vector3f(0, 0, 1), 0.01f, 1.0f}, {Vector3f(1, 0.001f, 1), 0.01f, 100.0f}};
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe("Card", kReflectionProbeRealtime, kReflectionProbeRefreshViaScripting, Vector3f(1, 2, 3));
        probe->SetProbeType(1);
        probe->SetNearClip(0.5f);
        probe->SetShadowDistance(9.0f);
        probe->GetGameObject().GetTransformPtr()->SetLocalScale(c.scale);
        // Makes the first entry below belong to this case and not to the previous one.
        Seen().clear();
        CaptureReflectionProbe(*m_Camera, *m_Target, probe, 63, false);
        ASSERT_FALSE(Seen().empty()) << "the camera rendered";
        const SeenCapture& seen = Seen().front();
        EXPECT_TRUE(seen.orthographic);
        EXPECT_FLOAT_EQ(seen.orthographicSize, c.size);
        EXPECT_FLOAT_EQ(seen.aspect, c.aspect);
        EXPECT_EQ(seen.shadowDistance, 9.0f) << "the probe's shadow distance while it renders";
        const Vector3f position = CameraPosition();
        // The near clip is scaled by the probe's z scale: 3 + 0.5 * 1 = 3.5.
        EXPECT_NEAR(position.z, 3.0f + 0.5f * c.scale.z, 1e-5f) << "in front of the probe by its near clip";
        EXPECT_FALSE(m_Camera->GetOrthographic()) << "the camera's projection comes back";
        EXPECT_EQ(Quality().shadowDistance, 40.0f);
    }
}

TEST_F(ReflectionProbeCaptureTest, TheBackgroundIsQuantisedAndOpaque)
{
    struct Case
    {
        ColorRGBAf in;
        ColorRGBAf out;
    };
    // Each colour channel is clamped to 0..1 and rounded to a step of 1/255: 0.5 * 255 = 127.5
    // becomes 128, 63.75 becomes 64 and 0.255 becomes 0. Alpha comes out as 1 whatever went in.
    const Case cases[] = {
        {ColorRGBAf(0.5f, 0.25f, 1.0f, 0.0f), ColorRGBAf(128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f)},
        {ColorRGBAf(-1.0f, 2.0f, 0.001f, 0.3f), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        const ColorRGBAf out = QuantizeReflectionProbeBackground(c.in);
        EXPECT_FLOAT_EQ(out.r, c.out.r);
        EXPECT_FLOAT_EQ(out.g, c.out.g);
        EXPECT_FLOAT_EQ(out.b, c.out.b);
        EXPECT_FLOAT_EQ(out.a, c.out.a);
    }
}

TEST_F(ReflectionProbeCaptureTest, TheSkyAloneIsCapturedFromTheOriginWithTheSkyClearAndNoLayer)
{
    // Position, clear flags and mask all start away from what the capture uses, so the checks can
    // tell an override from a value that was there already. Flags and mask return to 2 and 0xFF
    // afterwards; the position stays at the origin.
    m_Camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5, 5, 5));
    m_Camera->SetClearFlags(2);
    m_Camera->SetCullingMask(0xFF);
    m_Target->SetDimension(kTexDimCube);
    m_Target->Create();
    CaptureReflectionProbe(*m_Camera, *m_Target, nullptr, 1, false);
    EXPECT_EQ(CameraPosition(), Vector3f(0, 0, 0));
    ASSERT_FALSE(Seen().empty()) << "the face rendered";
    for (const SeenCapture& seen : Seen())
    {
        EXPECT_EQ(seen.clearFlags, 1u);
        EXPECT_EQ(seen.cullingMask, 0u) << "no renderer is culled in";
    }
    EXPECT_EQ(m_Camera->GetClearFlags(), 2u);
    EXPECT_EQ(m_Camera->GetCullingMask(), 0xFFu);
}
} // namespace ReflectionProbeCaptureTests
