// Shader tag ids: the built-in names and values, case-insensitive interning,
// names back from ids and the pass type of a light-mode value.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
TEST(ShaderTags, BuiltinTextsHoldFixedIdsInAnyCase)
{
    struct Case
    {
        const char* text;
        ShaderTagID id;
    };
    // Several rows spell one tag in different cases and must give one id, such as 4 for both
    // "vertex" and "VERTEX". The empty text has its own id 0.
    const Case cases[] = {
        {"", 0},
        {"LIGHTMODE", 1},
        {"lightmode", 1},
        {"SHADOWCASTER", 2},
        {"vertex", 4},
        {"VERTEX", 4},
        {"VertexLM", 5},
        {"true", 7},
        {"Queue", 8},
        {"RenderType", 14},
        {"RenderPipeline", 17},
        {"Always", 18},
        {"ForwardBase", 19},
        {"SRPDefaultUnlit", 27},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderTags::TagNameToId(core::string(c.text)), c.id) << c.text;
    EXPECT_EQ(gShaderTagLightMode, 1);
    EXPECT_EQ(gShaderTagQueue, 8);
    EXPECT_EQ(gShaderTagRenderPipeline, 17);

    EXPECT_STREQ(ShaderTags::TagIdToName(0).c_str(), "") << "not <invalid>";
    // The lookups above asked for "vertex" and "VERTEX", yet the name that comes back is the one
    // the table was built with. Lookups never change the stored spelling.
    EXPECT_STREQ(ShaderTags::TagIdToName(4).c_str(), "Vertex") << "the first spelling";
    EXPECT_STREQ(ShaderTags::TagIdToName(1).c_str(), "LIGHTMODE");
    // An id past the last tag and a negative id both give the placeholder text, so TagIdToName has
    // to check both ends of the range.
    EXPECT_STREQ(ShaderTags::TagIdToName(9999).c_str(), "<unknown tag>");
    EXPECT_STREQ(ShaderTags::TagIdToName(-5).c_str(), "<unknown tag>");
}

TEST(ShaderTags, NewTextsFollowTheBuiltinOnes)
{
    // A local table keeps the counts exact, because the static ShaderTags calls in the other tests
    // could add tags to a shared one.
    ShaderTagTable table;
    table.InitializeBuiltins();
    // The built-in ids run from 0 to 27, so the first new text gets 28. Two new texts bring the
    // count to 30, while "OPAQUE" and the empty text find existing ids and add nothing.
    EXPECT_EQ(table.GetCount(), 28u);
    EXPECT_EQ(table.NameToID("Opaque"), 28);
    EXPECT_EQ(table.NameToID("Transparent"), 29);
    EXPECT_EQ(table.NameToID("OPAQUE"), 28);
    EXPECT_EQ(table.NameToID(""), 0);
    EXPECT_EQ(table.GetCount(), 30u);
    EXPECT_STREQ(table.IDToName(28).c_str(), "Opaque");
}

TEST(ShaderTags, TheLightModeValueGivesThePassType)
{
    const ShaderTagID queue = ShaderTags::TagNameToId("Queue");
    struct Case
    {
        const char* lightMode; // null: no light-mode tag
        PassType expected;
    };
    const Case cases[] = {
        {"FORWARDBASE", kPassTypeForwardBase},
        {"forwardbase", kPassTypeForwardBase},
        {"ForwardBase", kPassTypeForwardBase},
        {"Vertex", kPassTypeVertex},
        {"ShadowCaster", kPassTypeShadowCaster},
        {"SRPDEFAULTUNLIT", kPassTypeSRPDefaultUnlit},
        {"NoSuchLightMode", kPassTypeNeverExecuted},
        {nullptr, kPassTypeMeta},
    };
    for (const Case& c : cases)
    {
        // The queue tag comes first, so the light-mode tag has to be searched for and is not
        // simply the first pair. The zero pair is only a free slot and lies beyond count until a
        // light mode fills it.
        ShaderTagPair tags[2] = {{queue, ShaderTags::TagNameToId("Geometry")}, {0, 0}};
        size_t count = 1;
        if (c.lightMode)
            tags[count++] = {ShaderTags::TagNameToId("LightMode"), ShaderTags::TagNameToId(c.lightMode)};
        // The fallback kPassTypeMeta is returned only when there is no light-mode tag at all. A
        // light mode that names no known pass gives kPassTypeNeverExecuted instead, so the two
        // cases stay distinct.
        EXPECT_EQ(GetPassTypeFromTags(tags, count, kPassTypeMeta), c.expected) << (c.lightMode ? c.lightMode : "none");
    }
}

// Each round interns a text the table has not seen, in two spellings from two threads. Both calls
// may miss the lookup at once, and the table must still hand out a single id.
TEST(ShaderTags, TwoThreadsInterningOneNewTextShareOneId)
{
    ShaderTagTable table;
    table.InitializeBuiltins();
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::string text = "RaceTag" + std::to_string(round);
        const std::string upper = "RACETAG" + std::to_string(round);
        std::atomic<int> ready{0};
        ShaderTagID ids[2] = {-1, -1};
        auto intern = [&](int slot, const std::string& spelling) {
            ready.fetch_add(1);
            // Both threads spin here until the other has arrived, so that the two NameToID calls
            // overlap as closely as possible. Without this the first would usually finish before
            // the new thread started.
            while (ready.load() < 2)
            {
            }
            ids[slot] = table.NameToID(spelling.c_str());
        };
        std::thread other(intern, 1, upper);
        intern(0, text);
        // The join must come before ids is read, since the other thread writes slot 1 without a
        // lock.
        other.join();
        ASSERT_EQ(ids[0], ids[1]) << text;
        // Round 5 must give 33. A race that used up a second id would shift this and every later
        // round, even if both threads agreed on the result.
        ASSERT_EQ(ids[0], 28 + round);
    }
    EXPECT_EQ(table.GetCount(), 28u + kRounds);
}
} // namespace
