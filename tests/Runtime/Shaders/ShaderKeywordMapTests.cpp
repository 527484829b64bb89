/*
 * Checks how keyword texts are turned into bit indices and what happens when the indices run out.
 * The global map hands out 0 to 255 and a shader's local map 256 to 319, so one keyword set can
 * hold bits of both. The global map is shared by the whole process, so the tests that fill it
 * reset it before and after, while local maps live and die with a test. Reports of a full map are
 * remembered per text and have to be cleared as well.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST(ShaderKeywordMap, NamesGetIndicesInOrderOfFirstUse)
{
    ResetGlobalKeywordMap();
    // The built-in keywords and those engine code made at start-up.
    const uint32_t startUp = GetGlobalKeywordCount();
    // Indices are handed out without gaps from 0, so the number of keywords is also the next free
    // index.
    const int32_t first = static_cast<int32_t>(startUp);
    ASSERT_GE(startUp, 33u);
    EXPECT_EQ(-1, FindGlobalKeywordIndex("FOG_LINEAR_ISH"));
    EXPECT_EQ(first, GetOrCreateGlobalKeywordIndex("FOG_LINEAR_ISH"));
    EXPECT_EQ(first + 1, GetOrCreateGlobalKeywordIndex("SHADOWS_SCREEN_ISH"));
    EXPECT_EQ(first, GetOrCreateGlobalKeywordIndex("FOG_LINEAR_ISH"));
    EXPECT_EQ(first + 1, FindGlobalKeywordIndex("SHADOWS_SCREEN_ISH"));
    // Empty and null texts get -1 and no entry, so the count below has grown by the two real
    // keywords alone.
    EXPECT_EQ(-1, GetOrCreateGlobalKeywordIndex(""));
    EXPECT_EQ(-1, GetOrCreateGlobalKeywordIndex(nullptr));
    EXPECT_EQ(startUp + 2, GetGlobalKeywordCount());
    ResetGlobalKeywordMap();
    EXPECT_EQ(startUp, GetGlobalKeywordCount()) << "the keywords of start-up stay";
    EXPECT_EQ(-1, FindGlobalKeywordIndex("FOG_LINEAR_ISH"));
    // The reset frees the index for the next new text: it belonged to "FOG_LINEAR_ISH" before. An
    // index kept across a reset may therefore mean another keyword.
    EXPECT_EQ(first, GetOrCreateGlobalKeywordIndex("SHADOWS_SCREEN_ISH"));
    ResetGlobalKeywordMap();
}

// The lookups are case-sensitive, so "spot" is not "SPOT". A text that is not found gives -1, and
// asking for the type of -1 is allowed and gives 0.
TEST(ShaderKeywordMap, BuiltinKeywordsHoldFixedIndicesAndTypes)
{
    ResetGlobalKeywordMap();
    ShaderGlobalKeywordMap& global = *GetShaderGlobalKeywordMap();
    struct Case
    {
        const char* text;
        int32_t index;
        int32_t type;
    };
    const Case cases[] = {
        {"SPOT", 0, 2},
        {"POINT", 3, 2},
        {"LIGHTMAP_ON", 11, 10},
        {"FOG_EXP", 18, 10},
        {"_EMISSION", 20, 2},
        {"QUARN_HDR_ON", 23, 2},
        {"INSTANCING_ON", 25, 10},
        {"PROCEDURAL_INSTANCING_ON", 26, 10},
        {"STEREO_CUBEMAP_RENDER_ON", 31, 10},
        {"EDITOR_VISUALIZATION", 32, 2},
        {"NEVER_CREATED", -1, 0},
        {"spot", -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(global.Find(c.text), c.index) << c.text;
        EXPECT_EQ(global.GetType(c.index), c.type) << c.text;
    }
    // After the built-in keywords and those engine code made at start-up.
    const int32_t first = static_cast<int32_t>(global.GetKeywordCount());
    EXPECT_EQ(global.Create("FIRST_NEW_KEYWORD"), first);
    EXPECT_EQ(global.GetType(first), kShaderKeywordTypeUser);
    EXPECT_STREQ(global.GetName(first), "FIRST_NEW_KEYWORD");
    EXPECT_EQ(global.GetName(-1), nullptr);
    // One past the newest keyword is still within the global range but has no entry, so the answer
    // is null, as for -1.
    EXPECT_EQ(global.GetName(first + 1), nullptr);
    ResetGlobalKeywordMap();
}

// A keyword made again keeps its index, and its type changes in one direction only: engine
// replaces user. The 2 is ignored, and a later Create with the default user type does not undo the
// engine type.
TEST(ShaderKeywordMap, OnlyTheEngineTypeReplacesTheUserType)
{
    ShaderLocalKeywordMap map;
    const int32_t index = map.Create("BILLBOARD_FACE_CAMERA_POS");
    EXPECT_EQ(map.GetType(index), kShaderKeywordTypeUser);
    EXPECT_EQ(map.Create("BILLBOARD_FACE_CAMERA_POS", 2), index);
    EXPECT_EQ(map.GetType(index), kShaderKeywordTypeUser);
    EXPECT_EQ(map.Create("BILLBOARD_FACE_CAMERA_POS", kShaderKeywordTypeEngine), index);
    EXPECT_EQ(map.GetType(index), kShaderKeywordTypeEngine);
    EXPECT_EQ(map.Create("BILLBOARD_FACE_CAMERA_POS"), index);
    EXPECT_EQ(map.GetType(index), kShaderKeywordTypeEngine);
}

TEST(ShaderKeywordMap, AFullMapReportsOnceAndAnswersMinusOne)
{
    struct Case
    {
        const char* kind;
        int32_t range;
        const char* inByteOrder;
    };
    // The expected piece shows that the message sorts by text, not by number: FILLER_10 directly
    // follows FILLER_1. The global map already holds the start-up keywords, so its fillers do not
    // begin at 0 and the piece starts at FILLER_100.
    for (const Case& c : {Case{"local", 64, " FILLER_0 FILLER_1 FILLER_10"}, Case{"global", 256, " FILLER_100 FILLER_101"}})
    {
        SCOPED_TRACE(c.kind);
        ResetGlobalKeywordMap();
        // A text that was reported before stays silent, so earlier reports are forgotten before
        // they are counted here.
        ClearLoggedOnceMessages();
        ShaderLocalKeywordMap local;
        ShaderKeywordMap& map = std::string(c.kind) == "local" ? static_cast<ShaderKeywordMap&>(local) : *GetShaderGlobalKeywordMap();
        // The filler number is the position in the map, not the bit: in the local map FILLER_63
        // gets 256 + 63 = 319.
        for (int32_t i = static_cast<int32_t>(map.GetCount()); i < c.range; ++i)
            ASSERT_EQ(map.Create(("FILLER_" + std::to_string(i)).c_str()), map.GetFirstIndex() + i);
        const int32_t last = map.GetEndIndex() - 1;
        // Held as a copy, so that the comparison after the refused Create does not rest on the
        // map's own text.
        const std::string lastText = map.GetName(last);

        ScopedLogCapture capture;
        EXPECT_EQ(map.Create("ONE_TOO_MANY"), -1);
        EXPECT_EQ(map.Create("ONE_TOO_MANY"), -1);
        EXPECT_EQ(map.Find("ONE_TOO_MANY"), -1);
        EXPECT_EQ(map.GetCount(), static_cast<uint32_t>(c.range)) << "the map does not grow";
        EXPECT_EQ(map.GetName(last), lastText) << "the last keyword keeps its bit alone";
        ASSERT_EQ(capture.Count(), 1u);
        const std::string expected = "Maximum number (" + std::to_string(c.range) + ") of shader " + c.kind +
                                     " keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                                     "You will have to delete some shaders or make them use less keywords.\n"
                                     "Keywords used in project now: ";
        EXPECT_EQ(capture.Entry(0).message.substr(0, expected.size()), expected);
        EXPECT_NE(capture.Entry(0).message.find(c.inByteOrder), std::string::npos) << "texts in byte order";
        EXPECT_EQ(map.Create("ANOTHER_TOO_MANY"), -1);
        EXPECT_EQ(capture.Count(), 2u) << "each text reports once";

        // Set operations skip the keyword that has no bit.
        ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
        ShaderKeywordSet set;
        if (std::string(c.kind) == "global")
        {
            // SPOT has index 0, so the set must hold bit 0 alone. Had the -1 of the refused
            // keyword been used as a bit, or the last index been handed out twice, the sets would
            // differ.
            ParseKeywordString(space, "SPOT ONE_TOO_MANY", set);
            ShaderKeywordSet onlySpot;
            onlySpot.Enable(0);
            EXPECT_EQ(set, onlySpot);
            EXPECT_FALSE(EnableKeyword(space, set, "ONE_TOO_MANY"));
            EXPECT_FALSE(DisableKeyword(space, set, "ONE_TOO_MANY"));
            EXPECT_EQ(set, onlySpot) << "no existing bit changes";
        }
    }
    ResetGlobalKeywordMap();
    ClearLoggedOnceMessages();
}

// SetCount(1) closes the range after one keyword: the end moves from 320 to 256 + 1 = 257 and the
// ownership mask shrinks with it. Nothing new can be created then, although what is stored is
// still found. Clear opens the range again and starts over at 256.
TEST(ShaderKeywordMap, SetCountMovesTheEndAndTheOwnershipMask)
{
    ShaderLocalKeywordMap map;
    EXPECT_TRUE(map.GetOwnershipMask().IsEnabled(256));
    EXPECT_TRUE(map.GetOwnershipMask().IsEnabled(319));
    EXPECT_FALSE(map.GetOwnershipMask().IsEnabled(255));
    EXPECT_EQ(map.Create("A_LOCAL"), 256);
    map.SetCount(1);
    EXPECT_EQ(map.GetEndIndex(), 257);
    EXPECT_FALSE(map.GetOwnershipMask().IsEnabled(257));
    EXPECT_EQ(map.Find("A_LOCAL"), 256) << "entries are kept";
    EXPECT_EQ(map.Create("B_LOCAL"), -1);
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.Create("B_LOCAL"), 256);
}
} // namespace
