/*
 * Checks the table of profiler callbacks offered to plugins by registering recorders and comparing
 * what each was told. Every recorder writes a short text to a shared map under its user data
 * pointer, so a test can see which registration received which call. The registrations live
 * outside the fixture and hold pointers into it, so they are reset before and after each test.
 * Categories, markers, marker events, frames and threads follow different rules for slots,
 * announcements and removal, and the tests set these rules out one by one. The last test takes the
 * profiler away and expects each registration and removal to fail.
 */
#include <gtest/gtest.h>
#include <list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerThreadRegistry.h"

namespace
{
// Calls seen by the callbacks below, keyed by the user data they were given.
std::map<void*, std::vector<std::string>> gSeen;

// Writes name/id/flags/match, where the last part is 1 if the colour passed equals the one looked
// up by id. "GC/17/0/1" is thus category 17 with no flags and the right colour.
void OnCategory(const PluginCategoryInfo* info, void* userData)
{
    gSeen[userData].push_back(std::string(info->name) + "/" + std::to_string(info->id) + "/" + std::to_string(info->flags) + "/" +
                              std::to_string(info->color == GetProfilerCategoryColor(info->id)));
}

void OnMarkerCreated(const ProfilerMarker* marker, void* userData) { gSeen[userData].push_back(marker->GetName()); }

// Writes name:kind, and the tests below see kind 0 for a begin and 1 for an end. The unnamed
// arguments are not recorded.
void OnMarkerEvent(const ProfilerMarker* marker, uint16_t kind, uint16_t, const void*, void* userData)
{
    gSeen[userData].push_back(std::string(marker->GetName()) + ":" + std::to_string(kind));
}

void OnThread(const PluginThreadInfo* thread, void* userData)
{
    gSeen[userData].push_back(std::to_string(thread->threadId) + " " + thread->groupName + "." + thread->name);
}

// Empty because the frame test looks only at the number of registrations, never at a call.
void OnFrame(void*) {}

// The elements of m_User serve only as five distinct addresses: four for the available slots and a
// fifth to overflow them. Their values are never read.
class PluginProfilerCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPluginProfilerCallbacksForTests();
        gSeen.clear();
    }
    void TearDown() override { ResetPluginProfilerCallbacksForTests(); }

    const PluginProfilerCallbacks& m_Callbacks = GetPluginProfilerCallbacks();
    int m_User[5] = {};
};

TEST_F(PluginProfilerCallbacksTest, FourCategorySlots)
{
    // The first four registrations return 0 and the fifth returns -1.
    for (int& user : m_User)
        EXPECT_EQ(&user == &m_User[4] ? -1 : 0, m_Callbacks.AddCategoryCreatedCallback(&OnCategory, &user));
    // Each registration announces the 31 categories to every registered callback.
    ASSERT_EQ(31u * 4, gSeen[&m_User[0]].size());
    // The fourth user joined last and so got a single announcement of 31 entries, in id order:
    // index 0 is id 0 and index 17 is id 17. The first user heard all four, 124 entries.
    EXPECT_EQ("Render/0/0/1", gSeen[&m_User[3]].front());
    EXPECT_EQ("GC/17/0/1", gSeen[&m_User[3]][17]);
    // Uses count, because operator[] would insert an empty entry for the key it is asked about.
    EXPECT_EQ(0u, gSeen.count(&m_User[4]));

    // Removal looks for the function together with its user data. The fifth user was refused a
    // slot and the second is already gone at the repeat, so both calls give -1.
    EXPECT_EQ(-1, m_Callbacks.RemoveCategoryCreatedCallback(&OnCategory, &m_User[4]));
    EXPECT_EQ(0, m_Callbacks.RemoveCategoryCreatedCallback(&OnCategory, &m_User[1]));
    EXPECT_EQ(-1, m_Callbacks.RemoveCategoryCreatedCallback(&OnCategory, &m_User[1]));
    gSeen.clear();
    // The slot freed by the second user can be taken again, and the new owner gets the whole list
    // of categories once.
    EXPECT_EQ(0, m_Callbacks.AddCategoryCreatedCallback(&OnCategory, &m_User[4]));
    EXPECT_EQ(31u, gSeen[&m_User[4]].size());
    EXPECT_EQ(0u, gSeen.count(&m_User[1]));
}

