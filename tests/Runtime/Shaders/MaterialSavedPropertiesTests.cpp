// Saved material values: their stored bytes (sorted by name, one byte image
// per map), the older key form, remapping, and how they meet property sheets.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"

namespace MaterialSavedPropertiesTests
{
// Helpers that send a sheet through the real transfers, so the tests compare stored bytes and not
// just values in memory.
class SavedPropertiesTest : public ShaderObjectsTest
{
protected:
    static std::vector<uint8_t> Write(QuarnPropertySheet& sheet)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The transfer writes into the array, so it is completed and destroyed in this inner
            // scope before the bytes are copied out.
            BinaryWriteTransfer transfer(0, bytes);
            transfer.Transfer(sheet, "m_SavedProperties");
            transfer.CompleteWriting();
        }
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static void Read(QuarnPropertySheet& sheet, const std::vector<uint8_t>& bytes)
    {
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        transfer.Transfer(sheet, "m_SavedProperties");
        // A failed read is reported without ending the test, so the checks of the caller still run
        // on whatever was read.
        EXPECT_FALSE(transfer.HasFailed());
    }
    // A stored sheet of m_Floats alone, keys in the form of the version.
    static void StoreFloats(StoredTreeBuilder& tree, StoredBytes& bytes, int16_t version, const std::vector<std::pair<std::string, float>>& floats)
    {
        tree.Open("Base", "QuarnPropertySheet", false, version);
        tree.Open("m_Floats", "map").OpenArray().Open("data", "pair");
        // Up to version 2 a key is a record holding one string; later it is the string itself. The
        // record adds no bytes of its own, so the loop below writes the same data for both
        // versions and only the tree differs.
        if (version <= 2)
            tree.Open("first", "FastPropertyName").String("name").Close();
        else
            tree.String("first");
        // The four closes end the pair, the array, the map and the base node, in that order.
        tree.Leaf("second", "float", 4).Close().Close().Close().Close();
        // The element count precedes the entries, as in every array of the stored form used here.
        bytes.Put(static_cast<int32_t>(floats.size()));
        for (const auto& [name, value] : floats)
            bytes.PutString(name).Put(value);
    }
};

