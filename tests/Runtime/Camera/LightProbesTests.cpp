// The light-probe asset: its stored form through every transfer (the bytes,
// the type tree, the tolerant reader) with the change notification each
// fires, the checks that keep inconsistent data from the search, the
// realtime coefficients' acceptance, the lightmap settings' reference, and
// render nodes sampling the asset.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "tests/Runtime/Camera/LightProbeTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace LightProbesTesting
{
using namespace LightProbeTesting;

// Builds one five-probe asset and passes it through each kind of transfer, then uses it the way
// lighting code does. StoredProbes plays two parts: MakeAsset turns it into a live LightProbes
// object, and Bytes() writes the same content by hand, so the serializer is compared with an
// independent layout. A test can spoil a StoredProbes before writing it, which gives streams that
// a consistent asset would not produce. The fixture counts change notifications in a global
// because the callback is a plain function; tests set it back to 0 before each stretch they
// measure.
int gChangedCount = 0;
void CountLightProbesChanged()
{
    // Every notification adds one, so a transfer that fires twice is caught as well as one that
    // does not fire.
    ++gChangedCount;
}

// What the stored form holds, written field by field as the format lays it
// out; counts of the occlusion arrays may differ from four.
struct StoredProbes
{
    // The defaults describe a well-formed asset; tests change single members to make a broken one.
    std::string name = "Probes";
    LightProbeData data;
    std::vector<SphericalHarmonicsL2> coefficients;
    std::vector<LightProbeOcclusion> occlusion;
    // Values stored per occlusion array; past four the extra values are 0.5, 7 and 3.
    int32_t occlusionValues = 4;

    StoredBytes Bytes() const
    {
        // The order of the Put calls is the format itself: a field moved, added or left out here
        // no longer matches what WriteObjectBytes produces. Padding is written only where the
        // format aligns.
        StoredBytes out;
        out.PutString(name);
        const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
        out.Put<int32_t>(int32_t(cells.size()));
        for (const Tetrahedron& t : cells)
        {
            for (int32_t index : t.indices)
                out.Put(index);
            for (int32_t neighbor : t.neighbors)
                out.Put(neighbor);
            // The matrix is stored row by row, twelve floats from e00 to e23. With four indices
            // and four neighbours a tetrahedron takes 80 bytes.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    out.Put(t.matrix.Get(row, column));
        }
        out.Align4();
        PutVectors(out, data.m_Tetrahedralization.m_HullRays);
        out.Put<int32_t>(int32_t(data.m_ProbeSets.size()));
        for (const ProbeSetIndex& set : data.m_ProbeSets)
            out.Put(set.m_Hash.u64[0]).Put(set.m_Hash.u64[1]).Put(set.m_Offset).Put(set.m_Size);
        out.Align4();
        PutVectors(out, data.m_Positions);
        // No padding follows the map, unlike the vectors around it.
        out.Put<int32_t>(int32_t(data.m_NonTetrahedralizedProbeSetIndexMap.size()));
        for (const ProbeSetHashIndex& pair : data.m_NonTetrahedralizedProbeSetIndexMap)
            out.Put(pair.first.u64[0]).Put(pair.first.u64[1]).Put(pair.second);
        out.Put<int32_t>(int32_t(coefficients.size()));
        for (const SphericalHarmonicsL2& sh : coefficients)
            for (float value : sh.sh)
                out.Put(value);
        out.Align4();
        out.Put<int32_t>(int32_t(occlusion.size()));
        // Each of the three arrays in a record carries its own count, and nothing is padded until
        // the last record is out. With four values a record takes 48 bytes, with six 66 and with
        // two 30, so a reader that assumes a fixed size loses its place at the second record.
        for (const LightProbeOcclusion& record : occlusion)
        {
            // Clamped to 0..4, the number of slots a record has in memory. A count of -1 is still
            // written as it stands, with no values after it.
            const int32_t kept = std::max(0, std::min(occlusionValues, 4));
            out.Put(occlusionValues);
            for (int i = 0; i < kept; ++i)
                out.Put(record.m_ProbeOcclusionLightIndex[i]);
            for (int i = 4; i < occlusionValues; ++i)
                out.Put<int32_t>(7);
            out.Put(occlusionValues);
            for (int i = 0; i < kept; ++i)
                out.Put(record.m_Occlusion[i]);
            for (int i = 4; i < occlusionValues; ++i)
                out.Put(0.5f);
            out.Put(occlusionValues);
            for (int i = 0; i < kept; ++i)
                out.Put(record.m_OcclusionMaskChannel[i]);
            for (int i = 4; i < occlusionValues; ++i)
                out.Put<int8_t>(3);
        }
        // One-byte channels can leave the array at an odd length: five records of 66 bytes make
        // 330, padded here to 332.
        out.Align4();
        return out;
    }

    static void PutVectors(StoredBytes& out, const dynamic_array<Vector3f>& vectors)
    {
        // The count is written first, so an empty vector is stored as four zero bytes.
        out.Put<int32_t>(int32_t(vectors.size()));
        for (const Vector3f& v : vectors)
            out.Put(v.x).Put(v.y).Put(v.z);
        out.Align4();
    }
};

// Probe p: SH coefficient i is p + 1 + i / 100; light 7 occluded by 0.1 (p + 1) in
// channel 0 at slot p % 4, except probe 4, which holds light 9 at 0.5 in channel 1.
StoredProbes MakeStoredProbes()
{
    StoredProbes stored;
    // The default options give cubic outer cells: cells 0 and 1 are inner, 2 to 7 outer, and the
    // probes number five.
    stored.data = MakeDoublePyramid();
    // The two sets cover the five probes without a gap: offset 0 with three, then offset 3 with
    // two. Two different 64-bit halves make a swap of halves or bytes visible.
    stored.data.m_ProbeSets.push_back(ProbeSetIndex{Hash128(0x1122334455667788ull, 0x99aabbccddeeff00ull), 0, 3});
    stored.data.m_ProbeSets.push_back(ProbeSetIndex{Hash128(3, 4), 3, 2});
    stored.data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetHashIndex{Hash128(8, 9), 1});
    for (int p = 0; p < 5; ++p)
    {
        SphericalHarmonicsL2 sh;
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            sh.sh[i] = float(p + 1) + float(i) / 100.0f;
        stored.coefficients.push_back(sh);
        LightProbeOcclusion record;
        // Probes 0 to 3 each use a different slot, so a lookup has to search by light index and
        // cannot rely on slot 0. Probe 4 wraps round to slot 0.
        const int slot = p % 4;
        // The slots not set here keep the record's defaults: light index -1, occlusion 1 and
        // channel -1.
        record.m_ProbeOcclusionLightIndex[slot] = p == 4 ? 9 : 7;
        record.m_Occlusion[slot] = p == 4 ? 0.5f : 0.1f * float(p + 1);
        record.m_OcclusionMaskChannel[slot] = p == 4 ? 1 : 0;
        stored.occlusion.push_back(record);
    }
    return stored;
}

class LightProbesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gChangedCount = 0;
        // Registered after the counter is cleared and removed in TearDown, so a later test does
        // not count twice.
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountLightProbesChanged);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountLightProbesChanged);
        // Drops the settings a test may have made through SetLightProbes before the base class
        // tears down the object model; otherwise the next test would not start without lightmap
        // settings.
        SetCurrentLightmapSettingsData(nullptr);
        ObjectModelTest::TearDown();
    }
    LightProbes* MakeAsset(const StoredProbes& stored)
    {
        LightProbes* probes = NewRegisteredObject<LightProbes>();
        probes->SetName(stored.name.c_str());
        dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
        coefficients.insert(coefficients.end(), stored.coefficients.data(), stored.coefficients.size());
        dynamic_array<LightProbeOcclusion> occlusion(kMemTempAlloc);
        occlusion.insert(occlusion.end(), stored.occlusion.data(), stored.occlusion.size());
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this function
        // has to return the asset.
        EXPECT_TRUE(probes->SetBakedData(stored.data, coefficients, occlusion));
        return probes;
    }
    static std::vector<uint8_t> TolerantRoundTrip(LightProbes& source, LightProbes& target, const std::vector<uint8_t>& bytes)
    {
        // The source supplies only the type tree, that is the layout; the values come from bytes,
        // which may hold something else. The result is the target written out again, so a caller
        // can compare it with the input.
        TypeTree tree(kMemTypeTree);
        BuildObjectTypeTree(source, tree, int32_t(sizeof(LightProbes)));
        ReadObjectTolerant(target, tree.Root(), bytes);
        return WriteObjectBytes(target);
    }
};

