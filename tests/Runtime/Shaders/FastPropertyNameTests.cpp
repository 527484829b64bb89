// The process-wide property names: texts of every id kind, the 28-bit hash
// and the lookup by hash.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Interned while the program loads, before the runtime starts the table.
struct StaticallyInternedName
{
    // Init runs here during static initialisation, before main and so before any test.
    explicit StaticallyInternedName(const char* text) { name.Init(text); }
    FastPropertyName name;
};
// Objects in one source file are initialised in the order they are defined, so the first name is
// interned before the second. The test of consecutive ids depends on that order.
StaticallyInternedName gStaticallyInternedFirst("_StaticallyInternedFirst");
StaticallyInternedName gStaticallyInternedSecond("_StaticallyInternedSecond");

// Sets the id directly and bypasses interning, so that ids without a text can be tried as well.
FastPropertyName NameWithID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// The top two bits of an id select its kind and the rest is an index within it. 0x40000000 + 120
// still has a text, while + 121 is past the end and gives "<noninit>", as do -1 and an unused
// dynamic id.
TEST(FastPropertyName, EveryIdKindAnswersItsText)
{
    struct Case
    {
        int32_t id;
        const char* text;
    };
    const Case cases[] = {
        {-1, "<noninit>"},
        {0, ""},
        {0x3FFFFFFF, "<noninit>"},
        {0x40000000 + 1, "quarn_LightColor1"},
        {0x40000000 + 75, "_Time"},
        {0x40000000 + 120, "quarn_HalfStereoSeparation"},
        {0x40000000 + 121, "<noninit>"},
        {static_cast<int32_t>(0x80000000u + 1), "quarn_MatrixV"},
        {static_cast<int32_t>(0x80000000u + 21), "<noninit>"},
        {static_cast<int32_t>(0xC0000000u + 9), "bump"},
        {static_cast<int32_t>(0xC0000000u + 26), "<noninit>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(NameWithID(c.id).GetName(), c.text) << std::hex << c.id;
}

TEST(FastPropertyName, InitInternsAndTheTextComesBack)
{
    FastPropertyName alias;
    // An alias shares the id of the built-in name, so the text that comes back is the built-in one
    // and not the text passed in.
    alias.Init("glstate_light1_diffuse");
    EXPECT_EQ(alias.index, 0x40000000 + 1);
    EXPECT_TRUE(alias.IsBuiltin());
    EXPECT_STREQ(alias.GetName(), "quarn_LightColor1");

    FastPropertyName dynamic;
    dynamic.Init("quarn_ObjectToWorld");
    EXPECT_GT(dynamic.index, 0);
    EXPECT_FALSE(dynamic.IsBuiltin());
    EXPECT_STREQ(dynamic.GetName(), "quarn_ObjectToWorld");
    EXPECT_EQ(PropertyNameFromString("quarn_ObjectToWorld"), dynamic.index);
    // Lookup is case-sensitive: the lower-case spelling is a different name.
    EXPECT_NE(PropertyNameFromString("quarn_objecttoworld"), dynamic.index);
    EXPECT_EQ(PropertyNameFromString(""), 0);
}

TEST(FastPropertyName, NamesInternedWhileLoadingGetTheirIdsAtStartUpInOrder)
{
    EXPECT_GT(gStaticallyInternedFirst.name.index, 0) << "\"\" holds 0";
    EXPECT_EQ(gStaticallyInternedSecond.name.index, gStaticallyInternedFirst.name.index + 1);
    EXPECT_STREQ(gStaticallyInternedSecond.name.GetName(), "_StaticallyInternedSecond");
    EXPECT_EQ(PropertyNameFromString("_StaticallyInternedFirst"), gStaticallyInternedFirst.name.index);
}

// The hash is the standard CRC-32 with its top four bits cleared, so 0xCBF43926 for "123456789"
// becomes 0x0BF43926.
TEST(FastPropertyName, TheHashIsTheZlibChecksumCutTo28Bits)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u & 0x0FFFFFFFu},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u & 0x0FFFFFFFu},
        {"a", 0xE8B7BE43u & 0x0FFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputePropertyNameHash(c.text), c.hash) << c.text;
}

TEST(FastPropertyName, LookupByHashFindsOnlyInternedTexts)
{
    // Starting from 5 shows that a failed lookup really writes -1 and does not leave the old id.
    // The probe text is only hashed, and must not be interned anywhere in the process.
    FastPropertyName found = NameWithID(5);
    FindPropertyNameByHash(found, ComputePropertyNameHash("_HashProbeNeverInterned"));
    EXPECT_EQ(found.index, -1);

    EXPECT_EQ(PropertyNameFromString("_Time"), 0x40000000 + 75);
    FindPropertyNameByHash(found, ComputePropertyNameHash("_Time"));
    EXPECT_EQ(found.index, 0x40000000 + 75);

    const int32_t dynamic = PropertyNameFromString("_HashProbeInterned");
    FindPropertyNameByHash(found, ComputePropertyNameHash("_HashProbeInterned"));
    EXPECT_EQ(found.index, dynamic);
}
} // namespace