TEST_F(PluginProfilerCallbacksTest, FourMarkerCreatedRegistrationsEachDeliveringToItsOwn)
{
    for (int& user : m_User)
        EXPECT_EQ(&user == &m_User[4] ? -1 : 0, m_Callbacks.AddMarkerCreatedCallback(&OnMarkerCreated, &user));
    // Markers that already exist are announced on registration, so the first user has entries
    // before this test creates any marker.
    EXPECT_FALSE(gSeen[&m_User[0]].empty());
    // This pair was refused above, yet removing it returns 0, whereas a category removal without a
    // match returns -1.
    EXPECT_EQ(0, m_Callbacks.RemoveMarkerCreatedCallback(&OnMarkerCreated, &m_User[4]));
    EXPECT_EQ(0, m_Callbacks.RemoveMarkerCreatedCallback(&OnMarkerCreated, &m_User[1]));
    gSeen.clear();
    // Markers stay for the process: a repeated run creates one of another
    // name (kept alive, as the marker may keep the text).
    static std::list<std::string> sNames;
    // The list's size makes the name unique for each run in this process. A std::list never moves
    // its elements, so the text pointers given to earlier markers stay valid.
    sNames.push_back("PluginTests.Created" + std::to_string(sNames.size()));
    ASSERT_NE(nullptr, GetProfilerManager()->CreateMarker(sNames.back().c_str(), kProfilerCategoryOther, 0));
    for (int i : {0, 2, 3})
        EXPECT_EQ((std::vector<std::string>{sNames.back()}), gSeen[&m_User[i]]) << i;
    EXPECT_EQ(0u, gSeen.count(&m_User[1]));
}

