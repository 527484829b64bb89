// The remote settings store and its listeners: hashing away unchanged texts,
// the value tags, empty and failed documents, the list capacity, the
// listener's registration, refresh and main-thread jobs (and a listener
// released before its job runs), and parses on a worker against reads and
// registrations on the main thread.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "tests/Support/LogCapture.h"

using namespace QuarnEngine::Analytics;

namespace
{
// Collects what the store reports, for checks after the call. The functions are static because the
// store takes plain function pointers with a user pointer, which is cast back to the recorder
// here. That address must therefore stay valid for as long as the store may call it.
struct RemoteSettingsRecorder
{
    struct Section
    {
        std::string name;
        bool present;
    };
    std::vector<Section> sections;
    // Each entry is {fromServer, changed, status} with the flags stored as ints, so {1, 0, 304}
    // means from the server, unchanged, status 304.
    std::vector<std::vector<int>> completions;
    int beforeFetch = 0;

    static void OnSection(void* self, const core::string& name, JSONRead&, bool, bool present)
    {
        static_cast<RemoteSettingsRecorder*>(self)->sections.push_back({name.c_str(), present});
    }
    static void OnCompleted(void* self, bool fromServer, bool changed, int32_t status)
    {
        static_cast<RemoteSettingsRecorder*>(self)->completions.push_back({fromServer, changed, status});
    }
};

// Gives each test a fresh store with one recorder listening to completions and to the "connect"
// section. Those callbacks run inside ApplyConfiguration, so their results can be checked straight
// after it; the work of RemoteSettings listeners waits for RunJobs.
class RemoteSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The job queue is shared by the whole process. Emptying it first keeps jobs left by an
        // earlier test from running in the middle of this one.
        RunJobs();
        m_Store = CreateRemoteSettingsStore();
        m_Store->RegisterUpdateCompleted(&RemoteSettingsRecorder::OnCompleted, &m_Recorder);
        m_Store->RegisterSectionListener("connect", &RemoteSettingsRecorder::OnSection, &m_Recorder);
    }
    void TearDown() override
    {
        // Jobs still queued run while the fixture holds its reference to the store, which is given
        // up only afterwards.
        RunJobs();
        m_Store->Release();
    }
    static void RunJobs() { GetBackgroundJobQueue()->ExecuteMainThreadJobs(); }
    // Looks the member up under the store's mutex, since a parse on another thread may replace the
    // values meanwhile. A missing member gives 99, which matches none of the expected tags, so the
    // test fails with a readable number instead of following a null pointer.
    uint32_t Tag(const char* name)
    {
        Mutex::AutoLock lock(m_Store->GetMutex());
        const RemoteSettingsValue* value = FindRemoteSettingsMember(m_Store->GetValues(), name);
        return value ? value->tag : 99;
    }
    size_t ValueCount()
    {
        Mutex::AutoLock lock(m_Store->GetMutex());
        return m_Store->GetValues().size();
    }

    RemoteSettingsStore* m_Store = nullptr;
    RemoteSettingsRecorder m_Recorder;
};

TEST_F(RemoteSettingsStoreTest, AnUnchangedTextIsParsedOnceUntilTheHashIsCleared)
{
    const core::string text = R"({"connect":{"enabled":true}})";
    m_Store->ApplyConfiguration(text, true, true, 200);
    // The text matches the stored hash, so no section callback follows and "changed" is 0, but the
    // completion still arrives with its own status.
    m_Store->ApplyConfiguration(text, true, true, 304);
    ASSERT_EQ(m_Recorder.sections.size(), 1u);
    EXPECT_TRUE(m_Recorder.sections[0].present);
    EXPECT_EQ(m_Recorder.completions, (std::vector<std::vector<int>>{{1, 1, 200}, {1, 0, 304}}));
    EXPECT_TRUE(m_Store->GetTextHash().IsValid());

    // With the hash gone the same text counts as new: the section is reported a second time and
    // the completion says changed, now with fromServer false.
    m_Store->ClearHash();
    EXPECT_FALSE(m_Store->GetTextHash().IsValid());
    m_Store->ApplyConfiguration(text, false, true, 0);
    EXPECT_EQ(m_Recorder.sections.size(), 2u);
    EXPECT_EQ(m_Recorder.completions.back(), (std::vector<int>{0, 1, 0}));
    EXPECT_FALSE(m_Store->IsFromServer());
}

