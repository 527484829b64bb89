// The deferred paths' object order key by key (with the legacy path's
// canvas sub-order), the sort against std::sort with the same order, the
// G-buffer stencil reference and the draw-state comparison's answers.
#include <algorithm>
#include <functional>
#include <random>
#include <vector>
#include "Runtime/Camera/RenderLoops/DeferredObjectSort.h"
#include "gtest/gtest.h"

namespace DeferredObjectSortTests
{
// Gives every object the same keys, so a test has to set only the ones it is about. The node index
// ties the object to its RenderNode, where the sort finds the lightmap, static batch and canvas
// values. Distances are negative, so a value closer to zero is nearer.
RenderObjectData MakeObject(uint32_t node)
{
    RenderObjectData o = {};
    o.nodeIndex = node;
    o.renderQueue = 2000;
    o.subShaderIndex = -1;
    o.sortingWord = 0xfffff000u;
    o.sortDistance = -10.0f;
    return o;
}

// Two objects with equal keys and a node for each. The indices 0 and 1 passed to MakeObject must
// match the positions in nodes, because the sort looks nodes up by index.
struct Pair
{
    RenderObjectData objects[2] = {MakeObject(0), MakeObject(1)};
    RenderNode nodes[2];
    RenderObjectData& a() { return objects[0]; }
    RenderObjectData& b() { return objects[1]; }
    RenderNode& na() { return nodes[0]; }
    RenderNode& nb() { return nodes[1]; }
};

// Which of a and b draws first; neither when the keys are equal.
enum Order
{
    kAFirst,
    kBFirst,
    kEqual,
};

// One row changes a fresh Pair and names the object that should come first. distanceSort turns on
// the coarse distance step after the queue, and canvasSubOrder turns on the last key, which the
// legacy path uses.
struct OrderCase
{
    const char* what;
    std::function<void(Pair&)> change;
    bool distanceSort;
    bool canvasSubOrder;
    Order order;
};

// Many rows also set a later key to favour the other object, so the result shows which key comes
// first and not just that a key counts.
TEST(DeferredObjectOrder, ObjectsGroupByKeysInTheirOrder)
{
    // The coarse distance step compares the top byte of the float. -1.0 and -1.5 both begin with
    // 0xBF, so the batch key decides between them; -10 begins with 0xC1 and -1e6 with 0xC9, so the
    // far object goes last before its batch key is looked at.
    const OrderCase cases[] = {
        {"all equal", [](Pair&) {}, true, true, kEqual},
        {"sorting key, unsigned", [](Pair& p) { p.a().sortingKey = -1; }, false, false, kBFirst},
        {"sorting key before queue", [](Pair& p) { p.a().sortingKey = 1; p.b().renderQueue = 1000; }, false, false, kBFirst},
        {"queue", [](Pair& p) { p.a().renderQueue = 1999; }, false, false, kAFirst},
        {"queue before distance", [](Pair& p) { p.a().renderQueue = 2001; p.a().sortDistance = -1.0f; }, true, false, kBFirst},
        // -1 and -2 share the top byte; -1e6 has a larger one and goes after.
        {"distance step, near first", [](Pair& p) { p.b().sortDistance = -1e6f; }, true, false, kAFirst},
        {"distance step off", [](Pair& p) { p.b().sortDistance = -1e6f; p.a().batchKey = 5; }, false, false, kBFirst},
        {"within one step: state first", [](Pair& p) { p.a().sortDistance = -1.0f; p.b().sortDistance = -1.5f; p.a().batchKey = 2; }, true, false,
         kBFirst},
        {"a static batch before others", [](Pair& p) { p.nb().rendererData.staticBatchSubMeshCount = 1; }, false, false, kBFirst},
        {"static batches: batch key", [](Pair& p) {
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             // A lightmap index of 0 would put a first, as the lightmap pair row shows for
             // ordinary objects. Here b wins, so static batches compare the batch key before the
             // lightmap.
             p.a().batchKey = 9;
             p.na().rendererData.lightmapIndex = 0;
         }, false, false, kBFirst},
        {"static batches: mesh", [](Pair& p) {
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             // The negative key goes ahead of the other node's default one.
             p.na().meshKey = -4;
         }, false, false, kAFirst},
        {"static batches: first sub-mesh", [](Pair& p) {
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             // The larger first sub-mesh puts a behind, although its instancing key of 7 would
             // have put it ahead.
             p.na().rendererData.staticBatchFirstSubMesh = 3;
             p.a().instancingKey = 7;
         }, false, false, kBFirst},
        {"static batches ignore distance", [](Pair& p) {
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             // For ordinary objects -20 against -10 would put a last. Between static batches it
             // leaves the two equal.
             p.a().sortDistance = -20.0f;
         }, false, false, kEqual},
        {"lightmap pair", [](Pair& p) { p.na().rendererData.lightmapIndex = 0; p.b().batchKey = 0; p.a().batchKey = 8; }, false, false, kAFirst},
        {"realtime lightmap is the high half", [](Pair& p) { p.na().rendererData.dynamicLightmapIndex = 0; p.na().rendererData.lightmapIndex = 3; }, false,
         false, kAFirst},
        {"batch key", [](Pair& p) { p.b().batchKey = 1u << 20; p.a().instancingKey = 0; p.b().instancingKey = 5; }, false, false, kAFirst},
        {"instancing key, larger first", [](Pair& p) { p.b().instancingKey = 5; }, false, false, kBFirst},
        {"sort distance, nearer first", [](Pair& p) { p.a().sortDistance = -12.0f; }, false, false, kBFirst},
        {"canvas sub-order off", [](Pair& p) { p.na().canvasSubOrder = 4; }, false, false, kEqual},
        {"canvas sub-order, larger first", [](Pair& p) { p.nb().canvasSubOrder = 4; }, false, true, kBFirst},
        {"canvas sub-order after distance", [](Pair& p) { p.nb().canvasSubOrder = 4; p.a().sortDistance = -9.0f; }, false, true, kAFirst},
        {"canvas sub-order also for static batches", [](Pair& p) {
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             p.na().canvasSubOrder = 1;
         }, false, true, kAFirst},
    };
    for (const OrderCase& c : cases)
    {
        Pair pair;
        c.change(pair);
        const DeferredSortSettings settings{pair.nodes, c.distanceSort, c.canvasSubOrder};
        const DeferredObjectLess less{&settings};
        // Asking in both directions tells a tie from an order: for kEqual both answers must be
        // false. It also catches a comparison that says true both ways, which std::sort does not
        // allow.
        EXPECT_EQ(less(pair.a(), pair.b()), c.order == kAFirst) << c.what;
        EXPECT_EQ(less(pair.b(), pair.a()), c.order == kBFirst) << c.what;
    }
}

// The table above checks single keys; this runs the whole sort over 3000 mixed objects. Both lists
// start as copies of the same objects and use the same comparison.
TEST(DeferredObjectOrder, TheSortGivesTheKeysOfStdSortOverAWholeList)
{
    // A fixed seed gives the same list on every run, so a failure can be repeated.
    std::mt19937 random(94);
    std::vector<RenderNode> nodes(3000);
    std::vector<RenderObjectData> objects;
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        RenderObjectData o = MakeObject(i);
        // Small ranges make many objects share a key, three queues and sixteen batch keys here, so
        // the later keys get to decide as well.
        o.renderQueue = static_cast<int16_t>(2000 + random() % 3);
        o.batchKey = (random() % 16) << 20;
        o.sortDistance = -static_cast<float>(random() % 5000);
        objects.push_back(o);
        nodes[i].rendererData.lightmapIndex = static_cast<uint16_t>(random() % 2 ? 0xFFFF : 0);
        // About one object in seven is a static batch, so the list mixes the two kinds, which the
        // comparison treats by different rules.
        nodes[i].rendererData.staticBatchSubMeshCount = static_cast<uint16_t>(random() % 7 == 0 ? 1 : 0);
        nodes[i].canvasSubOrder = static_cast<uint16_t>(random() % 4);
    }
    for (const bool legacy : {false, true})
    {
        const DeferredSortSettings settings{nodes.data(), true, legacy};
        std::vector<RenderObjectData> ours = objects, reference = objects;
        SortDeferredObjects(ours.data(), ours.size(), settings);
        std::sort(reference.begin(), reference.end(), DeferredObjectLess{&settings});
        ASSERT_TRUE(std::is_sorted(ours.begin(), ours.end(), DeferredObjectLess{&settings})) << legacy;
        // Equal entries may land in another order: compare the keys.
        const DeferredObjectLess less{&settings};
        // Being sorted is not enough, since a list with an object lost and another doubled could
        // be sorted too. Matching the reference's keys position by position rules out such a
        // change of keys.
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_TRUE(!less(ours[i], reference[i]) && !less(reference[i], ours[i])) << i;
    }
    // An empty list with a null pointer must be accepted and do nothing.
    SortDeferredObjects(nullptr, 0, DeferredSortSettings{nodes.data(), false, false});
}

