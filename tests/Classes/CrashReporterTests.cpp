// The shell's crash reporting end to end: a crash appends the engine's
// records to the live report, the next start saves it privately in
// "CrashReports", and the pending copy becomes the module's record once.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Classes/CrashReporter.h"
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/CrashReporting/CrashReporter.h"
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include "Platform/CrashReporter/CrashReportReader.h"
#include "Platform/CrashReporter/CrashReporter.h"
#include "Platform/Shell/ShellLog.h"
#include "PlatformDependent/iPhonePlayer/ManagedExceptionRecord.h"
#include "PlatformDependent/iPhonePlayer/PendingCrashReport.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
namespace fs = std::filesystem;

// The log sink and the print hook are plain functions without a context argument, so what they
// catch has to live in globals. SetUp empties both. The system log keeps one entry per call, while
// the console text is run together.
std::vector<std::string> gCrashShellSystemLog;
std::string gCrashShellConsole;

void RecordCrashShellSystemLog(const char* text)
{
    gCrashShellSystemLog.push_back(text);
}

// Death tests match their pattern against the child's standard error, so a child uses this sink to
// make its system log visible to the parent.
void PrintCrashShellSystemLogOnStandardError(const char* text)
{
    fprintf(stderr, "%s\n", text);
}

int RecordCrashShellConsole(int32_t, const char* format, va_list args)
{
    // vsnprintf cuts longer text at 2047 characters and always terminates it.
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    gCrashShellConsole += text;
    return 0;
}

// Standard output while `run` runs.
template <class Run>
std::string CaptureCrashShellStandardOutput(const std::string& file, const Run& run)
{
    // Text already buffered must go to the old output before the switch, or it would end up in the
    // capture file.
    fflush(stdout);
    const int kept = dup(STDOUT_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    // Descriptor 1 keeps the file open after this close, so only the spare number is given up.
    close(fd);
    run();
    // This flush has to come before the old descriptor is put back, otherwise the last output of
    // `run` would miss the file.
    fflush(stdout);
    dup2(kept, STDOUT_FILENO);
    close(kept);
    std::string text;
    if (FILE* in = fopen(file.c_str(), "r"))
    {
        char buffer[1024];
        size_t got = 0;
        // Appending by length keeps zero bytes and handles a short last block. If the file cannot
        // be opened, the result is empty.
        while ((got = fread(buffer, 1, sizeof(buffer), in)) > 0)
            text.append(buffer, got);
        fclose(in);
    }
    return text;
}

// The cache folder lives in an environment variable so the death tests'
// re-run child uses the same one.
class CrashShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In this style the child runs the test binary again and reaches the death statement
        // through SetUp, not through a copy of the parent's memory.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Kept so that TearDown can undo any terminate handler a test's install puts in place.
        m_PreviousTerminate = std::get_terminate();
        const char* kept = getenv("QUARN_CRASH_SHELL_TEST_ROOT");
        // In a death test's child the variable is already set. The child takes over the parent's
        // folder and leaves m_OwnsRoot false, so it never deletes it.
        if (kept)
            m_Root = kept;
        else
        {
            // mkdtemp writes the chosen name over the X's, so this must be a writable array and
            // not a pointer to a literal.
            char pattern[] = "/tmp/quarn-crash-shell-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_Root = pattern;
            m_OwnsRoot = true;
            setenv("QUARN_CRASH_SHELL_TEST_ROOT", m_Root.c_str(), 1);
        }
        const char* previous = getenv("XDG_CACHE_HOME");
        m_HadCacheHome = previous != nullptr;
        if (previous)
            m_PreviousCacheHome = previous;
        setenv("XDG_CACHE_HOME", (m_Root + "/cache").c_str(), 1);
        // The reset follows the change of XDG_CACHE_HOME, here and in TearDown, so that paths
        // worked out from then on use the new value.
        ResetPlatformPathsForTests();
        gCrashShellSystemLog.clear();
        gCrashShellConsole.clear();
        SetShellLogSinkForTests(&RecordCrashShellSystemLog);
    }
    void TearDown() override
    {
        DisableCrashReporterForTests();
        ResetCrashCallbackForTests();
        ClearManagedExceptionInfoForTests();
        CrashReporter::Destroy();
        std::set_terminate(m_PreviousTerminate);
        SetConsolePrintHook(nullptr);
        SetShellLogSinkForTests(nullptr);
        ShellSetConsoleVerbose(false);
        if (m_HadCacheHome)
            setenv("XDG_CACHE_HOME", m_PreviousCacheHome.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        ResetPlatformPathsForTests();
        if (m_OwnsRoot)
        {
            // Without this the next test's SetUp would adopt the folder deleted here instead of
            // making its own.
            unsetenv("QUARN_CRASH_SHELL_TEST_ROOT");
            fs::remove_all(m_Root);
        }
    }

    // The capture file lies beside "cache", not in it, so a test can still check that the install
    // created no cache folder.
    std::string InstallCapturingOutput()
    {
        return CaptureCrashShellStandardOutput(m_Root + "/stdout", [] { InstallCrashReporter(); });
    }

    std::string m_Root;
    bool m_OwnsRoot = false;
    bool m_HadCacheHome = false;
    std::string m_PreviousCacheHome;
    std::terminate_handler m_PreviousTerminate = nullptr;
};