TEST_F(PluginProfilerCallbacksTest, MarkerEventsAndTheirDeferredFree)
{
    ProfilerManager* profiler = GetProfilerManager();
    ProfilerMarker* a = profiler->CreateMarker("PluginTests.A", kProfilerCategoryOther, 0);
    ProfilerMarker* b = profiler->CreateMarker("PluginTests.B", kProfilerCategoryOther, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(-1, m_Callbacks.AddMarkerEventCallback(nullptr, &OnMarkerEvent, &m_User[0]));
    // Equal registrations are not merged: marker a gets the same function and user data twice, so
    // one begin below is recorded twice.
    for (ProfilerMarker* marker : {a, b, a})
        EXPECT_EQ(0, m_Callbacks.AddMarkerEventCallback(marker, &OnMarkerEvent, &m_User[0]));
    EXPECT_EQ(0, m_Callbacks.AddMarkerEventCallback(b, &OnMarkerEvent, &m_User[1]));
    ProfilerBegin(*a);
    ProfilerEnd(*b);
    EXPECT_EQ((std::vector<std::string>{"PluginTests.A:0", "PluginTests.A:0", "PluginTests.B:1"}), gSeen[&m_User[0]]);

    // With a marker: one registration only.
    EXPECT_EQ(0, m_Callbacks.RemoveMarkerEventCallback(a, &OnMarkerEvent, nullptr));
    EXPECT_EQ(1u, GetPluginProfilerPendingFreeCount());
    // Without a marker: every marker, for the given user data.
    EXPECT_EQ(0, m_Callbacks.RemoveMarkerEventCallback(nullptr, &OnMarkerEvent, &m_User[0]));
    EXPECT_EQ(-1, m_Callbacks.RemoveMarkerEventCallback(nullptr, &OnMarkerEvent, &m_User[0]));
    EXPECT_EQ(3u, GetPluginProfilerPendingFreeCount());
    gSeen.clear();
    ProfilerBegin(*a);
    ProfilerBegin(*b);
    EXPECT_EQ(0u, gSeen.count(&m_User[0]));
    EXPECT_EQ((std::vector<std::string>{"PluginTests.B:0"}), gSeen[&m_User[1]]);

    // Freed at the second frame boundary after the removal, not the first.
    RunPluginProfilerFrameForTests();
    EXPECT_EQ(3u, GetPluginProfilerPendingFreeCount());
    RunPluginProfilerFrameForTests();
    EXPECT_EQ(0u, GetPluginProfilerPendingFreeCount());

    // Null user data matches any, so this removes the last registration, the one of m_User[1] on
    // b. It then waits through two frame boundaries like the others.
    EXPECT_EQ(0, m_Callbacks.RemoveMarkerEventCallback(nullptr, &OnMarkerEvent, nullptr));
    RunPluginProfilerFrameForTests();
    EXPECT_EQ(1u, GetPluginProfilerPendingFreeCount());
    RunPluginProfilerFrameForTests();
    EXPECT_EQ(0u, GetPluginProfilerPendingFreeCount());
}

TEST_F(PluginProfilerCallbacksTest, FramesAndThreads)
{
    ProfilerManager* profiler = GetProfilerManager();
    // Compared relative to this count, since other code may have frame callbacks registered
    // already.
    const uint64_t frames = profiler->GetFrameCallbackCount();
    EXPECT_EQ(0, m_Callbacks.AddFrameCallback(&OnFrame, &m_User[0]));
    EXPECT_EQ(frames + 1, profiler->GetFrameCallbackCount());
    EXPECT_EQ(0, m_Callbacks.RemoveFrameCallback(&OnFrame, &m_User[0]));
    EXPECT_EQ(frames, profiler->GetFrameCallbackCount());

    // Refused because no thread registry has been set yet.
    EXPECT_EQ(-1, m_Callbacks.AddThreadCreatedCallback(&OnThread, &m_User[0]));
    ProfilerThreadRegistry threads;
    threads.RegisterThread(7, "Job", "Worker 0");
    SetPluginProfilerThreadRegistry(&threads);
    // A new callback first hears of the threads already registered, here thread 7. Unlike
    // categories, the announcement goes to the newcomer alone: the second registration does not
    // repeat thread 7 to the first user.
    EXPECT_EQ(0, m_Callbacks.AddThreadCreatedCallback(&OnThread, &m_User[0]));
    EXPECT_EQ(0, m_Callbacks.AddThreadCreatedCallback(&OnThread, &m_User[1]));
    threads.RegisterThread(8, "Loading", "Preload");
    EXPECT_EQ(0, m_Callbacks.RemoveThreadCreatedCallback(&OnThread, &m_User[0]));
    EXPECT_EQ(-1, m_Callbacks.RemoveThreadCreatedCallback(&OnThread, &m_User[0]));
    threads.RegisterThread(9, "Job", "Worker 1");
    EXPECT_EQ((std::vector<std::string>{"7 Job.Worker 0", "8 Loading.Preload"}), gSeen[&m_User[0]]);
    // Threads 7, 8 and 9; the first user was removed before thread 9 and has two.
    EXPECT_EQ(3u, gSeen[&m_User[1]].size());
    // The second registration is dropped with the registry.
    SetPluginProfilerThreadRegistry(nullptr);
    threads.RegisterThread(10, "Job", "Worker 2");
    EXPECT_EQ(3u, gSeen[&m_User[1]].size());
}

TEST_F(PluginProfilerCallbacksTest, EveryFunctionFailsWithoutAProfiler)
{
    // From here until the profiler is created again no check may leave the test, or later tests
    // would run without a profiler. The results are therefore collected first and compared
    // afterwards.
    DestroyProfilerManager();
    int marker = 0;
    // A non-null marker, because a null one is refused even with a profiler and would hide the
    // reason for the failure.
    const ProfilerMarker* fakeMarker = reinterpret_cast<const ProfilerMarker*>(&marker);
    const int32_t results[] = {
        m_Callbacks.AddCategoryCreatedCallback(&OnCategory, nullptr),
        m_Callbacks.RemoveCategoryCreatedCallback(&OnCategory, nullptr),
        m_Callbacks.AddMarkerCreatedCallback(&OnMarkerCreated, nullptr),
        m_Callbacks.RemoveMarkerCreatedCallback(&OnMarkerCreated, nullptr),
        m_Callbacks.AddMarkerEventCallback(fakeMarker, &OnMarkerEvent, nullptr),
        m_Callbacks.RemoveMarkerEventCallback(nullptr, &OnMarkerEvent, nullptr),
        m_Callbacks.AddFrameCallback(&OnFrame, nullptr),
        m_Callbacks.RemoveFrameCallback(&OnFrame, nullptr),
        m_Callbacks.AddThreadCreatedCallback(&OnThread, nullptr),
        m_Callbacks.RemoveThreadCreatedCallback(&OnThread, nullptr),
    };
    CreateProfilerManager();
    for (int32_t result : results)
        EXPECT_EQ(-1, result);
    const PluginProfilerCallbacksV2& v2 = GetPluginProfilerCallbacksV2();
    EXPECT_EQ(0, v2.Reserved0());
    EXPECT_EQ(0, v2.Reserved1());
    // The second version starts from the same functions as the first, so a registration through
    // either table reaches the same code.
    EXPECT_EQ(m_Callbacks.AddMarkerEventCallback, v2.base.AddMarkerEventCallback);
}
}
