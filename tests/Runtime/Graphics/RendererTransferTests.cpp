// The renderer's stored form: its 21 fields with their types and flags, the
// packed settings masked to their widths on read without touching the other
// bits of the flags word, a round trip of every field, and older layouts read
// by the tolerant reader.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/TestRenderer.h"

namespace RendererTransferTests
{
// The renderer class used here exists for tests and must be registered before any object of it can
// be created.
class RendererTransferTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { TestRenderer::RegisterClass(); }

    // Reads the bytes into a fresh renderer. The given flag bits are set before the read, so a
    // test can tell which bits the read replaces and which it leaves alone.
    static TestRenderer* Read(const std::vector<uint8_t>& bytes, uint32_t flagsBefore = 0)
    {
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        renderer->GetRendererData().flags |= flagsBefore;
        // EXPECT is used because the fatal ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(ReadObjectBytes(*renderer, bytes));
        return renderer;
    }
};

// Offsets in the written bytes: the game object reference (12 bytes), then the flag bytes.
constexpr size_t kCastShadowsByte = 13;
// After the 12-byte reference, byte 12 holds the enabled state, 13 shadow casting, 14 receiving,
// 15 the dynamic occludee, 16 motion vectors and 17 light probes, one byte each.
constexpr size_t kLightProbeUsageByte = 17;

TEST_F(RendererTransferTest, TheTypeTreeListsTheFieldsInOrderAndEndsAligned)
{
    TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*renderer, tree, sizeof(TestRenderer));

    const struct
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x41},
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "UInt8", 0},
        {"m_ReceiveShadows", "UInt8", 0x100},
        {"m_DynamicOccludee", "UInt8", 0x100},
        {"m_MotionVectors", "UInt8", 0},
        {"m_LightProbeUsage", "UInt8", 0},
        {"m_ReflectionProbeUsage", "UInt8", 0},
        {"m_RenderingLayerMask", "unsigned int", 0},
        {"m_RendererPriority", "int", 0},
        {"m_LightmapIndex", "UInt16", 0x800001},
        {"m_LightmapIndexDynamic", "UInt16", 0x800001},
        {"m_LightmapTilingOffset", "Vector4f", 0x800001},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", 0x800001},
        {"m_Materials", "vector", 0},
        {"m_StaticBatchInfo", "StaticBatchInfo", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
        {"m_ProbeAnchor", "PPtr<Transform>", 0},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0},
        {"m_SortingLayerID", "int", 0x800001},
        {"m_SortingLayer", "SInt16", 1},
        {"m_SortingOrder", "SInt16", 1},
    };
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TestRenderer");
    size_t index = 0;
    // The loop ends on a null iterator, so the last valid field is kept aside for the alignment
    // check that follows.
    TypeTreeIterator last;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        // Stops before the table is read past its end when the tree has too many fields; the count
        // check after the loop catches too few.
        ASSERT_LT(index, std::size(expected));
        SCOPED_TRACE(expected[index].name);
        EXPECT_STREQ(field.Name(), expected[index].name);
        EXPECT_STREQ(field.Type(), expected[index].type);
        // Alignment and child-alignment marks are the tree's own.
        EXPECT_EQ(field.GetNode().m_MetaFlag & ~0xC000u & ~0x200000u, expected[index].meta);
        last = field;
    }
    EXPECT_EQ(index, std::size(expected));
    ASSERT_FALSE(last.IsNull());
    EXPECT_NE(last.GetNode().m_MetaFlag & 0x4000u, 0u) << "an alignment follows m_SortingOrder";

    // The materials: "Array" of "data" references; the batch info's two members.
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        // The name is wrapped in a string so that its characters are compared, not the pointer.
        if (std::string(field.Name()) == "m_Materials")
        {
            const TypeTreeIterator array = field.Children();
            EXPECT_STREQ(array.Name(), "Array");
            // The element description is the second child of the array node, hence the step to the
            // next one.
            EXPECT_STREQ(array.Children().Next().Name(), "data");
            EXPECT_STREQ(array.Children().Next().Type(), "PPtr<Material>");
        }
        if (std::string(field.Name()) == "m_StaticBatchInfo")
        {
            EXPECT_STREQ(field.Children().Name(), "firstSubMesh");
            EXPECT_STREQ(field.Children().Type(), "UInt16");
            EXPECT_STREQ(field.Children().Next().Name(), "subMeshCount");
        }
    }
}

