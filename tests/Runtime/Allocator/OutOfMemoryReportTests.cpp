/*
 * Forces allocations to fail and checks what reaches the log and what the caller gets back. Most
 * tests go through AllocateMemory inside a FailingHeapScope and read the result from a LogCapture;
 * one calls FormatOutOfMemoryReport directly with its own allocator list and buffer sizes.
 * Together they cover a ladder of outcomes: head plus memory overview, head alone, then a fixed
 * short text when even the head does not fit. The last test forks, because a failure during
 * start-up ends the process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <thread>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
// Supplies only a name to the report. It hands out no memory, so its counters stay at zero and the
// expected overview lines can be spelled out exactly.
class NamedAllocator : public BaseAllocator
{
public:
    explicit NamedAllocator(const char* name) : BaseAllocator(name, true) {}
    void* Allocate(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

// On a thread without a stack allocator the report's label-1 buffer comes
// from the (failing) system heap, as label 2.
template <class Function>
void OnPlainThread(Function function)
{
    // Joining before the return matters twice: lambdas may hold references to locals of the test,
    // and the log is read right after the thread has done its work.
    std::thread thread(function);
    thread.join();
}

// Used both as a whole message and as a prefix. The 32 is the alignment as reported, not always as
// asked for: the first test passes 24 and still expects 32 here.
const std::string kHead = "Could not allocate memory: System out of memory!\nTrying to allocate: 1048576B with 32 alignment. MemoryLabel: Texture\n"
                          "Allocation happened at: Line:77 in Some/File\n";
}

TEST(OutOfMemoryReport, ReportWithMemoryOverview)
{
    LogCapture log;
    {
        // The failing heap lives only in this inner block, so the assertions and string copies
        // below run after it is gone.
        FailingHeapScope heap(1 << 20);
        EXPECT_EQ(AllocateMemory(1 << 20, 24, kMemTexture, 0, "Some/File", 77), nullptr);
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    const CapturedLogEntry entry = log.Entries()[0];
    EXPECT_EQ(entry.mode, 0x8011);
    EXPECT_EQ(entry.line, 1175);
    EXPECT_EQ(entry.file, "Runtime/Allocator/MemoryManager");
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // numbers after "used: " vary from run to run and are left out.
    ASSERT_EQ(entry.message.rfind(kHead + "Memory overview\n\n[ ALLOC_DEFAULT ] used: ", 0), 0u) << entry.message;
    for (const char* name : {"IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX"})
        EXPECT_NE(entry.message.find(std::string("\n[ ") + name + " ] used: "), std::string::npos);
    EXPECT_EQ(entry.message.back(), '\n');
}

TEST(OutOfMemoryReport, StackBufferWhenTheReportBufferFails)
{
    LogCapture log;
    {
        FailingHeapScope heap(32768);
        // Same request as above, but here the buffer for the report is refused too. The message
        // must equal kHead exactly: the smaller buffer carries the head and no overview.
        OnPlainThread([] { EXPECT_EQ(AllocateMemory(1 << 20, 32, kMemTexture, 0, "Some/File", 77), nullptr); });
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kHead);
    EXPECT_EQ(log.Entries()[0].line, 1175);
}

TEST(OutOfMemoryReport, ShortTextWhenTheReportDoesNotFit)
{
    // A file name of 600 characters makes the head itself too long for the fallback buffer, which
    // forces the last step of the ladder.
    const std::string longFile(600, 'f');
    LogCapture log;
    {
        FailingHeapScope heap(32768);
        OnPlainThread([&longFile] { EXPECT_EQ(AllocateMemory(1 << 20, 32, kMemTexture, 0, longFile.c_str(), 77), nullptr); });
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kOutOfMemoryShortText);
    // The line number tells the two logging paths apart: 1159 for the short text, 1175 for a
    // formatted report. The mode is the same for both.
    EXPECT_EQ(log.Entries()[0].line, 1159);
    EXPECT_EQ(log.Entries()[0].mode, 0x8011);
}

TEST(OutOfMemoryReport, MayFailOptionIsSilent)
{
    LogCapture log;
    FailingHeapScope heap(1 << 20);
    EXPECT_EQ(AllocateMemory(1 << 20, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "Some/File", 1), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(OutOfMemoryReport, OverviewLineRules)
{
    // One line of more than 300 characters sits between two short ones, so the test can tell
    // skipping a line from ending the list: THIRD must still appear after it.
    const std::string longName(300, 'n');
    NamedAllocator first("FIRST");
    NamedAllocator tooLong(longName.c_str());
    NamedAllocator third("THIRD");
    BaseAllocator* const list[] = {&first, &tooLong, &third};
    // Label 200 has no name of its own in the report and is expected as "Custom".
    const OutOfMemoryRequest request{100, 16, MemLabelId{200}, 5, "F"};
    const std::string head = "Could not allocate memory: System out of memory!\nTrying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
                             "Allocation happened at: Line:5 in F\n";
    const std::string line1 = "[ FIRST ] used: 0B | peak: 0B | reserved: 0B \n";
    const std::string line3 = "[ THIRD ] used: 0B | peak: 0B | reserved: 0B \n";

    char buffer[1024];
    ASSERT_TRUE(FormatOutOfMemoryReport(buffer, sizeof(buffer), request, list, 3, true));
    EXPECT_EQ(std::string(buffer), head + "Memory overview\n\n" + line1 + line3); // the 300-byte line is skipped

    ASSERT_TRUE(FormatOutOfMemoryReport(buffer, sizeof(buffer), request, list, 3, false));
    EXPECT_EQ(std::string(buffer), head);

    // Stops at the first line that no longer fits.
    const size_t tight = head.size() + 17 + line1.size() + 10;
    // "Memory overview" and its two newlines take 17 characters, so 10 bytes are left after the
    // FIRST line. The THIRD line needs more than that and must be left out whole, not cut.
    ASSERT_TRUE(FormatOutOfMemoryReport(buffer, tight, request, list, 3, true));
    EXPECT_EQ(std::string(buffer), head + "Memory overview\n\n" + line1);

    // No overview when fewer than 18 bytes remain.
    ASSERT_TRUE(FormatOutOfMemoryReport(buffer, head.size() + 17, request, list, 3, true));
    // With 17 bytes left the heading would fit but not its terminating zero, hence the limit of
    // 18.
    EXPECT_EQ(std::string(buffer), head);

    // A buffer of exactly head.size() bytes has no room for the terminator, so the formatter
    // reports failure instead of a shortened head.
    EXPECT_FALSE(FormatOutOfMemoryReport(buffer, head.size(), request, list, 3, true));
}

// While the program starts up nothing can fall back on a null block: the
// report goes out, once, and the process ends with exit code 1 (its callers used to
// write through the null). Once started, the caller gets null as above.
TEST(OutOfMemoryReport, DuringStartUpTheReportEndsTheProcessWithCodeOne)
{
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        close(output[0]);
        // The report is read back through standard output, so the pipe takes its place before
        // anything can fail.
        dup2(output[1], STDOUT_FILENO);
        SetStartingUp(true);
        FailingHeapScope heap(1 << 20);
        AllocateMemory(1 << 20, 32, kMemTexture, 0, "Some/File", 77);
        // Exit code 0 differs from the expected 1, so a call that returns is noticed by the
        // parent. _exit also skips the exit handlers and stdio buffers copied from the parent.
        _exit(0); // not reached while starting up
    }
    // The parent must drop its own write end, or read would never see the end of the stream after
    // the child exits.
    close(output[1]);
    std::string text;
    char buffer[512];
    // Reads to the end before waitpid; a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(count));
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text.rfind(kHead, 0), 0u) << text;
    // Searching from position 1 passes over the match at 0 and finds only a second copy.
    EXPECT_EQ(text.find(kHead, 1), std::string::npos) << "shown once:\n" << text;
    // The child set the flag in its own copy of the memory, so the parent's value must be
    // unchanged.
    EXPECT_FALSE(IsStartingUp()) << "the test program has started";
}
