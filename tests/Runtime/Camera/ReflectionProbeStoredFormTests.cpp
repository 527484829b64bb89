// The reflection probe's stored form: the type tree with its flags and its
// one alignment, the reset values as stored bytes, the version-1 intensity
// upgrade and the remap order.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Camera/ReflectionProbeTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace ReflectionProbeTesting
{
using ReflectionProbeStoredFormTest = ReflectionProbeTest;

TEST_F(ReflectionProbeStoredFormTest, TheTypeTreeListsTheFieldsWithTheirFlagsAndOneAlignment)
{
    ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(probe, 0, tree));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(std::string(tree.Root().Name()), "Base");
    // Names are gathered in tree order, so the comparisons below check the order of the fields as
    // well as which ones carry a flag.
    std::vector<std::string> fields;
    std::vector<std::string> notAnimatable, mathValues, alignedAfter;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        const std::string name = it.Name();
        fields.push_back(name + ":" + it.Type());
        const uint32_t flags = it.GetNode().m_MetaFlag;
        if (flags & kNotAnimatableFlag)
            notAnimatable.push_back(name);
        if (flags & kMathValueFlag)
            mathValues.push_back(name);
        if (flags & kAlignAfterFieldFlag)
            alignedAfter.push_back(name);
        // The loop walks the root's direct children and does not descend, so the one value inside
        // the bit field is looked at here.
        if (name == "m_CullingMask")
        {
            EXPECT_EQ(std::string(it.Children().Name()) + ":" + it.Children().Type(), "m_Bits:unsigned int");
        }
    }
    // The first two fields come from the behaviour, the other 23 from the probe. Their order is
    // the order of the stored bytes, so moving a field here goes with a change to the byte test
    // that follows.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Type:int", "m_Mode:int", "m_RefreshMode:int", "m_TimeSlicingMode:int",
        "m_Resolution:int", "m_UpdateFrequency:int", "m_BoxSize:Vector3f", "m_BoxOffset:Vector3f", "m_NearClip:float",
        "m_FarClip:float", "m_ShadowDistance:float", "m_ClearFlags:unsigned int", "m_BackGroundColor:ColorRGBA",
        "m_CullingMask:BitField", "m_IntensityMultiplier:float", "m_BlendDistance:float", "m_HDR:bool", "m_BoxProjection:bool",
        "m_RenderDynamicObjects:bool", "m_UseOcclusionCulling:bool", "m_Importance:SInt16", "m_CustomBakedTexture:PPtr<Texture>",
        "m_BakedTexture:PPtr<Texture>"};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(notAnimatable, (std::vector<std::string>{"m_Type", "m_Mode", "m_RefreshMode", "m_TimeSlicingMode", "m_UpdateFrequency"}));
    EXPECT_EQ(mathValues, (std::vector<std::string>{"m_BoxSize", "m_BoxOffset", "m_BackGroundColor"}));
    EXPECT_EQ(alignedAfter, (std::vector<std::string>{"m_Enabled", "m_Importance"})) << "the behaviour's and the probe's one";
}

