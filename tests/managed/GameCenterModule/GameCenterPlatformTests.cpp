// GameCenterPlatform and its records over fake engine calls: the sign-in
// check, the pending sign-in callback, the profile and description lists,
// the record conversions, the leaderboard loader, and the core scripting
// members the module relies on.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreTexture.h"
#include "managed/GameCenterModule/GameCenterModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
using namespace QuarnEngine::SocialPlatforms::GameCenter;

// ---- The fake engine ----
struct FakeEngine
{
    // The fake sign-in state. GetAuthenticated returns it, and UserID gives "G:1" or an empty
    // string depending on it.
    bool authenticated = false;
    // Names of the recorded engine calls, in the order they were made. Plain queries are not
    // recorded.
    std::vector<std::string> calls;
    std::vector<std::string> logs;
    // Set by each score load, so it tells about the latest one.
    bool filterWasNull = false;
};
FakeEngine& Engine()
{
    // Allocated on first use and never deleted, so it is there for fakes called early and is not
    // destroyed while something may still call them at exit.
    static FakeEngine* engine = new FakeEngine();
    return *engine;
}
void Record(const char* name)
{
    Engine().calls.push_back(name);
}

void Authenticate() { Record("Authenticate"); }
// Does not record itself. Tests can therefore expect an empty call list even though the platform
// has asked for the sign-in state.
bool GetAuthenticated() { return Engine().authenticated; }
KavexString* UserName() { return KavexStringNew("Ada"); }
KavexString* UserID() { return KavexStringNew(Engine().authenticated ? "G:1" : ""); }
bool GetIsUnderage() { return false; }
QuarnEngine::Texture2D* GetUserImage() { return nullptr; }
// Stands in for both the achievement and the friend loader. It never invokes the callback it is
// given, so any result a test sees was delivered by the platform itself.
void LoadWithCallback(KavexObject*) { Record("callback call"); }
void ShowUI() { Record("ShowUI"); }
void* LeaderboardLoadScores(KavexObject*, KavexString*, int32_t, int32_t, KavexArray* filter, int32_t, int32_t, KavexObject*)
{
    Record("GcLeaderboard_LoadScores");
    // Remembers just whether a filter array arrived, which is what the leaderboard test asks
    // about.
    Engine().filterWasNull = filter == nullptr;
    // A made-up, non-null handle. The loading and dispose fakes ignore their argument, so nothing
    // dereferences it.
    return reinterpret_cast<void*>(uintptr_t(0x40));
}
// Answers true for any handle, so a board reported as not loading must have been decided by the
// platform without this call.
bool LeaderboardLoading(void*) { return true; }
void LeaderboardDispose(void*) {}
void Log(int32_t, int32_t, KavexString* message, KavexObject*)
{
    // A null message is stored as an empty text, so the number of entries still equals the number
    // of log calls.
    Engine().logs.push_back(message ? CorlibStringToUTF8(message) : "");
}
// The texture calls behind the two-argument Texture2D constructor.
bool SupportsTextureFormat(int32_t) { return true; }
int32_t GetGraphicsFormat(int32_t, bool) { return 0; }
// Reports success without making a texture, which is enough for a managed Texture2D object to be
// constructed.
bool CreateTexture(KavexObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*) { return true; }

