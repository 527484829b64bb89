// The social module where the framework is present: sign-in, friends and
// users, achievements, scores, leaderboards and views over the tests' fake
// framework, its completions run on the test's own threads, and every
// delivery to GameCenterPlatform seen by a recording invoker.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Modules/GameCenter/GameCenterRecords.h"
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Modules/GameCenter/GameCenterSocial.h"
#include "Modules/GameCenter/GameKitLoader.h"
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Modules/GameCenter/FakeGameKit.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GameCenterFrameworkTests
{
constexpr const char kModule[] = "QuarnEngine.GameCenterModule.dll";
constexpr const char kNamespace[] = "QuarnEngine.SocialPlatforms.GameCenter";

// One delivery: the method's name, its target, and its arguments read during the call.
struct Call
{
    // Empty when the invocation has no method.
    std::string name;
    void* target = nullptr;
    // Argument 0 as a raw pointer, whatever its kind. Tests compare it with a managed object they
    // passed; for an int or a struct it points at the argument's storage and should not be read
    // after the call.
    void* first = nullptr;
    std::vector<int32_t> ints;
    std::vector<std::string> texts; // "<null>" for a null string
    std::string playerID;           // of a profile record
    // Stays -1 when no profile record was read, so a missing record differs from a record that
    // says 0.
    int32_t isFriend = -1;
    std::vector<uint32_t> scoreHalves; // low and high of each score record of an array
    bool mainThread = true;
};

// Takes the place of the invoker that would run managed methods: deliveries are written down and
// not executed, and GC handles are counted so that a test can tell whether each one taken was
// given back. Completions arrive on several threads, so the list of calls and the handle table
// share one mutex.
class DeliveryRecorder final : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr*) override
    {
        Call call;
        call.name = invocation.GetMethod() ? KavexMethodGetName(invocation.GetMethod()) : "";
        call.target = invocation.GetTarget();
        call.mainThread = std::this_thread::get_id() == mainThread;
        const ScriptingArguments& arguments = invocation.Arguments();
        for (int i = 0; i < arguments.GetCount(); ++i)
        {
            // Strings, records and arrays are copied out here, while the arguments are still
            // valid; tests look at the result long after the call has returned.
            void* argument = arguments.GetArgument(i);
            if (i == 0)
                call.first = argument;
            // A kind without a case adds nothing to the lists, so an object argument is visible
            // only through first, and only in position 0.
            switch (arguments.GetKind(i))
            {
            case ScriptingArguments::kInt:
                call.ints.push_back(*static_cast<int32_t*>(argument));
                break;
            case ScriptingArguments::kString:
                call.texts.push_back(argument ? Scripting::ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(argument)).c_str()
                                              : "<null>");
                break;
            case ScriptingArguments::kStruct:
                // The kind says "struct" but not which one, so the method name picks the layout.
                // Any other method with a struct argument must be added here with its own record
                // type, or its fields go unrecorded.
                if (call.name == "SetFriends" || call.name == "SetUser")
                {
                    const auto* record = static_cast<const GcUserProfileData*>(argument);
                    call.playerID = Scripting::ScriptingStringToCoreString(record->playerID).c_str();
                    call.isFriend = record->isFriend;
                }
                break;
            case ScriptingArguments::kArray:
                // Arrays carry no element type here either, hence the check by name. A null array
                // leaves scoreHalves empty, just like an array of no records.
                if (call.name == "ScoreLoaderCallbackWrapper" && argument)
                {
                    const auto* scores = Scripting::GetScriptingArrayStart<GcScoreData>(static_cast<ScriptingArrayPtr>(argument));
                    // Each record adds two entries, low then high, so n records give 2n entries
                    // and record k starts at 2k.
                    for (size_t k = 0; k < Scripting::GetScriptingArraySize(static_cast<ScriptingArrayPtr>(argument)); ++k)
                        call.scoreHalves.insert(call.scoreHalves.end(),
                                                {scores[k].m_ValueLow, static_cast<uint32_t>(scores[k].m_ValueHigh)});
                }
                break;
            default:
                break;
            }
        }
        // Taken only for the append: the decoding above works on local data, and the mutex is not
        // recursive.
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
        // Callers get null for each method, since nothing managed has run.
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr) override {}
    void AttachThread(int32_t) override
    {
        // Attaching on the main thread is not counted, so a value above 0 proves that some
        // completion thread was attached.
        if (std::this_thread::get_id() != mainThread)
            ++attachedOffMain;
    }
    int64_t NewGCHandle(ScriptingObjectPtr object, bool) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // Tests expect live to be 0 at the end. A handle that is never freed leaves it positive.
        ++live;
        targets[nextHandle] = object;
        return nextHandle++;
    }
    void FreeGCHandle(int64_t handle) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // Lowered without looking the handle up, so freeing one twice shows as a count that is too
        // low instead of passing unnoticed.
        --live;
        targets.erase(handle);
    }
    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = targets.find(handle);
        // A freed or unknown handle gives null, as its entry is gone from the table.
        return found == targets.end() ? nullptr : found->second;
    }

    // Names in the order the deliveries arrived, copied under the lock; comparing the whole list
    // also proves that nothing else was delivered.
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.name);
        return names;
    }
    // Returns copies, so a result stays usable when later deliveries grow or clear the list.
    std::vector<Call> Named(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Call> found;
        for (const Call& call : calls)
        {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }

    // Set when the recorder is built, so the fixture has to be constructed on the thread that
    // counts as the main one.
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex lock;
    std::vector<Call> calls;
    std::map<int64_t, ScriptingObjectPtr> targets;
    std::atomic<int> attachedOffMain{0};
    // Starts above 0, so a handle from here is never 0.
    int64_t nextHandle = 100;
    int live = 0;
};

