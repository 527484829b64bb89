// Keyword strings and sets within one shader's keyword space.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The space refers to the global map and is constructed before SetUp runs, so the reset has to
// empty that map in place. The reset also makes the first free index predictable for the tests.
class ShaderKeywordSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGlobalKeywordMap(); }
    void TearDown() override { ResetGlobalKeywordMap(); }

    // Next writes the index it finds and answers false at the end. It walks upwards, so the
    // expected lists are in ascending order whatever the order of enabling.
    static std::vector<int32_t> Indices(const ShaderKeywordSet& set)
    {
        std::vector<int32_t> indices;
        ShaderKeywordSet::Iterator it(set);
        for (int32_t index = 0; it.Next(index);)
            indices.push_back(index);
        return indices;
    }

    ShaderKeywordSpace m_Space{GetShaderGlobalKeywordMap()};
};

TEST_F(ShaderKeywordSpaceTest, ParsingSkipsEmptyPiecesAndRegistersNewTexts)
{
    ShaderKeywordSet set;
    // Bit 300 is in none of the parsed texts; its absence afterwards shows that parsing replaces
    // the set instead of adding to it.
    set.Enable(300);
    ParseKeywordString(m_Space, "  _EMISSION   FOG_EXP ", set);
    EXPECT_EQ(Indices(set), (std::vector<int32_t>{18, 20}));

    // Read before the parse, because parsing registers an unknown text and gives it this index.
    const int32_t firstNew = static_cast<int32_t>(GetGlobalKeywordCount());
    ParseKeywordString(m_Space, "MY_NEW_KEYWORD SPOT", set);
    EXPECT_EQ(Indices(set), (std::vector<int32_t>{0, firstNew}));
    EXPECT_EQ(GetShaderGlobalKeywordMap()->GetType(firstNew), kShaderKeywordTypeUser);
    ParseKeywordString(m_Space, "MY_NEW_KEYWORD", set);
    EXPECT_EQ(Indices(set), (std::vector<int32_t>{firstNew}));
    ParseKeywordString(m_Space, "", set);
    EXPECT_TRUE(set.IsEmpty());

    // Longer than the stack buffer: the same keywords.
    const std::string longText = std::string(3000, ' ') + "POINT" + std::string(10, ' ') + "SPOT";
    // 3000 + 5 + 10 + 4 = 3019 characters, nearly all of them blanks, with both keywords at the
    // far end where a cut-off text would lose them.
    ParseKeywordString(m_Space, longText.c_str(), set);
    EXPECT_EQ(Indices(set), (std::vector<int32_t>{0, 3}));
}

// The same text is in both maps, globally at 20 and locally at 256. The local map is asked first,
// so bit 20 stays off, while FOG_EXP falls through to the global map.
TEST_F(ShaderKeywordSpaceTest, ALocalKeywordShadowsTheGlobalOne)
{
    EXPECT_EQ(m_Space.localMap.Create("_EMISSION"), 256);
    ShaderKeywordSet set;
    ParseKeywordString(m_Space, "_EMISSION FOG_EXP", set);
    EXPECT_EQ(Indices(set), (std::vector<int32_t>{18, 256}));
    EXPECT_STREQ(KeywordIndexToName(m_Space, 256), "_EMISSION");
    core::string text;
    KeywordSetToString(m_Space, set, text);
    EXPECT_STREQ(text.c_str(), "FOG_EXP _EMISSION");
}

