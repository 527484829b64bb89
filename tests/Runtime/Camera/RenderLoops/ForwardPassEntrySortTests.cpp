// The forward path's pass entries: which passes an object draws, the light
// block every object gets (also one without passes), the opaque and
// transparent orders key by key, and the introsort against std::sort.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <vector>
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace ForwardPassEntrySortTests
{
// The neutral object that the order cases start from. Two of these differ only in their node, so a
// case needs to set only the key it is about.
RenderObjectData MakeObject(uint32_t node)
{
    RenderObjectData o = {};
    o.nodeIndex = node;
    o.renderQueue = 2000;
    // -1 means that no sub-shader has been chosen yet.
    o.subShaderIndex = -1;
    // The upper 20 bits hold the sorting group and the lower 12 the order within it. With all
    // upper bits set the object belongs to no group.
    o.sortingWord = 0xfffff000u;
    // Distances are negative in front of the camera, so the greater value is the nearer one: -1 is
    // nearer than -10.
    o.sortDistance = -10.0f;
    return o;
}

// Two objects on two nodes, each with one pass entry; a case changes them and says which draws first.
struct Pair
{
    RenderObjectData objects[2] = {MakeObject(0), MakeObject(1)};
    RenderNode nodes[2];
    // The object index breaks the last tie, so the first entry wins whenever nothing else differs.
    // A key is therefore best shown to count by a change that puts the second entry first.
    ForwardPassEntry entries[2] = {{nullptr, 0, kForwardPassFirstOfObject}, {nullptr, 1, kForwardPassFirstOfObject}};
    RenderObjectData& a() { return objects[0]; }
    RenderObjectData& b() { return objects[1]; }
    RenderNode& na() { return nodes[0]; }
    RenderNode& nb() { return nodes[1]; }
};

struct OrderCase
{
    const char* what;
    std::function<void(Pair&)> change;
    // Whether the distance bucket is on; it goes into ForwardSortData.
    bool bucket;
    bool aFirst;
};

// Runs each case through one comparison type, in both directions. Exactly one direction must be
// true: two entries of different objects are never equal, which is what makes the sorted order
// unique.
template <class Less>
void ExpectOrders(const OrderCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // A new pair for each case, so no change carries over into the next.
        Pair pair;
        cases[i].change(pair);
        // The sort data only points at the pair's arrays and the comparison only at the sort data,
        // so both must live until the comparisons are done.
        ForwardSortData data{pair.objects, pair.nodes, cases[i].bucket};
        const Less less{&data};
        EXPECT_EQ(less(pair.entries[0], pair.entries[1]), cases[i].aFirst) << cases[i].what;
        EXPECT_EQ(less(pair.entries[1], pair.entries[0]), !cases[i].aFirst) << cases[i].what;
    }
}

TEST(ForwardPassEntryOrder, TheDistanceBucketIsOnForPerspectiveAndForTheDefaultWithoutHiddenSurfaceRemoval)
{
    struct Case
    {
        int32_t mode;
        bool hsr, on;
    };
    // Mode 0 is the default and follows the hardware flag; mode 1 turns the bucket on whatever the
    // flag says, and modes 2 and 3 leave it off.
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, true, true}, {2, false, false}, {3, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UseForwardDistanceBucket(c.mode, c.hsr), c.on) << c.mode << c.hsr;
    EXPECT_FALSE(GetGraphicsCaps().hasHiddenSurfaceRemovalGPU) << "only a PowerVR renderer sets it";
}

