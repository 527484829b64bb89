// Per-object light lists over a queue of render nodes: which lights a node
// gets, their order, the deferred paths' marking, the fading bit and empty
// ranges, and lists spread over several blocks rebased by the combine job.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace PerObjectLightCullingTests
{
// Visible lights made by hand; every record holds its light's one reference.
struct HandMadeLights
{
    VisibleLights visible;
    // Gives back the reference each record took over in Add, so no test releases a light itself.
    ~HandMadeLights() { visible.ReleaseLights(); }

    // Appends a light that reaches all layers. The tests add directional lights before local ones
    // and then set the counts in visible by hand; Add leaves those counts alone, and an expected
    // index is the position in the order of adding.
    VisibleLight& Add(int32_t type, float luminance, const Vector3f& position = Vector3f(0, 0, 0), float range = 10.0f)
    {
        SharedLightData* data = NewThreadShared<SharedLightData>(kMemTempJobAlloc, __FILE__, __LINE__);
        data->type = type;
        data->range = range;
        data->spotAngle = 30.0f;
        data->localToWorld.SetTranslate(position);
        // The inverse of a pure translation is the negated one. Both matrices must change together
        // if a light is ever given a rotation here.
        data->worldToLocal.SetTranslate(position * -1.0f);
        VisibleLight& record = visible.lights.emplace_back();
        record.light = data;
        record.lightType = type;
        record.luminance = luminance;
        record.position = position;
        record.range = range;
        record.cullingMask = ~0u;
        // Sphere and box are both derived from position and range, so every bound of the record
        // describes the same reach. A test that changes one by hand, as the spot test does with
        // the box, leaves the others as they are.
        record.boundingSphere = Vector4f(position, range);
        record.bounds = AABB(position, Vector3f(range, range, range));
        // The reference points into a growing array, so finish with it before the next Add, which
        // may move the records.
        return record;
    }
};

RenderNode MakeNode(const Vector3f& center, float halfSize = 0.5f)
{
    RenderNode node;
    node.worldAABB = AABB(center, Vector3f(halfSize, halfSize, halfSize));
    // The local box is centred on zero and the matrix only translates, so local box and matrix
    // together give the same volume as the world box.
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(halfSize, halfSize, halfSize));
    node.worldMatrix.SetTranslate(center);
    return node;
}

// Reads a node's range the way a user of the lists must: the offsets carry a flag in a high bit,
// so both ends are masked before they serve as indices.
std::vector<int32_t> LightsOfNode(const PerObjectLightLists& lists, size_t node)
{
    std::vector<int32_t> out;
    const uint32_t begin = lists.objectLightOffsets[node] & kObjectLightOffsetMask;
    // A node ends where the next one starts. This is why the offsets need one closing entry beyond
    // the last node.
    const uint32_t end = lists.objectLightOffsets[node + 1] & kObjectLightOffsetMask;
    for (uint32_t i = begin; i < end; ++i)
        out.push_back(lists.objectLights[i].index);
    return out;
}

void RunPerObjectLights(int32_t path, RenderNodeQueue& queue, const VisibleLights& lights, PerObjectLightLists& out)
{
    // The lists are written by jobs, so they may be read only after the sync. Passing the same
    // lists in again is allowed.
    JobFence fence;
    StartPerObjectLightCulling(path, queue, lights, out, fence);
    SyncFence(fence);
}

class PerObjectLightCullingTest : public ObjectModelTest
{
};