// A path that cannot be read gives 0, which matches neither 0700 nor 0600, so a missing file fails
// the comparison. The mask drops the file type and special bits.
mode_t CrashShellPermissions(const fs::path& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

TEST_F(CrashShellTest, AChildsTrapIsSavedAtTheNextStartAndLoadedOnce)
{
    // The statement runs in the child, so nothing it holds in memory reaches this process. Only
    // the files under the shared root survive, and the install further down plays the part of the
    // next start.
    EXPECT_EXIT(
        {
            InstallCrashReporter();
            CrashReporter::Create();
            // The ring as an active reporter fills it from the log.
            for (const char* line : {"first line", "second line", "third line"})
                CrashReporter::Get()->AddLogMessage(line, static_cast<uint64_t>(time(nullptr)) * 1000u, 0,
                                                    static_cast<int16_t>(LogType::Log));
            CrashReporter::Get()->SetUserMetadata("zone", "b");
            CrashReporter::Get()->SetUserMetadata("level", "3");
            SetManagedExceptionInfo("InvalidOperationException", "boom", "at Plant.Update()");
            TrapProcess();
        },
        testing::KilledBySignal(SIGTRAP), "");

    // A verbose run's console shows the reporter's start.
    ShellSetConsoleVerbose(true);
    const std::string output = InstallCapturingOutput();
    EXPECT_NE(output.find("CrashReporter: initialized\n"), std::string::npos) << output;
    EXPECT_NE(output.find("CrashReporter: saved pending crash report.\nCrashReporter: saved copy of pending crash report.\n"),
              std::string::npos)
        << output;
    const fs::path folder = fs::path(m_Root) / "cache/quarn3d/CrashReports";
    EXPECT_EQ(CrashShellPermissions(folder), 0700u);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(CrashShellPermissions(entry.path()), 0600u) << names.back();
    }
    ASSERT_EQ(names.size(), 2u);
    // Directory order is unspecified. Once sorted, digits come before letters, so the numbered
    // copy is first and "crash-pending.qcr" second.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[1], "crash-pending.qcr");
    EXPECT_EQ(names[0].rfind("crash-", 0), 0u);
    // "crash-" takes up positions 0 to 5, so the digits start at 6 and must run up to the last
    // four characters. For "crash-17.qcr", 12 characters long, the first other character is at 8,
    // which is 12 - 4.
    EXPECT_EQ(names[0].find_first_not_of("0123456789", 6), names[0].size() - 4) << names[0];
    EXPECT_FALSE(HasPendingCrashReport()) << "the package's report is purged once saved";

    SetConsolePrintHook(&RecordCrashShellConsole);
    // Loading leaves the file in place, and only RemovePendingCrashReport deletes it. A start that
    // fails to send can thus try again later.
    CrashReport* report = LoadPendingCrashReport();
    ASSERT_NE(report, nullptr) << gCrashShellConsole;
    EXPECT_TRUE(fs::exists(folder / "crash-pending.qcr")) << "kept until its upload succeeded";
    RemovePendingCrashReport();
    EXPECT_NE(gCrashShellConsole.find("CrashReporter: Successfully deleted pending crash report after sending it: "), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "crash-pending.qcr"));
    EXPECT_TRUE(report->HasNativeCrash());
    EXPECT_STREQ(report->GetNativeCrash().signal_name.c_str(), "SIGTRAP");
    ASSERT_EQ(report->GetNativeCrash().threads.size(), 1u);
    const CrashThreadInfo& thread = report->GetNativeCrash().threads[0];
    EXPECT_TRUE(thread.crashed);
    char executable[4096] = {};
    // readlink adds no terminator. The zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    bool userFrame = false;
    for (const CrashFrameInfo& frame : thread.frames)
    {
        if (frame.image_name == executable)
        {
            userFrame = true;
            EXPECT_TRUE(frame.is_user_image);
            EXPECT_EQ(frame.relative_pc, frame.absolute_pc - frame.image_base_address);
        }
    }
    EXPECT_TRUE(userFrame) << "the test's own frames lie in the first image";
    ASSERT_TRUE(report->HasManagedException());
    EXPECT_STREQ(report->GetManagedException().type.c_str(), "InvalidOperationException");
    EXPECT_STREQ(report->GetManagedException().message.c_str(), "boom");
    EXPECT_STREQ(report->GetManagedException().stack_trace.c_str(), "at Plant.Update()");
    const dynamic_array<CrashLogMessage>& messages = report->GetLogMessages();
    ASSERT_GE(messages.size(), 3u);
    // Counted from the end, since other messages may have been logged before these three.
    EXPECT_STREQ(messages[messages.size() - 3].message.c_str(), "first line");
    EXPECT_STREQ(messages[messages.size() - 1].message.c_str(), "third line");
    EXPECT_EQ(messages[messages.size() - 1].type, static_cast<int16_t>(LogType::Log));
    // The child multiplied seconds by 1000, so the stamp is in milliseconds. A value left in
    // seconds would be about a thousand times smaller and fail here.
    EXPECT_GT(messages[messages.size() - 1].ts, 1500000000000ull);
    ASSERT_EQ(report->GetMetadata().size(), 2u);
    // "zone" was set before "level", so finding "level" first shows sorting rather than insertion
    // order. The "b" at index 1 belongs to "zone".
    EXPECT_STREQ(report->GetMetadata()[0].key.c_str(), "level") << "in key order";
    EXPECT_STREQ(report->GetMetadata()[1].value.c_str(), "b");
    // The loaded record is the caller's to release.
    DestroyCrashReport(report);

    gCrashShellConsole.clear();
    EXPECT_EQ(LoadPendingCrashReport(), nullptr);
    EXPECT_EQ(gCrashShellConsole, "CrashReporter: No pending report exists at " + (folder / "crash-pending.qcr").string() + "\n");
}