TEST_F(RemoteSettingsStoreTest, NumbersAndArraysTakeTheirTags)
{
    // Whole numbers take the narrowest tag that holds them: 5 fits 32 bits, 3000000000 is above
    // 2147483647 and needs 64, and 18446744073709551615 is above the signed 64-bit range and
    // becomes unsigned. An array of one kind and an array of mixed kinds have separate tags.
    m_Store->ApplyConfiguration(R"({"i":5,"l":3000000000,"u":18446744073709551615,"d":1.5,"a":[1,2],"m":[1,"a"],"s":"x","b":false})",
                                true, true, 200);
    EXPECT_EQ(Tag("i"), kRemoteSettingsInt32);
    EXPECT_EQ(Tag("l"), kRemoteSettingsInt64);
    EXPECT_EQ(Tag("u"), kRemoteSettingsUInt64);
    EXPECT_EQ(Tag("d"), kRemoteSettingsDouble);
    EXPECT_EQ(Tag("a"), kRemoteSettingsArray);
    EXPECT_EQ(Tag("m"), kRemoteSettingsMixedArray);
    EXPECT_EQ(Tag("s"), kRemoteSettingsString);
    EXPECT_EQ(Tag("b"), kRemoteSettingsBool);
    ASSERT_EQ(m_Recorder.sections.size(), 1u);
    EXPECT_FALSE(m_Recorder.sections[0].present) << "no \"connect\" member";
}

TEST_F(RemoteSettingsStoreTest, EmptyOrNonObjectDocumentsLeaveNoValuesAndFailedReadsOnlyComplete)
{
    for (const char* text : {"[1,2]", "{}", "not json", "7"})
    {
        // Puts one value back before each document, so that the count dropping to 0 is the work of
        // the text under test. It is parsed again in every round because the text applied just
        // before it was a different one.
        m_Store->ApplyConfiguration(R"({"connect":{}})", true, true, 200);
        ASSERT_EQ(ValueCount(), 1u);
        m_Recorder.sections.clear();
        m_Store->ApplyConfiguration(text, true, true, 200);
        EXPECT_EQ(ValueCount(), 0u) << text;
        ASSERT_EQ(m_Recorder.sections.size(), 1u) << text;
        EXPECT_FALSE(m_Recorder.sections[0].present) << text;
    }

    m_Recorder.sections.clear();
    m_Recorder.completions.clear();
    // With the success flag false the text is not read, although it holds a "connect" object: no
    // section is reported, no value appears, and only the completion passes on the status 500.
    m_Store->ApplyConfiguration(R"({"connect":{"a":1}})", true, false, 500);
    EXPECT_TRUE(m_Recorder.sections.empty());
    EXPECT_EQ(m_Recorder.completions, (std::vector<std::vector<int>>{{1, 0, 500}}));
    EXPECT_EQ(ValueCount(), 0u);
}

