/*
 * Tests how version texts are parsed, ordered and reported for the engine itself. The parser test
 * walks a table, building one version per row under its own log capture so that the parsed fields
 * and the logged error can be checked together. The other tests build on the parser: one compares
 * neighbours in a sorted list, the other takes apart the engine's version, changeset and branch
 * strings.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Support/LogCapture.h"

namespace
{
struct ParseCase
{
    const char* text;
    // Major, minor, revision, release type, incremental. A text that ends early without an error
    // gets release type 2, the same value as f; after an error the fields not yet reached stay 0,
    // type included.
    int32_t fields[5];
    const char* error; // expected message, or null
    int32_t line;
};

// Text after the incremental number is dropped without an error, and so is the number after x:
// "3.4.0x7" gives incremental 0.
const ParseCase kParseCases[] = {
    {"3.4.1f2", {3, 4, 1, 2, 2}, nullptr, 0},
    {"3.4", {3, 4, 0, 2, 0}, nullptr, 0},
    {"", {0, 0, 0, 2, 0}, nullptr, 0},
    {"3.4.0x7", {3, 4, 0, 4, 0}, nullptr, 0},
    {"3.4.1f2abc", {3, 4, 1, 2, 2}, nullptr, 0},
    {"5.0.0A1", {5, 0, 0, 0, 1}, nullptr, 0},
    {"2026.1.0p", {2026, 1, 0, 3, 0}, nullptr, 0},
    {"3-4", {3, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got -", 39},
    {"3.4.1q1", {3, 4, 1, 0, 0}, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q", 55},
    {"3..4", {3, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got .", 24},
    {"v3", {0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got v", 24},
    // Digits beyond the i32 range saturate instead of overflowing.
    {"99999999999.2147483648.1f4294967296", {2147483647, 2147483647, 1, 2, 2147483647}, nullptr, 0},
};
}

TEST(QuarnVersion, ParsesTableOfTexts)
{
    for (const ParseCase& c : kParseCases)
    {
        SCOPED_TRACE(c.text);
        // Must exist before the version is built, because parsing is what logs.
        ScopedLogCapture capture;
        const QuarnVersion version(c.text);
        EXPECT_EQ(version.GetMajor(), c.fields[0]);
        EXPECT_EQ(version.GetMinor(), c.fields[1]);
        EXPECT_EQ(version.GetRevision(), c.fields[2]);
        EXPECT_EQ(version.GetReleaseType(), c.fields[3]);
        EXPECT_EQ(version.GetIncremental(), c.fields[4]);
        if (!c.error)
        {
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        // A fatal check, since the lines below read entry 0.
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.error);
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Utilities/QuarnVersion");
        EXPECT_EQ(capture.Entry(0).line, c.line);
        EXPECT_EQ(capture.Entry(0).mode, kLogModeError);
    }
}

TEST(QuarnVersion, ComparesFieldByField)
{
    // Sorted so that an earlier field outweighs all later ones: "5.0.1a0" follows "5.0.0x1"
    // because the revision is compared before the release type.
    const char* const ascending[] = {"4.9.9f9", "5.0.0a1", "5.0.0b1", "5.0.0f1", "5.0.0f9", "5.0.0p3", "5.0.0x1", "5.0.1a0", "5.1", "2026.1.0f1"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i)
    {
        SCOPED_TRACE(ascending[i]);
        const QuarnVersion lower(ascending[i]);
        const QuarnVersion higher(ascending[i + 1]);
        EXPECT_TRUE(lower.Less(higher));
        EXPECT_FALSE(higher.Less(lower));
    }
    EXPECT_FALSE(QuarnVersion("5.0.0f1").Less(QuarnVersion("5.0.0f1")));
    EXPECT_EQ(QuarnVersion("5.0"), QuarnVersion("5.0.0f0"));
}

TEST(QuarnVersion, EngineVersionHasTheFixedFormAndIsSupported)
{
    const QuarnVersion& engine = GetQuarnVersion();
    EXPECT_EQ(engine, QuarnVersion(kQuarnVersionText));
    EXPECT_FALSE(engine.Less(QuarnVersion(kQuarnOldestSupportedVersionText)));
    EXPECT_STREQ(GetQuarnVersionText(), kQuarnVersionText);
    EXPECT_GE(engine.GetMajor(), 1000); // four digits
    EXPECT_LE(engine.GetMajor(), 9999);
    EXPECT_EQ(engine.GetReleaseType(), QuarnVersion::kFinal);

    const std::string text = kQuarnVersionText;
    const std::string withChangeset = GetQuarnVersionWithChangeset();
    const std::string underscore = GetQuarnVersionUnderscoreChangeset();
    // 15 is two characters for " (", twelve hex digits and one for ")". It is fatal because the
    // substr calls below depend on this length.
    ASSERT_EQ(withChangeset.size(), text.size() + 15);
    EXPECT_EQ(withChangeset.substr(0, text.size() + 2), text + " (");
    EXPECT_EQ(withChangeset.back(), ')');
    const std::string changeset = withChangeset.substr(text.size() + 2, 12);
    EXPECT_EQ(changeset.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(underscore, text + "_" + changeset);
    const std::string branch = GetQuarnBuildBranch();
    // Searching backwards from position 0 can match only there, so this is a starts-with test for
    // "major.minor/".
    EXPECT_EQ(branch.rfind(std::to_string(engine.GetMajor()) + "." + std::to_string(engine.GetMinor()) + "/", 0), 0u);
    // Some text has to follow the slash.
    EXPECT_GT(branch.size(), branch.find('/') + 1);
}