TEST_F(CrashShellTest, WithoutAPendingReportNothingIsWrittenAndASecondCallbackIsRefused)
{
    // Quietly the reporter's start reaches the system log alone.
    const std::string output = InstallCapturingOutput();
    EXPECT_EQ(output, "");
    EXPECT_EQ(gCrashShellSystemLog, std::vector<std::string>{"CrashReporter: initialized\n"});
    EXPECT_FALSE(fs::exists(fs::path(m_Root) / "cache")) << "no folder and no file";
    gCrashShellSystemLog.clear();
    // InstallCrashReporter has already added the callback, so this direct call is the second one.
    InstallCrashCallback();
    EXPECT_EQ(gCrashShellSystemLog, std::vector<std::string>{"Crash callback already added!"});

    // An unreadable pending copy gives its parse message and no record.
    ASSERT_TRUE(fs::create_directories(fs::path(m_Root) / "cache/quarn3d/CrashReports"));
    const std::string pending = GetPendingCrashReportPath().c_str();
    FILE* file = fopen(pending.c_str(), "wb");
    fputs("\x0A\x7F", file);
    fclose(file);
    SetConsolePrintHook(&RecordCrashShellConsole);
    EXPECT_EQ(LoadPendingCrashReport(), nullptr);
    // Only the start is compared, as the parser's own error text follows it.
    EXPECT_EQ(gCrashShellConsole.rfind("CrashReporter: Could not parse crash report: ", 0), 0u) << gCrashShellConsole;
    EXPECT_TRUE(fs::exists(pending)) << "a report that could not be read is kept";
}

