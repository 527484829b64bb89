// The GameCenter module: its start and stop hooks, the queue of final results
// delivered one per frame, the framework loader behind its seam and the
// operations where the framework is absent, through a recording scripting seam.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Modules/GameCenter/GameCenterSocial.h"
#include "Modules/GameCenter/GameKitLoader.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Platform/Absent/GameKit.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GameCenterModuleTests
{
// Drives the GameCenter code through a recording invoker, which logs what would be called and
// which handles are taken and released. Queue tests add records, run ExecuteGameCenterCallbacks
// once per simulated frame and read the recorder's lists. The queue, the installed invoker, the
// loader's provider and the player loop entry outlive a single test, so fixtures and scope helpers
// set them and put them back in a fixed order. The last group calls the script entry points with
// the framework absent and expects failure answers, some delivered at once and some queued.
constexpr const char* kDeliverySystem = "PostLateUpdate/ExecuteGameCenterCallbacks";

// Turns a number into an object pointer that is compared but not dereferenced here, so a test can
// name its callback 0x100 and look for that value in the deliveries.
ScriptingObjectPtr FakeObject(uintptr_t value)
{
    return reinterpret_cast<ScriptingObjectPtr>(value);
}

// One delivery as the invoker saw it: its first argument and its argument count.
struct Delivery
{
    // Holds the object itself for an object argument but an address inside the invocation for an
    // int, so after the call it is fit for comparison only where the argument was an object.
    void* first = nullptr;
    int count = 0;
    bool operator==(const Delivery&) const = default;
};

class RecordingInvoker final : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr* exception) override
    {
        const ScriptingArguments& arguments = invocation.Arguments();
        // Recorded before the hook and the failure check, so deliveries.size() below is already
        // the number of this call, counted from 1.
        deliveries.push_back({arguments.GetCount() ? arguments.GetArgument(0) : nullptr, arguments.GetCount()});
        if (arguments.GetCount() && arguments.GetKind(0) == ScriptingArguments::kInt)
            firstInts.push_back(*static_cast<int32_t*>(arguments.GetArgument(0)));
        if (arguments.GetCount() > 1 && arguments.GetKind(1) == ScriptingArguments::kInt)
            secondInts.push_back(*static_cast<int32_t*>(arguments.GetArgument(1)));
        if (arguments.GetCount() > 1 && arguments.GetKind(1) == ScriptingArguments::kString)
            secondTexts.push_back(
                Scripting::ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(arguments.GetArgument(1))).c_str());
        // Notes how many handles had been released when the call ran; 0 at the first delivery
        // shows that its own handle was still held.
        freedBeforeCall.push_back(freed.size());
        if (onInvoke)
            onInvoke();
        if (throwOnCall == deliveries.size() && exception)
            *exception = reinterpret_cast<ScriptingExceptionPtr>(uintptr_t(0x900));
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr exception) override { logged.push_back(exception); }
    void AttachThread(int32_t) override {}
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override
    {
        ++live;
        return nextHandle++;
    }
    void FreeGCHandle(int64_t handle) override
    {
        --live;
        freed.push_back(handle);
    }
    // Answers null, yet the tests expect the callback's own pointer as first argument, so they
    // depend on that pointer not being looked up here.
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return nullptr; }

    std::vector<Delivery> deliveries;
    // Value arguments live in the invocation: read during the call.
    std::vector<int32_t> firstInts;
    std::vector<int32_t> secondInts;
    std::vector<std::string> secondTexts;
    std::vector<size_t> freedBeforeCall;
    std::vector<int64_t> freed;
    std::vector<ScriptingExceptionPtr> logged;
    // Runs inside the call, which lets a test act while a delivery is in progress. As a plain
    // function pointer it cannot carry captured state.
    void (*onInvoke)() = nullptr;
    // Number of the call that fails, counted from 1. With 0 no call fails, since the size compared
    // with it is at least 1 by then.
    size_t throwOnCall = 0;
    // The first two handles a test takes are therefore 7 and 8.
    int64_t nextHandle = 7;
    // Handles taken minus handles released; a handle released twice would show as a negative
    // count.
    int live = 0;
};