TEST(ForwardPassEntryOrder, OpaqueEntriesGroupByStateAndDrawNearOnesFirst)
{
    // Most rows change one key and expect the second entry first, against the object index. For
    // the sorting key, -1 read as unsigned is the largest value and goes last; a signed comparison
    // would put it first.
    const OrderCase cases[] = {
        {"all equal: object index", [](Pair&) {}, false, true},
        {"sorting key, unsigned", [](Pair& p) { p.a().sortingKey = -1; }, false, false},
        {"render queue", [](Pair& p) { p.a().renderQueue = 2001; }, false, false},
        {"first pass of its object", [](Pair& p) { p.entries[0].flags = 0; }, false, false},
        {"bucket on: near first before lightmaps",
         [](Pair& p) {
             // The first object is far away but has a lightmap index that would put it ahead. The
             // second, much nearer, still draws first, so the bucket is compared before the
             // lightmaps.
             p.a().sortDistance = -1000.0f;
             p.b().sortDistance = -1.0f;
             p.na().rendererData.lightmapIndex = 7;
         },
         true, false},
        {"bucket off: lightmaps first",
         [](Pair& p) {
             // The same objects with the bucket off: the lightmap index now decides before the
             // plain distance does, and the far object draws first.
             p.a().sortDistance = -1000.0f;
             p.b().sortDistance = -1.0f;
             p.na().rendererData.lightmapIndex = 7;
         },
         false, true},
        {"static batch before none",
         [](Pair& p) {
             // The batch key of 9 alone would send the first object back, so its win shows that
             // being in a static batch is compared earlier.
             p.na().rendererData.staticBatchSubMeshCount = 1;
             p.a().batchKey = 9;
         },
         false, true},
        {"both batched: batch key",
         [](Pair& p) {
             // Once both are batched the smaller batch key draws first, here 1 before 2.
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             p.a().batchKey = 2;
             p.b().batchKey = 1;
         },
         false, false},
        {"both batched: batch identifier, signed",
         [](Pair& p) {
             // Signed, -1 comes before 1. Read as unsigned it would be the largest value and the
             // order would turn round.
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             p.na().meshKey = -1;
             p.nb().meshKey = 1;
         },
         false, true},
        {"both batched: first sub-mesh",
         [](Pair& p) {
             // The other object's first sub-mesh stays at its default, which sorts before 3.
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             p.na().rendererData.staticBatchFirstSubMesh = 3;
         },
         false, false},
        {"both batched: pass index does not count",
         [](Pair& p) {
             // The low bits of the flags are the pass index. Pass 1 would go after pass 0 if it
             // were compared, as it is for objects outside a static batch in a later row; here the
             // object index decides.
             p.na().rendererData.staticBatchSubMeshCount = p.nb().rendererData.staticBatchSubMeshCount = 1;
             p.entries[0].flags |= 1;
         },
         false, true},
        {"lightmap pair, dynamic index high",
         [](Pair& p) {
             // With the dynamic index in the high part the first object's pair (5, 0) is smaller
             // than the second's (0, 1). Comparing the plain lightmap index first would give the
             // opposite order.
             p.na().rendererData.lightmapIndex = 5;
             p.na().rendererData.dynamicLightmapIndex = 0;
             p.nb().rendererData.lightmapIndex = 0;
             p.nb().rendererData.dynamicLightmapIndex = 1;
         },
         false, true},
        {"batch key", [](Pair& p) { p.a().batchKey = 1; }, false, false},
        {"pass index", [](Pair& p) { p.entries[0].flags |= 2; }, false, false},
        {"instancing key, descending", [](Pair& p) { p.b().instancingKey = 1; }, false, false},
        {"sort distance, nearer first", [](Pair& p) { p.b().sortDistance = -1.0f; }, false, false},
        {"canvas sub-order, descending", [](Pair& p) { p.nb().canvasSubOrder = 1; }, false, false},
    };
    ExpectOrders<ForwardOpaqueLess>(cases, std::size(cases));
}