// The focus handler is a plain function pointer and cannot carry a fixture with it, so the changes
// go to a global list that SetUp empties for each test.
std::vector<bool>* gFocusChanges = new std::vector<bool>();
void RecordFocus(bool focus)
{
    gFocusChanges->push_back(focus);
}

ScriptingObjectPtr NewManaged(const char* className)
{
    // The class lookup needs the test domain loaded, which SetUp does before its own call here.
    return KavexObjectNew(KavexClassFromName(KavexFindImage(kModule), kNamespace, className));
}

// Each test installs the fake framework, a fresh recorder and an empty queue.
class GameCenterFrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs without a domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        StartObjectModelForTests();
        SetScriptingInvoker(&recorder);
        // Callbacks left in the queue run into the new recorder, and the next line discards what
        // they wrote. The order matters: draining after the clear would leave foreign deliveries
        // in this test's list.
        Drain();
        recorder.calls.clear();
        SetGameKitProvider(&kit);
        ResetGameKitForTests();
        // The achievement cache outlives a test. If it stayed filled, the first progress report
        // would not ask for a load and kit.achievementLoads would have no entry to complete.
        GcAchievement::ForgetCacheForTests();
        SetGameCenterFocusHandlerForTests(&RecordFocus);
        gFocusChanges->clear();
        callback = NewManaged("GameCenterPlatform");
    }
    void TearDown() override
    {
        // Runs while the fake and the recorder are still installed, as queued callbacks may use
        // both. Only then are they unhooked, because they are members and are destroyed with the
        // fixture.
        Drain();
        SetGameCenterFocusHandlerForTests(nullptr);
        SetGameKitProvider(nullptr);
        ResetGameKitForTests();
        GcAchievement::ForgetCacheForTests();
        ResetScriptingInvoker();
        StopObjectModelForTests();
    }
    void Drain()
    {
        // Loops on the count instead of running once, so a callback queued by another callback is
        // run as well.
        while (GetGameCenterQueuedCallbackCount())
            ExecuteGameCenterCallbacks();
    }
    // The signed-in local user answers through the singleton made for this provider.
    GcLocalUser& User() { return GcLocalUser::GetInstance(); }

    // The test framework builds a new fixture for each test, so lists, counters and the sign-in
    // state start from their defaults.
    FakeGameKit kit;
    DeliveryRecorder recorder;
    ScriptingObjectPtr callback = nullptr;
};

// Only the size is set; no pixels are filled in.
GameKitImage Photo(int32_t size)
{
    GameKitImage image;
    image.width = size;
    image.height = size;
    return image;
}