TEST_F(CrashShellTest, TheAppendedRingIsOldestFirstAndAnUnopenableReportIsLogged)
{
    CrashLogBuffer ring(4);
    // Five messages go into four slots: message 4 overwrites message 0 in slot 0 and leaves the
    // write position at 1. In a wrapped ring that position is also the oldest entry, where the
    // writer must begin.
    for (int i = 0; i < 5; ++i)
    {
        CrashLogMessage entry;
        entry.message = std::to_string(i).c_str();
        entry.ts = static_cast<uint64_t>(i);
        ring.Add(entry);
    }
    ASSERT_TRUE(ring.IsWrapped());
    ASSERT_EQ(ring.GetWritePosition(), 1);
    const std::string path = m_Root + "/ring";
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        CrashRecordWriter writer(fd);
        WriteSignalRecord(writer, "SIGTRAP", "", 0);
        WriteLogBufferRecords(writer, ring);
        // The flush must precede the close, since the writer has no descriptor to write to
        // afterwards.
        writer.Flush();
        close(fd);
    }
    dynamic_array<uint8_t> bytes;
    core::string error;
    ASSERT_TRUE(ReadCrashReportFile(path.c_str(), bytes, error));
    CrashReportData data;
    ASSERT_TRUE(ReadCrashReport(bytes.data(), bytes.size(), data, error)) << error.c_str();
    std::vector<std::string> order;
    for (const CrashReportLogMessage& message : data.logMessages)
        order.push_back(message.message.c_str());
    // Slots 1, 2, 3, 0 hold messages 1, 2, 3 and 4.
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4"}));

    // Reaching _exit(0) shows that the callback returns after logging instead of ending the
    // process. _exit also skips exit handlers and static destructors in the child.
    EXPECT_EXIT(
        {
            // The live report's folder does not exist: the callback cannot open it.
            ConfigureCrashReporter((m_Root + "/gone").c_str(), "com.example.game");
            InstallCrashCallback();
            CrashCallback(nullptr, nullptr, nullptr);
            _exit(0);
        },
        testing::ExitedWithCode(0), "Could not open the crashlog output file");
}

TEST_F(CrashShellTest, AnUncaughtExceptionIsLoggedBeforeThePreviousHandlerRuns)
{
    // The exception leaves a thread's function, which calls std::terminate, so join never returns.
    // The pattern demands the reporter's line first and then the standard library's own "terminate
    // called" text, with any lines between. The SIGABRT shows that the earlier handler still ended
    // the process.
    EXPECT_EXIT(
        {
            SetShellLogSinkForTests(&PrintCrashShellSystemLogOnStandardError);
            InstallCrashReporter();
            std::thread([] { throw std::runtime_error("kaput"); }).join();
        },
        testing::KilledBySignal(SIGABRT), "Uncaught exception: std::runtime_error: kaput\n(.|\n)*terminate called after throwing");
}
} // namespace
