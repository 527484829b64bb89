// The player's command line: shell options first, then DATA, then the
// engine's arguments untouched; help and verbosity among the options; every
// bad option or value is refused with one line.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/Shell/ShellCommandLine.h"

namespace
{
// Runs the parser as main would, with a program path in front of the given arguments. The message
// buffer is copied after success as well as failure, so the parser has to leave a terminated
// string in both cases.
bool Parse(std::vector<const char*> arguments, ShellOptions& options, std::string& error)
{
    // The vector is this function's own copy, but the strings it points to belong to the caller,
    // so pointers to them stay good after the return.
    arguments.insert(arguments.begin(), "/opt/quarn/quarn-player");
    char text[512];
    const bool parsed = ParseShellCommandLine(static_cast<int>(arguments.size()), arguments.data(), options, text, sizeof(text));
    error = text;
    return parsed;
}

// Gives a test a temporary folder with one readable file, events.txt. The file serves wherever an
// option needs a file that exists, and also as a path that is not a folder.
class ShellCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-shell-args-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test parses a command line.
        std::ofstream(m_Root + "/events.txt") << "0 quit\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
};

TEST_F(ShellCommandLineTest, OptionsThenDataThenTheEngineArgumentsAsGiven)
{
    // --input and --ca-bundle refuse a file they cannot read, so both get the fixture's file. The
    // named string keeps the c_str() pointers valid while the options are checked.
    const std::string input = m_Root + "/events.txt";
    ShellOptions options;
    std::string error;
    // The first word that is neither an option nor an option's value, /games/plant, is DATA. The
    // second --frames comes after it and goes to the engine, so frames stays 5 and "plain" is not
    // refused as a count. The folder does not exist: parsing does not look for it.
    ASSERT_TRUE(Parse({"--frames", "5", "--fixed-dt", "0.02", "--seed", "4294967295", "--input", input.c_str(), "--screenshot-at", "3",
                       "shot.png", "--screenshot-at", "0", "first.png", "--library", "kept", "--audio-out", "mix.wav", "--ca-bundle", input.c_str(), "/games/plant", "-batchmode", "--frames", "plain"},
                      options, error))
        << error;
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.fixedDeltaTime, 0.02);
    EXPECT_TRUE(options.hasSeed);
    // 4294967295 is the largest 32-bit unsigned value, the upper end of what --seed takes.
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(std::string(options.inputPath), input);
    // Screenshots stay in the order given, not sorted by frame: frame 3 comes before frame 0, and
    // 0 is a valid frame here although --frames refuses it.
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0].frame, 3);
    EXPECT_STREQ(options.screenshots[1].path, "first.png");
    EXPECT_STREQ(options.libraryPath, "kept");
    EXPECT_STREQ(options.audioOutPath, "mix.wav");
    EXPECT_EQ(std::string(options.caBundlePath), input);
    EXPECT_STREQ(options.data, "/games/plant");
    // The program path, then everything after DATA, nothing added.
    const std::vector<std::string> engine(options.engineArguments.begin(), options.engineArguments.end());
    EXPECT_EQ(engine, (std::vector<std::string>{"/opt/quarn/quarn-player", "-batchmode", "--frames", "plain"}));

    // Defaults without arguments.
    ShellOptions plain;
    ASSERT_TRUE(Parse({}, plain, error));
    EXPECT_EQ(plain.frames, 0);
    EXPECT_DOUBLE_EQ(plain.fixedDeltaTime, 1.0 / 30.0);
    EXPECT_FALSE(plain.hasSeed);
    EXPECT_FALSE(plain.window);
    EXPECT_EQ(plain.libraryPath, nullptr);
    EXPECT_EQ(plain.audioOutPath, nullptr);
    EXPECT_EQ(plain.caBundlePath, nullptr);
    EXPECT_EQ(plain.data, nullptr);
    // The one engine argument is the program path, which is there even without DATA.
    EXPECT_EQ(plain.engineArguments.size(), 1u);
    EXPECT_FALSE(plain.help);
    EXPECT_FALSE(plain.verbose);
    ShellOptions window;
    ASSERT_TRUE(Parse({"--window"}, window, error));
    EXPECT_TRUE(window.window);

    // Help and verbosity, short and long, among the other options; "-v" after DATA is the engine's.
    for (const std::vector<const char*>& asked : {std::vector<const char*>{"-h", "-v", "--frames", "2"}, {"--frames", "2", "--help", "--verbose"}})
    {
        ShellOptions options;
        ASSERT_TRUE(Parse(asked, options, error)) << error;
        EXPECT_TRUE(options.help);
        EXPECT_TRUE(options.verbose);
        // In the first list --frames stands behind -h, so asking for help must not end the parse.
        EXPECT_EQ(options.frames, 2);
    }
    ShellOptions engineVerbose;
    ASSERT_TRUE(Parse({"Data", "-v"}, engineVerbose, error));
    EXPECT_FALSE(engineVerbose.verbose);
    // The two are the program path and the "-v" that followed DATA.
    EXPECT_EQ(engineVerbose.engineArguments.size(), 2u);
    // The help names every option of the usage line.
    const std::string help = GetShellOptionsHelp();
    for (const char* option : {"-h, --help", "-v, --verbose", "--window", "--frames N", "--fixed-dt S", "--seed S", "--input FILE",
                               "--screenshot-at N PATH", "--library DIR", "--audio-out PATH", "--ca-bundle FILE", "DATA", "ENGINE-ARG..."})
    {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        // Cuts the entry at the first comma or space: "-h, --help" gives "-h" and "--frames N"
        // gives "--frames". An entry with neither, such as "ENGINE-ARG...", is kept whole, because
        // substr accepts npos as a length.
        const std::string word = std::string(option).substr(0, std::string(option).find_first_of(", "));
        EXPECT_NE(std::string(GetShellUsage()).find(word), std::string::npos) << word;
    }
}