TEST_F(GameCenterFrameworkTest, SignInPresentsTheViewTakesTheFocusAndCompletesOnlyAfterThePhoto)
{
    ASSERT_TRUE(User().IsGameCenterSupported());
    GameCenterScriptingGlue::Authenticate();
    ASSERT_EQ(kit.handlersInstalled, 1);
    GameKitViewController signInView;
    // The view is owned by the test and lives on its stack, so it must stay in scope while the
    // module may still refer to it.
    kit.authenticateHandler(&signInView, nullptr);
    EXPECT_EQ(kit.presented, (std::vector<GameKitViewController*>{&signInView}));
    EXPECT_EQ(*gFocusChanges, (std::vector<bool>{false}));

    // Must be set before the handler runs. Both handler arguments are null in the next line, just
    // as in the second run of the failed sign-in test, so this flag is what tells the two outcomes
    // apart.
    kit.authenticated = true;
    kit.authenticateHandler(nullptr, nullptr);
    EXPECT_EQ(*gFocusChanges, (std::vector<bool>{false, true})) << "the next run without a view gives it back";
    ASSERT_EQ(kit.photoOwners, (std::vector<std::string>{"local"}));
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u) << "nothing before the photo request ends";
    const GameKitError failed{"no photo"};
    // The photo fails, yet the result below is 1 with a null text: a missing photo ends the wait
    // but is not reported as a sign-in error.
    kit.Take(kit.photos, 0)(nullptr, &failed);
    Drain();
    const std::vector<Call> results = recorder.Named("AuthenticateCallbackWrapper");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(results[0].texts, (std::vector<std::string>{"<null>"}));

    GameCenterScriptingGlue::Authenticate();
    EXPECT_EQ(kit.handlersInstalled, 1) << "already signed in: no handler installed";
    // Counted without a Drain in between, so the second answer did not pass through the queue.
    EXPECT_EQ(recorder.Named("AuthenticateCallbackWrapper").size(), 2u) << "delivered at once";
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u);
}

TEST_F(GameCenterFrameworkTest, AFailedSignInQueuesTheErrorTextOrANullTextWithoutAnError)
{
    GameCenterScriptingGlue::Authenticate();
    const GameKitError error{"The user cancelled"};
    // One installed handler is run twice, and each run queues a result of its own: first with the
    // error's text, then with a null text.
    kit.authenticateHandler(nullptr, &error);
    kit.authenticateHandler(nullptr, nullptr);
    Drain();
    const std::vector<Call> results = recorder.Named("AuthenticateCallbackWrapper");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].ints, (std::vector<int32_t>{0}));
    EXPECT_EQ(results[0].texts, (std::vector<std::string>{"The user cancelled"}));
    EXPECT_EQ(results[1].texts, (std::vector<std::string>{"<null>"}));
    EXPECT_TRUE(gFocusChanges->empty()) << "no view was shown";
}

