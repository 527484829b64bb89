// The package: a fatal signal writes the live report (signal, the crashing
// thread's frames, the loaded images) and runs the callback; the report then
// waits as the pending one. Its files and folders are private.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/CrashReporter/CrashImages.h"
#include "Platform/CrashReporter/CrashReportReader.h"
#include "Platform/CrashReporter/CrashReporter.h"

namespace
{
// One folder for the test and for its re-run in the death-test child.
std::string CrashPackageTestRoot()
{
    // A "threadsafe" death test starts the program again and runs the test from its top. The child
    // inherits this variable and so uses the parent's folder; otherwise it would make its own, and
    // the parent would not find the report.
    const char* kept = getenv("QUARN_CRASH_PACKAGE_TEST_ROOT");
    if (kept)
        return kept;
    char pattern[] = "/tmp/quarn-crash-package-XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "";
    setenv("QUARN_CRASH_PACKAGE_TEST_ROOT", root.c_str(), 1);
    return root;
}

mode_t PermissionsOf(const std::string& path)
{
    struct stat status{};
    // A failed stat gives 0, which matches neither 0600 nor 0700, so a missing path fails the
    // comparison. The mask drops the file type bits.
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

// Runs inside the signal handler, so it keeps to open, write and close, which are
// async-signal-safe. The context carries the marker's path.
void AppendMarkerOnCrash(const siginfo_t*, void*, void* context)
{
    static const char kMarker[] = "callback ran";
    const int fd = open(static_cast<const char*>(context), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The size less one leaves the terminator out of the file.
    ssize_t ignored = write(fd, kMarker, sizeof(kMarker) - 1);
    (void)ignored;
    close(fd);
}

TEST(CrashReporterPackage, AFatalSignalWritesTheLiveReportAndRunsTheCallback)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = CrashPackageTestRoot();
    ASSERT_FALSE(root.empty());
    // Static, because the callback keeps a bare pointer into this string until the signal comes.
    static std::string marker;
    marker = root + "/marker";
    ConfigureCrashReporter((root + "/caches").c_str(), "com.example/game");
    // The slash in the application's name becomes an underscore, so the name stays one folder and
    // does not open another level.
    EXPECT_EQ(std::string(GetCrashReporterLiveReportPath()), root + "/caches/CrashReporter/com.example_game/live_report.qcr");
    EXPECT_FALSE(HasPendingCrashReport());

    // The block runs in the child alone. Exit code 3 marks a failed setup, while the expected
    // death by SIGSEGV shows that the handler lets the signal end the process after its work.
    EXPECT_EXIT(
        {
            core::string error;
            if (!EnableCrashReporter(error))
                _exit(3);
            SetCrashReporterCallbacks({0, const_cast<char*>(marker.c_str()), &AppendMarkerOnCrash});
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");

    // From here on the parent looks at what the child left on disk; the two share no memory.
    ASSERT_TRUE(HasPendingCrashReport());
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(PermissionsOf(GetCrashReporterLiveReportPath()), 0600u);
    EXPECT_EQ(PermissionsOf(root + "/caches/CrashReporter"), 0700u);
    dynamic_array<uint8_t> bytes;
    core::string error;
    ASSERT_TRUE(LoadPendingCrashReportData(bytes, error)) << error.c_str();
    CrashReportData report;
    ASSERT_TRUE(ReadCrashReport(bytes.data(), bytes.size(), report, error)) << error.c_str();
    EXPECT_STREQ(report.signalName.c_str(), "SIGSEGV");
    // On Linux raise sends the signal to the calling thread, which gives this code; a real bad
    // memory access would carry one such as SEGV_MAPERR.
    EXPECT_STREQ(report.signalCode.c_str(), "SI_TKILL");
    ASSERT_EQ(report.threads.size(), 1u);
    EXPECT_TRUE(report.threads[0].crashed);
    EXPECT_GT(report.threads[0].frames.size(), 2u);
    // The executable comes first, then the shared objects.
    ASSERT_GT(report.images.size(), 1u);
    char executable[4096] = {};
    // readlink adds no terminator; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    EXPECT_STREQ(report.images[0].name.c_str(), executable);
    // A build id of 20 bytes makes 40 hex digits.
    EXPECT_EQ(report.images[0].uuid.size(), 40u) << "the GNU build id in hex";

    ASSERT_TRUE(PurgePendingCrashReport(error)) << error.c_str();
    EXPECT_FALSE(HasPendingCrashReport());
    // With nothing pending a purge is an error with a reason, not a silent success.
    EXPECT_FALSE(PurgePendingCrashReport(error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(root);
    // The folder is gone, so the variable goes too and the next test makes a fresh one.
    unsetenv("QUARN_CRASH_PACKAGE_TEST_ROOT");
}

// The crash handler cannot log; without a place for the report it says so
// with one write to standard error, and the signal still ends the process.
TEST(CrashReporterPackage, AnUnwritableReportFolderIsToldOnStandardErrorAndTheSignalStillKills)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = CrashPackageTestRoot();
    ASSERT_FALSE(root.empty());
    // Only the outer folder is made, which leaves the name CrashReporter free for the file that
    // blocks it.
    std::filesystem::create_directories(root + "/caches");
    // A file where the report's folder would go.
    { const int fd = open((root + "/caches/CrashReporter").c_str(), O_WRONLY | O_CREAT, 0600); close(fd); }
    // Enabling must succeed even here, or the child would leave with code 3: the blocked folder
    // shows only when the signal comes. The last argument is matched against the child's standard
    // error.
    EXPECT_EXIT(
        {
            ConfigureCrashReporter((root + "/caches").c_str(), "com.example.game");
            core::string error;
            if (!EnableCrashReporter(error))
                _exit(3);
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "CrashReporter: could not open the live report file\n");
    std::filesystem::remove_all(root);
    unsetenv("QUARN_CRASH_PACKAGE_TEST_ROOT");
}

TEST(CrashReporterPackage, FoldersAndAtomicFilesArePrivate)
{
    const std::string root = CrashPackageTestRoot();
    core::string error;
    const std::string folder = root + "/a/b/c";
    ASSERT_TRUE(CreatePrivateFolder(folder.c_str(), error)) << error.c_str();
    // The folders made on the way are as private as the last one.
    EXPECT_EQ(PermissionsOf(root + "/a"), 0700u);
    EXPECT_EQ(PermissionsOf(folder), 0700u);
    EXPECT_TRUE(CreatePrivateFolder(folder.c_str(), error)) << "an existing folder is fine";

    const std::string file = folder + "/report.qcr";
    ASSERT_TRUE(WriteFileAtomically(file.c_str(), "abc", 3, error)) << error.c_str();
    EXPECT_EQ(PermissionsOf(file), 0600u);
    EXPECT_EQ(std::filesystem::file_size(file), 3u);
    // The distance between the iterators counts the folder's entries: the report and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";

    // A file in the way of a folder, and a folder that cannot take a file.
    EXPECT_FALSE(CreatePrivateFolder((file + "/inside").c_str(), error));
    EXPECT_NE(std::string(error.c_str()).find("could not create"), std::string::npos) << error.c_str();
    // Writing a file does not create its missing parent folder; that is CreatePrivateFolder's
    // task.
    EXPECT_FALSE(WriteFileAtomically((root + "/missing/x").c_str(), "x", 1, error));
    std::filesystem::remove_all(root);
    unsetenv("QUARN_CRASH_PACKAGE_TEST_ROOT");
}

TEST(CrashReporterPackage, TheImageTableHoldsTheExecutableFirstAndEveryImageOnce)
{
    RefreshCrashImages();
    const size_t count = GetCrashImageCount();
    ASSERT_GT(count, 1u);
    const CrashImage* first = GetCrashImage(0);
    // The address of a function in this program serves as a point that must fall in the
    // executable's range, whose end is exclusive.
    const uint64_t here = reinterpret_cast<uint64_t>(&CrashPackageTestRoot);
    EXPECT_TRUE(first->base <= here && here < first->base + first->size) << "the test's own code is in the first image";
    // The count is one past the last index, and an index out of range answers null.
    EXPECT_EQ(GetCrashImage(count), nullptr);
    // A second refresh must replace the table; one that appended would double the count.
    RefreshCrashImages();
    EXPECT_EQ(GetCrashImageCount(), count);
}
} // namespace