// Adjacent string literals are joined, so PLATFORM "Authenticate" becomes the full class and
// method name under which the call is registered.
#define PLATFORM "QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
struct FakeRow
{
    const char* name;
    // The function's type is erased here, so the compiler cannot check it against the managed
    // declaration. Parameters and return type have to be kept in step by hand.
    const void* body;
};
// One body may serve several rows: LoadWithCallback and ShowUI each stand behind two engine calls.
const FakeRow kFakeRows[] = {
    {PLATFORM "Authenticate", reinterpret_cast<const void*>(&Authenticate)},
    {PLATFORM "GetAuthenticated", reinterpret_cast<const void*>(&GetAuthenticated)},
    {PLATFORM "Internal_UserName", reinterpret_cast<const void*>(&UserName)},
    {PLATFORM "Internal_UserID", reinterpret_cast<const void*>(&UserID)},
    {PLATFORM "GetIsUnderage", reinterpret_cast<const void*>(&GetIsUnderage)},
    {PLATFORM "GetUserImage", reinterpret_cast<const void*>(&GetUserImage)},
    {PLATFORM "InternalLoadAchievements", reinterpret_cast<const void*>(&LoadWithCallback)},
    {PLATFORM "LoadFriends", reinterpret_cast<const void*>(&LoadWithCallback)},
    {PLATFORM "Internal_ShowAchievementsUI", reinterpret_cast<const void*>(&ShowUI)},
    {PLATFORM "Internal_ShowLeaderboardUI", reinterpret_cast<const void*>(&ShowUI)},
    {"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_LoadScores",
     reinterpret_cast<const void*>(&LeaderboardLoadScores)},
    {"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading",
     reinterpret_cast<const void*>(&LeaderboardLoading)},
    {"QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose",
     reinterpret_cast<const void*>(&LeaderboardDispose)},
    {"QuarnEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&Log)},
    {"QuarnEngine.SystemInfo::SupportsTextureFormatNative", reinterpret_cast<const void*>(&SupportsTextureFormat)},
    {"QuarnEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat",
     reinterpret_cast<const void*>(&GetGraphicsFormat)},
    {"QuarnEngine.Texture2D::Internal_CreateImpl", reinterpret_cast<const void*>(&CreateTexture)},
};
#undef PLATFORM

// The parameter is unused and is there to fit the signature the static initialization entry takes.
void RegisterFakeEngine(void*)
{
    for (const FakeRow& row : kFakeRows)
        Scripting::AddInternalCall(row.name, row.body);
}
// Hands the registration to the static initialization list, so no test has to call it before using
// the module.
StaticInitCleanupEntry gFakeEngineStaticInit(&RegisterFakeEngine, nullptr, 10);

// ---- Callbacks the tests hand to the platform ----
struct TestCallback : System::MulticastDelegate {};
// Handlers for the delegates that tests give to the platform. Each turns its arguments into text
// and appends it to one list, so a single comparison checks which handler ran, with what values
// and in what order.
struct TestCallbacks : KavexObject
{
    static std::vector<std::string>& Results()
    {
        // Kept on the heap and never freed, like the fake engine; the fixture clears its contents
        // before each test.
        static std::vector<std::string>* results = new std::vector<std::string>();
        return *results;
    }
    static void OnBool(bool value) { Results().push_back(value ? "true" : "false"); }
    static void OnBoolText(bool value, KavexString* text)
    {
        // A missing text shows as "<null>", which keeps it apart from an empty one.
        Results().push_back(std::string(value ? "true" : "false") + " " + (text ? CorlibStringToUTF8(text) : "<null>"));
    }
    // Only the length is kept, so an empty answer reads "array of 0".
    static void OnArray(KavexArray* array) { Results().push_back("array of " + std::to_string(KavexArrayGetLength(array))); }
};
} // namespace

// One delegate class serves all handlers, although their parameter lists differ.
KX_CLASS("QuarnEngine.GameCenterModule.Tests.dll", "GameCenterTests", "TestCallback", TestCallback, System::MulticastDelegate)
KX_END()
KX_CLASS("QuarnEngine.GameCenterModule.Tests.dll", "GameCenterTests", "TestCallbacks", TestCallbacks, KavexObject)
    kx.StaticMethod<&Self::OnBool>("OnBool");
    // The handlers are registered as static methods under the names by which Callback looks them
    // up.
    kx.StaticMethod<&Self::OnBoolText>("OnBoolText");
    kx.StaticMethod<&Self::OnArray>("OnArray");
KX_END()

namespace
{
KavexClass* ModuleClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(kGameCenterModuleImage), kGameCenterNamespace, name);
}

// Returns the first method with that name and parameter count, so overloads that differ only in
// parameter types are not told apart. A missing method gives null without failing the test, and
// callers that want a clear message check for it.
KavexMethod* Method(KavexClass* klass, const char* name, int32_t parameters)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameters)
            return method;
    }
    return nullptr;
}

System::Delegate* Callback(const char* handler)
{
    // The target is null because the handlers are static.
    return CorlibDelegateCreate(gKavexClassSlot<TestCallback>, nullptr,
                                FindKavexMethod(gKavexClassSlot<TestCallbacks>, handler));
}

class GameCenterPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        platformClass = ModuleClass("GameCenterPlatform");
        ASSERT_NE(platformClass, nullptr);
        // Only allocates the object here; no constructor is invoked on it.
        platform = KavexObjectNew(platformClass);
        // Resets the fake engine in place. The platform's managed statics, such as s_LocalUser and
        // s_FriendProfiles, are not touched, so a test should set up the ones it depends on.
        Engine() = FakeEngine();
        TestCallbacks::Results().clear();
    }
    void TearDown() override { Engine() = FakeEngine(); }

    // Runs the method; the exception it raised, or null.
    KavexObject* Run(const char* name, std::vector<void*> arguments, KavexObject* target = nullptr)
    {
        // The length of the argument list selects the overload, so a null argument still has to be
        // listed.
        KavexMethod* method = Method(platformClass, name, int32_t(arguments.size()));
        // The function returns a value and so cannot use ASSERT; it notes the failure and leaves
        // early instead of invoking a null method.
        EXPECT_NE(method, nullptr) << name;
        if (!method)
            return nullptr;
        KavexObject* exception = nullptr;
        // The target stays null for static methods. The method's return value is dropped, so only
        // the exception reaches the caller.
        KavexRuntimeInvoke(method, target, arguments.data(), &exception);
        return exception;
    }
    void SignIn()
    {
        // The flag is set before the callback wrapper runs, because the wrapper fills the local
        // user from the fake engine's answers.
        Engine().authenticated = true;
        int32_t result = 1;
        Run("AuthenticateCallbackWrapper", {&result, nullptr});
    }
    void* StaticField(const char* name)
    {
        // Reads the slot as a pointer, so it fits only static fields that hold a reference.
        return *static_cast<void**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(platformClass, name)));
    }

    KavexClass* platformClass = nullptr;
    KavexObject* platform = nullptr;
};

TEST_F(GameCenterPlatformTest, BeforeSignInOperationsAnswerAtOnceAndCallNothing)
{
    Engine().authenticated = false;
    int32_t result = 0;
    Run("AuthenticateCallbackWrapper", {&result, nullptr}); // the local user is made and filled as not signed in
    Run("LoadAchievements", {Callback("OnArray")}, platform);
    int64_t score = 5;
    Run("ReportScore", {&score, KavexStringNew("board"), Callback("OnBool")}, platform);
    Run("ShowAchievementsUI", {}, platform);
    Run("ShowLeaderboardUI", {}, platform);
    // Of the four refused operations only two take a callback: loading achievements answers with
    // an empty array and reporting a score with false. The two UI calls can only be seen in the
    // log, hence two results but four log lines.
    EXPECT_EQ(TestCallbacks::Results(), (std::vector<std::string>{"array of 0", "false"}));
    EXPECT_TRUE(Engine().calls.empty());
    EXPECT_EQ(Engine().logs.size(), 4u) << "each refusal is logged";
}

TEST_F(GameCenterPlatformTest, OnlyTheLastSignInCallbackGetsTheResultAndAResultMakesTheLocalUserFirst)
{
    Run("Authenticate", {nullptr, Callback("OnBool")}, platform);
    // Replaces the callback of the first attempt before any result has arrived, so OnBool never
    // runs. Both attempts still reach the engine.
    Run("Authenticate", {nullptr, Callback("OnBoolText")}, platform);
    EXPECT_EQ(Engine().calls, (std::vector<std::string>{"Authenticate", "Authenticate"}));
    int32_t result = 0;
    Run("AuthenticateCallbackWrapper", {&result, KavexStringNew("GameCenter is not supported")});
    // A second result finds no callback left. Had the first not been cleared, the list below would
    // hold two entries.
    Run("AuthenticateCallbackWrapper", {&result, nullptr});
    EXPECT_EQ(TestCallbacks::Results(), (std::vector<std::string>{"false GameCenter is not supported"}))
        << "the first result clears the callback";
    // Even a failed sign-in leaves a local user behind, here after two results of 0.
    EXPECT_NE(StaticField("s_LocalUser"), nullptr);
}

GcUserProfileData Profile(const char* id)
{
    // Filled by position, so the values must follow the order in which the struct declares its
    // fields. Only the id differs between calls.
    return GcUserProfileData{KavexStringNew("alias"), KavexStringNew(id), 1, nullptr};
}

