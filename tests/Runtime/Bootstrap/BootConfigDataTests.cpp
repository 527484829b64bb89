/*
 * Checks how boot configuration text and command-line arguments become keys with lists of values,
 * and how typed options read those values. The parsing cases pass through Dump, which walks a
 * BootConfigData by key and value index and gives one string to compare. The option tests fill a
 * store first and then read it through option objects bound to it or to the global configuration.
 * The file tests write real files into a fresh folder, load them and look at the result. Tests
 * that fill the global configuration clear it afterwards, because it outlives a single test.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/GfxDevice/GfxDeviceBootOptions.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Keys in order, each with its quoted values: a{"1","2"} b{}
std::string Dump(const BootConfigData& data)
{
    std::string out;
    for (uint32_t k = 0; k < data.GetKeyCount(); ++k)
    {
        const char* key = data.GetKeyAt(k);
        if (!out.empty())
            out += ' ';
        out += key;
        out += '{';
        // The index stays below GetValueCount, since building a std::string from a null value
        // would be undefined. A key without values prints as k{}, which keeps it apart from k{""},
        // a key whose one value is empty.
        for (uint32_t v = 0; v < data.GetValueCount(key); ++v)
            out += (v ? ",\"" : "\"") + std::string(data.GetValue(key, v)) + "\"";
        out += '}';
    }
    return out;
}

struct ParseCase
{
    const char* name;
    const char* text;
    std::vector<const char*> arguments;
    const char* expected;
};

class BootConfigParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(BootConfigParse, GivesKeysAndValues)
{
    const ParseCase& c = GetParam();
    BootConfigData data;
    data.Parse(c.arguments.data(), static_cast<int>(c.arguments.size()), c.text);
    EXPECT_EQ(Dump(data), c.expected);
}

// Arguments are applied after the text: in ArgumentReplacesFileValues the file gives a the values
// 1 and 2, then -a drops both and 3 becomes its sole value. A word before any argument key goes to
// the empty key, where it is appended: =x followed by y gives both. The dash in -a opens a key,
// but -1 and a lone dash stay values.
const ParseCase kParseCases[] = {
    {"BlanksAroundSeparatorAndCarriageReturn", "a = b c \r\n", {}, "a{\"b c\"}"},
    {"RepeatedKeyKeepsFirstSpelling", "A=1\na=2\n", {}, "A{\"1\",\"2\"}"},
    {"ArgumentReplacesFileValues", "a=1\na=2\n", {"-a", "3"}, "a{\"3\"}"},
    {"ArgumentKeyWithoutValueClearsFileValues", "a=1\n", {"-A"}, "a{}"},
    {"LeadingEqualsIsEmptyKey", "=x\n", {"y"}, "{\"x\",\"y\"}"},
    {"LastLineWithoutLineEnd", "a=1\nb=2", {}, "a{\"1\"} b{\"2\"}"},
    {"TrailingBlankLinesStillAddArguments", "a=1\n\n \t\n\n", {"-k"}, "a{\"1\"} k{}"},
    {"HashStartsOrdinaryKey", "#x=1\n# note\n", {}, "#x{\"1\"} # note{}"},
    {"KeyWithoutEqualsEndsAtLineEnd", "verbose\nb=2\n", {}, "verbose{} b{\"2\"}"},
    {"KeyWithoutEqualsAtTextEnd", "a=1\nlonely", {}, "a{\"1\"} lonely{}"},
    {"EmptyValue", "a=\n", {}, "a{\"\"}"},
    {"EqualsInsideValue", "url=a=b\n", {}, "url{\"a=b\"}"},
    {"TabsAroundKeyAndValue", "\ta\t=\t1\t\n", {}, "a{\"1\"}"},
    {"OtherLineEnds", "a=1\vb=2\fc=3\rd=4", {}, "a{\"1\"} b{\"2\"} c{\"3\"} d{\"4\"}"},
    {"KeysCompareInFullLength", "ab=1\na=2\n", {}, "ab{\"1\"} a{\"2\"}"},
    {"EmptyText", "", {}, ""},
    {"WhiteSpaceOnlyText", "  \n\t", {"v"}, "{\"v\"}"},
    {"ArgumentExample", "", {"-gfx-jobs-sync", "640", "480", "-force-gfx-st"}, "gfx-jobs-sync{\"640\",\"480\"} force-gfx-st{}"},
    {"NegativeNumbersAndLoneDashAreValues", "", {"-a", "-1", "-", "x"}, "a{\"-1\",\"-\",\"x\"}"},
    {"NullArgumentsAreSkipped", "", {"-a", nullptr, "1"}, "a{\"1\"}"},
};

// GoogleTest builds the test names from these strings, so a case name must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BootConfigParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(BootConfigData, ValuesAreFoundByIndexAndCaseInsensitiveKey)
{
    BootConfigData data;
    data.Parse(nullptr, 0, "A=1\na=2\n");
    EXPECT_STREQ(data.GetValue("a", 1), "2");
    EXPECT_STREQ(data.GetValue("A", 0), "1");
    EXPECT_EQ(data.GetValue("a", 2), nullptr);
    EXPECT_EQ(data.GetValue("missing", 0), nullptr);
    EXPECT_TRUE(data.HasKey("a"));
    EXPECT_FALSE(data.HasKey(nullptr));
}

TEST(BootConfigData, AppendAndSet)
{
    BootConfigData data;
    data.Append(nullptr, "x");
    // A null value adds nothing to the list: after the next two calls it holds just 1 and 2. The
    // upper-case K joins the existing k instead of making a second key.
    data.Append("k", nullptr);
    data.Append("k", "1");
    data.Append("K", "2");
    EXPECT_EQ(Dump(data), "k{\"1\",\"2\"}");
    data.Set("k", "3");
    EXPECT_EQ(Dump(data), "k{\"3\"}");
    // Set with null empties the list but keeps the key, whereas Clear below removes the key as
    // well.
    data.Set("k", nullptr);
    EXPECT_EQ(Dump(data), "k{}");
    data.Clear();
    EXPECT_EQ(data.GetKeyCount(), 0u);
}

TEST(BootConfigData, EntriesComeFromTheCHeap)
{
    // The global instance is filled before the memory manager starts.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "key" + std::to_string(i) + "=value\n";
    // Read after the text is built and before the store exists, so the difference covers the parse
    // alone. The store is still alive at the second reading, so entries taken from the memory
    // manager would show in the total.
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    BootConfigData data;
    data.Parse(nullptr, 0, text.c_str());
    EXPECT_EQ(data.GetKeyCount(), 200u);
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
}

TEST(BootConfigData, InitFromArgsDropsEarlierContent)
{
    BootConfigData data;
    data.Parse(nullptr, 0, "a=1\n");
    const char* arguments[] = {"-b"};
    data.InitFromArgs(arguments, 1);
    EXPECT_EQ(Dump(data), "b{}");
    // A null array with a negative count means no arguments, yet the call still drops b.
    data.InitFromArgs(nullptr, -3);
    EXPECT_EQ(Dump(data), "");
}

struct OptionCase
{
    const char* name;
    const char* text; // the option's key is "o"
    int32_t intValue;
    uint32_t uintValue;
    bool boolValue;
    // Null stands for a key that is present without a value, which differs from both the default
    // and an empty string.
    const char* textValue;
};

class BootConfigOptionRead : public ::testing::TestWithParam<OptionCase>
{
};

// Defaults: int -7, unsigned 9, bool false, text "dflt".
TEST_P(BootConfigOptionRead, ParsesByTypeWithDefaults)
{
    const OptionCase& c = GetParam();
    BootConfigData data;
    data.Parse(nullptr, 0, c.text);
    const BootConfigIntOption intOption("o", -7, &data);
    const BootConfigUIntOption uintOption("o", 9, &data);
    const BootConfigBoolOption boolOption("o", false, &data);
    const BootConfigTextOption textOption("o", "dflt", &data);
    EXPECT_EQ(intOption.Get(), c.intValue);
    EXPECT_EQ(uintOption.Get(), c.uintValue);
    EXPECT_EQ(boolOption.Get(), c.boolValue);
    if (c.textValue)
        EXPECT_STREQ(textOption.Get(), c.textValue);
    else
        EXPECT_EQ(textOption.Get(), nullptr);
}

// A number must fit the type: -5 suits the signed option while the unsigned one falls back to 9,
// and 99999999999 exceeds both 32-bit ranges. A bool reads true when its key has no value or an
// empty one. With false as the default, a false result cannot tell a recognised word from a
// fallback, so the next option test uses true.
const OptionCase kOptionCases[] = {
    {"Absent", "other=1\n", -7, 9, false, "dflt"},
    {"KeyWithoutValue", "o\n", -7, 9, true, nullptr},
    {"EmptyValue", "o=\n", -7, 9, true, ""},
    {"Number", "o=12\n", 12, 12, false, "12"},
    {"NegativeNumber", "o=-5\n", -5, 9, false, "-5"},
    {"OutOfRange", "o=99999999999\n", -7, 9, false, "99999999999"},
    {"Word", "o=ON\n", -7, 9, true, "ON"},
    {"UnknownWord", "o=maybe\n", -7, 9, false, "maybe"},
    {"FalseWord", "o=Off\n", -7, 9, false, "Off"},
    {"Yes", "o=yes\n", -7, 9, true, "yes"},
    {"Zero", "o=0\n", 0, 0, false, "0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BootConfigOptionRead, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(BootConfigOption, BoolDefaultTrueStaysForUnknownWordAndSecondIndex)
{
    BootConfigData data;
    data.Parse(nullptr, 0, "o=maybe\no=no\n");
    const BootConfigBoolOption option("o", true, &data);
    EXPECT_TRUE(option.Get(0));
    EXPECT_FALSE(option.Get(1));
    EXPECT_TRUE(option.Get(2)); // no value at that index reads true
}

TEST(BootConfigOption, GraphicsOptionsReadTheGlobalConfiguration)
{
    GetBootConfig().Parse(nullptr, 0, "gfx-enable-gfx-jobs=ON\ngfx-jobs-sync=640\n");
    EXPECT_TRUE(gGfxEnableGfxJobs.Get());
    EXPECT_FALSE(gForceGfxMT.Get());
    EXPECT_STREQ(gGfxJobsSync.Get(), "640");
    // A second Parse replaces the whole content, so gfx-jobs-sync is gone and its option gives
    // null. The first option drops from true to its default, which would fail if an option
    // remembered its earlier result.
    GetBootConfig().Parse(nullptr, 0, "gfx-enable-gfx-jobs=maybe\n");
    EXPECT_FALSE(gGfxEnableGfxJobs.Get());
    EXPECT_EQ(gGfxJobsSync.Get(), nullptr);
    GetBootConfig().Clear();
}

class BootConfigFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quarn-bootconfig-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        GetBootConfig().Clear();
    }
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = m_Folder + "/" + name;
        // The temporary stream dies at the end of this statement, which flushes and closes the
        // file before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string m_Folder;
};

TEST_F(BootConfigFile, SmallAndLargeFilesAreParsedWithArguments)
{
    const char* arguments[] = {"-x", "1"};
    BootConfigData data;
    EXPECT_TRUE(data.LoadFile(arguments, 2, Write("small", "a=1").c_str()));
    EXPECT_EQ(Dump(data), "a{\"1\"} x{\"1\"}");

    // Large enough for the temporary block; the last pair has no line end.
    std::string large(1998, ' ');
    // The 1998 blanks and these 9 characters make 2007 bytes. This load also has to remove the key
    // a left by the small file.
    large += "\nlast=end";
    EXPECT_TRUE(data.LoadFile(arguments, 2, Write("large", large).c_str()));
    EXPECT_EQ(Dump(data), "last{\"end\"} x{\"1\"}");

    std::string exact(1998, '\n');
    EXPECT_TRUE(data.LoadFile(nullptr, 0, Write("exact", exact + "k").c_str()));
    EXPECT_EQ(Dump(data), "k{}");
}

TEST_F(BootConfigFile, MissingFileOrFolderIsRefusedAndLeavesContent)
{
    BootConfigData data;
    data.Parse(nullptr, 0, "keep=1\n");
    EXPECT_FALSE(data.LoadFile(nullptr, 0, (m_Folder + "/none").c_str()));
    // Capturing starts after the load of the missing file, so the count below covers the folder
    // alone.
    ScopedLogCapture capture;
    EXPECT_FALSE(data.LoadFile(nullptr, 0, m_Folder.c_str()));
    EXPECT_EQ(capture.CountContaining("is not a regular file"), 1u);
    EXPECT_EQ(Dump(data), "keep{\"1\"}");
    EXPECT_FALSE(data.LoadFile(nullptr, 0, nullptr));
}

TEST_F(BootConfigFile, GlobalLoadFormatsThePath)
{
    // This file lies one level above the one to be loaded. If the path were formatted without its
    // middle part, headless would turn up in the configuration.
    Write("boot.config", "headless\n");
    std::filesystem::create_directory(m_Folder + "/Data");
    Write("Data/boot.config", "wait-for-native-debugger=1\n");
    EXPECT_TRUE(LoadGlobalBootConfig(nullptr, 0, "%s/%s/%s", m_Folder.c_str(), "Data", "boot.config"));
    EXPECT_TRUE(HasBootConfigKey("wait-for-native-debugger"));
    EXPECT_FALSE(HasBootConfigKey("headless"));

    ScopedLogCapture capture;
    const std::string longPath(5000, 'a');
    EXPECT_FALSE(LoadGlobalBootConfig(nullptr, 0, "%s", longPath.c_str()));
    EXPECT_EQ(capture.CountContaining("path is too long"), 1u);
}
}
