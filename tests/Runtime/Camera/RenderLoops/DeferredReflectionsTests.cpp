// Deferred reflections: where a probe's box lies against the clip planes,
// the probes' drawing order, and on the null device the default reflection's
// quad, each probe's quad or box with its culling, depth test and stencil,
// and the reflections added to the emission with the camera's blend.
#include <algorithm>
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "tests/Runtime/Camera/RenderLoops/DeferredTestSupport.h"

namespace DeferredReflectionsTests
{
using namespace DeferredTestSupport;

// A mark is stored as a pass's depth bias and read back from the raster state, so each pass needs
// its own value. 40 and 41 also stay apart from the lighting shader's 30 and 31 and the objects' 5
// and 1.
constexpr int32_t kReflectionsMark = 40;
constexpr int32_t kToEmissiveMark = 41;
// The stencil marking applies no pass of its own here: its raster state has no depth bias.
constexpr int32_t kStencilMarkMark = 0;

// Calls the placement function directly, so these cases need no device, camera or probe objects.
TEST(DeferredReflectionPlacement, ABoxCrossesTheNearPlaneTheFarLimitBothOrNeither)
{
    struct Case
    {
        const char* name;
        Vector3f center;
        Vector3f extents;
        float blend;
        bool nearPlane, farPlane;
    };
    // Camera at the origin looking down +z, planes 0.3 and 100.
    const Case cases[] = {
        {"around the camera, beyond the far plane", {0, 0, 0}, {200, 200, 200}, 0.0f, true, true},
        {"around the camera", {0, 0, 0}, {2, 2, 2}, 0.0f, true, false},
        {"in front", {0, 0, 50}, {2, 2, 2}, 0.0f, false, false},
        {"in front, reaching the camera by its blend distance", {0, 0, 5}, {1, 1, 1}, 3.0f, true, false},
        {"at the far limit", {0, 0, 99.5f}, {0.5f, 0.5f, 0.5f}, 0.0f, false, true},
        {"behind the camera", {0, 0, -50}, {2, 2, 2}, 0.0f, true, false},
    };
    // The near flag means the box is not wholly in front of the near plane, so a box entirely
    // behind the camera sets it too. The flag is also wider than the depth span: centre 5, extent
    // 1 and blend 3 span depths 1 to 9, beyond the plane at 0.3, yet the case expects a crossing.
    for (const Case& c : cases)
    {
        const ReflectionProbeBoxPlacement placement = PlaceReflectionProbeBox(c.center, c.extents, c.blend, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.3f, 100.0f);
        EXPECT_EQ(placement.crossesNear, c.nearPlane) << c.name;
        EXPECT_EQ(placement.crossesFar, c.farPlane) << c.name;
    }
}

class DeferredReflectionsTest : public DeferredShadingTest
{
protected:
    // The base set-up must come first, as it makes the camera, the graphics settings and the
    // deferred material used below. The probe manager is global, so it is emptied before a test
    // adds its own probes.
    void SetUp() override
    {
        DeferredShadingTest::SetUp();
        GetReflectionProbes().Clear();
        UseReflectionsShader(2);
        m_Box = NewRegisteredObject<Mesh>();
        // A flat square stands in for the box mesh. The tests look at the states a mesh draw is
        // made under, not at its shape, so two triangles are enough.
        const Vector3f corners[4] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
        EXPECT_TRUE(m_Box->SetVertices(corners, 4));
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(m_Box->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        SetReflectionProbeBoxMeshID(m_Box->GetInstanceID());
        // The placement cases use the same far plane of 100, so a probe's size here gives the same
        // crossings as there.
        m_Camera->SetFar(100.0f);
        AddNode(m_Deferred);
    }
    // The default reflection, the probe list and the box mesh id outlive the fixture, so they are
    // put back before the base takes down the camera and device. A mesh id left set could name
    // another object in the next test, since instance ids start again.
    void TearDown() override
    {
        GetReflectionProbes().SetDefaultReflection(nullptr, 1.0f);
        GetReflectionProbes().Clear();
        SetReflectionProbeBoxMeshID(0);
        DeferredShadingTest::TearDown();
    }
    // Takes 1 or 2 passes. With 1 the shader has no pass that adds the reflections to the
    // emission.
    void UseReflectionsShader(int32_t passes)
    {
        std::vector<PassSpec> specs = {{nullptr, kReflectionsMark}, {nullptr, kToEmissiveMark}};
        // Cuts the list to its first entries. A count above 2 would add passes with mark 0, which
        // is the value that identifies the stencil marking.
        specs.resize(size_t(passes));
        BuiltinShaderSettings& setting = m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
        setting.m_Mode = 1;
        setting.m_Shader = PPtr<Shader>(MakeMarkedShader("Hidden/Internal-DeferredReflections", specs));
    }
    // A probe of the frame's records (its box about the centre), registered with the manager.
    ReflectionProbe* AddProbe(const Vector3f& center, const Vector3f& size, int32_t importance = 1)
    {
        ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
        probe->Reset();
        probe->SetBoxOffset(center);
        probe->SetBoxSize(size);
        probe->SetImportance(importance);
        // Without a blend distance the box keeps its own size, so the placement follows from the
        // centre and size alone.
        probe->SetBlendDistance(0.0f);
        // The index is the record count before the new record is added, so it names the record
        // appended next. The three arrays grow together to stay parallel.
        probe->SetProbeIndex(int32_t(m_Scene->reflectionProbeData.records.size()));
        m_Scene->reflectionProbeData.records.emplace_back();
        m_Scene->reflectionProbeData.published.emplace_back();
        m_Scene->reflectionProbeData.bounds.emplace_back();
        GetReflectionProbes().AddProbe(*probe);
        return probe;
    }
    // The draws of the reflections' first pass.
    std::vector<DeferredRecordingDevice::Draw> ReflectionDraws() const
    {
        std::vector<DeferredRecordingDevice::Draw> draws;
        // Draw order is kept, and the tests rely on it: the default reflection's quad comes first
        // and the probe's draw last.
        for (const DeferredRecordingDevice::Draw& draw : m_Recorder->draws)
        {
            // Front-face culling replaces the pass's raster state (and its mark): only probe boxes take it here.
            if (draw.mark == kReflectionsMark || draw.cull == kCullFront)
                draws.push_back(draw);
        }
        return draws;
    }
    // The box's stencil marking: no culling, every stencil bit read.
    size_t CountMarkingDraws() const
    {
        // Mark 0 alone does not identify the marking, because any raster state without a depth
        // bias reads as 0. The culling and the read mask narrow it down.
        return size_t(std::count_if(m_Recorder->draws.begin(), m_Recorder->draws.end(), [](const DeferredRecordingDevice::Draw& draw) {
            return !draw.quad && draw.mark == kStencilMarkMark && draw.cull == kCullOff && draw.stencilReadMask == 0xFF;
        }));
    }
    size_t CountDraws(int32_t mark) const
    {
        // Counts quads and mesh draws alike, by the raster state in force when they were made.
        return size_t(std::count_if(m_Recorder->draws.begin(), m_Recorder->draws.end(),
                                    [mark](const DeferredRecordingDevice::Draw& draw) { return draw.mark == mark; }));
    }
    Material* Reflections() const { return GetDeferredReflectionsMaterial(); }

    Mesh* m_Box = nullptr;
};

TEST_F(DeferredReflectionsTest, WithoutADefaultReflectionTextureNoDefaultQuadIsDrawnButProbesAre)
{
    // Size 4 means extents of 2, so at depth 50 the box crosses neither plane and is drawn as a
    // mesh. That tells it apart from the default reflection's quad.
    AddProbe(Vector3f(0, 0, 50), Vector3f(4, 4, 4));
    for (const bool withDefault : {false, true})
    {
        SCOPED_TRACE(withDefault);
        // A plain 2D texture will do, as the test depends on whether a texture is set and not on
        // its contents.
        Texture2D* cube = NewRegisteredObject<Texture2D>();
        GetReflectionProbes().SetDefaultReflection(withDefault ? cube : nullptr, 1.0f);
        InstallStack();
        Run();
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.Reflections"), 1u);
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.DefaultReflection"), withDefault ? 1u : 0u);
        const std::vector<DeferredRecordingDevice::Draw> draws = ReflectionDraws();
        ASSERT_EQ(draws.size(), withDefault ? 2u : 1u);
        if (withDefault)
        {
            EXPECT_TRUE(draws[0].quad);
            EXPECT_EQ(draws[0].stencilRef, 128) << "deferred pixels only";
        }
        EXPECT_FALSE(draws.back().quad) << "the probe's box";
        // Run builds a context when the camera has none, so releasing it here makes the next turn
        // build its lists afresh.
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(DeferredReflectionsTest, EachProbeIsDrawnAsTheQuadOrTheBoxItsPlacementAsks)
{
    struct Case
    {
        const char* name;
        Vector3f center, size;
        bool quad, marked, cullFront, depthGreater;
        int32_t stencilRef, stencilReadMask;
    };
    // Sizes are full widths, twice the extents: 400 gives extents of 200 and crosses both planes,
    // so a full quad is drawn. With the camera inside a box of size 4, its far faces are drawn
    // with a greater depth test. In front of the camera the box is first marked in the stencil,
    // and the reference becomes 128 + 16 = 144 with read mask 0x80 + 0x10 = 0x90.
    const Case cases[] = {
        {"holding the camera, crossing the far plane", {0, 0, 0}, {400, 400, 400}, true, false, false, false, 128, 0x80},
        {"crossing only the near plane", {0, 0, 0}, {4, 4, 4}, false, false, true, true, 128, 0x80},
        {"inside the view", {0, 0, 50}, {4, 4, 4}, false, true, false, false, 144, 0x90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetReflectionProbes().Clear();
        // AddProbe takes its index from the record count, so the records are emptied with the
        // manager and each case's probe gets index 0 again.
        m_Scene->reflectionProbeData.records.clear();
        m_Scene->reflectionProbeData.published.clear();
        m_Scene->reflectionProbeData.bounds.clear();
        AddProbe(c.center, c.size);
        InstallStack();
        Run();
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.ReflProbeQuad"), c.quad ? 1u : 0u);
        const std::vector<DeferredRecordingDevice::Draw> draws = ReflectionDraws();
        // The marking draw is not among these: its mark is 0 and its culling is off. No default
        // reflection is set either, which leaves the probe's own draw.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].quad, c.quad);
        EXPECT_EQ(draws[0].cull == kCullFront, c.cullFront);
        EXPECT_EQ(draws[0].depthFunc == kFuncGreater, c.depthGreater);
        EXPECT_EQ(draws[0].stencilRef, c.stencilRef);
        EXPECT_EQ(draws[0].stencilReadMask, c.stencilReadMask);
        EXPECT_EQ(CountMarkingDraws(), c.marked ? 1u : 0u) << "the stencil marking of the box";
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(DeferredReflectionsTest, ProbesDrawLessImportantFirstAndOfEqualImportanceTheLargerFirst)
{
    // All three share a centre, so importance and size alone decide the order. The important one
    // is also the largest, which shows that importance is compared before size.
    ReflectionProbe* small = AddProbe(Vector3f(0, 0, 50), Vector3f(2, 2, 2));
    ReflectionProbe* important = AddProbe(Vector3f(0, 0, 50), Vector3f(9, 9, 9), 2);
    ReflectionProbe* large = AddProbe(Vector3f(0, 0, 50), Vector3f(6, 6, 6));
    EXPECT_TRUE(ReflectionProbeLess(large, small));
    EXPECT_FALSE(ReflectionProbeLess(small, large));
    EXPECT_TRUE(ReflectionProbeLess(small, important));
    // A probe must not sort before itself, as a sort needs a strict ordering.
    EXPECT_FALSE(ReflectionProbeLess(small, small));
    EXPECT_TRUE(ReflectionProbeLess(small, nullptr)) << "a missing probe has importance 1 and no size";
    EXPECT_FALSE(ReflectionProbeLess(nullptr, small));

    ReflectionProbe* probes[] = {important, small, nullptr, large};
    SortReflectionProbes(probes, 4);
    // Among importance 1, size 6 comes before size 2, and the null entry with no size follows.
    // Importance 2 goes last despite its size of 9, so its reflection is drawn over the others.
    // Null entries are sorted in place, not removed.
    EXPECT_EQ(probes[0], large);
    EXPECT_EQ(probes[1], small);
    EXPECT_EQ(probes[2], nullptr);
    EXPECT_EQ(probes[3], important);
}

TEST_F(DeferredReflectionsTest, ReflectionsReachTheEmissionOnlyWithASecondPassBlendedForTheCamera)
{
    struct Case
    {
        int32_t passes;
        bool hdr;
        size_t emissiveDraws;
        float source, destination;
    };
    // The blend factors are read after the run, so they show the last blend set on the material.
    // With one pass there is no emission draw to change them, and 5 and 10 are expected. With two
    // passes the pair depends on whether the camera is HDR.
    const Case cases[] = {{1, false, 0, 5, 10}, {2, false, 1, 2, 0}, {2, true, 1, 1, 1}};
    // The HDR target's format must count as renderable before the target is created. The bit is
    // added, so the format's other usages are kept.
    GetGraphicsCaps().formatUsages[48] |= 1u << FormatUsage::kRender;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.passes << " " << c.hdr);
        UseReflectionsShader(c.passes);
        RenderTexture* target = NewRegisteredObject<RenderTexture>();
        target->SetWidth(64);
        target->SetHeight(48);
        target->SetColorFormat(c.hdr ? 48 : 8);
        ASSERT_TRUE(RenderTexture::CreateIfNeeded(target));
        // The target is set before the camera is set up and the stack made, so both work from this
        // case's format.
        m_Camera->SetTargetTexture(target);
        m_Camera->SetCurrentTargetTexture(target);
        ShaderPassContext context;
        m_Camera->SetupRender(context, 0);
        InstallStack();
        Run();
        Material* material = Reflections();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.ReflectionsToEmissive"), c.emissiveDraws);
        EXPECT_EQ(CountDraws(kToEmissiveMark), c.emissiveDraws);
        EXPECT_EQ(material->GetFloat(PropertyIDFromName("_SrcBlend")), c.source);
        EXPECT_EQ(material->GetFloat(PropertyIDFromName("_DstBlend")), c.destination);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        // The camera lets go of the target once the context is released, so the next case starts
        // without it.
        m_Camera->SetCurrentTargetTexture(nullptr);
        m_Camera->SetTargetTexture(nullptr);
    }
}
} // namespace DeferredReflectionsTests
