// GameCenterPlatform, GcLeaderboard and the engine's records of the GameCenter
// module (its social data classes are in GameCenterData.cpp).
#include <cstdio>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/GameCenterModule/GameCenterModuleTypes.h"
#include "managed/GameCenterModule/GameCenterSupport.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::SocialPlatforms::GameCenter
{
namespace
{
// ---- Records ----

struct GcUserProfileDataMembers : GcUserProfileData
{
    // Allocates a new object on each call and then runs its constructor by hand, passing the
    // record's strings and image through unchanged. Only the exact value 1 in isFriend makes a
    // friend, so 0 and 2 both give false.
    SocialUserProfile* ToProfile()
    {
        auto* profile = static_cast<SocialUserProfileMembers*>(KavexObjectNew(gKavexClassSlot<SocialUserProfile>));
        profile->ctor(alias, playerID, isFriend == 1, 3, image);
        return profile;
    }
    // Fills one slot of s_FriendProfiles or s_UserProfiles, which must already have been sized by
    // ClearFriends or ClearUsers. With an array of length 2, indexes 0 and 1 are stored, while -1
    // and 2 are logged and dropped.
    void StoreInto(KavexArrayOf<SocialUserProfile*>* array, int32_t index)
    {
        // The sign is tested before the cast, so the unsigned comparison sees only non-negative
        // indexes.
        if (!array || index < 0 || static_cast<uintptr_t>(index) >= array->Length())
        {
            LogText("Failed to store a user profile at index " + std::to_string(index) + ": it is outside the list");
            return;
        }
        // The profile is built only once the slot is known to exist. References to managed objects
        // that this code keeps in arrays, statics and fields are written through Store; new ones
        // should follow suit.
        Store(&(*array)[static_cast<uintptr_t>(index)], ToProfile());
    }
};

// Adds methods but no data to the record, so a pointer to a plain GcAchievementDescriptionData can
// be cast to this type. A new field or a virtual method here would break those casts; the same
// holds for the other record types in this group.
struct GcAchievementDescriptionDataMembers : GcAchievementDescriptionData
{
    // Any non-zero m_Hidden counts as hidden, unlike the friend flag above, which has to be
    // exactly 1. The image passed here can be replaced later through
    // SetAchievementDescriptionImage.
    SocialAchievementDescription* ToDescription()
    {
        auto* description = static_cast<SocialAchievementDescriptionMembers*>(
            KavexObjectNew(gKavexClassSlot<SocialAchievementDescription>));
        description->ctor(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0,
                          m_MaximumPoints);
        return description;
    }
};

struct GcAchievementDataMembers : GcAchievementData
{
    // Both flags are integers read as "non-zero means true", and the last report date goes from
    // Unix seconds to the managed date type before the full constructor runs.
    SocialAchievement* ToAchievement()
    {
        auto* achievement = static_cast<SocialAchievementMembers*>(KavexObjectNew(gKavexClassSlot<SocialAchievement>));
        achievement->ctorFull(m_Identifier, m_PercentComplete, m_Completed != 0, m_Hidden != 0,
                              FromUnixSeconds(m_LastReportedDate));
        return achievement;
    }
};

struct GcScoreDataMembers : GcScoreData
{
    // The score's value arrives as two halves and its date as Unix seconds; both are converted
    // here, and the remaining fields go to the constructor as they are.
    SocialScore* ToScore()
    {
        // Joins the halves into one signed 64-bit number. The high half is widened before the
        // shift, because a 32-bit value cannot be shifted by 32. High 1 and low 5 give 4294967296
        // + 5 = 4294967301; a high half of -1 with all low bits set gives -1.
        const int64_t value =
            static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32) | m_ValueLow);
        auto* score = static_cast<SocialScoreMembers*>(KavexObjectNew(gKavexClassSlot<SocialScore>));
        score->ctorFull(m_LeaderboardIdentifier, value, m_PlayerID, FromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
        return score;
    }
};

// Converts a whole batch, keeping its order. Null records give an empty array, not null, so
// callers can pass the result straight on. It serves both GcLeaderboard's SetScores and
// ScoreLoaderCallbackWrapper.
KavexArrayOf<SocialScore*>* ToScores(KavexArrayOf<GcScoreData>* records)
{
    const uintptr_t count = records ? records->Length() : 0;
    KavexArrayOf<SocialScore*>* scores = NewArray<SocialScore>(count);
    // Each record is converted in place, through a pointer into the source array, without first
    // being copied.
    for (uintptr_t i = 0; i < count; ++i)
        Store(&(*scores)[i], static_cast<GcScoreDataMembers*>(&(*records)[i])->ToScore());
    return scores;
}

// ---- The engine's calls ----

#define QUARN_GAME_CENTER_CALL(Class, Signature, name, count, ...)                                       \
    static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<Class>, name, count); \
    return site(__VA_ARGS__)