TEST_F(PerObjectLightCullingTest, OneTableOfWhatANodeGetsAndInWhichOrder)
{
    struct Case
    {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing; each one changes
        // only the lights and the node it is handed.
        void (*build)(HandMadeLights&, RenderNode&);
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"a lightmapped node gets no mixed-subtractive or baked light",
         [](HandMadeLights& l, RenderNode& node) {
             l.Add(kLightDirectional, 1.0f).bakeCategory = kLightBakeRealtime;
             l.Add(kLightDirectional, 2.0f).bakeCategory = kLightBakeMixedSubtractive;
             l.Add(kLightDirectional, 3.0f).bakeCategory = kLightBakeBaked;
             l.visible.directionalCount = 3;
             // The local light has index 3, after the three directional ones. Being
             // mixed-subtractive it is dropped as well, so only the realtime light 0 stays.
             l.Add(kLightPoint, 4.0f, Vector3f(0, 0, 1)).bakeCategory = kLightBakeMixedSubtractive;
             l.visible.onscreenCount[kVisiblePointLights] = 1;
             node.rendererData.lightmapIndex = 2;
         },
         {0}},
        {"an unlightmapped node gets them all, brightest first",
         [](HandMadeLights& l, RenderNode&) {
             l.Add(kLightDirectional, 1.0f).bakeCategory = kLightBakeRealtime;
             l.Add(kLightDirectional, 2.0f).bakeCategory = kLightBakeMixedSubtractive;
             l.Add(kLightDirectional, 3.0f).bakeCategory = kLightBakeBaked;
             l.visible.directionalCount = 3;
         },
         {2, 1, 0}},
        {"render mode 1 before mode 0 below 1000, mode 2 last",
         [](HandMadeLights& l, RenderNode&) {
             // The keys are 500 - 1000 = -500 for mode 2, 999 for mode 0 and 1 + 1000 = 1001 for
             // mode 1. Sorted from high to low that gives 2, 1, 0, the reverse of the order of
             // adding.
             l.Add(kLightDirectional, 500.0f).renderMode = 2;
             l.Add(kLightDirectional, 999.0f).renderMode = 0;
             l.Add(kLightDirectional, 1.0f).renderMode = 1;
             l.visible.directionalCount = 3;
         },
         {2, 1, 0}},
        {"a shadowed directional light counts sixteen times",
         [](HandMadeLights& l, RenderNode&) {
             l.Add(kLightDirectional, 10.0f);
             // With shadows the weight is 1 * 16 = 16, which beats the plain light's 10 although
             // that one is ten times brighter.
             l.Add(kLightDirectional, 1.0f).light->shadows.type = 1;
             l.visible.directionalCount = 2;
         },
         {1, 0}},
        {"a layer outside the mask and a point light out of reach give nothing",
         [](HandMadeLights& l, RenderNode& node) {
             l.Add(kLightDirectional, 1.0f).cullingMask = 1u << 3;
             l.visible.directionalCount = 1;
             // The light reaches from z 28 to 32 while the node ends at 0.5, so distance rules it
             // out; the directional light fails on its mask, bit 3 against layer 4.
             l.Add(kLightPoint, 1.0f, Vector3f(0, 0, 30), 2.0f);
             l.visible.onscreenCount[kVisiblePointLights] = 1;
             node.layer = 4;
         },
         {}},
        {"nearer local lights weigh more",
         [](HandMadeLights& l, RenderNode&) {
             // With range 10 the key is 1 / (1 + 25 * 64 / 100), about 0.06, at distance 8, and 1
             // / (1 + 25 * 4 / 100) = 0.5 at distance 2, so the second light comes first.
             l.Add(kLightPoint, 1.0f, Vector3f(0, 0, 8));
             l.Add(kLightPoint, 1.0f, Vector3f(0, 0, 2));
             l.visible.onscreenCount[kVisiblePointLights] = 2;
         },
         {1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandMadeLights lights;
        RenderNode node = MakeNode(Vector3f(0, 0, 0));
        // Must run before the node is pushed, since the queue gets the node as it is at that
        // moment.
        c.build(lights, node);
        RenderNodeQueue queue;
        queue.GetNodes().push_back(node);
        PerObjectLightLists lists;
        RunPerObjectLights(1, queue, lights.visible, lists);
        ASSERT_EQ(lists.objectLightOffsets.size(), 2u);
        EXPECT_EQ(LightsOfNode(lists, 0), c.expected);
        // These lights are counted as directional or onscreen, and neither kind may set the fading
        // bit.
        EXPECT_EQ(lists.objectLightOffsets[0] & kObjectLightFadingBit, 0u);
    }
}

TEST_F(PerObjectLightCullingTest, SortKeysFollowLuminanceDistanceShadowsAndRenderMode)
{
    HandMadeLights lights;
    VisibleLight& sun = lights.Add(kLightDirectional, 2.0f);
    sun.light->shadows.type = 1;
    // Luminance 2 times 16 for the shadows gives 32.
    EXPECT_FLOAT_EQ(ComputeObjectLightSortKey(sun, Vector3f(0, 0, 0)), 32.0f);
    VisibleLight& point = lights.Add(kLightPoint, 2.0f, Vector3f(0, 0, 0), 10.0f);
    point.renderMode = 1;
    // Squared distance 4 over squared range 100, times 25, makes the divisor 2. The key is thus 2
    // / 2 + 1000 = 1001.
    EXPECT_FLOAT_EQ(ComputeObjectLightSortKey(point, Vector3f(0, 0, 2)), 2.0f / (1.0f + 25.0f * 4.0f / 100.0f) + 1000.0f);
    point.renderMode = 2;
    // At distance zero the divisor is 1 and the luminance counts in full, so mode 2 gives 2 - 1000
    // = -998.
    EXPECT_FLOAT_EQ(ComputeObjectLightSortKey(point, Vector3f(0, 0, 0)), 2.0f - 1000.0f);
}

TEST_F(PerObjectLightCullingTest, SpotLightsReachOnlyWhatTheirConeHolds)
{
    HandMadeLights lights;
    VisibleLight& spot = lights.Add(kLightSpot, 1.0f);
    // Apex at the origin, shining along +z: the four far corners at z 10.
    const float half = 10.0f * 0.26794919f;
    // 0.26794919 is the tangent of 15 degrees, half the spot angle that Add sets, so the cone is
    // 2.68 wide to each side at z 10. The box replaces the wider one made from the range.
    spot.bounds = AABB(Vector3f(0, 0, 5), Vector3f(half, half, 5));
    // At z 2 the cone is only 0.54 wide to each side. A node at x 2.5 still touches the light's
    // box, so only the cone test can turn it away, while one at 0.3 with half size 0.1 ends at 0.4
    // and stays inside.
    const struct
    {
        Vector3f center;
        bool outside;
    } cases[] = {{Vector3f(0, 0, 5), false}, {Vector3f(0, 0, -5), true}, {Vector3f(2.5f, 0, 2), true}, {Vector3f(0.3f, 0, 2), false}};
    for (const auto& c : cases)
    {
        const RenderNode node = MakeNode(c.center, 0.1f);
        EXPECT_EQ(IsLightOutsideSpotForObject(spot, 1u, false, node.worldAABB, node.localAABB, node.worldMatrix), c.outside) << c.center.x << " "
                                                                                                                             << c.center.z;
    }
    const RenderNode inside = MakeNode(Vector3f(0, 0, 5), 0.1f);
    EXPECT_FALSE(IsLightOutsideSpotForObject(spot, 1u, true, inside.worldAABB, inside.localAABB, inside.worldMatrix)) << "realtime light";
    spot.bakeCategory = kLightBakeBaked;
    EXPECT_TRUE(IsLightOutsideSpotForObject(spot, 1u, true, inside.worldAABB, inside.localAABB, inside.worldMatrix)) << "lightmapped node";
    // Back to realtime first, so that the mask alone, 2 against the node's 1, can cause the last
    // rejection.
    spot.bakeCategory = kLightBakeRealtime;
    spot.cullingMask = 2u;
    EXPECT_TRUE(IsLightOutsideSpotForObject(spot, 1u, false, inside.worldAABB, inside.localAABB, inside.worldMatrix)) << "masked out";
}

TEST_F(PerObjectLightCullingTest, DeferredShadingLeavesOpaqueDeferredNodesEmptyUnlessTheyNeedForwardLights)
{
    Shader* shader = CreateRuntimeShader("Test/DeferredOpaque", 1);
    RuntimeShader* form = shader->GetParsedFormForChange();
    ASSERT_NE(form, nullptr);
    // This entry and queue 2000 make the shader count as opaque with a deferred pass. The cases
    // below then each change one condition around it.
    form->firstSubShaderForGroup[4] = 0;
    form->renderQueue = 2000;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process, so the value is put back at the end. The ASSERT
    // above stands before the change and cannot leave the caps altered by returning early.
    const int32_t savedMRTs = caps.maxMRTs;
    caps.maxMRTs = 8;

    const struct
    {
        const char* name;
        uint16_t lightmap;
        int32_t mrts;
        uint32_t probeUsage;
        int32_t customQueue;
        // Expected length of the node's list: 0 when the deferred pass lights the node, 1 when it
        // still needs the forward light.
        size_t lights;
    } cases[] = {
        {"opaque with a deferred pass", 0xffff, 8, 0, -1, 0},
        {"lightmapped on a device with 4 targets", 3, 4, 0, -1, 1},
        {"lightmapped on a device with 8 targets", 3, 8, 0, -1, 0},
        {"using light probes", 0xffff, 8, kLightProbeUsageBlendProbes, -1, 1},
        {"in a transparent queue", 0xffff, 8, 0, 3000, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.maxMRTs = c.mrts;
        SharedMaterialData* material = NewThreadShared<SharedMaterialData>(kMemTempJobAlloc, __FILE__, __LINE__);
        material->shader = shader;
        // A custom queue of -1 leaves the shader's own queue 2000 in force, while 3000 overrides
        // it and makes the node transparent.
        RenderNodeMaterial slot{material, c.customQueue};
        RenderNode node = MakeNode(Vector3f(0, 0, 0));
        node.rendererData.lightmapIndex = c.lightmap;
        node.rendererData.flags |= c.probeUsage << kRendererLightProbeUsageShift;
        node.materials = &slot;
        node.materialCount = 1;
        HandMadeLights lights;
        lights.Add(kLightDirectional, 1.0f);
        lights.visible.directionalCount = 1;
        {
            // The queue lives in an inner scope, so it is gone before the material below is
            // released.
            RenderNodeQueue queue;
            queue.GetNodes().push_back(node);
            PerObjectLightLists lists;
            RunPerObjectLights(3, queue, lights.visible, lists);
            EXPECT_EQ(LightsOfNode(lists, 0).size(), c.lights);
            RunPerObjectLights(1, queue, lights.visible, lists);
            // The node points at a slot on the stack. Clearing pointer and count means the queue
            // holds no materials when it is destroyed.
            queue.GetNodes()[0].materials = nullptr;
            queue.GetNodes()[0].materialCount = 0;
        }
        // Drops the reference from creating the material in this round of the loop.
        material->Release();
    }
    caps.maxMRTs = savedMRTs;
}

TEST_F(PerObjectLightCullingTest, FadingLightsSetBit31AndNodesWithoutLightsHaveEmptyRanges)
{
    HandMadeLights lights;
    lights.Add(kLightPoint, 1.0f, Vector3f(0, 0, 0), 3.0f);
    // Counting the light as offscreen instead of onscreen is the only thing that makes it a fading
    // one here.
    lights.visible.offscreenCount[kVisiblePointLights] = 1;
    RenderNodeQueue queue;
    queue.GetNodes().push_back(MakeNode(Vector3f(0, 0, 1)));
    queue.GetNodes().push_back(MakeNode(Vector3f(0, 0, 50)));
    queue.GetNodes().push_back(MakeNode(Vector3f(1, 0, 0)));
    PerObjectLightLists lists;
    RunPerObjectLights(1, queue, lights.visible, lists);
    // Three nodes and the closing entry. Without the flag the offsets are 0, 1, 1, 2: the node at
    // z 50 starts and ends at 1.
    ASSERT_EQ(lists.objectLightOffsets.size(), 4u);
    EXPECT_NE(lists.objectLightOffsets[0] & kObjectLightFadingBit, 0u);
    EXPECT_EQ(lists.objectLightOffsets[1] & kObjectLightFadingBit, 0u);
    EXPECT_TRUE(LightsOfNode(lists, 1).empty());
    EXPECT_NE(lists.objectLightOffsets[2] & kObjectLightFadingBit, 0u);
    EXPECT_EQ(LightsOfNode(lists, 0), (std::vector<int32_t>{0}));
    EXPECT_EQ(LightsOfNode(lists, 2), (std::vector<int32_t>{0}));
    // Compared without the mask, so the closing entry must carry no fading bit, even after a node
    // that has it.
    EXPECT_EQ(lists.objectLightOffsets[3], 2u);

    PerObjectLightLists none;
    HandMadeLights empty;
    JobFence fence;
    StartPerObjectLightCulling(1, queue, empty.visible, none, fence);
    // Without lights no job starts and the output stays untouched. A user of the lists has to
    // expect empty offsets, not a row of zeros.
    EXPECT_FALSE(fence.NamesGroup());
    EXPECT_TRUE(none.objectLightOffsets.empty());
}

TEST_F(PerObjectLightCullingTest, ListsOverManyBlocksAreRebasedInNodeOrder)
{
    HandMadeLights lights;
    // Luminance rises with the index, so brightest first means 9 down to 0 for each lit node.
    for (int i = 0; i < 10; ++i)
        lights.Add(kLightDirectional, static_cast<float>(i + 1));
    lights.visible.directionalCount = 10;
    RenderNodeQueue queue;
    for (int i = 0; i < 300; ++i)
    {
        RenderNode node = MakeNode(Vector3f(static_cast<float>(i), 0, 0));
        // Every third node lies on a layer no light lights.
        node.layer = i % 3 == 0 ? 5 : 0;
        queue.GetNodes().push_back(node);
    }
    // Mask 1 covers layer 0 only, which shuts out the nodes on layer 5.
    for (VisibleLight& light : lights.visible.lights)
        light.cullingMask = 1u;
    PerObjectLightLists lists;
    RunPerObjectLights(0, queue, lights.visible, lists);
    ASSERT_EQ(lists.objectLightOffsets.size(), 301u);
    // Running sum of the list lengths so far. A block whose offsets were left relative to its own
    // start would fall back below it. The raw offset is compared, so the fading bit must be clear
    // too.
    uint32_t expectedStart = 0;
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ(lists.objectLightOffsets[i], expectedStart) << i;
        const std::vector<int32_t> got = LightsOfNode(lists, i);
        if (i % 3 == 0)
            EXPECT_TRUE(got.empty());
        else
            ASSERT_EQ(got, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0})) << i;
        expectedStart += static_cast<uint32_t>(got.size());
    }
    // The 100 nodes with an index divisible by 3 get nothing; the other 200 get ten lights each.
    EXPECT_EQ(lists.objectLightOffsets[300], 2000u);
    EXPECT_EQ(lists.objectLights.size(), 2000u);
}
} // namespace PerObjectLightCullingTests