TEST_F(GameCenterFrameworkTest, FriendListsSendTheirRecordsAndCompleteOnceAfterTheirLastPhoto)
{
    struct Case
    {
        // With 0 players there is no photo to wait for, so the final callback must be queued by
        // the load itself. With 3 players the photos end in the order 2, 0, 1, which is not the
        // order they were asked for.
        size_t players;
        std::vector<size_t> photoOrder;
    };
    for (const Case& c : {Case{0, {}}, Case{3, {2, 0, 1}}})
    {
        recorder.calls.clear();
        // Emptied for each case so that a photo's index equals its player's index. The friend
        // loads are not emptied, which is why the newest one is taken by size - 1 below.
        kit.photos.clear();
        GameCenterScriptingGlue::LoadFriends(callback);
        GameKitPlayerList players;
        for (size_t i = 0; i < c.players; ++i)
            players.push_back(MakeGameKitPlayer("alias", std::to_string(i).c_str()));
        kit.Take(kit.friendLoads, kit.friendLoads.size() - 1)(&players, nullptr);
        EXPECT_EQ(kit.photos.size(), c.players) << "one photo per player";
        const std::vector<Call> clear = recorder.Named("ClearFriends");
        ASSERT_EQ(clear.size(), 1u);
        // The list is cleared with the new count, 0 or 3, so the receiver knows the size before
        // the records come.
        EXPECT_EQ(clear[0].ints, (std::vector<int32_t>{int32_t(c.players)}));
        std::vector<int32_t> indices;
        for (const Call& call : recorder.Named("SetFriends"))
        {
            indices.push_back(call.ints.at(0));
            EXPECT_EQ(call.isFriend, 1);
        }
        EXPECT_EQ(indices.size(), c.players);
        for (size_t k = 0; k < c.photoOrder.size(); ++k)
        {
            // Checked before each photo: for the order 2, 0, 1 the queue must still be empty when
            // two have ended and the third has not.
            EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u) << "not before the last photo";
            const GameKitImage photo = Photo(4);
            kit.Take(kit.photos, c.photoOrder[k])(&photo, nullptr);
        }
        std::vector<int32_t> imageOrder;
        for (const Call& call : recorder.Named("SetFriendImage"))
            imageOrder.push_back(call.ints.at(0));
        // The images were delivered without a Drain, in the order the photos ended, and each with
        // its own player's index: 2, 0, 1.
        EXPECT_EQ(imageOrder, std::vector<int32_t>(c.photoOrder.begin(), c.photoOrder.end()));
        ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 1u);
        Drain();
        const std::vector<Call> final = recorder.Named("TriggerFriendsCallbackWrapper");
        ASSERT_EQ(final.size(), 1u);
        EXPECT_EQ(final[0].first, callback);
        EXPECT_EQ(final[0].ints, (std::vector<int32_t>{1}));
    }
    // The callback's handles from both cases have been freed.
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, TwoOverlappingPlayerBatchesEachCompleteOnceAfterTheirOwnPhotos)
{
    const ScriptingObjectPtr second = NewManaged("GameCenterPlatform");
    GameCenterScriptingGlue::LoadFriends(callback);
    GameCenterScriptingGlue::LoadFriends(second);
    const GameKitPlayerList three = {MakeGameKitPlayer("a", "1"), MakeGameKitPlayer("b", "2"), MakeGameKitPlayer("c", "3")};
    const GameKitPlayerList two = {MakeGameKitPlayer("d", "4"), MakeGameKitPlayer("e", "5")};
    kit.Take(kit.friendLoads, 0)(&three, nullptr);
    kit.Take(kit.friendLoads, 1)(&two, nullptr);
    // Photos 0 to 2 belong to the batch of three and 3 to 4 to the batch of two, because the loads
    // above were completed in that order.
    ASSERT_EQ(kit.photos.size(), 5u);
    // The two batches' photos end interleaved, each on a thread of its own.
    std::vector<std::thread> threads;
    // Photos 3 and 4 finish the batch of two, while 0 and 1 leave photo 2 open in the batch of
    // three. A counter shared by both batches would get this wrong. The index is captured by
    // value, since the loop variable changes before a thread may read it.
    for (size_t photo : {3u, 0u, 4u, 1u})
        threads.emplace_back([this, photo] { kit.Take(kit.photos, photo)(nullptr, nullptr); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 1u) << "the batch of two is complete, the batch of three is not";
    Drain();
    // The batch asked for second is reported first: the order follows the last photo of each
    // batch, not the order of the requests.
    EXPECT_EQ(recorder.Named("TriggerFriendsCallbackWrapper").at(0).first, second);
    // The one photo still open; it ends with neither image nor error and still counts as ended.
    kit.Take(kit.photos, 2)(nullptr, nullptr);
    Drain();
    const std::vector<Call> final = recorder.Named("TriggerFriendsCallbackWrapper");
    ASSERT_EQ(final.size(), 2u);
    EXPECT_EQ(final[1].first, callback);
    EXPECT_GT(recorder.attachedOffMain.load(), 0) << "deliveries on the completion threads are attached";
    EXPECT_EQ(recorder.live, 0);
}

// Builds a managed string array. An empty list gives an array of length 0, which is not the same
// as passing a null array.
ScriptingArrayPtr Strings(const std::vector<const char*>& texts)
{
    ScriptingArrayPtr array = Scripting::NewScriptingArray(KavexClassFromName(KavexGetCorlib(), "System", "String"),
                                                           sizeof(void*), uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        Scripting::SetScriptingArrayObjectElement(array, uint32_t(i), Scripting::NewString(texts[i]));
    return array;
}

TEST_F(GameCenterFrameworkTest, UsersAreFriendsExactlyWhenTheirIdIsAmongTheFriendsIds)
{
    struct Case
    {
        bool friendsLoad;
        std::vector<int32_t> expectedFriendFlags;
    };
    // In the first case b and a are friends and x is not, giving 1, 0, 1 in the order asked. In
    // the second the friends fail to load, and the users are still sent, all marked 0.
    for (const Case& c : {Case{true, {1, 0, 1}}, Case{false, {0, 0, 0}}})
    {
        recorder.calls.clear();
        kit.friendLoads.clear();
        kit.playerLoads.clear();
        GameCenterScriptingGlue::Internal_LoadUsers(Strings({"b", "x", "a"}), callback);
        const GameKitPlayerList users = {MakeGameKitPlayer("B", "b"), MakeGameKitPlayer("X", "x"),
                                         MakeGameKitPlayer("A", "a")};
        kit.Take(kit.playerLoads, 0)(&users, nullptr);
        // The double "a" must not upset the match, and "xb" contains both x and b without making x
        // a friend: ids have to match as a whole.
        const GameKitPlayerList friends = {MakeGameKitPlayer("A", "a"), MakeGameKitPlayer("B", "b"),
                                           MakeGameKitPlayer("A", "a"), MakeGameKitPlayer("xx", "xb")};
        const GameKitError noFriends{"offline"};
        kit.Take(kit.friendLoads, 0)(c.friendsLoad ? &friends : nullptr, c.friendsLoad ? nullptr : &noFriends);
        std::vector<int32_t> flags;
        for (const Call& call : recorder.Named("SetUser"))
            flags.push_back(call.isFriend);
        EXPECT_EQ(flags, c.expectedFriendFlags);
        // The count is that of the users, 3 in both cases, whether or not the friends were loaded.
        EXPECT_EQ(recorder.Named("ClearUsers").at(0).ints, (std::vector<int32_t>{3}));
    }
    // This list is not emptied between the cases, so the last entry belongs to the second one. The
    // ids were passed on in the order given.
    EXPECT_EQ(kit.playerIDsAsked.back(), (std::vector<std::string>{"b", "x", "a"}));
}

TEST_F(GameCenterFrameworkTest, UsersByNoIdsOrAFailedLookupCompleteAtOnceWithoutClearingTheList)
{
    GameCenterScriptingGlue::Internal_LoadUsers(Strings({}), callback);
    EXPECT_TRUE(kit.playerLoads.empty()) << "nothing is asked";
    GameCenterScriptingGlue::Internal_LoadUsers(Strings({"a"}), callback);
    const GameKitError failed{"unknown"};
    kit.Take(kit.playerLoads, 0)(nullptr, &failed);
    Drain();
    // The exact list matters: two triggers and nothing else, so neither path sent ClearUsers and
    // the receiver keeps its earlier users.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"TriggerUsersCallbackWrapper", "TriggerUsersCallbackWrapper"}));
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, DescriptionsSendRecordsNowAndTheTriggerAfterTheLastImage)
{
    GameCenterScriptingGlue::InternalLoadAchievementDescriptions(callback);
    const std::vector<GameKitAchievementDescription> none;
    kit.Take(kit.descriptionLoads, 0)(&none, nullptr);
    // Compared before the Drain: the clear is sent within the completion, while the trigger still
    // waits in the queue.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"ClearAchievementDescriptions"}));
    EXPECT_TRUE(kit.descriptionImages.empty()) << "no image is asked for";
    Drain();
    EXPECT_EQ(recorder.Names().back(), "TriggerAchievementDescriptionCallback") << "the trigger on the next frame";

    recorder.calls.clear();
    GameCenterScriptingGlue::InternalLoadAchievementDescriptions(callback);
    std::vector<GameKitAchievementDescription> three(3);
    // The fake's lists keep growing through this test, so the second load is index 1 and the third
    // index 2, although the recorder was cleared.
    kit.Take(kit.descriptionLoads, 1)(&three, nullptr);
    EXPECT_EQ(recorder.Named("SetAchievementDescription").size(), 3u);
    const GameKitImage image = Photo(2);
    const GameKitError failed{"no image"};
    kit.Take(kit.descriptionImages, 1)(&image, nullptr);
    // The failed image counts towards the three that must end, but sends nothing. After images 1
    // and 0 one is still open, so the queue stays empty.
    kit.Take(kit.descriptionImages, 0)(nullptr, &failed);
    EXPECT_EQ(GetGameCenterQueuedCallbackCount(), 0u);
    kit.Take(kit.descriptionImages, 2)(&image, nullptr);
    EXPECT_EQ(recorder.Named("SetAchievementDescriptionImage").size(), 2u) << "the failed image is skipped";
    ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 1u);

    const GameKitError loadFailed{"no network"};
    GameCenterScriptingGlue::InternalLoadAchievementDescriptions(callback);
    kit.Take(kit.descriptionLoads, 2)(nullptr, &loadFailed);
    // One trigger is left from the second load, since no Drain has run, and the failed load adds
    // two more: 1 + 2 = 3.
    ASSERT_EQ(GetGameCenterQueuedCallbackCount(), 3u) << "a failed load queues the count 0 and the trigger";
    Drain();
    const std::vector<std::string> names = recorder.Names();
    // On failure the clear goes through the queue as well, so it arrives after the earlier trigger
    // and cannot empty the list before that load has been announced.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"TriggerAchievementDescriptionCallback", "ClearAchievementDescriptions",
                                        "TriggerAchievementDescriptionCallback"}));
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, ProgressIsSentOnlyWhenItRaisesTheCachedProgress)
{
    // The first report loads the achievements into the cache.
    GameCenterScriptingGlue::InternalReportProgress(Scripting::NewString("forty"), 50.0, callback);
    GameKitAchievement forty;
    forty.identifier = "forty";
    forty.percentComplete = 40.0;
    GameKitAchievement done;
    done.identifier = "done";
    done.percentComplete = 100.0;
    const std::vector<GameKitAchievement> loaded = {forty, done};
    // Completing the load lets the waiting first report go out: 50 is above the loaded 40, so one
    // report is already kept when the loop starts.
    kit.Take(kit.achievementLoads, 0)(&loaded, nullptr);
    struct Case
    {
        const char* id;
        double progress;
        bool sent;
        double cachedAfter;
    };
    // Traced through the cache: forty goes from 40 to 50 and then refuses 30; done refuses 100,
    // because an equal value is not a rise; new has no entry, so 20 is sent and stored, and 10 is
    // refused.
    const Case cases[] = {{"forty", 50.0, true, 50.0}, {"forty", 30.0, false, 50.0}, {"done", 100.0, false, 100.0},
                          {"new", 20.0, true, 20.0},   {"new", 10.0, false, 20.0}};
    bool first = true;
    for (const Case& c : cases)
    {
        // The first case was reported before the loop, so its count before sending is 0 and not
        // the current size, which already includes it.
        const size_t reportsBefore = first ? 0 : kit.reports.size();
        if (!first)
            GameCenterScriptingGlue::InternalReportProgress(Scripting::NewString(c.id), c.progress, callback);
        first = false;
        EXPECT_EQ(kit.reports.size(), reportsBefore + (c.sent ? 1 : 0)) << c.id << " " << c.progress;
        // Read before the report is completed below, so the cache rises when the report is sent
        // and does not wait for the answer.
        EXPECT_EQ(GcAchievement::GetCachedProgressForTests(c.id), c.cachedAfter);
        if (c.sent)
            kit.Take(kit.reports, reportsBefore)(nullptr);
        Drain();
        // A report that is held back still answers its callback, with 0.
        EXPECT_EQ(recorder.Named("ProgressCallbackWrapper").back().ints, (std::vector<int32_t>{c.sent ? 1 : 0}));
    }
    EXPECT_EQ(kit.achievementLoads.size(), 1u) << "later reports use the cache";
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, TheBannerFlagReachesOnlyLaterReportsAndResetLeavesTheCache)
{
    GameCenterScriptingGlue::InternalLoadAchievements(callback);
    const std::vector<GameKitAchievement> none;
    // Even an empty list counts as loaded: the two reports below go straight out, with no further
    // load to complete.
    kit.Take(kit.achievementLoads, 0)(&none, nullptr);
    EXPECT_EQ(recorder.Named("AchievementCallbackWrapper").size(), 1u);
    GameCenterScriptingGlue::InternalReportProgress(Scripting::NewString("a"), 10.0, callback);
    GameCenterScriptingGlue::ShowDefaultAchievementBanner(true);
    GameCenterScriptingGlue::InternalReportProgress(Scripting::NewString("b"), 10.0, callback);
    ASSERT_EQ(kit.reported.size(), 2u);
    // The flag is read when a report is made, so turning it on between the two leaves the first
    // one without a banner.
    EXPECT_FALSE(kit.reported[0].showsCompletionBanner);
    EXPECT_TRUE(kit.reported[1].showsCompletionBanner);

    GameCenterScriptingGlue::ResetAllAchievements();
    kit.Take(kit.resets, 0)(nullptr);
    // Both progress reports are completed too, since each keeps a handle for its callback until
    // then and the final count would not reach 0.
    for (size_t i = 0; i < kit.reports.size(); ++i)
        kit.Take(kit.reports, i)(nullptr);
    Drain();
    const std::vector<Call> reset = recorder.Named("TriggerResetAchievementCallback");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].ints, (std::vector<int32_t>{1}));
    // By the rule that only a rise is sent, a report of 10 or less for "a" would still be held
    // back after the reset.
    EXPECT_EQ(GcAchievement::GetCachedProgressForTests("a"), 10.0) << "reset leaves the cache";
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, ScoresTravelAsTwoHalvesAndTheTopScoreAsksScopeTwoAndTheFirstPlace)
{
    // The value does not fit in 32 bits, so a half lost on the way would show.
    GameCenterScriptingGlue::InternalReportScore((int64_t(1) << 40) + 5, Scripting::NewString("board"), callback);
    ASSERT_EQ(kit.reportedScores.size(), 1u);
    EXPECT_EQ(kit.reportedScores[0].value, (int64_t(1) << 40) + 5);
    EXPECT_EQ(kit.reportedScores[0].leaderboardIdentifier, "board");

    GameCenterScriptingGlue::InternalLoadScores(Scripting::NewString("board"), callback);
    ASSERT_EQ(kit.queries.size(), 1u);
    EXPECT_EQ(kit.queries[0].identifier, "board");
    EXPECT_EQ(kit.queries[0].timeScope, 2);
    EXPECT_EQ(kit.queries[0].rangeLocation, 1);
    EXPECT_EQ(kit.queries[0].rangeLength, 1);
    // No player list was passed when the leaderboard was made.
    EXPECT_FALSE(kit.leaderboards[0]->withPlayers);

    GameKitScore score;
    score.value = (int64_t(1) << 40) + 5;
    const std::vector<GameKitScore> scores = {score};
    // The scores live on the test's stack and are captured by reference; the join below keeps them
    // valid until the completion has returned.
    std::thread completion([&] { kit.Take(kit.scoreLoads, 0)(&scores, GameKitLeaderboardResult{}, nullptr); });
    completion.join();
    const std::vector<Call> loaded = recorder.Named("ScoreLoaderCallbackWrapper");
    ASSERT_EQ(loaded.size(), 1u) << "delivered now";
    EXPECT_EQ(loaded[0].scoreHalves, (std::vector<uint32_t>{5, 256})) << "2^40 + 5 as low 5, high 256";
    // The score report from the start of the test is still open and holds a handle for its
    // callback, so it has to end before the count is checked.
    kit.Take(kit.reports, 0)(nullptr);
    Drain();
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, AFailedTopScoreLoadDeliversItsRecordsUnfilledNowAndLetsTheCallbackGo)
{
    GameCenterScriptingGlue::InternalLoadScores(Scripting::NewString("board"), callback);
    ASSERT_EQ(kit.scoreLoads.size(), 1u);
    GameKitScore score;
    score.value = 7;
    const std::vector<GameKitScore> scores = {score};
    const GameKitError error{"offline"};
    // Scores and an error arrive together. The error wins: one record is delivered for the one
    // score, but its 7 is not copied, so both halves are 0.
    std::thread completion([&] { kit.Take(kit.scoreLoads, 0)(&scores, GameKitLeaderboardResult{}, &error); });
    completion.join();
    const std::vector<Call> loaded = recorder.Named("ScoreLoaderCallbackWrapper");
    ASSERT_EQ(loaded.size(), 1u) << "delivered now";
    EXPECT_EQ(loaded[0].first, callback);
    EXPECT_EQ(loaded[0].scoreHalves, (std::vector<uint32_t>{0, 0})) << "one record, its value not written";
    // No Drain has run, so the handle was freed as part of the delivery itself.
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, ALeaderboardRequestDeliversToItsLoaderAndLivesUntilItsLoadHasRun)
{
    const ScriptingObjectPtr loader = NewManaged("GcLeaderboard");
    // Id 0 stands for no request: asking about it gives false, and disposing it is accepted.
    EXPECT_FALSE(GameCenterScriptingGlue::GcLeaderboard_Loading(0));
    GameCenterScriptingGlue::GcLeaderboard_Dispose(0);

    // Ids that fail to resolve: logged, and loaded without players.
    const intptr_t request = GameCenterScriptingGlue::GcLeaderboard_LoadScores(
        loader, Scripting::NewString("board"), 1, 10, Strings({"p"}), 1, 0, callback);
    ASSERT_NE(request, 0);
    // The player ids are looked up first, so until that ends there is no leaderboard to ask and
    // the answer is false.
    EXPECT_FALSE(GameCenterScriptingGlue::GcLeaderboard_Loading(request)) << "no leaderboard yet";
    const GameKitError unknown{"unknown players"};
    kit.Take(kit.playerLoads, 0)(nullptr, &unknown);
    ASSERT_EQ(kit.leaderboards.size(), 1u);
    EXPECT_FALSE(kit.leaderboards[0]->withPlayers);
    EXPECT_EQ(kit.queries[0].playerScope, 1);
    EXPECT_EQ(kit.queries[0].rangeLength, 10);
    // Now the lookup has ended, the leaderboard exists and its scores are being loaded.
    EXPECT_TRUE(GameCenterScriptingGlue::GcLeaderboard_Loading(request));

    // Disposed while loading: the completion still runs on a live request.
    GameCenterScriptingGlue::GcLeaderboard_Dispose(request);
    // Dispose takes the request out of the table at once, although its load is still open; the
    // kept completion is what holds the request from here on.
    EXPECT_EQ(GcLeaderboard::GetRequestCountForTests(), 0u);
    EXPECT_FALSE(GameCenterScriptingGlue::GcLeaderboard_Loading(request)) << "a disposed request is not looked at";
    GameKitLeaderboardResult result;
    result.maxRange = 7;
    result.localPlayerScore = GameKitScore{};
    const std::vector<GameKitScore> scores(2);
    std::thread completion([&] { kit.Take(kit.scoreLoads, 0)(&scores, result, nullptr); });
    completion.join();
    std::vector<std::string> onLoader;
    // Read without the lock, which is fine only because the completion thread has been joined.
    for (const Call& call : recorder.calls)
    {
        if (call.target == loader)
            onLoader.push_back(call.name);
    }
    // Deliveries to the loader are picked by target, so the result meant for the callback is not
    // in this list. The order is part of the check.
    EXPECT_EQ(onLoader, (std::vector<std::string>{"SetScores", "SetLocalScore", "SetMaxRange", "SetTitle"}));
    // The result was given no title, and the loader receives an empty string, not a null one.
    EXPECT_EQ(recorder.Named("SetTitle").at(0).texts, (std::vector<std::string>{""}));

    // A failed load sends no scores and queues 0.
    const intptr_t failing = GameCenterScriptingGlue::GcLeaderboard_LoadScores(loader, Scripting::NewString("board"), 1, 10,
                                                                             nullptr, 0, 2, callback);
    const GameKitError failed{"offline"};
    // With a null id array there is no player lookup to wait for, so the score load is already
    // kept, at index 1.
    kit.Take(kit.scoreLoads, 1)(nullptr, GameKitLeaderboardResult{}, &failed);
    // Still the one from the first request.
    EXPECT_EQ(recorder.Named("SetScores").size(), 1u);
    Drain();
    const std::vector<Call> results = recorder.Named("LeaderboardCallbackWrapper");
    // Neither result was drained before, so both come out together here, in the order their loads
    // ended: 1 for the disposed request, 0 for the failed one.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(results[1].ints, (std::vector<int32_t>{0}));
    GameCenterScriptingGlue::GcLeaderboard_Dispose(failing);
    // The framework's finished completions were the requests' last holders.
    kit.scoreLoads.clear();
    // The fake hands out copies and keeps the originals, along with whatever they captured.
    // Without emptying the lists the requests would live on and their handles would still be
    // counted.
    kit.playerLoads.clear();
    EXPECT_EQ(recorder.live, 0);
}