class GameCenterQueueTest : public ::testing::Test
{
protected:
    // Drains records left by earlier tests, then replaces the recorder's contents so that those
    // deliveries do not count. The assignment keeps the recorder's address, so the pointer given
    // to SetScriptingInvoker stays valid.
    void SetUp() override
    {
        SetScriptingInvoker(&invoker);
        while (GetGameCenterQueuedCallbackCount())
            ExecuteGameCenterCallbacks();
        invoker = RecordingInvoker{};
    }
    // Drains while the recorder is still installed, so the remaining handles are released through
    // it, and uninstalls it before the invoker member is destroyed.
    void TearDown() override
    {
        while (GetGameCenterQueuedCallbackCount())
            ExecuteGameCenterCallbacks();
        ResetScriptingInvoker();
    }

    // Queues the callback object followed by an int, two arguments in all. The strong handle
    // outlasts this function: two calls leave live at 2 until the deliveries release them.
    void QueueWithCallback(uintptr_t callback, int32_t result)
    {
        ScriptingGCHandle handle;
        handle.AcquireStrong(FakeObject(callback));
        ScriptingArguments arguments = GameCenterCallbackArguments(handle);
        arguments.AddInt(result);
        QueueGameCenterCallback("ProgressCallbackWrapper", handle, arguments);
    }

    RecordingInvoker invoker;
};

void DoNothing() {}

TEST(GameCenterModule, StartRegistersTheDeliveryOnceAndStopLeavesIt)
{
    // Stopping first and clearing the entry makes the outcome independent of whether an earlier
    // test left the module started.
    GameCenterModuleShutdown();
    RegisterPlayerLoopSystem(kDeliverySystem, nullptr);
    GameCenterModuleStartup();
    const PlayerLoopSystemCallback delivery = FindPlayerLoopSystem(kDeliverySystem);
    ASSERT_EQ(delivery, &ExecuteGameCenterCallbacks);

    // A marker swapped in by hand shows whether a start writes to the table: it must survive a
    // second start and a stop, and be replaced by the start after that stop.
    RegisterPlayerLoopSystem(kDeliverySystem, &DoNothing);
    GameCenterModuleStartup();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), &DoNothing) << "a second start changes nothing";

    GameCenterModuleShutdown();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), &DoNothing) << "stop leaves the entry";
    GameCenterModuleStartup();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), delivery) << "a start after a stop registers again";
}

TEST_F(GameCenterQueueTest, TwoRecordsGoOutOnTwoFramesInOrderAndEachHandleIsReleasedAfterItsDelivery)
{
    QueueWithCallback(0x100, 1);
    QueueWithCallback(0x200, 0);
    EXPECT_EQ(invoker.live, 2);
    ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 2u);

    ExecuteGameCenterCallbacks();
    EXPECT_EQ(invoker.deliveries, (std::vector<Delivery>{{FakeObject(0x100), 2}}));
    EXPECT_EQ(invoker.freedBeforeCall, (std::vector<size_t>{0})) << "released after the call";
    // Handle 7 belongs to the first record; handle 8 stays held until the second frame.
    EXPECT_EQ(invoker.freed, (std::vector<int64_t>{7}));

    ExecuteGameCenterCallbacks();
    // This third frame finds the queue empty and must add no delivery.
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(invoker.deliveries, (std::vector<Delivery>{{FakeObject(0x100), 2}, {FakeObject(0x200), 2}}));
    EXPECT_EQ(invoker.secondInts, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(invoker.live, 0) << "every handle taken is given back";
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u) << "an empty queue stays as it is";
}

TEST_F(GameCenterQueueTest, AnExceptionInADeliveryIsLoggedAndTheNextRecordGoesOutOnTheNextFrame)
{
    QueueWithCallback(0x100, 1);
    QueueWithCallback(0x200, 1);
    // Fails the first call alone; the second arrives with deliveries.size() at 2 and succeeds,
    // hence one logged exception after both frames.
    invoker.throwOnCall = 1;
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(invoker.logged.size(), 1u);
    EXPECT_EQ(invoker.live, 1) << "the failed delivery's handle is released too";
    ExecuteGameCenterCallbacks();
    ASSERT_EQ(invoker.deliveries.size(), 2u);
    EXPECT_EQ(invoker.deliveries[1].first, FakeObject(0x200));
    EXPECT_EQ(invoker.logged.size(), 1u);
}

// Would hang the test if a delivery held a non-recursive lock on the queue during the call. With
// an empty handle, no callback object goes in front of the int.
void QueueFromInsideADelivery()
{
    ScriptingArguments arguments;
    arguments.AddInt(1);
    QueueGameCenterCallback("TriggerResetAchievementCallback", ScriptingGCHandle(), arguments);
}