TEST_F(GameCenterPlatformTest, FriendListsOfOneLengthAreReusedAndImagesOutsideTheListChangeNothing)
{
    int32_t three = 3;
    // Gives the list three slots; the loop then fills them by index.
    Run("ClearFriends", {&three});
    // Kept to compare identity: an equal pointer later means the same array object, not just one
    // of equal length.
    void* first = StaticField("s_FriendProfiles");
    for (int32_t i = 0; i < 3; ++i)
    {
        GcUserProfileData record = Profile(std::to_string(i).c_str());
        Run("SetFriends", {&record, &i});
    }
    Run("ClearFriends", {&three});
    EXPECT_EQ(StaticField("s_FriendProfiles"), first) << "the same length keeps the array and its entries";
    auto* friends = static_cast<KavexArrayOf<SocialUserProfile*>*>(first);
    // Checked after the second ClearFriends, so a surviving entry shows that clearing to the same
    // length does not empty the slots.
    ASSERT_NE((*friends)[2], nullptr);
    EXPECT_TRUE((*friends)[2]->m_IsFriend);

    // The list has indexes 0 to 2, so 5 lies outside it. The call must log once and leave the
    // images of all three entries null.
    int32_t five = 5;
    auto* texture = reinterpret_cast<QuarnEngine::Texture2D*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Texture2D>));
    EXPECT_EQ(Run("SetFriendImage", {texture, &five}), nullptr) << "logged, not raised";
    EXPECT_EQ(Engine().logs.size(), 1u);
    for (uintptr_t i = 0; i < 3; ++i)
        EXPECT_EQ((*friends)[i]->m_Image, nullptr);

    int32_t two = 2;
    Run("ClearFriends", {&two});
    EXPECT_NE(StaticField("s_FriendProfiles"), first) << "another length replaces it";
}

TEST_F(GameCenterPlatformTest, ADescriptionOutsideTheCacheRaisesTheIndexException)
{
    int32_t one = 1;
    Run("ClearAchievementDescriptions", {&one});
    GcAchievementDescriptionData record{};
    // With a cache of one entry, 1 is the first index past the end. Unlike the friend image, this
    // is raised to the caller instead of logged.
    int32_t index = 1;
    KavexObject* exception = Run("SetAchievementDescription", {&record, &index});
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "IndexOutOfRangeException");
}

TEST_F(GameCenterPlatformTest, RecordsBecomeScoresAndAchievementsWithTheirValueAndDate)
{
    GcScoreData score{KavexStringNew("board"), 5, 256, 86400, KavexStringNew("5 pts"), KavexStringNew("G:2"), 3};
    KavexObject* exception = nullptr;
    // ToScore is an instance method of a value record, so the target is the record's address less
    // the object header size. Adding the header back then lands on the record's first field.
    auto* converted = static_cast<SocialScore*>(KavexRuntimeInvoke(Method(ModuleClass("GcScoreData"), "ToScore", 0),
                                                                   reinterpret_cast<char*>(&score) - kKavexObjectHeaderSize,
                                                                   nullptr, &exception));
    ASSERT_NE(converted, nullptr);
    // The value is put together from two 32-bit halves, 5 as the low and 256 as the high one: 256
    // times 2^32 is 2^40, and adding 5 gives 1099511627781.
    EXPECT_EQ(converted->m_Value, (int64_t(1) << 40) + 5);
    EXPECT_EQ(converted->m_Rank, 3);
    // The record's date is in seconds since 1970. 86400 seconds are one day, converted to ticks
    // and added to the tick count of the epoch.
    EXPECT_EQ(converted->m_Date.m_DateData, kUnixEpochTicks + 86400 * kTicksPerSecond);

    GcAchievementData achievement{KavexStringNew("a"), 50.0, 1, 0, 86400};
    auto* made = static_cast<SocialAchievement*>(
        KavexRuntimeInvoke(Method(ModuleClass("GcAchievementData"), "ToAchievement", 0),
                           reinterpret_cast<char*>(&achievement) - kKavexObjectHeaderSize, nullptr, &exception));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_LastReportedDate.m_DateData, kUnixEpochTicks + 86400 * kTicksPerSecond) << "1970-01-02 00:00:00";
    EXPECT_TRUE(made->m_Completed);
}