TEST_F(GameCenterFrameworkTest, ViewsOpenWithTheirStateAndFinishingDismissesAndGivesTheFocusBack)
{
    GameCenterScriptingGlue::Internal_ShowAchievementsUI();
    GameCenterScriptingGlue::Internal_ShowLeaderboardUI();
    GameCenterScriptingGlue::ShowSpecificLeaderboardUI(Scripting::NewString("board"), 1);
    ASSERT_EQ(kit.presented.size(), 3u);
    // Achievements open with state 1 and leaderboards with state 0.
    EXPECT_EQ(kit.presented[0]->options.viewState, 1);
    EXPECT_EQ(kit.presented[1]->options.viewState, 0);
    EXPECT_FALSE(kit.presented[1]->options.leaderboardTimeScope) << "no time scope without an id";
    EXPECT_EQ(kit.presented[2]->options.leaderboardIdentifier, "board");
    EXPECT_EQ(kit.presented[2]->options.leaderboardTimeScope, 1);
    // Each of the three views takes the focus when it opens, even though none has given it back
    // yet.
    EXPECT_EQ(*gFocusChanges, (std::vector<bool>{false, false, false}));

    GameKitViewController* achievements = kit.presented[0];
    // Plays the part of the user closing the view; the callback has to dismiss it and return the
    // focus by itself.
    achievements->finished();
    EXPECT_EQ(kit.dismissed, (std::vector<GameKitViewController*>{achievements}));
    EXPECT_EQ(gFocusChanges->back(), true);
    // The leaderboards view shown second replaced the first; each dismisses itself.
    kit.presented[1]->finished();
    kit.presented[2]->finished();
    // Closing the second view must dismiss that one and not the third, which was opened later, so
    // each callback has to know its own view.
    EXPECT_EQ(kit.dismissed, (std::vector<GameKitViewController*>{achievements, kit.presented[1], kit.presented[2]}));
}

TEST_F(GameCenterFrameworkTest, APhotoThatFailsWithoutAnImageBecomesThePlaceholder)
{
    const GameKitError failed{"no photo"};
    // Called directly, without a request or a completion: an error with no image still gives a
    // texture, so callers have something to show.
    Texture2D* placeholder = PhotoToTexture(nullptr, &failed);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetDataWidth(), kGameCenterPlaceholderImageSize);
    EXPECT_EQ(placeholder->GetDataHeight(), kGameCenterPlaceholderImageSize);
}
} // namespace GameCenterFrameworkTests