// Typed wrappers around the engine's internal calls. Each holds its own static call site, built
// the first time that wrapper runs and reused afterwards. The class, name, signature and parameter
// count given here have to agree with the StaticInternalCall registrations at the end, so change
// both together.
struct Engine
{
    static void Authenticate() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(), "Authenticate", 0); }
    static bool GetAuthenticated() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, bool(), "GetAuthenticated", 0); }
    static KavexString* UserName() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, KavexString*(), "Internal_UserName", 0); }
    static KavexString* UserID() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, KavexString*(), "Internal_UserID", 0); }
    static bool GetIsUnderage() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, bool(), "GetIsUnderage", 0); }
    static Texture2D* GetUserImage() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, Texture2D*(), "GetUserImage", 0); }
    // The script's delegate travels as a plain object and is not kept in a static here.
    // TriggerFriendsCallbackWrapper takes the delegate as a parameter, and the other loads and
    // reports with a callback follow the same pattern.
    static void LoadFriends(KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexObject*), "LoadFriends", 1, callback);
    }
    static void LoadAchievementDescriptions(KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexObject*), "InternalLoadAchievementDescriptions", 1, callback);
    }
    static void LoadAchievements(KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexObject*), "InternalLoadAchievements", 1, callback);
    }
    // The order is id, progress, callback, whereas ReportScore puts its number before the id.
    static void ReportProgress(KavexString* id, double progress, KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexString*, double, KavexObject*), "InternalReportProgress", 3, id,
                               progress, callback);
    }
    static void ReportScore(int64_t score, KavexString* id, KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(int64_t, KavexString*, KavexObject*), "InternalReportScore", 3, score,
                               id, callback);
    }
    static void LoadScores(KavexString* id, KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexString*, KavexObject*), "InternalLoadScores", 2, id, callback);
    }
    static void ShowAchievementsUI() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(), "Internal_ShowAchievementsUI", 0); }
    static void ShowLeaderboardUI() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(), "Internal_ShowLeaderboardUI", 0); }
    static void LoadUsers(KavexArrayOf<KavexString*>* ids, KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexArrayOf<KavexString*>*, KavexObject*), "Internal_LoadUsers", 2,
                               ids, callback);
    }
    static void ResetAllAchievements() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(), "ResetAllAchievements", 0); }
    static void ShowSpecificLeaderboardUI(KavexString* id, int32_t timeScope)
    {
        QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(KavexString*, int32_t), "ShowSpecificLeaderboardUI", 2, id, timeScope);
    }
    // Returns the native handle that LeaderboardLoading and LeaderboardDispose expect. Several
    // neighbouring parameters are plain int32_t (from and count, then userScope and timeScope), so
    // swapping two of them would compile without complaint.
    static void* LeaderboardLoadScores(KavexObject* loader, KavexString* id, int32_t from, int32_t count,
                                       KavexArrayOf<KavexString*>* filter, int32_t userScope, int32_t timeScope,
                                       KavexObject* callback)
    {
        QUARN_GAME_CENTER_CALL(GcLeaderboard,
                               void*(KavexObject*, KavexString*, int32_t, int32_t, KavexArrayOf<KavexString*>*, int32_t,
                                     int32_t, KavexObject*),
                               "GcLeaderboard_LoadScores", 8, loader, id, from, count, filter, userScope, timeScope,
                               callback);
    }
    static bool LeaderboardLoading(void* native)
    {
        QUARN_GAME_CENTER_CALL(GcLeaderboard, bool(void*), "GcLeaderboard_Loading", 1, native);
    }
    static void LeaderboardDispose(void* native)
    {
        QUARN_GAME_CENTER_CALL(GcLeaderboard, void(void*), "GcLeaderboard_Dispose", 1, native);
    }
};
#undef QUARN_GAME_CENTER_CALL

// ---- GcLeaderboard ----