void Flatten(TypeTreeIterator node, const std::string& path, std::vector<std::string>& out)
{
    const std::string here = path + node.Name();
    // The flag is appended to the line, so a line without the suffix states that the node is not
    // aligned.
    const bool aligned = (node.GetNode().m_MetaFlag & kAlignAfterFieldFlag) != 0;
    out.push_back(here + ":" + node.Type() + (aligned ? " (aligned)" : ""));
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        Flatten(child, here + "/", out);
}

bool Lists(const std::vector<std::string>& lines, const std::string& line)
{
    // The whole line has to match: a wrong type or an unexpected alignment suffix fails just as a
    // missing node does.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(LightProbesTest, TheStoredFormIsWrittenInFieldOrderAndReadBackByteForByte)
{
    const StoredProbes stored = MakeStoredProbes();
    LightProbes* probes = MakeAsset(stored);
    // Building the asset may notify too, so counting starts after it.
    gChangedCount = 0;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*probes);
    EXPECT_EQ(bytes, stored.Bytes().Bytes());
    EXPECT_EQ(gChangedCount, 1) << "writing fires";

    LightProbes* binary = NewRegisteredObject<LightProbes>();
    EXPECT_TRUE(ReadObjectBytes(*binary, bytes));
    EXPECT_EQ(gChangedCount, 2) << "reading fires";
    EXPECT_STREQ(binary->GetName(), "Probes");
    EXPECT_EQ(binary->GetTetrahedronCount(), 8u);
    // Probe 4 uses slot 4 % 4 = 0 and is the only one that holds light 9.
    EXPECT_EQ(binary->GetBakedLightOcclusion()[4].m_ProbeOcclusionLightIndex[0], 9);
    // Writing the copy again also covers the fields that have no check of their own here.
    EXPECT_EQ(WriteObjectBytes(*binary), bytes);

    gChangedCount = 0;
    LightProbes* tolerant = NewRegisteredObject<LightProbes>();
    EXPECT_EQ(TolerantRoundTrip(*probes, *tolerant, bytes), bytes);
    EXPECT_EQ(gChangedCount, 3) << "the tree build, the tolerant read and the write each fire";

    gChangedCount = 0;
    PPtrRemapTransfer remap(0, true);
    probes->VirtualTransfer(remap);
    EXPECT_EQ(gChangedCount, 1) << "so does the remap pass";
}

TEST_F(LightProbesTest, TheTypeTreeNamesTheStoredTypes)
{
    LightProbes* probes = MakeAsset(MakeStoredProbes());
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*probes, tree, int32_t(sizeof(LightProbes)));
    EXPECT_STREQ(tree.Root().Type(), "LightProbes");
    std::vector<std::string> top;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        top.push_back(std::string(it.Name()) + ":" + it.Type());
    // Compared as a whole list, so an extra, missing or reordered top-level field fails. The
    // deeper nodes below are only looked up one by one.
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name:string", "m_Data:LightProbeData", "m_BakedCoefficients:vector", "m_BakedLightOcclusion:vector"}));

    std::vector<std::string> lines;
    Flatten(tree.Root(), "", lines);
    // Several entries name the last element of a fixed array, such as indices[3], bytes[15] and
    // sh[26], which shows that the array is listed to its end.
    const char* const expected[] = {
        "Base/m_Data/m_Tetrahedralization:ProbeSetTetrahedralization",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array:Array (aligned)",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data:Tetrahedron",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/indices[3]:int",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/neighbors[0]:int",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/matrix:Matrix3x4f",
        "Base/m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/matrix/e23:float",
        "Base/m_Data/m_Tetrahedralization/m_HullRays/Array:Array (aligned)",
        "Base/m_Data/m_Tetrahedralization/m_HullRays/Array/data:Vector3f",
        "Base/m_Data/m_ProbeSets/Array/data:ProbeSetIndex",
        "Base/m_Data/m_ProbeSets/Array/data/m_Hash:Hash128",
        "Base/m_Data/m_ProbeSets/Array/data/m_Hash/bytes[15]:UInt8",
        "Base/m_Data/m_ProbeSets/Array/data/m_Offset:int",
        "Base/m_Data/m_Positions/Array/data:Vector3f",
        "Base/m_Data/m_NonTetrahedralizedProbeSetIndexMap:map",
        "Base/m_Data/m_NonTetrahedralizedProbeSetIndexMap/Array:Array",
        "Base/m_Data/m_NonTetrahedralizedProbeSetIndexMap/Array/data:pair",
        "Base/m_Data/m_NonTetrahedralizedProbeSetIndexMap/Array/data/first:Hash128",
        "Base/m_Data/m_NonTetrahedralizedProbeSetIndexMap/Array/data/second:int",
        "Base/m_BakedCoefficients/Array/data:SphericalHarmonicsL2",
        "Base/m_BakedCoefficients/Array/data/sh[26]:float",
        "Base/m_BakedLightOcclusion/Array:Array (aligned)",
        "Base/m_BakedLightOcclusion/Array/data:LightProbeOcclusion",
        "Base/m_BakedLightOcclusion/Array/data/m_ProbeOcclusionLightIndex:staticvector",
        "Base/m_BakedLightOcclusion/Array/data/m_ProbeOcclusionLightIndex/Array/data:int",
        "Base/m_BakedLightOcclusion/Array/data/m_Occlusion/Array/data:float",
        "Base/m_BakedLightOcclusion/Array/data/m_OcclusionMaskChannel/Array:Array",
        "Base/m_BakedLightOcclusion/Array/data/m_OcclusionMaskChannel/Array/data:SInt8",
    };
    // Vectors align after their array; the map and the fixed arrays of four do not.
    for (const char* line : expected)
        EXPECT_TRUE(Lists(lines, line)) << line;
}

