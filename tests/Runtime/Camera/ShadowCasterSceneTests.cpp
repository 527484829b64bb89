// A camera culling a scene with a shadowed sun and a shadowed spot: the scene
// pass hands both lights' shadow entries their caster lists, the sun's when
// its light culling is scheduled and the spot's when light culling ends.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"

namespace ShadowCasterSceneTests
{
// The fixture keeps its fake renderers alive for the whole test, because the scene's nodes point
// at them. A test adds renderers, culls, then reads back which of them came out as casters.
class ShadowCasterSceneTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        LightWorldTest::SetUp();
        ResetRenderManagerForTests();
    }
    void TearDown() override
    {
        // The renderers leave the scene and the pending removals are applied before the base tears
        // down. The vector destroys the objects only later, when no node may still point at them.
        for (auto& renderer : m_Renderers)
            renderer->SetEnabledInScene(false);
        GetRendererScene().ApplyPendingAddRemove();
        LightWorldTest::TearDown();
        ResetRenderManagerForTests();
    }
    const BaseRenderer* AddRenderer(const Vector3f& center, uint32_t shadowMode)
    {
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>());
        FakeSceneRenderer& renderer = *m_Renderers.back();
        renderer.SetEnabledInScene(true);
        const SceneHandle handle = renderer.GetSceneHandle();
        GetRendererScene().GetBoundingBox(handle) = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        SceneNode& node = GetRendererScene().GetNode(handle);
        // The shadow mode is a two-bit field inside the flags. It is cleared before the new value
        // goes in, since mode 1 ORed over an old 2 would read as 3.
        node.flags = (node.flags & ~(3u << kSceneNodeShadowModeShift)) | (shadowMode << kSceneNodeShadowModeShift);
        // The renderer's own box and matrix describe the same world box as the one written to the
        // scene, so both sources agree on where it is.
        RendererTransformInfo& transform = renderer.GetTransformInfo();
        transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        transform.worldMatrix.SetTranslate(center);
        return &renderer;
    }
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
};

// Goes from a visible index to a node in the renderer list of the same number, and from there to
// its renderer. Sorting by address makes the order of lists irrelevant, while a caster listed
// twice still shows up as a mismatch.
std::vector<const BaseRenderer*> CastersOf(const ShadowCullingEntry& entry, const CullResults& results)
{
    std::vector<const BaseRenderer*> casters;
    for (int32_t list = 0; list < entry.casterOutput.listCount; ++list)
    {
        const IndexList& visible = entry.casterOutput.visible[list];
        const RendererCullingList& nodes = results.sceneCullParameters.rendererLists[list];
        for (uint32_t i = 0; i < visible.size; ++i)
            casters.push_back(nodes.nodes[visible.indices[i]].renderer);
    }
    std::sort(casters.begin(), casters.end());
    return casters;
}

TEST_F(ShadowCasterSceneTest, BothShadowedLightsGetTheirCastersFromTheScenePass)
{
    Transform* transform = Make("Camera");
    Camera* camera = NewRegisteredObject<Camera>();
    transform->GetGameObject().AddComponentInternal(camera);
    Light* sun = MakeLight(kLightDirectional);
    sun->GetSettingsForChange().shadows.type = 1;
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 20));
    // A half turn: from z 20 the spot looks back towards the casters at z 10 and 12, well within
    // its range of 30.
    spot->GetGameObject().GetTransformPtr()->SetRotation(Quaternionf(0, 1, 0, 0));
    spot->GetSettingsForChange().range = 30.0f;
    spot->GetSettingsForChange().shadows.type = 1;

    // Two of the four renderers must survive. Modes 1 and 3 cast shadows, mode 0 does not, and the
    // last one casts but sits 400 units to the side.
    const BaseRenderer* inView = AddRenderer(Vector3f(0, 0, 10), 1);
    AddRenderer(Vector3f(0.5f, 0, 10), 0);
    const BaseRenderer* shadowsOnly = AddRenderer(Vector3f(-0.5f, 0, 12), 3);
    AddRenderer(Vector3f(400, 0, 10), 1);

    CullResults results;
    camera->Cull(results);
    // The lists are read only after the culling work has been waited for.
    results.SyncFences();
    ASSERT_TRUE(results.valid);
    ASSERT_EQ(results.shadowCullingEntries.size(), 2u);
    std::vector<const BaseRenderer*> expected = {inView, shadowsOnly};
    std::sort(expected.begin(), expected.end());
    for (const ShadowCullingEntry& entry : results.shadowCullingEntries)
    {
        const SharedLightData* light = results.visibleLights.lights[entry.visibleLightIndex].light;
        SCOPED_TRACE(light == &sun->GetSharedData() ? "sun" : "spot");
        EXPECT_EQ(CastersOf(entry, results), expected) << "no caster that casts nothing or lies far outside";
        EXPECT_EQ(entry.casterBounds.m_Min.z, INFINITY) << "the camera pass gathers no caster bounds";
    }
    results.Cleanup();
}
} // namespace ShadowCasterSceneTests