struct GcLeaderboardMembers : GcLeaderboard
{
    // The loader keeps a reference to the script's board, and every setter below forwards to that
    // board.
    void ctor(SocialLeaderboard* board) { Store(&m_GenericLeaderboard, board); }
    // Collection takes the same path as an explicit Dispose. Having both happen does no harm,
    // since Dispose clears the handle.
    void Finalize() { Dispose(); }
    // Compares references, not leaderboard ids: two board objects with the same id are different
    // boards here.
    bool Contains(SocialLeaderboard* board) { return m_GenericLeaderboard == board; }
    // Turns the engine's records into score objects before handing them to the board. Without a
    // board the records are dropped and nothing is converted.
    void SetScores(KavexArrayOf<GcScoreData>* records)
    {
        if (m_GenericLeaderboard)
            static_cast<SocialLeaderboardMembers*>(m_GenericLeaderboard)->SetScores(ToScores(records));
    }
    // The record comes by value, so the cast works on this method's own copy, which lives until
    // ToScore has built the managed score.
    void SetLocalScore(GcScoreData record)
    {
        if (m_GenericLeaderboard)
            static_cast<SocialLeaderboardMembers*>(m_GenericLeaderboard)
                ->SetLocalUserScore(static_cast<GcScoreDataMembers*>(&record)->ToScore());
    }
    void SetMaxRange(uint32_t maxRange)
    {
        if (m_GenericLeaderboard)
            static_cast<SocialLeaderboardMembers*>(m_GenericLeaderboard)->SetMaxRange(maxRange);
    }
    void SetTitle(KavexString* title)
    {
        if (m_GenericLeaderboard)
            static_cast<SocialLeaderboardMembers*>(m_GenericLeaderboard)->SetTitle(title);
    }
    // Asks the engine each time; no loading state is cached in the loader.
    bool Loading() { return Engine::LeaderboardLoading(m_NativeLeaderboard); }
    // Releases the native side once. The handle is set to null afterwards, so a second call, or a
    // later Finalize, finds nothing left to release.
    void Dispose()
    {
        if (m_NativeLeaderboard)
            Engine::LeaderboardDispose(m_NativeLeaderboard);
        m_NativeLeaderboard = nullptr;
    }
};

// ---- GameCenterPlatform's state ----

System::Delegate* s_PendingAuthenticateCallback = nullptr;
// Descriptions of the current batch: sized by ClearAchievementDescriptions, filled slot by slot,
// then handed to the script by TriggerAchievementDescriptionCallback.
KavexArrayOf<SocialAchievementDescription*>* s_DescriptionCache = nullptr;
// Friends of the local user. TriggerFriendsCallbackWrapper gives this same array to the local user
// object.
KavexArrayOf<SocialUserProfile*>* s_FriendProfiles = nullptr;
// Result of the last LoadUsers batch, kept apart from the friends so that the two loads do not
// overwrite each other's slots.
KavexArrayOf<SocialUserProfile*>* s_UserProfiles = nullptr;
// Held here because the engine's reset call takes no callback argument;
// TriggerResetAchievementCallback reads it when the result arrives.
System::Delegate* s_PendingResetCallback = nullptr;
// Made on first use by LocalUser(), so read it through that method and not directly: it can still
// be null.
SocialLocalUser* s_LocalUser = nullptr;
// Loaders made by LoadScoresForBoard. The list keeps them reachable and lets IsLeaderboardLoading
// find the one that belongs to a board.
System::Collections::Generic::List<KavexObject*>* s_LeaderboardLoaders = nullptr;

// The instance methods use no instance data. The state is in the statics above, so all
// GameCenterPlatform objects share one local user, one set of result arrays and one pending
// sign-in callback.
struct Platform : GameCenterPlatform
{
    // Registered as the class's static constructor. The result arrays start empty instead of null,
    // and the loader list has to exist before LoadScoresForBoard, which adds to it without a null
    // check. The local user is left out because LocalUser() makes it on demand.
    static void cctor()
    {
        Store(&s_PendingAuthenticateCallback, nullptr);
        Store(&s_DescriptionCache, NewArray<SocialAchievementDescription>(0));
        Store(&s_FriendProfiles, NewArray<SocialUserProfile>(0));
        Store(&s_UserProfiles, NewArray<SocialUserProfile>(0));
        Store(&s_PendingResetCallback, nullptr);
        Store(&s_LeaderboardLoaders, KavexObjectNew(gKavexClassSlot<System::Collections::Generic::List<KavexObject*>>));
    }

    // A result may arrive before any script asked for the local user: it is made first.
    static SocialLocalUserMembers* LocalUser()
    {
        if (!s_LocalUser)
        {
            auto* user = static_cast<SocialLocalUserMembers*>(KavexObjectNew(gKavexClassSlot<SocialLocalUser>));
            // Stored before its constructor runs, so the static already holds the object during
            // construction, and a nested LocalUser() call would find it instead of making a second
            // one.
            Store(&s_LocalUser, user);
            user->ctor();
        }
        return static_cast<SocialLocalUserMembers*>(s_LocalUser);
    }

    // Returns the shared user and fills it in if the engine is already signed in while the user
    // still carries the placeholder id. Once a real id has been copied, later calls ask the engine
    // only whether it is signed in and skip the full refresh.
    static SocialLocalUser* GetLocalUserStatic()
    {
        SocialLocalUserMembers* user = LocalUser();
        // The id is a managed string, so it is converted to UTF-8 for the comparison with the
        // native constant. The engine is asked first, which spares the conversion while signed
        // out.
        if (Engine::GetAuthenticated() && UTF8(user->m_ID) == kPlaceholderUserID)
            PopulateLocalUser();
        return user;
    }

    // Gate for the operations that need a signed-in player. The answer is the flag
    // PopulateLocalUser last copied into the user, not a fresh engine query; going through
    // GetLocalUserStatic gives a user that was never filled in the chance to catch up first.
    static bool RequireAuthentication()
    {
        if (GetLocalUserStatic()->m_Authenticated)
            return true;
        LogText("Not authenticated to the GameCenter: sign in first");
        return false;
    }