TEST_F(LightProbesTest, InconsistentDataKeepsNoTetrahedralization)
{
    // Bad values sit right at the limits: 5 is the first index past the five probes and 8 the
    // first neighbour past the eight cells. Occlusion and hull rays may be absent altogether, but
    // if present they need one entry per probe; coefficients are required.
    const struct
    {
        const char* what;
        void (*spoil)(StoredProbes&);
        bool consistent;
    } cases[] = {
        {"as made", [](StoredProbes&) {}, true},
        {"a first index below 0", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[0].indices[0] = -1; }, false},
        {"an index past the probes", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[1].indices[2] = 5; }, false},
        {"a fourth index past the probes", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = 5; }, false},
        {"any negative fourth index", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[2].indices[3] = -7; }, true},
        {"a neighbour past the cells", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[3].neighbors[1] = 8; }, false},
        {"a negative neighbour", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = -1; }, false},
        {"a coefficient set missing", [](StoredProbes& s) { s.coefficients.pop_back(); }, false},
        {"no coefficients", [](StoredProbes& s) { s.coefficients.clear(); }, false},
        {"an occlusion record missing", [](StoredProbes& s) { s.occlusion.pop_back(); }, false},
        {"no occlusion", [](StoredProbes& s) { s.occlusion.clear(); }, true},
        {"a hull ray missing", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_HullRays.pop_back(); }, false},
        {"no hull rays", [](StoredProbes& s) { s.data.m_Tetrahedralization.m_HullRays.clear(); }, true},
        {"no probes", [](StoredProbes& s) { s.data.m_Positions.clear(); s.coefficients.clear(); s.occlusion.clear(); }, false},
        {"six values per occlusion array", [](StoredProbes& s) { s.occlusionValues = 6; }, true},
        {"two values per occlusion array", [](StoredProbes& s) { s.occlusionValues = 2; }, true},
        {"a negative occlusion count", [](StoredProbes& s) { s.occlusionValues = -1; }, false},
    };
    const StoredProbes made = MakeStoredProbes();
    for (const auto& c : cases)
    {
        StoredProbes stored = MakeStoredProbes();
        c.spoil(stored);
        const std::vector<uint8_t> bytes = stored.Bytes().Bytes();
        // Both readers have to reach the same verdict on the same bytes, so each case runs twice
        // on a new object.
        for (bool tolerantRead : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << (tolerantRead ? ", tolerant" : ", binary"));
            ScopedLogCapture log;
            LightProbes* probes = NewRegisteredObject<LightProbes>();
            // Stays true for the tolerant read, whose helper reports no such result.
            bool wholeStream = true;
            if (tolerantRead)
            {
                // The layout comes from an unspoilt asset, so only the bytes carry the fault.
                // Being consistent, this asset adds no message to the log count below.
                LightProbes* shape = MakeAsset(made);
                TolerantRoundTrip(*shape, *probes, bytes);
            }
            else
                wholeStream = ReadObjectBytes(*probes, bytes);
            // Exactly one message for a refused asset, and none for a good one.
            EXPECT_EQ(log.CountContaining("do not fit their"), c.consistent ? 0u : 1u);
            EXPECT_EQ(probes->GetTetrahedronCount(), c.consistent ? 8u : 0u);
            // A refusal drops the rays together with the cells. For accepted data the stored
            // number is expected, which is 0 in the case without rays.
            EXPECT_EQ(probes->GetData().m_Tetrahedralization.m_HullRays.size(), c.consistent ? stored.data.m_Tetrahedralization.m_HullRays.size() : 0u);
            if (c.consistent)
            {
                EXPECT_TRUE(wholeStream) << "every stored value read or skipped";
                // The last probe's record comes out whole: the stream stayed in step.
                const dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusion();
                ASSERT_EQ(occlusion.size(), stored.occlusion.size());
                if (!occlusion.empty())
                {
                    const bool kept = stored.occlusionValues > 0;
                    EXPECT_EQ(occlusion[4].m_ProbeOcclusionLightIndex[0], kept ? 9 : -1);
                    EXPECT_EQ(occlusion[4].m_Occlusion[0], kept ? 0.5f : 1.0f);
                    // Probe 3 keeps its light in slot 3. With only two stored values that slot is
                    // not filled and stays at -1; with six, the first four are kept and the rest
                    // passed over.
                    EXPECT_EQ(occlusion[3].m_ProbeOcclusionLightIndex[3], stored.occlusionValues >= 4 ? 7 : -1) << "slot 3 beyond two values";
                    EXPECT_EQ(occlusion[3].m_OcclusionMaskChannel[3], stored.occlusionValues >= 4 ? 0 : -1);
                }
                EXPECT_EQ(probes->GetBakedCoefficients()[4].sh[26], stored.coefficients[4].sh[26]);
            }
        }
    }
}