TEST(ForwardPassEntryOrder, TransparentEntriesDrawFarOnesFirst)
{
    // Shares many keys with the opaque order but turns two of them round: the farther object goes
    // first (-100 before -10), and the canvas sub-order ascends. For sorting words, (1 << 12) | 1
    // goes before (1 << 12) | 2, as both are in group 1; with the upper bits all set the lower
    // bits are ignored.
    const OrderCase cases[] = {
        {"all equal: object index", [](Pair&) {}, false, true},
        {"sorting key, unsigned", [](Pair& p) { p.a().sortingKey = -1; }, false, false},
        {"render queue", [](Pair& p) { p.a().renderQueue = 3001; }, false, false},
        {"sort distance, farther first", [](Pair& p) { p.b().sortDistance = -100.0f; }, false, false},
        {"sorting word inside a group", [](Pair& p) { p.a().sortingWord = (1u << 12) | 2u; p.b().sortingWord = (1u << 12) | 1u; }, false,
         false},
        {"sorting words outside groups do not count", [](Pair& p) { p.a().sortingWord = 0xfffff001u; }, false, true},
        {"canvas sub-order, ascending", [](Pair& p) { p.na().canvasSubOrder = 1; }, false, false},
        {"same node: material index before batch key",
         [](Pair& p) {
             // Both objects now share node 0. Material 2 goes before material 4 although its batch
             // key of 9 is the larger one, so the material index is compared first.
             p.b().nodeIndex = 0;
             p.a().materialIndex = 4;
             p.b().materialIndex = 2;
             p.b().batchKey = 9;
         },
         false, false},
        {"first pass of its object", [](Pair& p) { p.entries[0].flags = 0; }, false, false},
        {"static batch before none", [](Pair& p) { p.nb().rendererData.staticBatchSubMeshCount = 1; }, false, false},
        {"lightmap pair", [](Pair& p) { p.nb().rendererData.lightmapIndex = 1; }, false, false},
        {"batch key", [](Pair& p) { p.a().batchKey = 1; }, false, false},
        {"pass index", [](Pair& p) { p.entries[0].flags |= 1; }, false, false},
        {"instancing key does not count", [](Pair& p) { p.b().instancingKey = 1; }, false, true},
    };
    ExpectOrders<ForwardTransparentLess>(cases, std::size(cases));
}

// Entries over objects with unique keys: any correct sort gives one order.
struct SortInput
{
    // Entries refer to objects by index and objects to nodes by index, so the three lists have to
    // be kept together and only the entries may be reordered.
    std::vector<RenderObjectData> objects;
    std::vector<RenderNode> nodes;
    std::vector<ForwardPassEntry> entries;
};

// Pattern 0 shuffles the keys, 1 leaves them ascending and 2 reverses them. The seed makes each
// shuffle repeatable.
SortInput MakeSortInput(size_t count, uint32_t seed, int pattern)
{
    SortInput input;
    // At least one node, even for an empty input.
    input.nodes.resize(std::max<size_t>(count, 1));
    std::mt19937 random(seed);
    std::vector<uint32_t> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = static_cast<uint32_t>(i);
    if (pattern == 0)
        std::shuffle(keys.begin(), keys.end(), random);
    else if (pattern == 2)
        std::reverse(keys.begin(), keys.end());
    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData o = MakeObject(static_cast<uint32_t>(i));
        // Queue and batch key together are unique for each key: 15 gives queue 2001 and batch key
        // 2, and no other key gives both. Many objects still share a queue, so the sort has to
        // look past a single key.
        o.renderQueue = static_cast<int16_t>(2000 + keys[i] % 7);
        o.batchKey = keys[i] / 7;
        input.objects.push_back(o);
        input.entries.push_back({nullptr, static_cast<uint32_t>(i), kForwardPassFirstOfObject});
    }
    return input;
}

TEST(ForwardPassEntrySort, TheIntrosortGivesStdSortsOrderOnTotallyOrderedInput)
{
    // Covers an empty list, a single entry, lengths around 32 and 64, and large lists.
    for (const size_t count : {0u, 1u, 2u, 31u, 32u, 64u, 65u, 1000u, 20000u})
    {
        for (const int pattern : {0, 1, 2})
        {
            SortInput input = MakeSortInput(count, static_cast<uint32_t>(count), pattern);
            // The bucket is on, but all objects have the same distance, so it never decides.
            const ForwardSortData data{input.objects.data(), input.nodes.data(), true};
            std::vector<ForwardPassEntry> expected = input.entries;
            // std::sort does not keep equal entries in place, so it can serve as the reference
            // only because no two entries here are equal.
            std::sort(expected.begin(), expected.end(), ForwardOpaqueLess{&data});
            // The last argument picks the opaque order and has to match the comparison type used
            // for the reference; the test with NaN distances passes false.
            SortForwardPassEntries(input.entries.data(), input.entries.size(), data, true);
            std::vector<uint32_t> got, want;
            for (size_t i = 0; i < count; ++i)
            {
                got.push_back(input.entries[i].objectIndex);
                want.push_back(expected[i].objectIndex);
            }
            EXPECT_EQ(got, want) << count << " entries, pattern " << pattern;
        }
    }
}