    // Makes the array match the announced batch size. A negative size counts as 0. An array that
    // already has the right length is kept along with its entries, so size 3 on a length of 3
    // changes nothing, while size 5 gives a new array with five empty slots.
    static void ResizeProfileArray(KavexArrayOf<SocialUserProfile*>** array, int32_t size)
    {
        const uintptr_t length = size > 0 ? static_cast<uintptr_t>(size) : 0;
        if (!*array || (*array)->Length() != length)
            Store(array, NewArray<SocialUserProfile>(length));
    }

    // Needs a profile already in the slot, so an image has to come after SetFriends or SetUser for
    // the same index. An empty slot is logged and ignored just like an index out of range.
    static void SafeSetUserImage(KavexArrayOf<SocialUserProfile*>* array, Texture2D* texture, int32_t index)
    {
        // The order of the tests matters: the slot is read only after the array and the index have
        // been checked.
        if (!array || index < 0 || static_cast<uintptr_t>(index) >= array->Length() || !(*array)[uintptr_t(index)])
        {
            LogText("Failed to set the image of user profile " + std::to_string(index) + ": it is outside the list");
            return;
        }
        static_cast<SocialUserProfileMembers*>((*array)[uintptr_t(index)])->SetImage(texture);
    }

    // ---- Script operations ----