TEST_F(RendererTransferTest, PackedSettingsAreMaskedAndTheOtherFlagBitsKept)
{
    TestRenderer* source = NewRegisteredObject<TestRenderer>();
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    // The defaults are checked before the bytes are patched. If the layout shifted, the test would
    // stop here instead of changing some other field.
    ASSERT_EQ(bytes[kCastShadowsByte], 1);
    ASSERT_EQ(bytes[kLightProbeUsageByte], 1);
    // 7 is binary 111 and keeps its two low bits, giving 3; 9 is binary 1001 and comes back as 1,
    // its high bit dropped.
    bytes[kCastShadowsByte] = 7;
    bytes[kLightProbeUsageByte] = 9;
    bytes[kCastShadowsByte + 1] = 0xFE;
    // These are bits 19 to 31, set before the read to show that storing the settings does not
    // overwrite the whole flags word.
    const uint32_t foreign = 0xfff80000u;
    TestRenderer* read = Read(bytes, foreign);
    EXPECT_EQ(read->GetShadowCastingMode(), 3u);
    EXPECT_EQ(read->GetRendererData().GetLightProbeUsage(), 1u);
    EXPECT_FALSE(read->GetReceiveShadows()) << "0xFE keeps one bit: 0";
    EXPECT_EQ(read->GetFlags() & foreign, foreign) << "bits 19-31 are not the renderer's";
    // The kind shares the flags word but is not among the stored fields, so the read has to leave
    // it as the constructor set it.
    EXPECT_EQ(read->GetRendererKind(), TestRenderer::kKind);
}

TEST_F(RendererTransferTest, EveryFieldRoundTrips)
{
    TestRenderer* source = NewRegisteredObject<TestRenderer>();
    RendererData& data = source->GetRendererData();
    source->SetShadowCastingMode(kShadowCastingTwoSided);
    source->SetReceiveShadows(false);
    // Bits 10 to 14 are cleared first because the defaults there would mix with the new values.
    // Bits 11, 14, 15 and 16 are then set.
    data.flags = (data.flags & ~(0x1fu << 10)) | 2u << 10 | 2u << 13 | 3u << 15;
    data.renderingLayerMask = 0x81;
    data.rendererPriority = -4;
    // The two lightmap indices differ, as do the two scale and offset vectors below, so a mix-up
    // between the static and dynamic fields would show.
    data.lightmapIndex = 3;
    data.dynamicLightmapIndex = 7;
    data.lightmapScaleOffset = Vector4f(2, 3, 0.5f, 0.25f);
    data.dynamicLightmapScaleOffset = Vector4f(4, 5, 6, 7);
    source->SetMaterialCount(2);
    // Slot 0 stays empty on purpose: an empty slot must be stored and read as id 0, not skipped.
    source->SetMaterial(1234, 1);
    // A count of 2 fits the two materials, so clamping to the number of materials cannot alter it.
    source->SetStaticBatchInfo(3, 2);
    // Ids 77 and 88 belong to no object made here; the comparison is by id, so the targets need
    // not be loaded.
    source->SetStaticBatchRoot(PPtr<Transform>::FromInstanceID(77));
    source->SetProbeAnchor(PPtr<Transform>::FromInstanceID(88));
    source->SetSortingLayerValue(-2);
    source->SetSortingOrder(300);

    TestRenderer* read = Read(WriteObjectBytes(*source));
    const RendererData& got = read->GetRendererData();
    // The mask covers bits 6 to 18, the stored settings, and leaves out the kind below them and
    // the foreign bits above.
    EXPECT_EQ(got.flags & 0x7ffc0u, data.flags & 0x7ffc0u);
    EXPECT_EQ(got.renderingLayerMask, 0x81u);
    EXPECT_EQ(got.rendererPriority, -4);
    EXPECT_EQ(got.lightmapIndex, 3);
    EXPECT_EQ(got.dynamicLightmapIndex, 7);
    EXPECT_EQ(got.lightmapScaleOffset.w, 0.25f);
    EXPECT_EQ(got.dynamicLightmapScaleOffset.x, 4.0f);
    ASSERT_EQ(read->GetMaterialCount(), 2);
    EXPECT_EQ(read->GetMaterial(0), 0);
    EXPECT_EQ(read->GetMaterial(1), 1234);
    EXPECT_EQ(got.staticBatchFirstSubMesh, 3);
    EXPECT_EQ(got.staticBatchSubMeshCount, 2);
    EXPECT_EQ(read->GetStaticBatchRoot().GetInstanceID(), 77);
    EXPECT_EQ(read->GetProbeAnchor().GetInstanceID(), 88);
    EXPECT_EQ(read->GetSortingLayerValue(), -2);
    EXPECT_EQ(read->GetSortingOrder(), 300);

    // No materials: a count of 0 and nothing else.
    source->SetMaterialCount(0);
    const std::vector<uint8_t> empty = WriteObjectBytes(*source);
    EXPECT_EQ(Read(empty)->GetMaterialCount(), 0);
    // The source now has no materials and the renderer read earlier still has two. At 12 bytes for
    // each reference the sizes must differ by 24, which shows that an empty list writes no
    // elements.
    EXPECT_EQ(WriteObjectBytes(*source).size() + 2 * 12, WriteObjectBytes(*read).size());
}
// An older renderer layout: materials stored as plain instance ids and a
// batch record without its sub-mesh count.
struct OldStaticBatchInfo
{
    // The value differs from the 1 the renderer starts with, so a successful read of this member
    // can be seen.
    uint16_t firstSubMesh = 5;