TEST_F(GameCenterQueueTest, ADeliveryThatQueuesOnTheMainThreadDoesNotBlock)
{
    QueueWithCallback(0x100, 1);
    invoker.onInvoke = &QueueFromInsideADelivery;
    ExecuteGameCenterCallbacks();
    // Cleared before the next delivery, or each delivery would queue another record and the
    // draining loop in TearDown would not end.
    invoker.onInvoke = nullptr;
    // The first record has gone, and the one queued during its delivery waits for the next frame.
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 1u);
    ExecuteGameCenterCallbacks();
    EXPECT_EQ(invoker.deliveries.size(), 2u);
    EXPECT_EQ(invoker.deliveries[1].count, 1) << "a record without a handle carries only its own arguments";
}

// Runs on a second thread, so it uses empty handles: the recorder's counters have no lock, and no
// handle needs to be taken here.
void QueueNumbered(int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i)
    {
        ScriptingArguments arguments;
        arguments.AddInt(i);
        QueueGameCenterCallback("TriggerResetAchievementCallback", ScriptingGCHandle(), arguments);
    }
}

TEST_F(GameCenterQueueTest, RecordsQueuedFromAnotherThreadDuringDeliveriesAllGoOutInTheirOrder)
{
    constexpr int32_t kCount = 40;
    std::thread completions(&QueueNumbered, 0, kCount);
    // Bounds the loop at 999,999 frames, so lost records end in a failed comparison instead of an
    // endless test.
    size_t guard = 0;
    while (invoker.firstInts.size() < size_t(kCount) && ++guard < 1000000)
        ExecuteGameCenterCallbacks();
    completions.join();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < kCount; ++i)
        expected.push_back(i);
    EXPECT_EQ(invoker.firstInts, expected);
}

class CountingGameKit final : public GameKitProvider
{
public:
    bool LoadBundle(const char* path) override
    {
        bundlePaths.push_back(path);
        return hasBundle;
    }
    GameKitClass* FindClass(const char* name) override
    {
        classNames.push_back(name);
        // Gives distinct non-null markers in the order of the requests: 0x10 for the first class,
        // 0x70 for the seventh.
        return reinterpret_cast<GameKitClass*>(uintptr_t(0x10 * classNames.size()));
    }
    bool hasBundle = false;
    std::vector<std::string> bundlePaths;
    std::vector<std::string> classNames;
};

// Installs a provider for one scope. Both ends also reset the loader, which remembers its one
// attempt, so that neither an earlier result nor fake class pointers carry over. The provider must
// outlive this object.
struct ScopedGameKit
{
    explicit ScopedGameKit(GameKitProvider& provider)
    {
        SetGameKitProvider(&provider);
        ResetGameKitForTests();
    }
    ~ScopedGameKit()
    {
        SetGameKitProvider(nullptr);
        ResetGameKitForTests();
    }
};

TEST(GameKitLoader, OneAttemptPerProcessAndTheSevenClassesAreAskedForByNameWhenTheBundleLoads)
{
    for (const bool hasBundle : {false, true})
    {
        CountingGameKit provider;
        provider.hasBundle = hasBundle;
        ScopedGameKit scoped(provider);
        // The first getter triggers the load attempt; the second getter and LoadGameKit below must
        // not add another path.
        EXPECT_EQ(GetGKLocalPlayerClass() != nullptr, hasBundle);
        EXPECT_EQ(GetGKScoreClass() != nullptr, hasBundle) << "no retry after a missing bundle";
        LoadGameKit();
        EXPECT_EQ(provider.bundlePaths, (std::vector<std::string>{kGameKitBundlePath}));
        if (!hasBundle)
        {
            EXPECT_TRUE(provider.classNames.empty());
            continue;
        }
        EXPECT_EQ(provider.classNames,
                  (std::vector<std::string>{"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
                                            "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"}));
        EXPECT_EQ(GetGKScoreClass(), reinterpret_cast<GameKitClass*>(uintptr_t(0x10)));
    }
    // The last ScopedGameKit has set the provider back to null and reset the loader, so this
    // getter makes a new attempt without the counting provider.
    EXPECT_EQ(GetGKLocalPlayerClass(), nullptr) << "the absent framework has no bundle";
}

class GameCenterAbsentTest : public GameCenterQueueTest
{
protected:
    void SetUp() override
    {
        // The tests here create and read scripting strings, so the domain comes first. If it is
        // missing, the assertion leaves SetUp and the test body is not run.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        GameCenterQueueTest::SetUp();
    }
};

