/*
 * Checks how command line arguments are stored and searched, and which settings they switch on.
 * Each test hands an argument list to SetupCommandLine through the fixture's Start and then
 * queries process-wide state: option values, stack trace modes and run mode flags. A table of
 * cases drives the search rules. Because that state outlives a test, the fixture resets it after
 * each one.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
class CommandLineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Three stores need a reset: the arguments, the log modes that some arguments change, and
        // the boot config that the run mode test fills. Leaving one out would let a test depend on
        // which ran before it.
        ResetCommandLineForTests();
        ResetLogSystemForTests();
        GetBootConfig().Clear();
    }
    void Start(std::vector<const char*> arguments)
    {
        // Held in a member so that the pointer array lives beyond the call to SetupCommandLine.
        m_Arguments = std::move(arguments);
        SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }

    std::vector<const char*> m_Arguments;
};

std::vector<std::string> Values(const char* name)
{
    std::vector<std::string> out;
    for (const core::string& value : GetValuesForCommandLineArgument(name))
        out.emplace_back(value.c_str());
    return out;
}

struct QueryCase
{
    const char* name;
    std::vector<const char*> arguments;
    const char* option;
    bool present;
    std::vector<std::string> values;
};

class CommandLineQuery : public CommandLineTest, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(CommandLineQuery, FindsOptionAndValues)
{
    const QueryCase& c = GetParam();
    Start(c.arguments);
    EXPECT_EQ(HasCommandLineArgument(c.option), c.present);
    EXPECT_EQ(Values(c.option), c.values);
    // An option without values and a missing option both give an empty string here, never null;
    // only HasCommandLineArgument tells them apart.
    EXPECT_EQ(std::string(GetFirstValueForCommandLineArgument(c.option)), c.values.empty() ? std::string() : c.values[0]);
}

// A dash starts an option unless it stands alone or begins a number. For "-offset -5 -3 next -y"
// the search takes three values and stops at "-y". An empty argument also ends the values, whereas
// a null one is passed over, so "-a 1 null 2" yields both.
const QueryCase kQueryCases[] = {
    {"NameIsCaseInsensitive", {"/bin/player", "-batchMode", "-logFile", "-"}, "batchmode", true, {}},
    {"LoneDashIsValue", {"/bin/player", "-batchMode", "-logFile", "-"}, "logFile", true, {"-"}},
    {"ValuesStopAtNextOption", {"player", "-stackTraceLogType", "Full", "-x"}, "stackTraceLogType", true, {"Full"}},
    {"NegativeNumbersAreValues", {"player", "-offset", "-5", "-3", "next", "-y"}, "offset", true, {"-5", "-3", "next"}},
    {"EmptyArgumentStopsValues", {"player", "-a", "1", "", "2"}, "a", true, {"1"}},
    {"ProgramPathIsAnArgument", {"-player", "x"}, "PLAYER", true, {"x"}},
    {"FirstOccurrenceWins", {"player", "-a", "1", "-a", "2"}, "a", true, {"1"}},
    {"PrefixDoesNotMatch", {"player", "-ab", "1"}, "a", false, {}},
    {"LongerNameDoesNotMatch", {"player", "-a", "1"}, "ab", false, {}},
    {"Missing", {"player"}, "headless", false, {}},
    {"NullArgumentsAreSkipped", {"player", nullptr, "-a", "1", nullptr, "2"}, "a", true, {"1"}},
};

// The row's own name becomes the test name, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineQuery, ::testing::ValuesIn(kQueryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, NothingIsPresentBeforeSetup)
{
    EXPECT_FALSE(HasCommandLineArgument("debugallocator"));
    EXPECT_STREQ(GetFirstValueForCommandLineArgument("logFile"), "");
    EXPECT_EQ(GetCommandLineArgumentCount(), 0);
    // A negative count with a null array must be accepted and leave nothing to find, as must a
    // null option name.
    SetupCommandLine(-1, nullptr);
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
}

TEST_F(CommandLineTest, StackTraceLogTypeSetsAllModes)
{
    Start({"player", "-stackTraceLogType", "Full", "-x"});
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceMode(static_cast<LogType>(type)), kStackTraceFull);
    Start({"player", "-stackTraceLogType", "none"}); // compared exactly: ignored
    // Modes carry over from one Start to the next, so the ignored "none" leaves Full from the
    // first call in place.
    EXPECT_EQ(GetStackTraceMode(LogType::Error), kStackTraceFull);
    Start({"player", "-stackTraceLogType", "ScriptOnly"});
    EXPECT_EQ(GetStackTraceMode(LogType::Error), kStackTraceScriptOnly);
    Start({"player", "-stackTraceLogType", "None"});
    EXPECT_EQ(GetStackTraceMode(LogType::Error), kStackTraceNone);
}

TEST_F(CommandLineTest, ForceFullStacktraceOverridesSurviveSetAll)
{
    Start({"player", "-forceFullStacktrace", "Warning", "error", "Exception"});
    // This sets the base mode of every type. Warning and Exception keep Full because their
    // override is looked at first.
    SetStackTraceModeForAll(kStackTraceNone);
    EXPECT_EQ(GetStackTraceMode(LogType::Warning), kStackTraceFull);
    EXPECT_EQ(GetStackTraceMode(LogType::Exception), kStackTraceFull);
    EXPECT_EQ(GetStackTraceMode(LogType::Error), kStackTraceNone); // "error" is not a type name
    EXPECT_EQ(GetStackTraceModeOverride(LogType::Error), kStackTraceNoOverride);
}

TEST_F(CommandLineTest, RunModeFlags)
{
    Start({"player"});
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsHeadless());
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_FALSE(IsGeneratingBindingsOnly());
    EXPECT_FALSE(IsAudioOutputDisabledByRunMode());

    Start({"player", "-batchmode"});
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsHeadless());
    EXPECT_FALSE(IsInteractiveSession());
    // The runtime setter wins over the argument, which is still on the command line.
    SetBatchmode(false);
    EXPECT_TRUE(IsInteractiveSession());

    // Batch mode alone was not headless above; together with "-nographics" it is.
    Start({"player", "-batchmode", "-nographics"});
    EXPECT_TRUE(IsHeadless());
    Start({"player", "-HEADLESS"});
    EXPECT_TRUE(IsHeadless());
    Start({"player", "-automated"});
    EXPECT_FALSE(IsInteractiveSession());
    Start({"player", "-runNativeTests"});
    EXPECT_FALSE(IsInteractiveSession());

    // Starting again without options removes the earlier flags, so only the boot config can make
    // the next check true.
    Start({"player"});
    // The key stands alone, without a value, and its presence is enough.
    GetBootConfig().Parse(nullptr, 0, "headless\n");
    EXPECT_TRUE(IsHeadless());
}
}