TEST(ForwardPassEntrySort, NaNDistancesGiveSomeOrderOfTheSameEntriesAndNoReadOutsideThem)
{
    // Every third distance becomes NaN. Comparisons with NaN are false both ways, so the entries
    // no longer have a consistent order, and std::sort could not be used for a reference.
    SortInput input = MakeSortInput(5000, 7, 0);
    for (size_t i = 0; i < input.objects.size(); i += 3)
        input.objects[i].sortDistance = std::nanf("");
    const ForwardSortData data{input.objects.data(), input.nodes.data(), true};
    SortForwardPassEntries(input.entries.data(), input.entries.size(), data, false);
    std::vector<uint32_t> indices;
    for (const ForwardPassEntry& entry : input.entries)
        indices.push_back(entry.objectIndex);
    // Only the set of entries can be checked. Sorted by object index they must read 0, 1, 2 and so
    // on; a lost, doubled or foreign entry breaks the row.
    std::sort(indices.begin(), indices.end());
    for (uint32_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i);
}

class ForwardPassEntryBuildTest : public CameraRenderTest
{
protected:
    // A shader of one sub-shader whose passes have these light modes, serving the pass group.
    Shader* MakeShader(std::initializer_list<int32_t> lightModes, int32_t group)
    {
        Shader* shader = CreateRuntimeShader("Forward", static_cast<int32_t>(lightModes.size()));
        RuntimeShader& form = *shader->GetParsedFormForChange();
        // Every group is cleared first, so the sub-shader serves only the one given. A negative
        // group leaves a shader that has passes but no sub-shader to choose.
        std::fill(std::begin(form.firstSubShaderForGroup), std::end(form.firstSubShaderForGroup), -1);
        if (group >= 0)
            form.firstSubShaderForGroup[group] = 0;
        int32_t index = 0;
        // Pass indices follow the order of the list, which the expected entry flags below rely on.
        for (int32_t mode : lightModes)
            form.GetSubShader(0).GetPass(index++)->state.passType = mode;
        return shader;
    }
};

TEST_F(ForwardPassEntryBuildTest, PassesAreChosenByLightModeLightmapAndTheMaterialsDisabledModes)
{
    SharedMaterialData* material = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    struct Case
    {
        int32_t lightMode;
        uint32_t flags;
        bool lightmapped, vertexLit, pixelLights, softVegetation, disableForwardAdd, drawn;
    };
    // Forward add needs pixel lights and is dropped when the material disables it, while forward
    // base is untouched by that. On the vertex-lit path the lightmap picks between the two vertex
    // modes, and forward base is not drawn. A pass marked for soft vegetation is drawn only with
    // that setting on.
    const Case cases[] = {
        {kPassTypeAlways, 0, false, false, false, true, false, true},
        {kPassTypeForwardBase, 0, false, false, false, true, false, true},
        {kPassTypeForwardAdd, 0, false, false, false, true, false, false},
        {kPassTypeForwardAdd, 0, false, false, true, true, false, true},
        {kPassTypeForwardAdd, 0, false, false, true, true, true, false},
        {kPassTypeForwardBase, 0, false, false, false, true, true, true},
        {kPassTypeVertex, 0, false, false, false, true, false, false},
        {kPassTypeVertex, 0, false, true, false, true, false, true},
        {kPassTypeVertex, 0, true, true, false, true, false, false},
        {kPassTypeVertexLM, 0, true, true, false, true, false, true},
        {kPassTypeForwardBase, 0, false, true, false, true, false, false},
        {kPassTypeForwardBase, kPassOptionSoftVegetation, false, false, false, false, false, false},
        {kPassTypeForwardBase, kPassOptionSoftVegetation, false, false, false, true, false, true},
    };
    const ShaderTagID forwardAdd = ShaderTags::TagNameToId("FORWARDADD");
    for (const Case& c : cases)
    {
        // One material serves all cases, so the list of disabled passes must be emptied before
        // each.
        material->disabledPassIDs.clear();
        if (c.disableForwardAdd)
            material->disabledPassIDs.push_back(forwardAdd);
        EXPECT_EQ(IsForwardPassApplicable(c.softVegetation, c.flags, c.lightMode, c.lightmapped, c.vertexLit, c.pixelLights, *material), c.drawn)
            << "light mode " << c.lightMode << " lightmapped " << c.lightmapped << " vertex lit " << c.vertexLit;
    }
    material->Release();
}

