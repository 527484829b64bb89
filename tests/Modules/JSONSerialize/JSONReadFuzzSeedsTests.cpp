// The JSON reader's fuzz seeds are the writer's text of the fuzz record:
// compact, indented, and with special numbers and empty containers. With
// QUARN_WRITE_JSON_READ_SEEDS set to a folder this writes them there; always,
// it checks the committed ones are still what the writer makes and read back.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include "fuzz/Support/JSONFuzzRecord.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"

namespace
{
// Makes the seeds by file name, so writing and checking below go through the same list.
std::map<std::string, std::string> MakeJSONReadSeeds()
{
    std::map<std::string, std::string> seeds;
    JSONFuzzRecord plain;
    // The returned function holds the record by reference, so the record must live until
    // WriteJSONText has run.
    auto writeRecord = [](JSONFuzzRecord& record) { return [&record](JSONWrite& writer) { record.Transfer(writer); }; };
    seeds["record-compact.json"] = WriteJSONText(writeRecord(plain));
    seeds["record-pretty.json"] = WriteJSONText(writeRecord(plain), 0, true);
    JSONFuzzRecord special;
    // These are the numbers a text form handles least easily: not-a-number, both infinities,
    // negative zero and the smallest float above zero.
    special.m_Float = std::numeric_limits<float>::quiet_NaN();
    special.m_Double = -std::numeric_limits<double>::infinity();
    special.m_Vector3 = Vector3f(std::numeric_limits<float>::infinity(), -0.0f, 1e-45f);
    special.m_Ints.clear();
    special.m_Strings.clear();
    special.m_Curve = AnimationCurve();
    special.m_String = core::string("");
    seeds["record-specials.json"] = WriteJSONText(writeRecord(special));
    return seeds;
}

TEST(JSONReadFuzzSeeds, CommittedSeedsAreTheWritersTextAndReadBack)
{
    const std::map<std::string, std::string> seeds = MakeJSONReadSeeds();
    // Writing comes before the check, so a run with the variable set to the seeds folder compares
    // against the new files. Binary mode keeps the bytes as written on each platform.
    if (const char* folder = std::getenv("QUARN_WRITE_JSON_READ_SEEDS"))
    {
        std::filesystem::create_directories(folder);
        for (const auto& [name, text] : seeds)
            std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << text;
    }
    // Three steps up from this source file's folder lead to the root of the tree. Where that tree
    // is absent the comparison is skipped, but the writing above has already happened.
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/JSONReadFuzzer";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no source tree beside the test";
    for (const auto& [name, text] : seeds)
    {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, committed) << name;
        JSONTestReader reader(committed);
        EXPECT_FALSE(reader->HasParseError()) << name;
        JSONFuzzRecord read;
        // Cleared first, so that matching a default record proves the values came from the text.
        // Only members that the special record leaves at their defaults are compared, so one
        // expected record serves all seeds.
        read.m_Int32 = 0;
        read.m_Hex64 = 0;
        read.m_Target = 0;
        read.Transfer(*reader);
        const JSONFuzzRecord expected;
        EXPECT_EQ(expected.m_Int32, read.m_Int32) << name;
        EXPECT_EQ(expected.m_Hex64, read.m_Hex64) << name;
        EXPECT_EQ(expected.m_Target, read.m_Target) << name;
        EXPECT_EQ(expected.m_Gradient, read.m_Gradient) << name;
    }
}
}