    void Authenticate(SocialLocalUser*, System::Delegate* callback)
    {
        // Set before the engine is called, so the callback is in place even if the result arrives
        // during that call. A second sign-in started before the first result replaces the earlier
        // callback. The user argument is not read, since there is just one local user.
        Store(&s_PendingAuthenticateCallback, callback);
        Engine::Authenticate();
    }
    // While signed out, the callback is called with false before this method returns, so callers
    // must be ready for an answer during the call itself. The user argument is not used.
    void LoadFriends(SocialLocalUser*, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::LoadFriends(callback);
    }
    void LoadUsers(KavexArrayOf<KavexString*>* ids, System::Delegate* callback)
    {
        // Operations that deliver a list answer with an empty array of the right element type when
        // signed out, so the script receives the same kind of argument as on success.
        if (!RequireAuthentication())
            return CallObject(callback, NewArray<SocialUserProfile>(0));
        Engine::LoadUsers(ids, callback);
    }
    void LoadAchievementDescriptions(System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallObject(callback, NewArray<SocialAchievementDescription>(0));
        Engine::LoadAchievementDescriptions(callback);
    }
    void LoadAchievements(System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallObject(callback, NewArray<SocialAchievement>(0));
        Engine::LoadAchievements(callback);
    }
    // The percentage is passed on unchanged; no range check or scaling is done here.
    void ReportProgress(KavexString* id, double percent, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::ReportProgress(id, percent, callback);
    }
    // Unlike the engine call beneath it, this takes the callback last and reports failure as false
    // when signed out.
    void ReportScore(int64_t score, KavexString* leaderboardID, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::ReportScore(score, leaderboardID, callback);
    }
    // Delivers the scores themselves as an array, whereas the overload for a board fills that
    // board and reports only true or false.
    void LoadScoresById(KavexString* leaderboardID, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallObject(callback, NewArray<SocialScore>(0));
        Engine::LoadScores(leaderboardID, callback);
    }
    // Wraps the board in a new GcLeaderboard and starts a native load with the board's own id,
    // range, filter and scopes. The engine receives the loader as well as the callback: results
    // can reach the board through the loader's setters, while the callback gets just a bool.
    void LoadScoresForBoard(KavexObject* board, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        // Null and objects of another class both raise an invalid cast. The sign-in check comes
        // first, so a signed-out caller gets false in the callback even for a wrong board.
        if (!board || !KavexClassIsSubclassOf(KavexObjectGetClass(board), gKavexClassSlot<SocialLeaderboard>, false))
            RaiseInvalidCast();
        auto* leaderboard = static_cast<SocialLeaderboardMembers*>(board);
        auto* loader = static_cast<GcLeaderboardMembers*>(KavexObjectNew(gKavexClassSlot<GcLeaderboard>));
        loader->ctor(leaderboard);
        // Listed before the load starts, so the loader is reachable, and can be found by its
        // board, while the engine works with it.
        s_LeaderboardLoaders->Add(loader);
        // An empty filter is passed as null, so the engine sees a single form of "no user filter".
        KavexArrayOf<KavexString*>* filter = leaderboard->GetUserFilter();
        if (filter && filter->Length() == 0)
            filter = nullptr;
        const SocialRange range = leaderboard->get_range();
        // The returned handle is what Loading() and Dispose() work on later, so it must be kept in
        // the loader.
        loader->m_NativeLeaderboard =
            Engine::LeaderboardLoadScores(loader, leaderboard->get_id(), range.from, range.count, filter,
                                          leaderboard->get_userScope(), leaderboard->get_timeScope(), callback);
    }
    // Goes through the loaders in the order they were added and lets the first one made for this
    // very board object answer. A board that was never loaded gives false, as does being signed
    // out.
    bool IsLeaderboardLoading(SocialLeaderboard* board)
    {
        if (!RequireAuthentication())
            return false;
        const int32_t count = s_LeaderboardLoaders->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            auto* loader = static_cast<GcLeaderboardMembers*>(s_LeaderboardLoaders->get_Item(i));
            if (loader->Contains(board))
                return loader->Loading();
        }
        return false;
    }
    // There is no callback to inform, so while signed out the only sign of the refusal is the log
    // line from RequireAuthentication.
    void ShowAchievementsUI()
    {
        if (RequireAuthentication())
            Engine::ShowAchievementsUI();
    }
    void ShowLeaderboardUI()
    {
        if (RequireAuthentication())
            Engine::ShowLeaderboardUI();
    }
    // Instance form for scripts. The code in this class uses the static version, because the
    // static methods have no platform object to call it on.
    SocialLocalUser* GetLocalUser() { return GetLocalUserStatic(); }
    SocialLeaderboard* NewLeaderboard()
    {
        auto* board = static_cast<SocialLeaderboardMembers*>(KavexObjectNew(gKavexClassSlot<SocialLeaderboard>));
        board->ctor();
        return board;
    }
    // Uses the default constructor, for an achievement the script fills in itself; those reported
    // by the engine go through ctorFull in ToAchievement.
    SocialAchievement* NewAchievement()
    {
        auto* achievement = static_cast<SocialAchievementMembers*>(KavexObjectNew(gKavexClassSlot<SocialAchievement>));
        achievement->ctorDefault();
        return achievement;
    }
    // Goes to the engine without the sign-in check. The callback is stored first, so that it is
    // there whenever the result comes.
    static void ResetAllAchievements(System::Delegate* callback)
    {
        Store(&s_PendingResetCallback, callback);
        Engine::ResetAllAchievements();
    }
    // Registered for scripts as a static ShowLeaderboardUI taking an id and a time scope, beside
    // the instance method of that name without parameters. It makes no sign-in check of its own.
    static void ShowSpecificLeaderboard(KavexString* leaderboardID, int32_t timeScope)
    {
        Engine::ShowSpecificLeaderboardUI(leaderboardID, timeScope);
    }

    // ---- The engine's deliveries ----

    static void AuthenticateCallbackWrapper(int32_t result, KavexString* error)
    {
        // Refreshes the user before the script hears of the result, so a callback that reads the
        // local user sees the new state. This happens even when no callback is waiting.
        PopulateLocalUser();
        System::Delegate* callback = s_PendingAuthenticateCallback;
        if (!callback)
            return;
        // Cleared before the call, not after: the callback may start another sign-in, and clearing
        // afterwards would wipe the delegate it had just stored. It also keeps a second result
        // from calling the same delegate twice.
        Store(&s_PendingAuthenticateCallback, nullptr);
        bool signedIn = result == 1;
        // The bool is a value, so its address goes into the argument array; the error string is an
        // object, so its reference is passed directly. signedIn must stay alive until Call
        // returns.
        void* arguments[] = {&signedIn, error};
        Call(callback, arguments);
    }
    // Copies the engine's current sign-in state, name, id, age flag and picture into the shared
    // user. It runs on every sign-in result, a failed one included, so the authenticated flag can
    // also go back to false.
    static void PopulateLocalUser()
    {
        SocialLocalUserMembers* user = LocalUser();
        user->SetAuthenticated(Engine::GetAuthenticated());
        // These setters are declared on the profile type. reinterpret_cast leaves the address as
        // it is, so the profile's fields must lie at the start of the local user object for this
        // to work.
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetUserName(Engine::UserName());
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetUserID(Engine::UserID());
        user->SetUnderage(Engine::GetIsUnderage());
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetImage(Engine::GetUserImage());
    }
    // First step of a friends delivery: the array is sized here, then SetFriends fills the slots,
    // SetFriendImage adds pictures, and TriggerFriendsCallbackWrapper hands out the result. Slots
    // can be filled only up to the size given here.
    static void ClearFriends(int32_t size) { ResizeProfileArray(&s_FriendProfiles, size); }
    // Opens a LoadUsers delivery in the same way, with its own array.
    static void ClearUsers(int32_t size) { ResizeProfileArray(&s_UserProfiles, size); }
    // The record arrives by value, and StoreInto turns this local copy into a managed profile. A
    // bad index is logged, not raised.
    static void SetFriends(GcUserProfileData record, int32_t index)
    {
        static_cast<GcUserProfileDataMembers*>(&record)->StoreInto(s_FriendProfiles, index);
    }
    static void SetUser(GcUserProfileData record, int32_t index)
    {
        static_cast<GcUserProfileDataMembers*>(&record)->StoreInto(s_UserProfiles, index);
    }
    static void SetFriendImage(Texture2D* texture, int32_t index) { SafeSetUserImage(s_FriendProfiles, texture, index); }
    static void SetUserImage(Texture2D* texture, int32_t index) { SafeSetUserImage(s_UserProfiles, texture, index); }
    // The friends are attached to the local user before the callback runs, so the script can read
    // them there. That happens whatever the result is; only a result of exactly 1 is reported as
    // true.
    static void TriggerFriendsCallbackWrapper(System::Delegate* callback, int32_t result)
    {
        if (s_FriendProfiles)
            LocalUser()->SetFriendProfiles(s_FriendProfiles);
        CallBool(callback, result == 1);
    }
    // Passes the shared array itself, not a copy, so it must be completely filled before this
    // call.
    static void TriggerUsersCallbackWrapper(System::Delegate* callback) { CallObject(callback, s_UserProfiles); }
    // Applies the sizing rule of ResizeProfileArray to the description array: a negative size
    // gives an empty array, and one of matching length is kept with its entries until they are set
    // again.
    static void ClearAchievementDescriptions(int32_t size)
    {
        const uintptr_t length = size > 0 ? static_cast<uintptr_t>(size) : 0;
        if (!s_DescriptionCache || s_DescriptionCache->Length() != length)
            Store(&s_DescriptionCache, NewArray<SocialAchievementDescription>(length));
    }
    // Raises an exception for an index outside the batch, whereas the profile and image setters
    // log and carry on. ClearAchievementDescriptions therefore has to run first with a large
    // enough size.
    static void SetAchievementDescription(GcAchievementDescriptionData record, int32_t index)
    {
        if (!s_DescriptionCache || index < 0 || static_cast<uintptr_t>(index) >= s_DescriptionCache->Length())
            RaiseIndexOutOfRange();
        Store(&(*s_DescriptionCache)[uintptr_t(index)],
              static_cast<GcAchievementDescriptionDataMembers*>(&record)->ToDescription());
    }
    // The description must already be in its slot. An empty slot or a bad index costs only this
    // image: it is logged, and the rest of the delivery can go on.
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
    {
        if (!s_DescriptionCache || index < 0 || static_cast<uintptr_t>(index) >= s_DescriptionCache->Length() ||
            !(*s_DescriptionCache)[uintptr_t(index)])
        {
            LogText("Failed to set the image of achievement description " + std::to_string(index) +
                    ": it is outside the list");
            return;
        }
        static_cast<SocialAchievementDescriptionMembers*>((*s_DescriptionCache)[uintptr_t(index)])->SetImage(texture);
    }
    // An empty batch is logged but still delivered, so a waiting script always gets an answer.
    // Without a callback nothing happens, not even the log line.
    static void TriggerAchievementDescriptionCallback(System::Delegate* callback)
    {
        if (!callback)
            return;
        if (!s_DescriptionCache || s_DescriptionCache->Length() == 0)
            LogText("No achievement descriptions returned");
        CallObject(callback, s_DescriptionCache);
    }
    // Gets the whole batch in one call, so unlike the descriptions it needs no shared array. The
    // callback is checked first, which avoids building objects nobody would receive. Null records
    // are treated like an empty batch and give an empty array.
    static void AchievementCallbackWrapper(System::Delegate* callback, KavexArrayOf<GcAchievementData>* records)
    {
        if (!callback)
            return;
        const uintptr_t count = records ? records->Length() : 0;
        if (count == 0)
            LogText("No achievements returned");
        KavexArrayOf<SocialAchievement*>* achievements = NewArray<SocialAchievement>(count);
        for (uintptr_t i = 0; i < count; ++i)
            Store(&(*achievements)[i], static_cast<GcAchievementDataMembers*>(&(*records)[i])->ToAchievement());
        CallObject(callback, achievements);
    }
    static void ProgressCallbackWrapper(System::Delegate* callback, bool success) { CallBool(callback, success); }
    static void ScoreCallbackWrapper(System::Delegate* callback, bool success) { CallBool(callback, success); }
    static void LeaderboardCallbackWrapper(System::Delegate* callback, bool success) { CallBool(callback, success); }
    // Conversion is skipped when there is no callback. Null records reach the script as an empty
    // array, through ToScores.
    static void ScoreLoaderCallbackWrapper(System::Delegate* callback, KavexArrayOf<GcScoreData>* records)
    {
        if (callback)
            CallObject(callback, ToScores(records));
    }
    // Takes the delegate from the static that ResetAllAchievements filled; a reset started without
    // a callback ends silently.
    static void TriggerResetAchievementCallback(bool success)
    {
        if (s_PendingResetCallback)
            CallBool(s_PendingResetCallback, success);
    }
};
} // namespace
} // namespace QuarnEngine::SocialPlatforms::GameCenter