TEST_F(LightProbesTest, RealtimeCoefficientsAreTakenForEveryProbeOrNone)
{
    LightProbes* probes = MakeAsset(MakeStoredProbes());
    LightProbes* empty = NewRegisteredObject<LightProbes>();
    const LightProbes::Coefficients five(5, SphericalHarmonicsL2{}, kMemTempAlloc);
    const LightProbes::Coefficients four(4, SphericalHarmonicsL2{}, kMemTempAlloc);
    const LightProbes::Coefficients none(kMemTempAlloc);
    // The rows run in order and build on each other: a refused buffer has to leave the one from an
    // earlier row in place. The empty asset has no probes, so only a buffer of size 0 or null fits
    // it.
    const struct
    {
        const char* what;
        LightProbes* asset;
        const LightProbes::Coefficients* buffer;
        bool taken;
        const LightProbes::Coefficients* after;
    } cases[] = {
        {"one per probe", probes, &five, true, &five},
        {"one short", probes, &four, false, &five},
        {"empty for five probes", probes, &none, false, &five},
        {"null while the asset has probes: the buffer is gone", probes, nullptr, true, nullptr},
        {"one per probe again", probes, &five, true, &five},
        {"empty for no probes", empty, &none, true, &none},
        {"more than none for no probes", empty, &four, false, &none},
        {"null for no probes", empty, nullptr, true, nullptr},
    };
    for (const auto& c : cases)
    {
        gChangedCount = 0;
        EXPECT_EQ(c.asset->SetRealtimeCoefficients(c.buffer), c.taken) << c.what;
        // Pointers are compared, not contents: the asset refers to the caller's buffer and makes
        // no copy, so the buffer has to live as long as it is set.
        EXPECT_EQ(c.asset->GetRealtimeCoefficients(), c.after) << c.what;
        // A refused buffer changes nothing and therefore must not notify.
        EXPECT_EQ(gChangedCount, c.taken ? 1 : 0) << c.what;
    }
}