TEST_F(ReflectionProbeStoredFormTest, TheResetValuesAreStoredInTableOrderAndReadBackByteForByte)
{
    ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
    probe->Reset();
    // Compared exactly, since the defaults are 8-bit colour values divided by 255; the decimal
    // checks further down allow for float rounding.
    EXPECT_EQ(probe->GetBackgroundColor().r, 49.0f / 255.0f);
    EXPECT_EQ(probe->GetBackgroundColor().g, 77.0f / 255.0f);
    EXPECT_EQ(probe->GetBackgroundColor().b, 121.0f / 255.0f);
    EXPECT_EQ(probe->GetBackgroundColor().a, 0.0f);
    EXPECT_FLOAT_EQ(probe->GetBackgroundColor().r, 0.19215687f);
    EXPECT_FLOAT_EQ(probe->GetBackgroundColor().b, 0.4745098f);

    // Built by hand from the field list, so a change in order, width or padding shows up as a byte
    // difference. The whole object comes to 140 bytes.
    StoredBytes expected;
    // A null reference takes 12 bytes, a 32-bit and a 64-bit zero. The enabled byte brings that to
    // 13, and the alignment pads it to 16.
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<uint8_t>(1).Align4(); // the behaviour: no game object, enabled
    expected.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0); // type, mode, refresh, time slicing
    expected.Put<int32_t>(128).Put<int32_t>(0);                            // resolution, update frequency
    expected.Put(10.0f).Put(10.0f).Put(10.0f).Put(0.0f).Put(0.0f).Put(0.0f);
    expected.Put(0.3f).Put(1000.0f).Put(100.0f).Put<uint32_t>(1);
    expected.Put(49.0f / 255.0f).Put(77.0f / 255.0f).Put(121.0f / 255.0f).Put(0.0f);
    expected.Put<uint32_t>(0xFFFFFFFFu).Put(1.0f).Put(1.0f);
    expected.Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(1); // HDR, box projection, dynamic objects, occlusion
    // The four flag bytes end at 112 and need no padding of their own. The importance ends at 114,
    // and the alignment moves the texture references to 116.
    expected.Put<int16_t>(1).Align4();
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(0).Put<int64_t>(0);
    EXPECT_EQ(WriteObjectBytes(*probe), expected.Bytes());

    // A second probe supplies bytes that differ from the first one's state, so reading them has to
    // change something. Writing them out again must give the same bytes, which also covers the
    // fields without a check of their own.
    ReflectionProbe* other = NewRegisteredObject<ReflectionProbe>();
    other->Reset();
    other->SetImportance(7);
    other->SetBoxOffset(Vector3f(1.0f, 2.0f, 3.0f));
    other->SetHDR(false);
    const std::vector<uint8_t> changed = WriteObjectBytes(*other);
    EXPECT_TRUE(ReadObjectBytes(*probe, changed));
    EXPECT_EQ(probe->GetImportance(), 7);
    EXPECT_EQ(probe->GetBoxOffset(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(WriteObjectBytes(*probe), changed);
}

TEST_F(ReflectionProbeStoredFormTest, VersionOneIntensitiesAreTakenIntoGammaSpace)
{
    RegisterSafeBinaryReadConversions();
    // Up to 1 the upgrade follows the sRGB curve: 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354. Above 1 it
    // is a plain power: 2^(1/2.2) = 1.370. A version 2 value is already in gamma space and must
    // come through unchanged, hence the zero tolerance.
    const struct
    {
        int16_t version;
        float stored;
        float expected;
        float tolerance;
    } cases[] = {{1, 0.5f, 0.7354f, 1e-4f}, {1, 2.0f, 1.370f, 1e-3f}, {2, 2.0f, 2.0f, 0.0f}};
    for (const auto& c : cases)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        // The stored tree holds the intensity and nothing else; the version on its root decides
        // whether the value is converted. Reset, called before the read, gives the remaining
        // fields defined values.
        tree.Open("Base", "ReflectionProbe", false, c.version).Leaf("m_IntensityMultiplier", "float", 4).Close();
        bytes.Put(c.stored);
        StoredLayoutReader reader(tree, bytes);
        ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
        probe->Reset();
        probe->VirtualTransfer(reader.Reader());
        EXPECT_NEAR(probe->GetIntensityMultiplier(), c.expected, c.tolerance) << c.version << " " << c.stored;
    }
}

TEST_F(ReflectionProbeStoredFormTest, TheRemapPassVisitsTheGameObjectThenBothTextures)
{
    ReflectionProbe* probe = MakeProbe("Remapped");
    Cubemap* custom = NewRegisteredObject<Cubemap>();
    Cubemap* baked = NewRegisteredObject<Cubemap>();
    probe->SetCustomBakedTexture(custom);
    probe->SetBakedTexture(baked);
    // Returns each id unchanged, so the pass leaves the probe's references as they were and merely
    // notes which field was being visited.
    struct Visit : GenerateIDFunctor
    {
        std::vector<std::string> fields;
        PPtrRemapTransfer* transfer = nullptr;
        int32_t MapInstanceID(int32_t id, uint32_t) override
        {
            fields.push_back(transfer->GetTopLevelFieldName());
            return id;
        }
    } visit;
    PPtrRemapTransfer remap(0, true);
    // The functor asks the transfer for the field name, so this pointer has to be set before the
    // probe is transferred; it is null until then.
    visit.transfer = &remap;
    remap.SetGenerateIDFunctor(&visit);
    probe->VirtualTransfer(remap);
    EXPECT_EQ(visit.fields, (std::vector<std::string>{"m_GameObject", "m_CustomBakedTexture", "m_BakedTexture"}));
}
} // namespace ReflectionProbeTesting