TEST_F(ShaderKeywordSpaceTest, EnableAndDisableAnswerWhetherTheSetChanged)
{
    struct Step
    {
        const char* operation;
        const char* text;
        bool result;
        std::vector<int32_t> after;
    };
    // The steps share one set and build on each other, so their order matters. Enabling a keyword
    // twice answers true, then false; disabling one that is off answers false and leaves the set
    // alone. The "enabled" steps only query.
    const Step steps[] = {
        {"enable", "POINT", true, {3}},
        {"enable", "POINT", false, {3}},
        {"enabled", "POINT", true, {3}},
        {"enabled", "SPOT", false, {3}},
        {"disable", "SPOT", false, {3}},
        {"disable", "NEVER_SEEN", false, {3}},
        {"enable", "SPOT", true, {0, 3}},
        {"disable", "POINT", true, {0}},
        {"disable", "POINT", false, {0}},
    };
    const int32_t firstNew = static_cast<int32_t>(GetGlobalKeywordCount());
    ShaderKeywordSet set;
    for (const Step& step : steps)
    {
        const std::string operation = step.operation;
        bool result = false;
        if (operation == "enable")
            result = EnableKeyword(m_Space, set, step.text);
        else if (operation == "disable")
            result = DisableKeyword(m_Space, set, step.text);
        else
            result = IsKeywordEnabled(m_Space, set, step.text);
        EXPECT_EQ(result, step.result) << operation << " " << step.text;
        EXPECT_EQ(Indices(set), step.after) << operation << " " << step.text;
    }
    // SPOT and POINT are built in, so "NEVER_SEEN" is the first new text and takes the first free
    // index, even though its bit was never set.
    EXPECT_EQ(GetShaderGlobalKeywordMap()->Find("NEVER_SEEN"), firstNew) << "disabling registers the text";
}

TEST_F(ShaderKeywordSpaceTest, SetsTurnIntoSortedNames)
{
    ShaderKeywordSet set;
    // POINT is 3 and SPOT is 0, so sorting by name gives the reverse of the index order.
    set.Enable(3);
    set.Enable(0);
    // Starts with text so that the test notices if the result were appended instead of replacing
    // it; the empty set must clear it too.
    core::string text("stale");
    KeywordSetToString(m_Space, set, text);
    EXPECT_STREQ(text.c_str(), "POINT SPOT");
    KeywordSetToString(m_Space, ShaderKeywordSet(), text);
    EXPECT_STREQ(text.c_str(), "");

    set.Enable(1);
    set.Enable(2);
    dynamic_array<core::string> names(kMemTempAlloc);
    KeywordSetToNames(m_Space, set, names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[0].c_str(), "DIRECTIONAL") << "a prefix sorts first";
    EXPECT_STREQ(names[1].c_str(), "DIRECTIONAL_COOKIE");
}

// Both indices lie within a map's range, 200 in the global and 300 in the local one, but no
// keyword has been created there. Each request is logged and answered with null.
TEST_F(ShaderKeywordSpaceTest, AnIndexNoMapKnowsIsReported)
{
    ScopedLogCapture capture;
    EXPECT_EQ(KeywordIndexToName(m_Space, 200), nullptr);
    EXPECT_EQ(KeywordIndexToName(m_Space, 300), nullptr);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Requesting non existent keyword at index 200.");
    EXPECT_EQ(capture.Entry(1).message, "Requesting non existent keyword at index 300.");

    ShaderKeywordSet set;
    set.Enable(200);
    set.Enable(0);
    core::string text;
    KeywordSetToString(m_Space, set, text);
    EXPECT_STREQ(text.c_str(), "SPOT") << "the unknown name is skipped";
}

// The set holds 0 to 319. Indices outside are ignored by Enable and read as off, so the -1 of a
// failed lookup does no harm to existing bits.
TEST(ShaderKeywordSet, IndicesOutsideTheSetAreIgnored)
{
    ShaderKeywordSet set;
    for (int32_t index : {-1, 320, 1000})
    {
        set.Enable(index);
        EXPECT_FALSE(set.IsEnabled(index)) << index;
    }
    EXPECT_TRUE(set.IsEmpty());
    ShaderKeywordSet other;
    // 63 and 64 lie on either side of a multiple of 64 and 319 is the last index, the places where
    // a slip in the bit arithmetic would show.
    other.Enable(63);
    other.Enable(64);
    other.Enable(319);
    set.Enable(5);
    set.Or(other);
    ShaderKeywordSet::Iterator it(set);
    std::vector<int32_t> indices;
    for (int32_t index = 0; it.Next(index);)
        indices.push_back(index);
    EXPECT_EQ(indices, (std::vector<int32_t>{5, 63, 64, 319}));
    set.Disable(64);
    EXPECT_FALSE(set.IsEnabled(64));
    set.Reset();
    EXPECT_TRUE(set.IsEmpty());
}
} // namespace