TEST_F(LightProbesTest, TheLightmapSettingsReferenceTheAsset)
{
    EXPECT_EQ(GetLightProbes(), nullptr) << "no lightmap settings";
    LightProbes* probes = MakeAsset(MakeStoredProbes());
    SetLightProbes(probes);
    EXPECT_EQ(GetLightProbes(), probes);
    // Made private while another holder keeps the block: the copy keeps the reference.
    SharedLightmapSettingsData* held = GetCurrentLightmapSettingsData();
    // The test began without settings, so setting the asset has to create the block.
    ASSERT_NE(held, nullptr);
    // The extra reference makes the block shared. That forces the next call to copy it, and the
    // changed address proves that it did.
    held->Retain();
    EXPECT_NE(&MakeCurrentLightmapSettingsDataPrivate(), held);
    // Gives back the reference taken above; the check that follows reads the new private block.
    held->Release();
    EXPECT_EQ(GetLightProbes(), probes);
    SetLightProbes(nullptr);
    EXPECT_EQ(GetLightProbes(), nullptr);
    SetLightProbes(probes);
    DestroySingleObject(probes);
    EXPECT_EQ(GetLightProbes(), nullptr) << "a destroyed asset is no reference";
}

TEST_F(LightProbesTest, InterpolatedSHAndOcclusionOverTheFiveProbes)
{
    LightProbes* probes = MakeAsset(MakeStoredProbes());
    // All 27 values are 10, so with the scale of 0.5 set below the realtime part adds 5 to every
    // coefficient.
    const LightProbes::Coefficients realtime(5, [] {
        SphericalHarmonicsL2 sh;
        for (float& value : sh.sh)
            value = 10.0f;
        return sh;
    }(), kMemTempAlloc);
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&realtime));
    LightingSnapshotSource source;
    FillLightingSnapshotProbes(source, probes);
    source.realtimeProbeScale = 0.5f;
    LightingSnapshot snapshot;
    CaptureLightingSnapshot(snapshot, source);
    // Compared exactly: a realtime buffer sets no flag of its own.
    EXPECT_EQ(snapshot.flags, LightingSnapshot::kHasProbes | LightingSnapshot::kHasProbeSets);

    // Upper centre: (1 + 2 + 3 + 4) / 4 = 2.5 and (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25. In the lower
    // cell probe 4 replaces probe 3. It lacks light 7 and counts as unoccluded for that light,
    // (0.6 + 1) / 4 = 0.4, but adds 0 to channel 0 of the vector, 0.6 / 4 = 0.15. A channel that
    // no probe of the sample uses is 1.
    const struct
    {
        const char* what;
        Vector3f position;
        int32_t hint;
        // -1: interpolated at the position; else this probe alone.
        int32_t probe;
        int32_t giMode;
        float sh0, sh26;
        float light7, light9;
        Vector4f occlusion;
    } cases[] = {
        {"upper cell centre", {0.25f, 0.25f, 0.25f}, 0, -1, 2, 2.5f, 2.76f, 0.25f, 1.0f, {0.25f, 1, 1, 1}},
        {"lower cell centre", {0.25f, 0.25f, -0.25f}, 0, -1, 2, 2.75f, 3.01f, 0.4f, 0.875f, {0.15f, 0.125f, 1, 1}},
        {"the shared face from above", {0.25f, 0.25f, 0.0f}, 0, -1, 2, 1.75f, 2.01f, 0.175f, 1.0f, {0.175f, 1, 1, 1}},
        {"probe 4 alone", {0, 0, 0}, 0, 4, 2, 5.0f, 5.26f, 1.0f, 0.5f, {1, 0.5f, 1, 1}},
        {"ambient only: no probe SH", {0.25f, 0.25f, 0.25f}, 0, -1, 1, 0.0f, 0.0f, 0.25f, 1.0f, {0.25f, 1, 1, 1}},
        {"realtime only", {0.25f, 0.25f, 0.25f}, 0, -1, 3, 5.0f, 5.0f, 0.25f, 1.0f, {0.25f, 1, 1, 1}},
        {"baked and realtime", {0.25f, 0.25f, 0.25f}, 0, -1, 4, 7.5f, 7.76f, 0.25f, 1.0f, {0.25f, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightProbeSample sample;
        if (c.probe >= 0)
            MakeExplicitProbeSample(c.probe, sample);
        else
            ASSERT_TRUE(InterpolateLightProbes(snapshot, c.position, c.hint, sample));
        SphericalHarmonicsL2 sh;
        // The mode selects what is summed: 1 gives no probe light, 2 baked, 3 realtime and 4 both,
        // 2.5 + 5 = 7.5. Occlusion does not depend on it.
        GetSHForSample(snapshot, sample, c.giMode, sh);
        EXPECT_NEAR(sh.sh[0], c.sh0, 1e-5f);
        EXPECT_NEAR(sh.sh[26], c.sh26, 1e-5f);
        EXPECT_NEAR(GetProbeOcclusionForLight(snapshot, sample, 7), c.light7, 1e-6f);
        EXPECT_NEAR(GetProbeOcclusionForLight(snapshot, sample, 9), c.light9, 1e-6f);
        // Index -1 also marks an empty slot, so it must not match one; the answer is exactly 1.
        EXPECT_EQ(GetProbeOcclusionForLight(snapshot, sample, -1), 1.0f);
        const Vector4f occlusion = GetProbeOcclusion(snapshot, sample);
        EXPECT_NEAR(occlusion.x, c.occlusion.x, 1e-6f);
        EXPECT_NEAR(occlusion.y, c.occlusion.y, 1e-6f);
        EXPECT_EQ(occlusion.z, 1.0f);
        EXPECT_EQ(occlusion.w, 1.0f);
    }

    // A buffer that no longer fits the probes is not read.
    LightProbes::Coefficients shrunk = realtime;
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&shrunk));
    // Shortened after the asset accepted it. The asset still points at this buffer, so the size
    // has to be checked again when the source is filled.
    shrunk.pop_back();
    FillLightingSnapshotProbes(source, probes);
    EXPECT_EQ(source.realtimeProbes, nullptr);
    // Detaches the buffer before this local is destroyed; the asset would otherwise keep a pointer
    // to it during TearDown.
    ASSERT_TRUE(probes->SetRealtimeCoefficients(nullptr));
}