    // The record keeps the current type name, so its missing member is the difference the reader
    // has to cope with.
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
    }
};

// Writes just two of the renderer's fields, under their current names, so that the reader can find
// them; all other fields are absent from the stored data.
struct OldRenderer
{
    dynamic_array<int32_t> materials{kMemTempAlloc};
    OldStaticBatchInfo batch;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(materials, "m_Materials");
        transfer.Transfer(batch, "m_StaticBatchInfo");
    }
};

// The stored id, offset so that the conversion is seen to have run.
bool ConvertStoredIDToMaterial(void* data, SafeBinaryRead& transfer)
{
    int32_t id = 0;
    // The stored element is a plain four-byte integer, so it is read at that size and then turned
    // into a reference.
    transfer.ReadStoredValue(&id, sizeof(id));
    *static_cast<PPtr<Material>*>(data) = PPtr<Material>::FromInstanceID(id + 1000);
    return true;
}

TEST_F(RendererTransferTest, OlderLayoutsConvertTheMaterialsAndKeepAMissingSubMeshCount)
{
    // The conversion is looked up by the stored type and the wanted type, and has to be registered
    // before the read that needs it.
    SafeBinaryRead::RegisterConversion("int", "PPtr<Material>", &ConvertStoredIDToMaterial);
    OldRenderer old;
    old.materials.push_back(11);
    old.materials.push_back(22);
    TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
    // The starting values differ from the stored ones: one material against two, and first
    // sub-mesh 1 against 5. The count of 9 has no stored counterpart.
    renderer->SetMaterialCount(1);
    renderer->SetStaticBatchInfo(1, 9);
    ReadOldLayoutTolerant(*renderer, old, "TestRenderer");
    ASSERT_EQ(renderer->GetMaterialCount(), 2);
    // 11 + 1000 = 1011: the offset proves that the value went through the conversion and was not
    // copied as raw bytes.
    EXPECT_EQ(renderer->GetMaterial(0), 1011);
    EXPECT_EQ(renderer->GetMaterial(1), 1022);
    EXPECT_EQ(renderer->GetRendererData().staticBatchFirstSubMesh, 5);
    EXPECT_EQ(renderer->GetRendererData().staticBatchSubMeshCount, 9) << "not stored: kept";

    // An empty stored array empties the renderer's.
    old.materials.clear();
    // The same renderer is read again while it still holds two materials, so a reader that skipped
    // empty arrays would leave them behind.
    ReadOldLayoutTolerant(*renderer, old, "TestRenderer");
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
}
} // namespace RendererTransferTests