// Stands in for the real light block writer with a fixed size of eight bytes, so offsets can be
// read as block counts: 8 is the start of the second block.
int32_t AppendEightByteBlock(void*, uint32_t, uint8_t, dynamic_array<uint8_t>& blocks)
{
    for (int i = 0; i < 8; ++i)
        blocks.push_back(0);
    return 1;
}

TEST_F(ForwardPassEntryBuildTest, AnObjectWithoutPassesStillGetsItsLightBlockOffset)
{
    // Three kinds of object: one with two usable passes and a shadow caster, one whose shader
    // serves no group, and one with only vertex-lit passes.
    Shader* forward = MakeShader({kPassTypeForwardBase, kPassTypeForwardAdd, kPassTypeShadowCaster}, 2);
    Shader* none = MakeShader({kPassTypeForwardBase}, -1);
    Shader* vertexLit = MakeShader({kPassTypeVertex, kPassTypeVertexLM}, 0);
    SharedMaterialData* material = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    RenderNodeMaterial slot{material, 2000};
    RenderNode nodes[1];
    nodes[0].materials = &slot;
    nodes[0].materialCount = 1;
    dynamic_array<RenderObjectData> objects(kMemTempAlloc);
    // All three objects use node 0 and so share one material; only their shaders differ.
    for (Shader* shader : {forward, none, vertexLit})
    {
        RenderObjectData o = MakeObject(0);
        o.shader = shader;
        objects.push_back(o);
    }
    // The caller's own copy of the objects. The build must write the chosen sub-shader there as
    // well as into its working list.
    RenderObjectData caller[3] = {objects[0], objects[1], objects[2]};
    dynamic_array<uint32_t> offsets(kMemTempAlloc);
    dynamic_array<uint8_t> blocks(kMemTempAlloc);
    dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
    ForwardPassEntryBuildSettings settings;
    settings.writeLightBlock = &AppendEightByteBlock;
    EXPECT_FALSE(BuildForwardPassEntries(objects, caller, nodes, settings, offsets, blocks, entries));

    // Two blocks for three objects: the first starts at 0, the object without passes records the
    // current end, 8, and the third object's block starts at that same place.
    EXPECT_EQ(std::vector<uint32_t>(offsets.begin(), offsets.end()), (std::vector<uint32_t>{0, 8, 8}));
    EXPECT_EQ(blocks.size(), 16u);
    // The shadow caster pass makes no entry, so the forward object contributes two and the
    // vertex-lit one a single entry.
    ASSERT_EQ(entries.size(), 3u);
    const uint32_t several = kForwardPassFirstOfObject | kForwardPassObjectHasSeveral;
    EXPECT_EQ(entries[0].objectIndex, 0u);
    EXPECT_EQ(entries[0].flags, several | (kPassTypeForwardBase << 8));
    // The flags carry the pass index in the low bits and the light mode from bit 8 up. This is
    // pass 1 of its object, so the first-of-object bit is missing.
    EXPECT_EQ(entries[1].flags, kForwardPassObjectHasSeveral | (kPassTypeForwardAdd << 8) | 1u);
    EXPECT_EQ(entries[2].objectIndex, 2u);
    // Of its two passes only the one for objects without a lightmap applies, so the bit for
    // several passes stays clear.
    EXPECT_EQ(entries[2].flags, kForwardPassFirstOfObject | (kPassTypeVertex << 8)) << "the vertex-lit object is not lightmapped";
    EXPECT_EQ(caller[0].subShaderIndex, 0);
    EXPECT_EQ(caller[1].subShaderIndex, -1) << "nothing chosen";
    EXPECT_EQ(objects[2].subShaderIndex, 0);

    settings.forceVertexLit = true;
    // The first build stored its choice in the object. Resetting it makes the second build choose
    // again, under the vertex-lit setting.
    objects[0].subShaderIndex = -1;
    // No caller's copy is passed this time, which the build must accept. The output lists still
    // hold the first results; three offsets starting at 0 again show that they are begun afresh.
    BuildForwardPassEntries(objects, nullptr, nodes, settings, offsets, blocks, entries);
    EXPECT_EQ(std::vector<uint32_t>(offsets.begin(), offsets.end()), (std::vector<uint32_t>{0, 0, 0}))
        << "forced vertex lit, the forward-only shader has nothing; the vertex-lit object keeps its chosen sub-shader";
    material->Release();
}
} // namespace ForwardPassEntrySortTests
