/*
 * Checks the code that packs instance data into byte buffers by comparing its output, byte for
 * byte, with plain code that writes one value at a time. A list of world matrices, built from a
 * fixed seed, feeds the tests; it is copied into render nodes, and instance records then pick the
 * nodes in a shuffled order. The first test calls the matrix packer directly, while the last runs
 * a whole pack job over layouts set up through the batcher. Output and expectation start from the
 * same filler byte, so a write outside the intended ranges shows up as a difference.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/GfxDevice/InstancingPacking.h"
#include "Runtime/GfxDevice/InstancingPackingMatrices.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Math/Quaternion.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Runtime/Math/MathTestSupport.h"

namespace
{
constexpr int32_t kPackFloat = GpuProgramParameters::kValueFloat;

// World matrices of every kind the packer meets: rotated, scaled (mirrored,
// tiny, huge) and translated; general 4x4 ones; singular ones and a sweep
// of determinants across the singular limit; infinities and NaN.
std::vector<Matrix4x4f> VariedWorldMatrices()
{
    // All random draws come from the one generator below, so adding or removing a draw changes the
    // random matrices that follow it.
    std::vector<Matrix4x4f> matrices;
    TestRandom random(132);
    for (int i = 0; i < 300; ++i)
    {
        // The exponent spreads the x and y scales over several orders of magnitude. An exponent of
        // 2 gives 100, so x lies between -200 and 200 and y between 10 and 200; a negative x
        // mirrors.
        const float magnitude = std::pow(10.0f, random.Range(-4, 4));
        const Vector3f scale(magnitude * random.Range(-2, 2), magnitude * random.Range(0.1f, 2), random.Range(-3, 3));
        const Vector3f angles(random.Range(-7, 7), random.Range(-7, 7), random.Range(-7, 7));
        const Vector3f position(random.Range(-1e3f, 1e3f), random.Range(-5, 5), random.Range(-1e5f, 1e5f));
        Matrix4x4f m;
        m.SetTRS(position, EulerToQuaternion(angles, kOrderZXY), scale);
        matrices.push_back(m);
    }
    for (int i = 0; i < 100; ++i)
        matrices.push_back(random.Matrix(-3, 3));
    Matrix4x4f zero;
    std::memset(zero.m_Data, 0, sizeof(zero.m_Data));
    matrices.push_back(zero);
    Matrix4x4f flat = Matrix4x4f::identity;
    // One zero on the diagonal makes the determinant zero while the other entries stay ordinary,
    // unlike the all-zero matrix before it.
    flat.Get(1, 1) = 0.0f;
    matrices.push_back(flat);
    // d = s, so d * d runs across the 1e-25 limit.
    float s = std::sqrt(1e-25f);
    // Steps 64 floats down from the root, so the 128 steps up in the next loop reach the starting
    // value at i = 64 and the limit sits mid-sweep.
    for (int i = 0; i < 64; ++i)
        s = std::nextafter(s, 0.0f);
    for (int i = 0; i < 128; ++i, s = std::nextafter(s, 1.0f))
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 0) = s;
        // Gives the inverse a translation of -7 to get right, which also sets it apart from the
        // zeros of a singular result.
        m.Get(2, 3) = 7.0f;
        matrices.push_back(m);
    }
    const float specials[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e-30f};
    // Five values in three elements give 15 matrices and bring the list to 300 + 100 + 2 + 128 +
    // 15 = 545.
    for (float special : specials)
        for (int element : {0, 5, 13})
        {
            Matrix4x4f m = random.Matrix();
            m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
            m.Get(3, 3) = 1.0f;
            // Written last, so that the affine bottom row set above can't overwrite the special
            // value.
            m.m_Data[element] = special;
            matrices.push_back(m);
        }
    return matrices;
}

std::vector<RenderNode> NodesWithMatrices(const std::vector<Matrix4x4f>& matrices)
{
    // Node i holds matrix i, so a record's node index also serves as an index into the matrix
    // list.
    std::vector<RenderNode> nodes(matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i)
        nodes[i].worldMatrix = matrices[i];
    return nodes;
}

// The scalar inverse's bytes, zeros for a singular matrix.
void ScalarInverse(const Matrix4x4f& world, uint8_t* destination)
{
    Matrix4x4f inverse;
    // The return value isn't looked at: the 64 bytes are copied either way, so the expectation for
    // a singular matrix is what this call leaves in the output.
    InvertAffineMatrix(world, inverse);
    std::memcpy(destination, inverse.m_Data, 64);
}

// The first byte where a and b differ, -1 when none does.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return int64_t(i);
    // When one buffer is a prefix of the other, the shorter length counts as the first difference:
    // sizes 10 and 12 with equal first bytes give 10.
    return a.size() == b.size() ? -1 : int64_t(std::min(a.size(), b.size()));
}
} // namespace

// Comparing bytes rather than floats matters here: NaN never equals itself as a float, and 0
// equals -0, so a float comparison would fail on good output and miss a wrong sign.
TEST(PackInstanceWorldMatrices, WritesTheMatricesAndTheScalarInverseBitForBit)
{
    const std::vector<Matrix4x4f> matrices = VariedWorldMatrices();
    const std::vector<RenderNode> nodes = NodesWithMatrices(matrices);
    const uint32_t count = uint32_t(nodes.size());
    // Two records per instance; the instances visit the nodes out of order.
    std::vector<InstanceRecord> records(count * 2);
    // Only the even records name a node, matching the record step of 2 passed to the packer. A
    // packer that stepped by 1 would pick up the untouched odd ones.
    for (uint32_t k = 0; k < count; ++k)
        records[k * 2] = InstanceRecord::ForNode((k * 7) % count, 0);
    // As 7 is prime, a count that isn't a multiple of it makes k * 7 % count visit each node
    // exactly once. With a multiple of 7, only a seventh of the nodes would be reached.
    ASSERT_NE(count % 7, 0u);

    struct Case
    {
        const char* what;
        uint32_t instances;
        // Byte offsets of the first instance's matrices, and the step from one instance to the
        // next. A stride of 144 with matrices at 0 and 64 leaves 16 bytes per instance that must
        // keep the filler.
        size_t toWorldOffset, toObjectOffset, stride;
        bool toWorld;
    } cases[] = {
        {"all, interleaved as in a buffer", count, 0, 64, 144, true},
        {"inverse only, odd offset", count, 0, 4, 68, false},
        {"eight lanes, four lanes and one left", 13, 64, 0, 128, true},
        {"fewer than four", 3, 0, 64, 128, true},
        {"inverses overlapping the next instance's", 11, 0, 0, 40, false},
    };
    for (const Case& c : cases)
    {
        // The extra 128 bytes hold the last instance's matrices wherever the offsets put them, and
        // leave filler behind them. Three instances of stride 128 get 512 bytes, of which the last
        // write ends at 2 * 128 + 128 = 384.
        const size_t bytes = size_t(c.instances) * c.stride + 128;
        std::vector<uint8_t> packed(bytes, 0xCD);
        std::vector<uint8_t> expected(bytes, 0xCD);
        // Ascending order decides the overlapping case. With stride 40, instance 0 writes bytes 0
        // to 63 and instance 1 bytes 40 to 103, so bytes 40 to 63 must end up holding instance
        // 1's.
        for (uint32_t k = 0; k < c.instances; ++k)
        {
            const Matrix4x4f& world = nodes[records[k * 2].NodeIndex()].worldMatrix;
            if (c.toWorld)
                std::memcpy(&expected[c.toWorldOffset + k * c.stride], world.m_Data, 64);
            ScalarInverse(world, &expected[c.toObjectOffset + k * c.stride]);
        }
        // Left at its default when the case wants no world matrices; the packer must then write
        // inverses alone.
        InstanceMatrixTarget toWorld;
        if (c.toWorld)
            toWorld = {&packed[c.toWorldOffset], c.stride};
        PackInstanceWorldMatrices(nodes.data(), records.data(), 2, c.instances, toWorld, {&packed[c.toObjectOffset], c.stride});
        EXPECT_EQ(FirstDifference(packed, expected), -1) << c.what;
    }
}

TEST(PackInstanceWorldMatrices, TheSweepCrossesTheSingularLimit)
{
    // The determinant sweep above only guards the limit if it holds both kinds.
    int singular = 0;
    int invertible = 0;
    for (const Matrix4x4f& m : VariedWorldMatrices())
    {
        Matrix4x4f inverse;
        (InvertAffineMatrix(m, inverse) ? invertible : singular) += 1;
    }
    // The 64 sweep values below the starting root, the zero matrix and the flattened identity make
    // 66 when all are rejected, just over this bound.
    EXPECT_GT(singular, 64);
    EXPECT_GT(invertible, 64);
}

// Packed job buffers against writing each property in turn over all
// instances: a layout whose members never meet is written a run of
// instances at a time, an overlapping one property by property. The
// instances' blocks vary within runs, across a run's edge, or never (runs
// where every instance shares the value read last).
TEST(InstancingPacking, JobBuffersEqualWritingEachPropertyInTurn)
{
    const std::vector<Matrix4x4f> matrices = VariedWorldMatrices();
    ShaderPropertySheet material;
    material.SetVector(PropertyIDFromName("_PackColor"), Vector4f(1, 0.5f, 0.25f, 1));
    ShaderPropertySheet block;
    block.SetVector(PropertyIDFromName("_PackColor"), Vector4f(-3, 2, 1, 0));
    // The same numbers as the two vectors set above, kept as raw floats for building the expected
    // bytes. Both copies must change together.
    const float materialColor[4] = {1, 0.5f, 0.25f, 1};
    const float blockColor[4] = {-3, 2, 1, 0};

    struct Member
    {
        const char* name;
        uint8_t rows, columns;
        int32_t offset;
    };
    // Offsets and strides decide whether members meet. In the last case the inverse covers bytes
    // 64 to 127 of a 96-byte stride, so its last 32 bytes fall on the next instance's matrix, and
    // the colour at 16 lies inside its own instance's matrix.
    struct Case
    {
        const char* what;
        int32_t stride;
        Member members[3];
    } cases[] = {
        {"disjoint", 144, {{"quarn_ObjectToWorldArray", 4, 4, 0}, {"quarn_WorldToObjectArray", 4, 4, 64}, {"_PackColor", 1, 4, 128}}},
        {"disjoint, inverse first", 160,
         {{"_PackColor", 1, 4, 0}, {"quarn_WorldToObjectArray", 4, 4, 16}, {"quarn_ObjectToWorldArray", 4, 4, 96}}},
        {"disjoint, two floats of the vector", 136,
         {{"quarn_ObjectToWorldArray", 4, 4, 0}, {"quarn_WorldToObjectArray", 4, 4, 64}, {"_PackColor", 1, 2, 128}}},
        {"disjoint, no matrices (the second and third set nowhere)", 48,
         {{"_PackColor", 1, 4, 0}, {"_PackUnset", 1, 4, 16}, {"_PackUnsetToo", 1, 2, 32}}},
        {"each inverse overlaps the next matrix", 96,
         {{"quarn_ObjectToWorldArray", 4, 4, 0}, {"_PackColor", 1, 4, 16}, {"quarn_WorldToObjectArray", 4, 4, 64}}},
    };
    // Which instances (k, drawing node n) have the block; the others have none.
    struct Blocks
    {
        const char* what;
        // Takes both numbers because some patterns follow the node and others the position in the
        // batch, which is what places a change of block inside a run or on its edge at 64.
        bool (*hasBlock)(uint32_t k, uint32_t n);
    } blockCases[] = {
        {"every third node", [](uint32_t, uint32_t n) { return n % 3 == 0; }},
        {"no instance", [](uint32_t, uint32_t) { return false; }},
        {"every instance", [](uint32_t, uint32_t) { return true; }},
        {"from within the second run on", [](uint32_t k, uint32_t) { return k >= 70; }},
        {"from the second run on", [](uint32_t k, uint32_t) { return k >= 64; }},
    };
    // A first instance other than 0 shows that the job offsets its reads into the records, while
    // its output still starts at the beginning of the buffer.
    constexpr uint32_t kFirst = 5;
    // Over two runs of instances and a tail of every lane width.
    constexpr uint32_t kInstances = 150;
    std::vector<InstanceRecord> records(kFirst + kInstances);
    // Walks the matrix list from its end in steps of 7, wrapping round. With 545 matrices the 155
    // records name different nodes, so giving one instance a block can't give it to another;
    // record 5, the first one drawn, gets node 544 - 35 = 509.
    for (uint32_t k = 0; k < records.size(); ++k)
        records[k] = InstanceRecord::ForNode(uint32_t(matrices.size() - 1 - (k * 7) % matrices.size()), 0);
    for (const Blocks& b : blockCases)
        for (const Case& c : cases)
        {
            // Built afresh for each combination, since the blocks set below would otherwise carry
            // over into the next one.
            std::vector<RenderNode> nodes = NodesWithMatrices(matrices);
            for (uint32_t k = 0; k < kInstances; ++k)
                if (b.hasBlock(k, records[kFirst + k].NodeIndex()))
                    nodes[records[kFirst + k].NodeIndex()].propertyBlock = &block;
            GpuProgramParameters vertex;
            const int32_t size = c.stride * int32_t(kInstances);
            std::initializer_list<InstancingMemberSpec> members = {
                {c.members[0].name, kPackFloat, c.members[0].rows, c.members[0].columns, c.members[0].offset},
                {c.members[1].name, kPackFloat, c.members[1].rows, c.members[1].columns, c.members[1].offset},
                {c.members[2].name, kPackFloat, c.members[2].rows, c.members[2].columns, c.members[2].offset}};
            vertex.GetConstantBuffers().push_back(
                MakeInstancingBuffer("QuarnInstancing_Pack", size, {MakeInstancingStruct("PackArray", int32_t(kInstances), c.stride, members)}));
            InstancingBatcher batcher;
            InitializeInstancing(batcher, vertex);
            // Without all three properties the loop below would expect too little, and a member
            // that was dropped by the batcher could go unnoticed.
            ASSERT_EQ(batcher.GetProperties().size(), 3u) << c.what;

            // The 64 spare bytes take the overlapping layout's last inverse. It ends at 149 * 96 +
            // 128 = 14432, which is 32 bytes past the 14400 of the declared size.
            std::vector<uint8_t> packed(size_t(size) + 64, 0xCD);
            std::vector<uint8_t> expected(packed.size(), 0xCD);
            // Properties on the outside, instances on the inside: where members overlap, the later
            // property in the batcher's list wins, and swapping the loops would change the
            // expected bytes.
            for (const InstancedProperty& p : batcher.GetProperties())
                for (uint32_t k = 0; k < kInstances; ++k)
                {
                    const RenderNode& node = nodes[records[kFirst + k].NodeIndex()];
                    uint8_t* destination = &expected[p.offset + size_t(k) * p.stride];
                    if (p.builtin == kInstancingObjectToWorld)
                        std::memcpy(destination, node.worldMatrix.m_Data, 64);
                    else if (p.builtin == kInstancingWorldToObject)
                        ScalarInverse(node.worldMatrix, destination);
                    else if (p.name == PropertyIDFromName("_PackColor").index)
                        std::memcpy(destination, node.propertyBlock ? blockColor : materialColor, size_t(p.components) * 4);
                    else
                        std::memset(destination, 0, size_t(p.components) * 4);
                }

            InstancingPackJobData job;
            job.props = batcher.GetProperties();
            job.buffers.push_back(packed.data());
            job.firstInstance = kFirst;
            job.instanceCount = kInstances;
            job.nodes = nodes.data();
            job.records = records.data();
            job.material = &material;
            PackInstanceProperties(&job);
            // The job lives on the stack of this test, and packing must leave it with exactly one
            // reference.
            EXPECT_EQ(job.references.load(), 1) << c.what << ", block on " << b.what;
            EXPECT_EQ(FirstDifference(packed, expected), -1) << c.what << ", block on " << b.what;
        }
}