namespace
{
using namespace QuarnEngine::SocialPlatforms::GameCenter;
using QuarnEngine::Texture2D;
} // namespace

// Registers the record as a sealed value type. The quoted names are those the managed side knows,
// so renaming a C++ member must leave its string alone. Fields come from the data struct, and
// methods from the Members struct that extends it.
KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GcUserProfileData", GcUserProfileData, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("alias", &Self::alias);
    kx.Field("playerID", &Self::playerID);
    kx.Field("isFriend", &Self::isFriend);
    kx.Field("image", &Self::image);
    kx.Method<&GcUserProfileDataMembers::ToProfile>("ToProfile");
    kx.Method<&GcUserProfileDataMembers::StoreInto>("StoreInto");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GcAchievementDescriptionData", GcAchievementDescriptionData,
         System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_Identifier", &Self::m_Identifier);
    kx.Field("m_Title", &Self::m_Title);
    kx.Field("m_Image", &Self::m_Image);
    kx.Field("m_AchievedDescription", &Self::m_AchievedDescription);
    kx.Field("m_UnachievedDescription", &Self::m_UnachievedDescription);
    kx.Field("m_Hidden", &Self::m_Hidden);
    kx.Field("m_MaximumPoints", &Self::m_MaximumPoints);
    kx.Method<&GcAchievementDescriptionDataMembers::ToDescription>("ToDescription");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GcAchievementData", GcAchievementData, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_Identifier", &Self::m_Identifier);
    kx.Field("m_PercentComplete", &Self::m_PercentComplete);
    kx.Field("m_Completed", &Self::m_Completed);
    kx.Field("m_Hidden", &Self::m_Hidden);
    kx.Field("m_LastReportedDate", &Self::m_LastReportedDate);
    kx.Method<&GcAchievementDataMembers::ToAchievement>("ToAchievement");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GcScoreData", GcScoreData, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_LeaderboardIdentifier", &Self::m_LeaderboardIdentifier);
    kx.Field("m_ValueLow", &Self::m_ValueLow);
    kx.Field("m_ValueHigh", &Self::m_ValueHigh);
    kx.Field("m_Date", &Self::m_Date);
    kx.Field("m_FormattedValue", &Self::m_FormattedValue);
    kx.Field("m_PlayerID", &Self::m_PlayerID);
    kx.Field("m_Rank", &Self::m_Rank);
    kx.Method<&GcScoreDataMembers::ToScore>("ToScore");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GcLeaderboard", GcLeaderboard, KavexObject)
    kx.Flags(kKavexClassSealed);
    // Holds the native handle, which this code releases only through Dispose.
    kx.Field("m_NativeLeaderboard", &Self::m_NativeLeaderboard, kKavexFieldPrivate);
    kx.Field("m_GenericLeaderboard", &Self::m_GenericLeaderboard, kKavexFieldPrivate);
    kx.Method<&GcLeaderboardMembers::ctor>(".ctor");
    // Marked virtual so that it takes the place of the base object's finalizer.
    kx.Method<&GcLeaderboardMembers::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&GcLeaderboardMembers::Contains>("Contains");
    kx.Method<&GcLeaderboardMembers::SetScores>("SetScores");
    kx.Method<&GcLeaderboardMembers::SetLocalScore>("SetLocalScore");
    kx.Method<&GcLeaderboardMembers::SetMaxRange>("SetMaxRange");
    kx.Method<&GcLeaderboardMembers::SetTitle>("SetTitle");
    kx.Method<&GcLeaderboardMembers::Loading>("Loading");
    kx.Method<&GcLeaderboardMembers::Dispose>("Dispose");
    // These signatures have to stay the same as those the Engine wrappers use, parameter by
    // parameter, or the call and its registration no longer agree.
    kx.StaticInternalCall<void*(KavexObject*, KavexString*, int32_t, int32_t, KavexArrayOf<KavexString*>*, int32_t, int32_t,
                                KavexObject*)>("GcLeaderboard_LoadScores");
    kx.StaticInternalCall<bool(void*)>("GcLeaderboard_Loading");
    kx.StaticInternalCall<void(void*)>("GcLeaderboard_Dispose");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "GameCenterPlatform", GameCenterPlatform, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_PendingAuthenticateCallback", &s_PendingAuthenticateCallback, kKavexFieldPrivate);
    kx.StaticField("s_DescriptionCache", &s_DescriptionCache, kKavexFieldPrivate);
    kx.StaticField("s_FriendProfiles", &s_FriendProfiles, kKavexFieldPrivate);
    kx.StaticField("s_UserProfiles", &s_UserProfiles, kKavexFieldPrivate);
    kx.StaticField("s_PendingResetCallback", &s_PendingResetCallback, kKavexFieldPrivate);
    kx.StaticField("s_LocalUser", &s_LocalUser, kKavexFieldPrivate);
    kx.StaticField("s_LeaderboardLoaders", &s_LeaderboardLoaders, kKavexFieldPrivate);
    // Sets up the arrays and the loader list registered just above.
    kx.StaticConstructor<&Platform::cctor>();
    // The engine's internal calls.
    kx.StaticInternalCall<void()>("Authenticate", kKavexMethodPrivate);
    kx.StaticInternalCall<bool()>("GetAuthenticated", kKavexMethodPrivate);
    kx.StaticInternalCall<KavexString*()>("Internal_UserName", kKavexMethodPrivate);
    kx.StaticInternalCall<KavexString*()>("Internal_UserID", kKavexMethodPrivate);
    kx.StaticInternalCall<bool()>("GetIsUnderage", kKavexMethodPrivate);
    kx.StaticInternalCall<Texture2D*()>("GetUserImage", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexObject*)>("LoadFriends", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexObject*)>("InternalLoadAchievementDescriptions", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexObject*)>("InternalLoadAchievements", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexString*, double, KavexObject*)>("InternalReportProgress", kKavexMethodPrivate);
    kx.StaticInternalCall<void(int64_t, KavexString*, KavexObject*)>("InternalReportScore", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexString*, KavexObject*)>("InternalLoadScores", kKavexMethodPrivate);
    kx.StaticInternalCall<void()>("Internal_ShowAchievementsUI", kKavexMethodPrivate);
    kx.StaticInternalCall<void()>("Internal_ShowLeaderboardUI", kKavexMethodPrivate);
    kx.StaticInternalCall<void(KavexArrayOf<KavexString*>*, KavexObject*)>("Internal_LoadUsers", kKavexMethodPrivate);
    kx.StaticInternalCall<void()>("ResetAllAchievements", kKavexMethodPrivate);
    // The one internal call of this class registered as public: scripts call it directly, and
    // Engine has no wrapper for it.
    kx.StaticInternalCall<void(bool)>("ShowDefaultAchievementBanner", kKavexMethodPublic);
    kx.StaticInternalCall<void(KavexString*, int32_t)>("ShowSpecificLeaderboardUI", kKavexMethodPrivate);
    // The script operations.
    kx.Method<&Platform::Authenticate>("Authenticate");
    kx.Method<&Platform::LoadFriends>("LoadFriends");
    kx.Method<&Platform::LoadUsers>("LoadUsers");
    kx.Method<&Platform::LoadAchievementDescriptions>("LoadAchievementDescriptions");
    kx.Method<&Platform::LoadAchievements>("LoadAchievements");
    kx.Method<&Platform::ReportProgress>("ReportProgress");
    kx.Method<&Platform::ReportScore>("ReportScore");
    // Two methods share the managed name LoadScores and are told apart by their first parameter:
    // this one takes a leaderboard id, the next a board object.
    kx.Method<&Platform::LoadScoresById>("LoadScores");
    kx.Method<&Platform::LoadScoresForBoard>("LoadScores");
    kx.Method<&Platform::IsLeaderboardLoading>("IsLeaderboardLoading");
    kx.Method<&Platform::ShowAchievementsUI>("ShowAchievementsUI");
    kx.Method<&Platform::ShowLeaderboardUI>("ShowLeaderboardUI");
    kx.Method<&Platform::GetLocalUser>("GetLocalUser");
    kx.Method<&Platform::NewLeaderboard>("NewLeaderboard");
    kx.Method<&Platform::NewAchievement>("NewAchievement");
    // Shares its managed name with the internal call registered earlier; that one takes no
    // parameters, this one takes the callback.
    kx.StaticMethod<&Platform::ResetAllAchievements>("ResetAllAchievements");
    // The managed name differs from the C++ one, making this a static overload of
    // ShowLeaderboardUI.
    kx.StaticMethod<&Platform::ShowSpecificLeaderboard>("ShowLeaderboardUI");
    // The engine's deliveries.
    kx.StaticMethod<&Platform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kKavexMethodPrivate);
    // The deliveries are registered as private, which keeps them out of the scripts' public
    // interface while they can still be found by name.
    kx.StaticMethod<&Platform::PopulateLocalUser>("PopulateLocalUser", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ClearFriends>("ClearFriends", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ClearUsers>("ClearUsers", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetFriends>("SetFriends", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetUser>("SetUser", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetFriendImage>("SetFriendImage", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetUserImage>("SetUserImage", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SafeSetUserImage>("SafeSetUserImage", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ClearAchievementDescriptions>("ClearAchievementDescriptions", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetAchievementDescription>("SetAchievementDescription", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::AchievementCallbackWrapper>("AchievementCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ProgressCallbackWrapper>("ProgressCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ScoreCallbackWrapper>("ScoreCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", kKavexMethodPrivate);
    kx.StaticMethod<&Platform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback", kKavexMethodPrivate);
KX_END()