TEST_F(LightProbesTest, RenderNodesSampleTheAssetsCells)
{
    LightProbes* probes = MakeAsset(MakeStoredProbes());
    const LightProbeContext context{&probes->GetData()};
    RenderNode node;
    node.rendererData.flags |= kLightProbeUsageBlendProbes << kRendererLightProbeUsageShift;
    // The box is centred on the middle of the lower cell, where all four weights are 0.25.
    node.worldAABB = AABB(Vector3f(0.25f, 0.25f, -0.25f), Vector3f(0.1f, 0.1f, 0.1f));
    // Far past the eight cells, so the walk has to start again from cell 0 and cross the shared
    // face.
    int32_t hint = 99;
    BaseRenderer::FillRenderNodeLightingData(0, hint, -1, context, node);
    EXPECT_EQ(node.lightProbeCoordinates.tetrahedronIndex, 1);
    EXPECT_EQ(node.lightProbeCoordinates.isValid, 1);
    EXPECT_EQ(node.lightProbeCoordinates.weights[3], 0.25f);
    EXPECT_EQ(hint, 1) << "the cell found is the next hint";

    // Inconsistent probes give no cell.
    StoredProbes spoilt = MakeStoredProbes();
    // Four coefficient sets for five probes: the stream is still well formed and reads to its end,
    // but the asset keeps no cells.
    spoilt.coefficients.pop_back();
    LightProbes* broken = NewRegisteredObject<LightProbes>();
    {
        // Takes in the message that the refused data causes, which is expected here.
        ScopedLogCapture log;
        EXPECT_TRUE(ReadObjectBytes(*broken, spoilt.Bytes().Bytes()));
    }
    const LightProbeContext none{&broken->GetData()};
    // Cell 1 was valid for the other asset. The same node is used again too, so the -1 and 0 below
    // show that the old result is overwritten and not left standing.
    hint = 1;
    BaseRenderer::FillRenderNodeLightingData(0, hint, -1, none, node);
    EXPECT_EQ(node.lightProbeCoordinates.tetrahedronIndex, -1);
    EXPECT_EQ(node.lightProbeCoordinates.isValid, 0);
    EXPECT_EQ(hint, -1);
}
} // namespace LightProbesTesting
