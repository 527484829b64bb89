// The event script's grammar: frames, verbs, words and quoted strings,
// comments; every error as "FILE:LINE: message".
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "Platform/Shell/Headless/EventScript.h"

namespace
{
std::string ParseError(const std::string& text)
{
    ShellEventScript script;
    char error[512];
    EXPECT_FALSE(script.Parse(text.data(), text.size(), "events.txt", error, sizeof(error))) << text;
    EXPECT_EQ(script.GetEventCount(), 0u);
    return error;
}

TEST(EventScript, EventsInFileOrderWithCommentsAndBlankLines)
{
    const std::string text = "# a run\n"
                             "\n"
                             "  0 quit   # at once\r\n"
                             "3\tquit\n"
                             "3 quit";
    ShellEventScript script;
    char error[512];
    ASSERT_TRUE(script.Parse(text.data(), text.size(), "events.txt", error, sizeof(error))) << error;
    ASSERT_EQ(script.GetEventCount(), 3u);
    EXPECT_EQ(script.GetEvent(0).frame, 0);
    EXPECT_EQ(script.GetEvent(0).line, 3);
    EXPECT_STREQ(script.GetEvent(0).verb, "quit");
    EXPECT_EQ(script.GetEvent(2).frame, 3);
    EXPECT_EQ(script.GetEvent(2).line, 5);
    EXPECT_EQ(script.GetLastFrame(), 3);

    ShellEventScript empty;
    ASSERT_TRUE(empty.Parse("", 0, "empty.txt", error, sizeof(error)));
    EXPECT_EQ(empty.GetLastFrame(), -1);
}

TEST(EventScript, EachErrorNamesTheFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"quit\n", "events.txt:1: expected a frame number"},
        {"-1 quit\n", "events.txt:1: expected a frame number"},
        {"3quit\n", "events.txt:1: expected a frame number"},
        {"7\n", "events.txt:1: expected a verb after the frame"},
        {"1 quit\n0 quit\n", "events.txt:2: frame 0 comes after frame 1"},
        {"0 jump\n", "events.txt:1: unknown verb 'jump'"},
        {"\n\n0 quit now\n", "events.txt:3: quit takes no arguments, not 1"},
        // Quoted strings are one argument each, with \" and \\ inside.
        {"0 quit \"now and then\"\n", "events.txt:1: quit takes no arguments, not 1"},
        {"0 quit \"say \\\"hi\\\" \\\\\" x\t# two\n", "events.txt:1: quit takes no arguments, not 2"},
        {"0 quit \"\" \"#\"\n", "events.txt:1: quit takes no arguments, not 2"},
        {"0 quit \"open\n", "events.txt:1: unterminated string"},
        {"0 quit \"a\\n\"\n", "events.txt:1: unknown escape '\\n' in a string"},
        {"0 quit \"a\"b\n", "events.txt:1: expected a space after the string"},
        {"0 quit a\"b\n", "events.txt:1: a quote inside a word"},
        {"99999999999 quit\n", "events.txt:1: the frame number is above 2147483647"},
        {"0 resign now\n", "events.txt:1: resign takes no arguments, not 1"},
        {"0 open-url\n", "events.txt:1: open-url takes 1 argument, not 0"},
        {"0 open-url a b\n", "events.txt:1: open-url takes 1 argument, not 2"},
        {"0 screenshot\n", "events.txt:1: screenshot takes 1 argument, not 0"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ParseError(text), message);
}

TEST(EventScript, FilesAreReadWholeAndUnreadableOnesRefused)
{
    const std::string path = "/tmp/quarn-events-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "0 quit\n2 quit # done\n";
    ShellEventScript script;
    char error[512];
    ASSERT_TRUE(script.LoadFile(path.c_str(), error, sizeof(error))) << error;
    EXPECT_EQ(script.GetEventCount(), 2u);
    std::ofstream(path) << "0 quit\n0 fly\n";
    EXPECT_FALSE(script.LoadFile(path.c_str(), error, sizeof(error)));
    EXPECT_EQ(std::string(error), path + ":2: unknown verb 'fly'");
    std::remove(path.c_str());
    EXPECT_FALSE(script.LoadFile(path.c_str(), error, sizeof(error)));
    EXPECT_EQ(std::string(error), path + ": cannot read the file");
}
} // namespace