TEST_F(GameCenterAbsentTest, SignInAnswersNotSupportedAtOnceEveryTimeAndTheGettersAnswerNothing)
{
    GameCenterScriptingGlue::Authenticate();
    GameCenterScriptingGlue::Authenticate();
    // No frame is run in this test, so two texts here mean that both answers came during the
    // Authenticate calls themselves.
    EXPECT_EQ(invoker.secondTexts, (std::vector<std::string>{kGameCenterNotSupported, kGameCenterNotSupported}));
    EXPECT_EQ(invoker.firstInts, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u) << "delivered now, not queued";
    EXPECT_FALSE(GcLocalUser::GetInstance().IsGameCenterSupported());

    EXPECT_FALSE(GameCenterScriptingGlue::GetAuthenticated());
    EXPECT_FALSE(GameCenterScriptingGlue::GetIsUnderage());
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(GameCenterScriptingGlue::Internal_UserName()), "");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(GameCenterScriptingGlue::Internal_UserID()), "");
}

TEST_F(GameCenterAbsentTest, TheUserImageIsACodeMadePlaceholderOf76By76)
{
    StartObjectModelForTests();
    Texture2D* texture = CreatePlaceholderUserImageTexture();
    // Its destructor stops the object model also on the early return of a failed ASSERT_NE.
    struct StopObjectModel
    {
        ~StopObjectModel() { StopObjectModelForTests(); }
    } stop;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), kGameCenterPlaceholderImageSize);
    EXPECT_EQ(texture->GetDataHeight(), kGameCenterPlaceholderImageSize);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture->GetImageCount(), 1);
    EXPECT_FALSE(texture->HasMipLevels());
}

TEST_F(GameCenterAbsentTest, EveryOperationGivenACallbackAnswersItsFailureAtOnceAndKeepsNoHandle)
{
    const ScriptingObjectPtr callback = FakeObject(0x300);
    GameCenterScriptingGlue::ResetAllAchievements();
    GameCenterScriptingGlue::InternalReportProgress(Scripting::NewString("a"), 50.0, callback);
    GameCenterScriptingGlue::InternalReportScore(5, Scripting::NewString("board"), callback);
    EXPECT_EQ(GameCenterScriptingGlue::GcLeaderboard_LoadScores(nullptr, Scripting::NewString("board"), 1, 10, nullptr,
                                                                0, 2, callback),
              0);
    GameCenterScriptingGlue::InternalLoadAchievementDescriptions(callback);
    GameCenterScriptingGlue::LoadFriends(callback);
    GameCenterScriptingGlue::Internal_LoadUsers(nullptr, callback);
    // Seven operations give eight records, because the descriptions queue a count and then a
    // separate trigger.
    ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 8u);
    while (GetGameCenterQueuedCallbackCount())
        ExecuteGameCenterCallbacks();

    // reset (0) without a handle; progress, score, leaderboard, friends with
    // the callback and 0; descriptions' count 0 and their trigger; users' trigger.
    ASSERT_EQ(invoker.deliveries.size(), 8u);
    EXPECT_EQ(invoker.deliveries[0].count, 1);
    // Index 4 is left out: it is the descriptions' count, whose first argument is an int and not
    // the callback.
    for (size_t i : {1u, 2u, 3u, 5u, 6u, 7u})
        EXPECT_EQ(invoker.deliveries[i].first, callback) << i;
    // The four zeros come from records 1, 2, 3 and 6; the two triggers have no int in second
    // place.
    EXPECT_EQ(invoker.secondInts, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(invoker.firstInts, (std::vector<int32_t>{0, 0})) << "the reset and the descriptions' count";
    EXPECT_EQ(invoker.live, 0);
    // 0 is the id that the failed load returned, so asking about it and disposing of it must both
    // be accepted.
    EXPECT_FALSE(GameCenterScriptingGlue::GcLeaderboard_Loading(0));
    GameCenterScriptingGlue::GcLeaderboard_Dispose(0);
}

TEST_F(GameCenterAbsentTest, TheBannerFlagKeepsItsValueUntilSetAgain)
{
    // Both values are set in turn, so the outcome does not depend on what the flag held before.
    GameCenterScriptingGlue::ShowDefaultAchievementBanner(true);
    EXPECT_TRUE(GcAchievement::GetShowDefaultAchievementBanner());
    GameCenterScriptingGlue::ShowDefaultAchievementBanner(false);
    EXPECT_FALSE(GcAchievement::GetShowDefaultAchievementBanner());
}
} // namespace GameCenterModuleTests
