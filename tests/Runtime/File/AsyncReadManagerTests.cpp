/*
 * Runs asynchronous file reads against real files in a temporary folder. A command goes either
 * through Request, which hands it to the worker thread, or through SyncRequest, which reads on the
 * caller's thread and needs no Start. The result lands in the command's status, or goes to its
 * callback if it has one. Commands and buffers live on the test's stack, so a test with a running
 * worker waits on a semaphore, stops the manager or destroys it before reading results. Stop
 * finishes queued work, and the manager can be started again afterwards.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/OpenFileCache.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Support/LogCapture.h"

namespace
{
class AsyncReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/quarn-asyncread-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = m_Folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Fills in a single read and leaves status, priority, callback and ranges as they are, so a
    // reused command keeps them.
    static void Prepare(AsyncReadCommand& command, const std::string& path, void* buffer, uint64_t size, uint64_t offset = 0)
    {
        command.fileName = core::string(path.c_str(), kMemFile);
        command.buffer = buffer;
        command.size = size;
        command.offset = offset;
    }

    std::string m_Folder;
};

// Records the order in which queued commands complete; the first one can
// hold the worker until the test has queued the rest.
struct CompletionLog
{
    // Runs as the callback on the worker thread. The number logged is priority * 100 + offset, so
    // priority 1 at offset 11 gives 111 and a normal command at offset 3 gives 3.
    static void Record(AsyncReadCommand* command, int32_t status)
    {
        CompletionLog* log = static_cast<CompletionLog*>(command->userData);
        // The order is empty only until the first command is logged, so just that one announces
        // itself and waits.
        if (log->holdFirst && log->order.empty())
        {
            log->entered.Signal();
            log->release.WaitForSignal();
        }
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->order.push_back(command->priority * 100 + static_cast<int32_t>(command->offset));
        }
        // The manager leaves the status alone when a callback is set, so it is stored here, and
        // before done is signalled because the test reads it after its last wait.
        command->status.store(status);
        log->done.Signal();
    }

    bool holdFirst = true;
    std::mutex mutex;
    std::vector<int32_t> order;
    // Signalled once the first command is inside the callback, which proves that the worker has
    // taken it off the queue.
    Semaphore entered;
    Semaphore release;
    Semaphore done;
};

TEST_F(AsyncReadTest, TheWorkerThreadKeepsItsWholeName)
{
    AsyncReadManagerThreaded manager;
    ASSERT_TRUE(manager.Start());
    EXPECT_TRUE(manager.IsRunning());
    // Linux limits a thread's name to 15 characters and this one has 17; the whole name must still
    // come back.
    EXPECT_STREQ(manager.GetThread().GetName(), "Loading.AsyncRead");
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
}

TEST_F(AsyncReadTest, APriorityCommandQueuedBehindTenNormalOnesIsServedNext)
{
    const std::string path = Write("file", std::string(64, 'x'));
    AsyncReadManagerThreaded manager;
    ASSERT_TRUE(manager.Start());
    CompletionLog log;
    char buffers[12][1];
    AsyncReadCommand commands[12];
    for (int i = 0; i < 12; ++i)
    {
        // The offset names the command in the log.
        Prepare(commands[i], path, buffers[i], 1, static_cast<uint64_t>(i));
        commands[i].callback = CompletionLog::Record;
        commands[i].userData = &log;
    }
    commands[11].priority = 1;
    manager.Request(&commands[0]);
    // From here the worker is held in command 0's callback, so the next eleven requests pile up in
    // the queue and their order does not depend on timing.
    log.entered.WaitForSignal();
    for (int i = 1; i < 12; ++i)
        manager.Request(&commands[i]);
    log.release.Signal();
    for (int i = 0; i < 12; ++i)
        log.done.WaitForSignal();
    // Command 0 was already taken; then command 11 with its priority (100 + 11 = 111) passes the
    // ten normal ones, which keep the order they were queued in.
    const std::vector<int32_t> expected = {0, 111, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(log.order, expected);
    for (const AsyncReadCommand& command : commands)
        EXPECT_EQ(command.status.load(), kReadStatusCompleted);
}

TEST_F(AsyncReadTest, RangesReadInOrderAndStopAtTheFirstShortOne)
{
    const std::string path = Write("ranges", "0123456789");
    AsyncReadManagerThreaded manager;
    ASSERT_TRUE(manager.Start());
    char a[4] = {};
    char b[8];
    char c[2] = {'?', '?'};
    memset(b, '?', sizeof(b));
    // Each entry is buffer, offset, size. The first takes bytes 2 to 4, the second asks for 8
    // bytes from 6 but the file ends after 4, and the third must not be read at all.
    ReadRange ranges[3] = {{a, 2, 3}, {b, 6, 8}, {c, 0, 2}};
    AsyncReadCommand command;
    command.fileName = core::string(path.c_str(), kMemFile);
    command.ranges = ranges;
    command.rangeCount = 3;
    manager.Request(&command);
    manager.Stop(); // queued work is finished first
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    EXPECT_EQ(std::string(a, 3), "234");
    EXPECT_EQ(std::string(b, 4), "6789"); // what arrived stays
    EXPECT_EQ(std::string(c, 2), "??");

    // All ranges whole: completed.
    ReadRange whole[2] = {{a, 0, 2}, {c, 8, 2}};
    AsyncReadCommand good;
    good.fileName = command.fileName;
    good.ranges = whole;
    good.rangeCount = 2;
    ASSERT_TRUE(manager.Start());
    manager.Request(&good);
    manager.Stop();
    EXPECT_EQ(good.status.load(), kReadStatusCompleted);
    EXPECT_EQ(std::string(c, 2), "89");
}

TEST_F(AsyncReadTest, ACancelledCommandFailsWithoutOpeningItsFile)
{
    AsyncReadManagerThreaded manager;
    ASSERT_TRUE(manager.Start());
    ScopedLogCapture capture;
    char buffer[4];
    AsyncReadCommand command;
    // The file does not exist, so an attempt to open it would log an error; the empty log below
    // shows that cancelling is checked first.
    Prepare(command, m_Folder + "/missing", buffer, 4);
    command.cancelRequested = 1;
    EXPECT_EQ(command.status.load(), kReadStatusNotStarted);
    manager.Request(&command);
    manager.Stop();
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(AsyncReadTest, AMissingFileIsLoggedAndFails)
{
    AsyncReadManagerThreaded manager;
    ScopedLogCapture capture;
    char buffer[4];
    const std::string missing = m_Folder + "/missing";
    AsyncReadCommand command;
    Prepare(command, missing, buffer, 4);
    manager.SyncRequest(&command);
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Could not open file " + missing + " for read");

    // With a callback the result goes to it and the status is left alone.
    struct Seen
    {
        static void Callback(AsyncReadCommand* c, int32_t status) { *static_cast<int32_t*>(c->userData) = status; }
    };
    int32_t seen = -1;
    AsyncReadCommand withCallback;
    Prepare(withCallback, missing, buffer, 4);
    withCallback.callback = Seen::Callback;
    withCallback.userData = &seen;
    manager.SyncRequest(&withCallback);
    EXPECT_EQ(seen, kReadStatusFailed);
    EXPECT_EQ(withCallback.status.load(), kReadStatusNotStarted);

    // The worker reports it the same way.
    ASSERT_TRUE(manager.Start());
    AsyncReadCommand queued;
    Prepare(queued, missing, buffer, 4);
    manager.Request(&queued);
    manager.Stop();
    EXPECT_EQ(queued.status.load(), kReadStatusFailed);
    EXPECT_EQ(capture.CountContaining("Could not open file"), 3u);
}

TEST_F(AsyncReadTest, SyncReadsCompleteOnlyWithEveryByte)
{
    const std::string path = Write("ten", "0123456789");
    AsyncReadManagerThreaded manager;
    char buffer[16] = {};
    AsyncReadCommand command;
    // Four bytes from offset 3 give 3456. The second request wants 6 bytes from offset 7, where
    // only 789 remain, so it fails but leaves those three bytes in the buffer.
    Prepare(command, path, buffer, 4, 3);
    manager.SyncRequest(&command);
    EXPECT_EQ(command.status.load(), kReadStatusCompleted);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    Prepare(command, path, buffer, 6, 7);
    manager.SyncRequest(&command);
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

// An open file outlives its name on Linux: reading a deleted file succeeds
// exactly while a cache still holds it open.
TEST_F(AsyncReadTest, ElevenFilesInTurnMakeTheTwelfthRequestReopenTheFirst)
{
    // With ten files the first is still held open and its deletion goes unnoticed. An eleventh
    // file pushes it out, so the last request has to open a name that no longer exists.
    for (const int files : {10, 11})
    {
        SCOPED_TRACE(files);
        AsyncReadManagerThreaded manager;
        std::vector<std::string> paths;
        for (int i = 0; i < files; ++i)
            paths.push_back(Write("f" + std::to_string(i), "content" + std::to_string(i)));
        char buffer[8];
        AsyncReadCommand command;
        for (const std::string& path : paths)
        {
            Prepare(command, path, buffer, 8);
            manager.SyncRequest(&command);
            ASSERT_EQ(command.status.load(), kReadStatusCompleted);
            // The first file is deleted as soon as it has been read, while the cache holds it
            // open.
            if (&path == &paths.front())
                std::filesystem::remove(path);
        }
        ScopedLogCapture capture;
        Prepare(command, paths.front(), buffer, 8);
        manager.SyncRequest(&command);
        EXPECT_EQ(command.status.load(), files == 10 ? kReadStatusCompleted : kReadStatusFailed);
    }
}

TEST_F(AsyncReadTest, ForceCloseFileClosesBothCaches)
{
    const std::string path = Write("closed", "abcdefgh");
    AsyncReadManagerThreaded manager;
    ASSERT_TRUE(manager.Start());
    char buffer[8];
    AsyncReadCommand queued;
    Prepare(queued, path, buffer, 8);
    // One read through the worker and one on the caller's thread put the file into both caches.
    manager.Request(&queued);
    manager.Stop();
    ASSERT_EQ(queued.status.load(), kReadStatusCompleted);
    AsyncReadCommand sync;
    Prepare(sync, path, buffer, 8);
    manager.SyncRequest(&sync);
    ASSERT_EQ(sync.status.load(), kReadStatusCompleted);

    // The name goes first: with an open file left in either cache, the repeated read below would
    // succeed.
    std::filesystem::remove(path);
    manager.ForceCloseFile(core::string(path.c_str(), kMemFile));
    ScopedLogCapture capture;
    manager.SyncRequest(&sync);
    EXPECT_EQ(sync.status.load(), kReadStatusFailed);
    ASSERT_TRUE(manager.Start());
    manager.Request(&queued);
    manager.Stop();
    EXPECT_EQ(queued.status.load(), kReadStatusFailed);
}

TEST_F(AsyncReadTest, TheLeastRecentlyUsedSlotIsReplaced)
{
    std::vector<core::string> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(core::string(Write("g" + std::to_string(i), "x").c_str(), kMemFile));
    OpenFileCache cache(kMemFile);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(cache.OpenFile(paths[i]), nullptr);
    // Using file 0 again makes file 1 the oldest.
    File* first = cache.OpenFile(paths[0]);
    EXPECT_EQ(cache.OpenFile(paths[0]), first);
    ASSERT_NE(cache.OpenFile(paths[10]), nullptr);
    EXPECT_TRUE(cache.IsCached(paths[0]));
    EXPECT_FALSE(cache.IsCached(paths[1]));
    cache.ForceCloseFile(paths[0]);
    EXPECT_FALSE(cache.IsCached(paths[0]));
    ScopedLogCapture capture;
    EXPECT_EQ(cache.OpenFile(core::string("/nonexistent/quarn", kMemFile)), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(AsyncReadTest, TheGlobalManagerIsCreatedOnceAndDestroyed)
{
    const bool hadOne = GetAsyncReadManager() != nullptr;
    // The end of this test destroys the global manager, so one that it did not create must be left
    // alone.
    if (hadOne)
        GTEST_SKIP() << "the engine start created it";
    CreateAsyncReadManager();
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsRunning());
    CreateAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManager(), manager);

    const std::string path = Write("global", "0123");
    char buffer[4];
    AsyncReadCommand command;
    Prepare(command, path, buffer, 4);
    manager->Request(&command);
    DestroyAsyncReadManager(); // finishes what is queued
    // The manager pointer is dead from here on; the command belongs to the test and can still be
    // read.
    EXPECT_EQ(command.status.load(), kReadStatusCompleted);
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
    DestroyAsyncReadManager();
}

// A reader whose worker the system refuses says so once and fails each
// later request at once, instead of keeping it queued for ever.
TEST_F(AsyncReadTest, AManagerWhoseWorkerCannotBeStartedFailsItsRequestsAtOnce)
{
    if (GetAsyncReadManager() != nullptr)
        GTEST_SKIP() << "the engine start created it";
    ScopedLogCapture log;
    {
        // The refusal covers just the creation, so that later failures come from the missing
        // worker and not from another refused thread.
        ScopedThreadCreationRefusal refusal;
        CreateAsyncReadManager();
    }
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsRunning());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Asynchronous file reads cannot be served: the system refused a thread (error " + std::to_string(EAGAIN) + ")");

    const std::string path = Write("refused", "0123");
    char buffer[4];
    AsyncReadCommand command;
    Prepare(command, path, buffer, 4);
    manager->Request(&command);
    // Read straight after Request, with no Stop or wait, so the failure must be set before Request
    // returns.
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    AsyncReadCommand sync;
    Prepare(sync, path, buffer, 4);
    manager->SyncRequest(&sync);
    EXPECT_EQ(sync.status.load(), kReadStatusCompleted) << "reads on the caller's thread need no worker";
    DestroyAsyncReadManager();
}
}