TEST_F(GameCenterPlatformTest, ProfilesAndScoresShareOnePlaceholderId)
{
    KavexClass* profileClass = ModuleClass("SocialUserProfile");
    auto* profile = static_cast<SocialUserProfile*>(KavexObjectNew(profileClass));
    KavexObject* exception = nullptr;
    // KavexObjectNew is followed by an explicit constructor call, since it is the constructor that
    // fills in the placeholder id.
    KavexRuntimeInvoke(Method(profileClass, ".ctor", 0), profile, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    KavexClass* scoreClass = ModuleClass("SocialScore");
    auto* score = static_cast<SocialScore*>(KavexObjectNew(scoreClass));
    int64_t value = 1;
    void* arguments[] = {KavexStringNew("board"), &value};
    KavexRuntimeInvoke(Method(scoreClass, ".ctor", 2), score, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    // The texts are compared, not the string objects, so the two classes need not share one
    // instance.
    EXPECT_EQ(CorlibStringToUTF8(profile->m_ID), CorlibStringToUTF8(score->m_UserID));
    // A score made from just a board and a value has no rank yet, which is shown as -1.
    EXPECT_EQ(score->m_Rank, -1);
}

TEST_F(GameCenterPlatformTest, ALeaderboardIsLoadedWithANullFilterAndOnlyALoadedOneReportsLoading)
{
    // Operations are refused before sign-in, so the sign-in comes first to let the load get
    // through to the fake engine.
    SignIn();
    auto* board = static_cast<KavexObject*>(nullptr);
    KavexObject* exception = nullptr;
    board = KavexRuntimeInvoke(Method(platformClass, "NewLeaderboard", 0), platform, nullptr, &exception);
    ASSERT_NE(board, nullptr);
    // A second board that is never loaded, to set against the loaded one below.
    KavexObject* other = KavexRuntimeInvoke(Method(platformClass, "NewLeaderboard", 0), platform, nullptr, &exception);
    // Starts as true, so the false expected below can only come from the platform's answer.
    bool loading = true;
    // The temporary vector lives until the end of the full expression, so its data stays valid for
    // the whole call.
    KavexObject* answer = KavexRuntimeInvoke(Method(platformClass, "IsLeaderboardLoading", 1), platform,
                                             std::vector<void*>{other}.data(), &exception);
    loading = *static_cast<bool*>(KavexObjectUnbox(answer));
    EXPECT_FALSE(loading) << "never loaded";

    KavexMethod* load = nullptr;
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(platformClass, &iterator))
    {
        // Method cannot be used here because it looks only at the name and the count. The overload
        // wanted takes a leaderboard first, so one whose first parameter is a String is passed
        // over.
        if (strcmp(KavexMethodGetName(method), "LoadScores") == 0 &&
            KavexTypeGetClass(KavexMethodGetParam(method, 0)) != KavexClassFromName(KavexGetCorlib(), "System", "String"))
            load = method;
    }
    ASSERT_NE(load, nullptr);
    void* arguments[] = {board, Callback("OnBool")};
    KavexRuntimeInvoke(load, platform, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(Engine().filterWasNull) << "an empty filter goes as null";
    answer = KavexRuntimeInvoke(Method(platformClass, "IsLeaderboardLoading", 1), platform,
                                std::vector<void*>{board}.data(), &exception);
    // The fake engine says true for any handle, so the difference from the other board comes from
    // whether the platform holds a loaded board for the one asked about.
    EXPECT_TRUE(*static_cast<bool*>(KavexObjectUnbox(answer)));
}

// Needs no fixture, as it only looks up methods in the core module and neither creates a platform
// nor calls the fake engine.
TEST(GameCenterCoreScripting, TheModuleFindsDebugLogLogWarningAndTheTwoArgumentTextureConstructor)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexImage* core = KavexFindImage("QuarnEngine.CoreModule.dll");
    ASSERT_NE(core, nullptr);
    KavexClass* debug = KavexClassFromName(core, "QuarnEngine", "Debug");
    KavexClass* object = KavexClassFromName(KavexGetCorlib(), "System", "Object");
    for (const char* name : {"Log", "LogWarning"})
    {
        KavexMethod* method = Method(debug, name, 1);
        ASSERT_NE(method, nullptr) << name;
        // The name and the count alone would also accept a one-parameter overload of another type,
        // so the parameter is checked to be System.Object.
        EXPECT_EQ(KavexTypeGetClass(KavexMethodGetParam(method, 0)), object) << name;
    }
    KavexMethod* constructor = Method(KavexClassFromName(core, "QuarnEngine", "Texture2D"), ".ctor", 2);
    ASSERT_NE(constructor, nullptr);
}
} // namespace