TEST_F(ShellCommandLineTest, EachBadOptionOrValueIsRefusedWithOneLine)
{
    // The cases below hold plain pointers into these three strings, so they must outlive the
    // table.
    const std::string folder = m_Root;
    const std::string missing = m_Root + "/no-such-file";
    const std::string input = m_Root + "/events.txt";
    struct Case
    {
        std::vector<const char*> arguments;
        // Null where the expected text contains the temporary folder's path, which is not known
        // until the test runs; the loop then builds it from the arguments.
        const char* message;
    };
    // Numbers are tried just past their limits: 2147483648 is one above the largest 32-bit signed
    // value, 4294967296 one above the largest unsigned one. --window and --audio-out appear in
    // both orders, since the conflict must be found whichever comes first.
    const Case cases[] = {
        {{"--frame", "5"}, "unknown option --frame"},
        // Before DATA a one-dash word is an option too; the engine's come after DATA.
        {{"-x", "--frames", "2"}, "unknown option -x"},
        {{"--frames", "2", "-force-gfx-st", "Data"}, "unknown option -force-gfx-st"},
        {{"-"}, "unknown option -"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames: '0' is not a frame count from 1 to 2147483647"},
        {{"--frames", "-3"}, "--frames: '-3' is not a frame count from 1 to 2147483647"},
        {{"--frames", "12x"}, "--frames: '12x' is not a frame count from 1 to 2147483647"},
        {{"--frames", "2147483648"}, "--frames: '2147483648' is not a frame count from 1 to 2147483647"},
        {{"--fixed-dt", "0"}, "--fixed-dt: '0' is not a positive number of seconds"},
        {{"--fixed-dt", "nan"}, "--fixed-dt: 'nan' is not a positive number of seconds"},
        {{"--fixed-dt", "inf"}, "--fixed-dt: 'inf' is not a positive number of seconds"},
        {{"--seed", "4294967296"}, "--seed: '4294967296' is not a whole number from 0 to 4294967295"},
        {{"--seed", "+1"}, "--seed: '+1' is not a whole number from 0 to 4294967295"},
        {{"--input", missing.c_str()}, nullptr},
        {{"--input", folder.c_str()}, nullptr},
        {{"--screenshot-at", "x", "a.png"}, "--screenshot-at: 'x' is not a frame number"},
        {{"--screenshot-at", "2"}, "--screenshot-at 2 needs a file path"},
        {{"--library"}, "--library needs a value"},
        {{"--library", ""}, "--library: '' is not a folder"},
        {{"--library", input.c_str()}, nullptr},
        {{"--ca-bundle"}, "--ca-bundle needs a value"},
        {{"--ca-bundle", missing.c_str()}, nullptr},
        {{"--ca-bundle", folder.c_str()}, nullptr},
        {{"--audio-out"}, "--audio-out needs a value"},
        {{"--audio-out", ""}, "--audio-out needs a file path"},
        {{"--window", "--audio-out", "mix.wav"}, "--audio-out writes the headless mix and cannot be used with --window"},
        {{"--audio-out", "mix.wav", "--window"}, "--audio-out writes the headless mix and cannot be used with --window"},
    };
    for (const Case& c : cases)
    {
        // Fresh options for each case keep values set before a refusal out of the next one.
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.arguments[0];
        // Without a fixed message, --library was given a file where it wants a folder, and the
        // --input and --ca-bundle cases were given a missing file or a folder, which both count as
        // unreadable.
        if (c.message)
            EXPECT_EQ(error, c.message);
        else if (std::string(c.arguments[0]) == "--library")
            EXPECT_EQ(error, "--library: '" + input + "' is not a folder");
        else
            EXPECT_EQ(error, std::string(c.arguments[0]) + ": cannot read '" + c.arguments[1] + "'");
    }
}

TEST_F(ShellCommandLineTest, DataNamesTheDataFolderOrItsParent)
{
    std::filesystem::create_directories(m_Root + "/bundle/Data");
    std::filesystem::create_directories(m_Root + "/loose");
    char out[4096];
    char error[512];
    // The bundle folder holds a Data folder, so the answer is that inner folder. Naming Data
    // itself gives the same path with the trailing slash dropped, and "loose", which has no Data
    // inside, is taken as the data folder itself.
    ASSERT_TRUE(ResolveShellDataFolder((m_Root + "/bundle").c_str(), out, sizeof(out), error, sizeof(error)));
    EXPECT_EQ(std::string(out), m_Root + "/bundle/Data");
    ASSERT_TRUE(ResolveShellDataFolder((m_Root + "/bundle/Data/").c_str(), out, sizeof(out), error, sizeof(error)));
    EXPECT_EQ(std::string(out), m_Root + "/bundle/Data");
    ASSERT_TRUE(ResolveShellDataFolder((m_Root + "/loose").c_str(), out, sizeof(out), error, sizeof(error)));
    EXPECT_EQ(std::string(out), m_Root + "/loose");

    const std::string missing = m_Root + "/missing";
    EXPECT_FALSE(ResolveShellDataFolder(missing.c_str(), out, sizeof(out), error, sizeof(error)));
    EXPECT_EQ(std::string(error), "no Data folder at '" + missing + "'");
    // An existing path is not enough: a regular file is refused like a missing one.
    std::ofstream(m_Root + "/file") << "x";
    EXPECT_FALSE(ResolveShellDataFolder((m_Root + "/file").c_str(), out, sizeof(out), error, sizeof(error)));
    // Without DATA: "Data" beside the executable, when the build made it.
    const std::string beside = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/Data";
    // The expected result is read from the disk, so the test holds whether or not a Data folder
    // lies beside the test binary. Reading /proc/self/exe ties it to Linux.
    EXPECT_EQ(ResolveShellDataFolder(nullptr, out, sizeof(out), error, sizeof(error)), std::filesystem::is_directory(beside));
}
} // namespace
