/*
 * Checks that the text written for the boot config and the parser that reads it agree. Good
 * entries are formatted, compared with the exact text and parsed again. Entries that could not
 * survive that round trip have to be refused with a message naming the reason.
 */
#include <gtest/gtest.h>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "tools/ContentBuilder/BootConfigWriter.h"

namespace
{
TEST(ContentBootConfig, EntriesBecomeKeyValueLinesThatParseBackUnchanged)
{
    // The entries cover a repeated key, an empty value and a value that itself holds '=' with
    // spaces around it.
    const BootConfigEntries entries = {{"gfx-enable-gfx-jobs", "1"}, {"gfx-jobs-sync", "640"}, {"gfx-jobs-sync", "480"},
                                       {"headless", ""}, {"xrsdk-pre-init-library", "lib = x"}};
    std::string text, error;
    ASSERT_TRUE(FormatBootConfig(entries, text, error)) << error;
    EXPECT_EQ(text, "gfx-enable-gfx-jobs=1\ngfx-jobs-sync=640\ngfx-jobs-sync=480\nheadless=\nxrsdk-pre-init-library=lib = x\n");
    BootConfigData config;
    config.Parse(nullptr, 0, text.c_str());
    // Five entries give four keys, because the two gfx-jobs-sync lines count as one key with the
    // values 640 and 480 at indices 0 and 1.
    EXPECT_EQ(config.GetKeyCount(), 4u);
    EXPECT_STREQ(config.GetValue("gfx-jobs-sync", 1), "480");
    EXPECT_STREQ(config.GetValue("headless"), "");
    // Only the first '=' of the line separates key from value, so the second one stays in the
    // value.
    EXPECT_STREQ(config.GetValue("xrsdk-pre-init-library"), "lib = x");
}

TEST(ContentBootConfig, TextTheParserWouldReadDifferentlyIsRefused)
{
    const struct
    {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"", "1", "empty key"},          {"a=b", "1", "holds '='"},       {"a\nb", "1", "holds a line end"},
        {" a", "1", "white space"},      {"a\t", "1", "white space"},     {"#a", "1\r", "holds a line end"},
        {"a", " 1", "white space"},      {"a", "1 ", "white space"},
    };
    // Each case is formatted alone, so the message can only concern that one key and value.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::string(test.key) + "=" + test.value);
        std::string text, error;
        EXPECT_FALSE(FormatBootConfig({{test.key, test.value}}, text, error));
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
}
}