// Bit 128 is always set, 64 is added for an object without a lightmap unless its probe mode rules
// it out, and the low four bits hold the layer. Probe mode 1 with layer bit 8 gives 128 + 64 + 8 =
// 200. A layer value of 0x30 leaves 192 unchanged: higher bits are dropped, which keeps them off
// bit 16, where the light pass marks volumes.
TEST(DeferredDrawState, TheStencilReferenceMarksGeometryUnlightmappedObjectsAndTheLayer)
{
    struct Case
    {
        int32_t probeMode;
        uint16_t lightmap;
        uint32_t layerBit;
        uint32_t reference;
    };
    const Case cases[] = {
        {0, 0xFFFF, 0, 192}, {1, 0xFFFE, 8, 200}, {2, 0xFFFF, 0, 128}, {0, 3, 4, 132}, {4, 0xFFFF, 1, 129}, {0, 0xFFFF, 0x30, 192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeDeferredStencilReference(c.probeMode, c.lightmap, c.layerBit), c.reference) << c.probeMode << " " << c.lightmap;
}

// The answer is a code for the first difference found, so most rows that change an early field
// also change a later one to prove the order.
TEST(DeferredDrawState, TheComparisonAnswersTheFirstDifferenceInItsOrder)
{
    // These provide distinct addresses for the materials and passes. The comparison looks at the
    // pointers alone, so nothing may be read through them.
    int material[2], pass[2];
    const auto* m0 = reinterpret_cast<const SharedMaterialData*>(&material[0]);
    const auto* m1 = reinterpret_cast<const SharedMaterialData*>(&material[1]);
    const auto* p0 = reinterpret_cast<const Pass*>(&pass[0]);
    const auto* p1 = reinterpret_cast<const Pass*>(&pass[1]);
    const DeferredDrawState base{m0, nullptr, p0, MakeDeferredDrawWord(2, false, false), 0xFFFFFFFFu, 192};
    struct Case
    {
        const char* what;
        std::function<void(DeferredDrawState&)> change;
        uint32_t answer;
    };
    // The layer bits row goes from 192 to 200, a difference in the low bits, and answers 8. The
    // last row goes from 192 to 128, a difference in bit 64, and answers 1. The lightmaps row
    // changes the layer bits too and still answers 14, so lightmaps are compared first.
    const Case cases[] = {
        {"equal", [](DeferredDrawState&) {}, 0},
        {"the shader is not compared", [](DeferredDrawState& s) { s.shader = reinterpret_cast<const Shader*>(&s); }, 0},
        {"material", [&](DeferredDrawState& s) { s.material = m1; s.pass = p1; s.word ^= kDeferredDrawWordOddNegativeScale; }, 3},
        {"pass", [&](DeferredDrawState& s) { s.pass = p1; s.word ^= kDeferredDrawWordOddNegativeScale; }, 4},
        {"handedness", [](DeferredDrawState& s) { s.word = MakeDeferredDrawWord(3, true, true); s.lightmaps = 0; }, 5},
        {"the reserved bit", [](DeferredDrawState& s) { s.word |= kDeferredDrawWordReserved | kDeferredDrawWordCrossFade; }, 6},
        {"cross-fade", [](DeferredDrawState& s) { s.word = MakeDeferredDrawWord(2, false, true); }, 1},
        {"sub-shader", [](DeferredDrawState& s) { s.word = MakeDeferredDrawWord(5, false, false); s.stencilReference = 193; }, 1},
        {"lightmaps", [](DeferredDrawState& s) { s.lightmaps = 0xFFFF0000u; s.stencilReference = 193; }, 14},
        {"layer bits", [](DeferredDrawState& s) { s.stencilReference = 200; }, 8},
        {"unlightmapped bit", [](DeferredDrawState& s) { s.stencilReference = 128; }, 1},
    };
    for (const Case& c : cases)
    {
        DeferredDrawState next = base;
        c.change(next);
        EXPECT_EQ(CompareDeferredDrawState(base, next), c.answer) << c.what;
    }
    // The top bit of a 16-bit sub-shader index is dropped: 0x9ABC goes into the word as 0x1ABC,
    // with the handedness flag added beside it.
    EXPECT_EQ(MakeDeferredDrawWord(0x9ABC, true, false), 0x1ABCu | kDeferredDrawWordOddNegativeScale);
}
} // namespace DeferredObjectSortTests