TEST_F(SavedPropertiesTest, EachMapIsWrittenSortedByNameInItsByteImage)
{
    // _Zeta is interned first, so it has the lower id.
    QuarnPropertySheet sheet;
    // Set in the reverse of name order. Writing by id or by insertion would put _Zeta first,
    // whereas the expected bytes start with _Alpha.
    sheet.m_Floats.Set(Id("_Zeta"), 2.0f);
    sheet.m_Floats.Set(Id("_Alpha"), 1.0f);
    sheet.m_Colors.Set(Id("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    QuarnTexEnv env;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(0.5f, 0.0f);
    sheet.m_TexEnvs.Set(Id("_MainTex"), env);

    StoredBytes expected;
    // The maps follow in the order textures, floats, colours, each led by its count. A texture
    // entry is its name, a reference of an int32 and an int64 (both 0, as no texture is set), then
    // scale and offset.
    expected.Put<int32_t>(1).PutString("_MainTex").Put<int32_t>(0).Put<int64_t>(0).Put(2.0f).Put(3.0f).Put(0.5f).Put(0.0f);
    expected.Put<int32_t>(2).PutString("_Alpha").Put(1.0f).PutString("_Zeta").Put(2.0f);
    expected.Put<int32_t>(1).PutString("_Color").Put(0.25f).Put(0.5f).Put(0.75f).Put(1.0f);
    const std::vector<uint8_t> written = Write(sheet);
    EXPECT_EQ(written, expected.Bytes());

    QuarnPropertySheet read;
    Read(read, written);
    ASSERT_EQ(read.m_Floats.Size(), 2u);
    EXPECT_EQ(*read.m_Floats.Find(Id("_Zeta")), 2.0f);
    EXPECT_EQ(read.m_TexEnvs.Find(Id("_MainTex"))->m_Scale, Vector2f(2.0f, 3.0f));
    EXPECT_EQ(*read.m_Colors.Find(Id("_Color")), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
}

// The stored count is 2 but one entry remains, with 1.0: a later duplicate is read, so the stream
// stays aligned, and then dropped.
TEST_F(SavedPropertiesTest, OfTwoStoredEntriesOfOneNameTheFirstStays)
{
    StoredBytes bytes;
    // Every map must be present in this form, so the empty texture and colour maps are stored as a
    // count of 0.
    bytes.Put<int32_t>(0);
    bytes.Put<int32_t>(2).PutString("_Twice").Put(1.0f).PutString("_Twice").Put(2.0f);
    bytes.Put<int32_t>(0);
    QuarnPropertySheet read;
    Read(read, bytes.Bytes());
    ASSERT_EQ(read.m_Floats.Size(), 1u);
    EXPECT_EQ(*read.m_Floats.Find(Id("_Twice")), 1.0f);
}

// Reads the same two floats from a version 2 and a version 3 layout and expects equal results from
// both key forms.
TEST_F(SavedPropertiesTest, OldRecordKeysReadLikeStringKeys)
{
    const std::vector<std::pair<std::string, float>> floats = {{"_Gloss", 0.25f}, {"_Metal", 0.75f}};
    for (int16_t version : {2, 3})
    {
        SCOPED_TRACE(version);
        StoredTreeBuilder tree;
        StoredBytes bytes;
        StoreFloats(tree, bytes, version, floats);
        StoredLayoutReader layout(tree, bytes);
        QuarnPropertySheet read;
        // Set before the read: the stored tree describes m_Floats alone, so this colour shows
        // whether a missing map clears the old content.
        read.m_Colors.Set(Id("_KeptColor"), ColorRGBAf(1, 0, 0, 1));
        // The sheet's Transfer is called directly here, so the test itself opens and closes the
        // base node around it.
        layout.Reader().BeginTransfer("Base", "QuarnPropertySheet", nullptr, true);
        read.Transfer(layout.Reader());
        layout.Reader().EndTransfer();
        EXPECT_FALSE(layout.Reader().IsOutOfBounds());
        ASSERT_EQ(read.m_Floats.Size(), 2u);
        EXPECT_EQ(*read.m_Floats.Find(Id("_Gloss")), 0.25f);
        EXPECT_EQ(*read.m_Floats.Find(Id("_Metal")), 0.75f);
        EXPECT_NE(read.m_Colors.Find(Id("_KeptColor")), nullptr) << "an absent map keeps what it held";
    }
}

TEST_F(SavedPropertiesTest, RemappingVisitsOnlyTextures)
{
    // Records each id it is asked to map and returns the id plus one, so the test sees both what
    // was visited and whether the result was written back: 40 must become 41.
    struct Recorder : GenerateIDFunctor
    {
        int32_t MapInstanceID(int32_t instanceID, uint32_t) override
        {
            seen.push_back(instanceID);
            return instanceID + 1;
        }
        std::vector<int32_t> seen;
    } recorder;
    QuarnPropertySheet sheet;
    // The 7 here and in the colour would turn up in the recorded ids if plain numbers were taken
    // for references.
    sheet.m_Floats.Set(Id("_Gloss"), 7.0f);
    sheet.m_Colors.Set(Id("_Color"), ColorRGBAf(7, 7, 7, 7));
    QuarnTexEnv env;
    env.m_Texture = PPtr<Texture>::FromInstanceID(40);
    sheet.m_TexEnvs.Set(Id("_MainTex"), env);
    PPtrRemapTransfer transfer;
    transfer.SetGenerateIDFunctor(&recorder);
    transfer.Transfer(sheet, "m_SavedProperties");
    EXPECT_EQ(recorder.seen, std::vector<int32_t>{40});
    EXPECT_EQ(sheet.m_TexEnvs.Find(Id("_MainTex"))->m_Texture.GetInstanceID(), 41);
}

// Three saved entries meet a sheet that holds two floats. _Gloss matches by name and kind and is
// written; _Undeclared has no place in the sheet; _FloatNotColor exists there but as a float, so
// the saved colour is dropped.
TEST_F(SavedPropertiesTest, ApplyingWritesOnlyNamesTheSheetHoldsWithThatKind)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(Id("_Gloss"), 0.0f);
    sheet.SetFloat(Id("_FloatNotColor"), 0.0f);
    QuarnPropertySheet saved;
    saved.m_Floats.Set(Id("_Gloss"), 0.5f);
    saved.m_Floats.Set(Id("_Undeclared"), 1.0f);
    saved.m_Colors.Set(Id("_FloatNotColor"), ColorRGBAf(1, 1, 1, 1));
    saved.ApplyToSheet(sheet);
    EXPECT_EQ(*sheet.FindFloat(Id("_Gloss")), 0.5f);
    EXPECT_EQ(sheet.FindFloat(Id("_Undeclared")), nullptr);
    EXPECT_EQ(*sheet.FindFloat(Id("_FloatNotColor")), 0.0f);
    EXPECT_EQ(sheet.FindVector(Id("_FloatNotColor")), nullptr);
    // Still the two floats set above, so neither rejected entry was added under some other kind.
    EXPECT_EQ(sheet.GetPropertyCount(), 2);
}

// The sheet offers a texture with scale and offset and a float. The texture is new to the saved
// values and is copied; the float is already saved as 0.75 and must not fall back to the sheet's
// 0.25.
TEST_F(SavedPropertiesTest, MissingEntriesComeFromTheSheetOnce)
{
    ShaderPropertySheet sheet;
    FastTexturePropertyName mainTex(Id("_MainTex"));
    sheet.AddTexture(mainTex);
    sheet.SetTextureScaleOffset(mainTex, 2.0f, 3.0f, 0.5f, 0.0f);
    sheet.SetFloat(Id("_Gloss"), 0.25f);
    QuarnPropertySheet saved;
    saved.m_Floats.Set(Id("_Gloss"), 0.75f);
    EXPECT_TRUE(saved.AddMissingFromSheet(sheet));
    const QuarnTexEnv* env = saved.m_TexEnvs.Find(Id("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->m_Scale, Vector2f(2.0f, 3.0f));
    EXPECT_EQ(env->m_Offset, Vector2f(0.5f, 0.0f));
    // No texture was set on the sheet, so the new entry takes over scale and offset with a null
    // reference.
    EXPECT_EQ(env->m_Texture.GetInstanceID(), 0);
    EXPECT_EQ(*saved.m_Floats.Find(Id("_Gloss")), 0.75f) << "existing entries stay";
    EXPECT_EQ(saved.m_Colors.Size(), 0u) << "companion vectors are no colours";
    // The first call added what was missing, so a repeat finds nothing to add and says so through
    // its return value.
    EXPECT_FALSE(saved.AddMissingFromSheet(sheet));
}
} // namespace MaterialSavedPropertiesTests