TEST_F(RemoteSettingsStoreTest, A129thSectionCallbackIsRefused)
{
    RemoteSettingsRecorder recorders[CallbackArrayBase::kMaxCallback];
    // Fills the list for "prefs" to its capacity. The log capture starts after this loop, so the
    // single entry counted below belongs to the refused registration.
    for (RemoteSettingsRecorder& recorder : recorders)
        ASSERT_TRUE(m_Store->RegisterSectionListener("prefs", &RemoteSettingsRecorder::OnSection, &recorder));
    ScopedLogCapture logs;
    RemoteSettingsRecorder extra;
    EXPECT_FALSE(m_Store->RegisterSectionListener("prefs", &RemoteSettingsRecorder::OnSection, &extra));
    ASSERT_EQ(logs.Count(), 1u);
    EXPECT_EQ(logs.Entry(0).message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_TRUE(m_Store->RegisterSectionListener("other", &RemoteSettingsRecorder::OnSection, &extra)) << "each section has its own list";
}

struct RemoteSettingsManagedRecord
{
    int beforeFetch = 0;
    std::vector<std::vector<int>> completed;
    std::vector<bool> updated;
};
// Has to be global, because the managed events are plain function pointers without a user pointer
// and their lambdas cannot capture anything. SetUp replaces it with an empty record before each
// test.
RemoteSettingsManagedRecord gRemoteSettingsManaged;

const RemoteSettingsManagedEvents kRemoteSettingsRecordingEvents = {
    [] { ++gRemoteSettingsManaged.beforeFetch; },
    [](bool fromServer, bool changed, int32_t status) { gRemoteSettingsManaged.completed.push_back({fromServer, changed, status}); },
    [](bool fromServer) { gRemoteSettingsManaged.updated.push_back(fromServer); },
};

// Installs a recording table of managed events for the length of a test and puts the previous one
// back, since that table is shared by the whole process.
class RemoteSettingsListenerTest : public RemoteSettingsStoreTest
{
protected:
    void SetUp() override
    {
        // The base set-up empties the job queue before the record is cleared, so events raised by
        // leftover jobs do not count in this test.
        RemoteSettingsStoreTest::SetUp();
        gRemoteSettingsManaged = RemoteSettingsManagedRecord();
        m_PreviousEvents = GetRemoteSettingsManagedEvents();
        SetRemoteSettingsManagedEvents(&kRemoteSettingsRecordingEvents);
    }
    void TearDown() override
    {
        // The base tear-down runs the last jobs while the recording events are still installed;
        // restoring the previous table first would send those events there.
        RemoteSettingsStoreTest::TearDown();
        SetRemoteSettingsManagedEvents(m_PreviousEvents);
    }

    // The owner pointer given to Init or Create is the address of the test's own int, so that
    // counter has to outlive the jobs that may still call this.
    static void Count(RemoteSettings& listener) { ++*static_cast<int*>(listener.GetOwner()); }

    const RemoteSettingsManagedEvents* m_PreviousEvents = nullptr;
};

TEST_F(RemoteSettingsListenerTest, RegistrationHoldsTheStoreAndRefreshesOnce)
{
    // Applied before anyone registers, so the callback counted below can only come from the
    // refresh that the registration itself queues.
    m_Store->ApplyConfiguration(R"({"level":{"speed":2},"flat":3})", true, true, 200);
    int calls = 0;
    RemoteSettings level;
    level.Init("level", &Count, &calls);
    level.Register(m_Store);
    // One reference belongs to the fixture and one to the listener. The section can already be
    // read here; only the callback has to wait for the job queue.
    EXPECT_EQ(m_Store->GetRefCount(), 2);
    EXPECT_NE(level.GetSectionValues(), nullptr);
    EXPECT_TRUE(level.IsFromServer());
    level.Register(m_Store);
    EXPECT_EQ(m_Store->GetRefCount(), 2) << "a second registration is ignored";
    EXPECT_EQ(calls, 0) << "the callback waits for the main thread";
    RunJobs();
    EXPECT_EQ(calls, 1);

    RemoteSettings flat;
    int flatCalls = 0;
    flat.Init("flat", &Count, &flatCalls);
    flat.Register(m_Store);
    EXPECT_EQ(flat.GetSectionValues(), nullptr) << "not an object";
    m_Store->ClearHash();
    m_Store->ApplyConfiguration(R"({"level":{"speed":3},"flat":4})", false, true, 200);
    RunJobs();
    // "flat" is a plain number in both texts, so neither the registration nor the second text
    // leads to a callback.
    EXPECT_EQ(flatCalls, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(level.IsFromServer());

    level.Unregister();
    flat.Unregister();
    EXPECT_EQ(m_Store->GetRefCount(), 1);
    EXPECT_EQ(level.GetStore(), nullptr);
    EXPECT_EQ(level.GetSectionValues(), nullptr);
}

TEST_F(RemoteSettingsListenerTest, TheGlobalListenerRaisesTheManagedEventsOnTheMainThread)
{
    // Without an owner, this listener passes before-fetch, completion and update on to the managed
    // events, which stay silent until the queued jobs run.
    RemoteSettings* prefs = RemoteSettings::Create("prefs", &RaiseRemoteSettingsUpdated, nullptr);
    prefs->Register(m_Store);
    m_Store->RunBeforeFetch();
    m_Store->ApplyConfiguration(R"({"prefs":{"volume":1}})", true, true, 200);
    EXPECT_EQ(gRemoteSettingsManaged.beforeFetch, 0);
    EXPECT_TRUE(gRemoteSettingsManaged.completed.empty());
    RunJobs();
    EXPECT_EQ(gRemoteSettingsManaged.beforeFetch, 1);
    EXPECT_EQ(gRemoteSettingsManaged.completed, (std::vector<std::vector<int>>{{1, 1, 200}}));
    EXPECT_EQ(gRemoteSettingsManaged.updated, std::vector<bool>{true});
    EXPECT_EQ(prefs->GetResponseStatus(), 200);
    EXPECT_TRUE(prefs->GetChanged());

    // An owned listener registers no global callbacks.
    int calls = 0;
    RemoteSettings owned;
    owned.Init("prefs", &Count, &calls);
    owned.Register(m_Store);
    m_Store->RunBeforeFetch();
    RunJobs();
    // The second fetch adds one for prefs alone; had the owned listener registered for it too,
    // this would be 3.
    EXPECT_EQ(gRemoteSettingsManaged.beforeFetch, 2);
    EXPECT_EQ(calls, 1);
    owned.Unregister();

    prefs->Destroy();
    EXPECT_EQ(m_Store->GetRefCount(), 1);
    // Queues nothing for the destroyed listener, so the count stays at 2.
    m_Store->RunBeforeFetch();
    RunJobs();
    EXPECT_EQ(gRemoteSettingsManaged.beforeFetch, 2);
}

TEST_F(RemoteSettingsListenerTest, AJobForAListenerReleasedBeforeItRunsDoesNothing)
{
    m_Store->ApplyConfiguration(R"({"prefs":{"volume":1}})", true, true, 200);
    int calls = 0;
    RemoteSettings* listener = RemoteSettings::Create("prefs", &Count, &calls);
    listener->Register(m_Store);
    RemoteSettings* global = RemoteSettings::Create("prefs", &RaiseRemoteSettingsUpdated, nullptr);
    global->Register(m_Store);
    // Clearing the hash makes the same text count as changed, so update and completion jobs join
    // the refreshes queued by the two registrations, and RunBeforeFetch adds one more kind of job.
    m_Store->ClearHash();
    m_Store->ApplyConfiguration(R"({"prefs":{"volume":1}})", true, true, 200);
    m_Store->RunBeforeFetch();
    // Released with jobs queued for both: the freed memory is never touched.
    listener->Destroy();
    global->Destroy();
    RunJobs();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(gRemoteSettingsManaged.updated.empty());
    EXPECT_TRUE(gRemoteSettingsManaged.completed.empty());
    EXPECT_EQ(gRemoteSettingsManaged.beforeFetch, 0);

    // Registered again, the same object is a new registration: old jobs stay dead.
    RemoteSettings reused;
    reused.Init("prefs", &Count, &calls);
    reused.Register(m_Store);
    // The first registration's refresh is still queued when it ends. If jobs recognised their
    // listener by address alone, that one would run too and the count would be 2.
    reused.Unregister();
    reused.Register(m_Store);
    RunJobs();
    EXPECT_EQ(calls, 1) << "only the live registration's refresh";
}

TEST_F(RemoteSettingsListenerTest, ParsesOnAWorkerRaceNeitherReadsNorRegistrations)
{
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        for (int i = 0; i < 150; ++i)
        {
            // The two texts alternate so that each differs from the one before and is really
            // parsed instead of being skipped by its hash. The last index, 149, is odd and leaves
            // the text with the list in the store.
            const core::string text = i % 2 ? R"({"prefs":{"volume":1,"list":[1,2,3]},"connect":{}})" : R"({"prefs":{"volume":"x"}})";
            m_Store->ApplyConfiguration(text, true, true, 200);
        }
        done = true;
    });
    int calls = 0;
    int reads = 0;
    const auto registerAndRead = [&] {
        RemoteSettings listener;
        listener.Init("prefs", &Count, &calls);
        listener.Register(m_Store);
        {
            // The section pointer leads into the store's values, which the worker may replace at
            // any moment, so the lock covers both fetching the pointer and searching through it.
            // It is released before the jobs run.
            Mutex::AutoLock lock(m_Store->GetMutex());
            if (const RemoteSettingsMembers* section = listener.GetSectionValues())
                reads += FindRemoteSettingsMember(*section, "volume") != nullptr;
        }
        RunJobs();
        listener.Unregister();
    };
    while (!done)
        registerAndRead();
    // After the join no more texts arrive. The worker may have finished before the loop above ran
    // even once, so the extra pass that follows is what guarantees at least one successful read.
    worker.join();
    // The last text applied has the section.
    registerAndRead();
    RunJobs();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(m_Store->GetRefCount(), 1);
}
} // namespace
