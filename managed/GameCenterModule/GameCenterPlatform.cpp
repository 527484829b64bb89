// GameCenterPlatform, GcLeaderboard, the engine's records and the social data
// classes of the GameCenter module.
#include <cstdio>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/GameCenterModule/GameCenterModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::SocialPlatforms::GameCenter
{
namespace
{
KavexString* Text(const char* utf8)
{
    return KavexStringNew(utf8);
}

std::string UTF8(const KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

void Store(void* field, KavexObject* value)
{
    KavexGCWriteBarrier(field, value);
}

template <class T>
KavexArrayOf<T*>* NewArray(uintptr_t length)
{
    return static_cast<KavexArrayOf<T*>*>(KavexArrayNew(gKavexClassSlot<T>, length));
}

void LogText(const std::string& text)
{
    DebugLog(Text(text.c_str()));
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "IndexOutOfRangeException",
                                                      "Index was outside the bounds of the array."));
}

[[noreturn]] void RaiseInvalidCast()
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidCastException",
                                                      "Specified cast is not valid."));
}

// 1970-01-01 00:00:00 (no time zone) plus the seconds.
System::DateTime FromUnixSeconds(int32_t seconds)
{
    return System::DateTime{static_cast<uint64_t>(static_cast<int64_t>(kUnixEpochTicks) +
                                                  static_cast<int64_t>(seconds) * static_cast<int64_t>(kTicksPerSecond))};
}

std::string DateText(System::DateTime date)
{
    const int64_t seconds = static_cast<int64_t>(date.m_DateData & 0x3FFFFFFFFFFFFFFFull) / int64_t(kTicksPerSecond);
    return std::to_string(seconds - int64_t(kUnixEpochTicks / kTicksPerSecond));
}

std::string Bool(bool value)
{
    return value ? "True" : "False";
}

Texture2D* NewProfileImage()
{
    auto* texture = static_cast<Texture2DApi*>(KavexObjectNew(gKavexClassSlot<Texture2D>));
    texture->ctor(32, 32);
    return texture;
}

void Call(System::Delegate* callback, void** arguments)
{
    if (callback)
        CorlibDelegateInvoke(callback, arguments);
}

void CallBool(System::Delegate* callback, bool value)
{
    void* arguments[] = {&value};
    Call(callback, arguments);
}

void CallObject(System::Delegate* callback, KavexObject* value)
{
    void* arguments[] = {value};
    Call(callback, arguments);
}

// ---- Data classes ----

struct SocialUserProfileMembers : SocialUserProfile
{
    void ctor(KavexString* userName, KavexString* id, bool isFriend, int32_t state, Texture2D* image)
    {
        Store(&m_UserName, userName);
        Store(&m_ID, id);
        m_IsFriend = isFriend;
        m_State = state;
        Store(&m_Image, image);
    }
    void ctorDefault() { ctor(Text(kPlaceholderUserName), Text(kPlaceholderUserID), false, 3, NewProfileImage()); }
    KavexString* get_userName() { return m_UserName; }
    KavexString* get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    void SetUserName(KavexString* name) { Store(&m_UserName, name); }
    void SetUserID(KavexString* id) { Store(&m_ID, id); }
    void SetImage(Texture2D* image) { Store(&m_Image, image); }
    KavexString* ToString()
    {
        return Text((UTF8(m_ID) + " - " + UTF8(m_UserName) + " - " + Bool(m_IsFriend) + " - " + std::to_string(m_State)).c_str());
    }
};

struct SocialLocalUserMembers : SocialLocalUser
{
    void ctor()
    {
        reinterpret_cast<SocialUserProfileMembers*>(this)->ctorDefault();
        Store(&m_Friends, NewArray<SocialUserProfile>(0));
        m_Authenticated = false;
        m_Underage = false;
    }
    void SetFriendProfiles(KavexArrayOf<SocialUserProfile*>* friends) { Store(&m_Friends, friends); }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    bool get_authenticated() { return m_Authenticated; }
};

struct SocialAchievementMembers : SocialAchievement
{
    void ctorFull(KavexString* id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate)
    {
        Store(&m_Identifier, id);
        m_PercentCompleted = percent;
        m_Completed = completed;
        m_Hidden = hidden;
        m_LastReportedDate = lastReportedDate;
    }
    void ctorIdPercent(KavexString* id, double percent) { ctorFull(id, percent, false, false, System::DateTime{0}); }
    void ctorDefault() { ctorIdPercent(Text(kPlaceholderAchievementID), 0.0); }
    KavexString* get_id() { return m_Identifier; }
    void set_id(KavexString* id) { Store(&m_Identifier, id); }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }
    KavexString* ToString()
    {
        return Text((UTF8(m_Identifier) + " - " + std::to_string(m_PercentCompleted) + " - " + Bool(m_Completed) + " - " +
                     Bool(m_Hidden) + " - " + DateText(m_LastReportedDate))
                        .c_str());
    }
};

struct SocialAchievementDescriptionMembers : SocialAchievementDescription
{
    void ctor(KavexString* id, KavexString* title, Texture2D* image, KavexString* achievedDescription,
              KavexString* unachievedDescription, bool hidden, int32_t points)
    {
        Store(&m_Identifier, id);
        Store(&m_Title, title);
        Store(&m_Image, image);
        Store(&m_AchievedDescription, achievedDescription);
        Store(&m_UnachievedDescription, unachievedDescription);
        m_Hidden = hidden;
        m_Points = points;
    }
    void SetImage(Texture2D* image) { Store(&m_Image, image); }
    KavexString* get_id() { return m_Identifier; }
    void set_id(KavexString* id) { Store(&m_Identifier, id); }
    KavexString* get_title() { return m_Title; }
    KavexString* get_achievedDescription() { return m_AchievedDescription; }
    KavexString* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    KavexString* ToString()
    {
        return Text((UTF8(m_Identifier) + " - " + UTF8(m_Title) + " - " + UTF8(m_AchievedDescription) + " - " +
                     UTF8(m_UnachievedDescription) + " - " + std::to_string(m_Points) + " - " + Bool(m_Hidden))
                        .c_str());
    }
};

struct SocialScoreMembers : SocialScore
{
    void ctorFull(KavexString* leaderboardID, int64_t value, KavexString* userID, System::DateTime date,
                  KavexString* formattedValue, int32_t rank)
    {
        Store(&m_LeaderboardID, leaderboardID);
        m_Value = value;
        Store(&m_UserID, userID);
        m_Date = date;
        Store(&m_FormattedValue, formattedValue);
        m_Rank = rank;
    }
    void ctor(KavexString* leaderboardID, int64_t value)
    {
        ctorFull(leaderboardID, value, Text(kPlaceholderUserID), CorlibDateTimeNow(), Text(kPlaceholderFormattedValue), -1);
    }
    KavexString* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(KavexString* id) { Store(&m_LeaderboardID, id); }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    KavexString* ToString()
    {
        return Text(("Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) + "' Category: '" +
                     UTF8(m_LeaderboardID) + "' PlayerID: '" + UTF8(m_UserID) + "' Date: '" + DateText(m_Date) + "'")
                        .c_str());
    }
};

SocialScore* NewScore(KavexString* leaderboardID, int64_t value)
{
    auto* score = static_cast<SocialScoreMembers*>(KavexObjectNew(gKavexClassSlot<SocialScore>));
    score->ctor(leaderboardID, value);
    return score;
}

struct SocialRangeMembers : SocialRange
{
    void ctor(int32_t fromValue, int32_t countValue)
    {
        from = fromValue;
        count = countValue;
    }
};

struct SocialLeaderboardMembers : SocialLeaderboard
{
    void ctor()
    {
        Store(&m_ID, Text(kPlaceholderLeaderboardID));
        m_Range = SocialRange{1, 10};
        m_UserScope = 0;
        m_TimeScope = 2;
        m_Loading = false;
        Store(&m_LocalUserScore, NewScore(Text(kPlaceholderLeaderboardID), 0));
        m_MaxRange = 0;
        Store(&m_Scores, NewArray<SocialScore>(0));
        Store(&m_Title, Text(kPlaceholderLeaderboardID));
        Store(&m_UserIDs, static_cast<KavexArrayOf<KavexString*>*>(KavexArrayNew(KavexClassFromName(KavexGetCorlib(), "System", "String"), 0)));
    }
    void SetLocalUserScore(SocialScore* score) { Store(&m_LocalUserScore, score); }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(KavexArrayOf<SocialScore*>* scores) { Store(&m_Scores, scores); }
    void SetTitle(KavexString* title) { Store(&m_Title, title); }
    KavexArrayOf<KavexString*>* GetUserFilter() { return m_UserIDs; }
    KavexString* get_id() { return m_ID; }
    void set_id(KavexString* id) { Store(&m_ID, id); }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t scope) { m_UserScope = scope; }
    SocialRange get_range() { return m_Range; }
    void set_range(SocialRange range) { m_Range = range; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t scope) { m_TimeScope = scope; }
    KavexString* ToString()
    {
        return Text(("ID: '" + UTF8(m_ID) + "' Title: '" + UTF8(m_Title) + "' Loading: '" + Bool(m_Loading) +
                     "' Range: [" + std::to_string(m_Range.from) + "," + std::to_string(m_Range.count) +
                     "] MaxRange: '" + std::to_string(m_MaxRange) + "' Scores: '" +
                     std::to_string(m_Scores ? m_Scores->Length() : 0) + "' UserScope: '" + std::to_string(m_UserScope) +
                     "' TimeScope: '" + std::to_string(m_TimeScope) + "' UserFilter: '" +
                     std::to_string(m_UserIDs ? m_UserIDs->Length() : 0) + "'")
                        .c_str());
    }
};

// ---- Records ----

struct GcUserProfileDataMembers : GcUserProfileData
{
    SocialUserProfile* ToProfile()
    {
        auto* profile = static_cast<SocialUserProfileMembers*>(KavexObjectNew(gKavexClassSlot<SocialUserProfile>));
        profile->ctor(alias, playerID, isFriend == 1, 3, image);
        return profile;
    }
    void StoreInto(KavexArrayOf<SocialUserProfile*>* array, int32_t index)
    {
        if (!array || index < 0 || static_cast<uintptr_t>(index) >= array->Length())
        {
            LogText("Failed to store a user profile at index " + std::to_string(index) + ": it is outside the list");
            return;
        }
        Store(&(*array)[static_cast<uintptr_t>(index)], ToProfile());
    }
};

struct GcAchievementDescriptionDataMembers : GcAchievementDescriptionData
{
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
    SocialScore* ToScore()
    {
        const int64_t value =
            static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32) | m_ValueLow);
        auto* score = static_cast<SocialScoreMembers*>(KavexObjectNew(gKavexClassSlot<SocialScore>));
        score->ctorFull(m_LeaderboardIdentifier, value, m_PlayerID, FromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
        return score;
    }
};

KavexArrayOf<SocialScore*>* ToScores(KavexArrayOf<GcScoreData>* records)
{
    const uintptr_t count = records ? records->Length() : 0;
    KavexArrayOf<SocialScore*>* scores = NewArray<SocialScore>(count);
    for (uintptr_t i = 0; i < count; ++i)
        Store(&(*scores)[i], static_cast<GcScoreDataMembers*>(&(*records)[i])->ToScore());
    return scores;
}

// ---- The engine's calls ----

#define QUARN_GAME_CENTER_CALL(Class, Signature, name, count, ...)                                       \
    static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<Class>, name, count); \
    return site(__VA_ARGS__)

struct Engine
{
    static void Authenticate() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, void(), "Authenticate", 0); }
    static bool GetAuthenticated() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, bool(), "GetAuthenticated", 0); }
    static KavexString* UserName() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, KavexString*(), "Internal_UserName", 0); }
    static KavexString* UserID() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, KavexString*(), "Internal_UserID", 0); }
    static bool GetIsUnderage() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, bool(), "GetIsUnderage", 0); }
    static Texture2D* GetUserImage() { QUARN_GAME_CENTER_CALL(GameCenterPlatform, Texture2D*(), "GetUserImage", 0); }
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
    void ctor(SocialLeaderboard* board) { Store(&m_GenericLeaderboard, board); }
    void Finalize() { Dispose(); }
    bool Contains(SocialLeaderboard* board) { return m_GenericLeaderboard == board; }
    void SetScores(KavexArrayOf<GcScoreData>* records)
    {
        if (m_GenericLeaderboard)
            static_cast<SocialLeaderboardMembers*>(m_GenericLeaderboard)->SetScores(ToScores(records));
    }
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
    bool Loading() { return Engine::LeaderboardLoading(m_NativeLeaderboard); }
    void Dispose()
    {
        if (m_NativeLeaderboard)
            Engine::LeaderboardDispose(m_NativeLeaderboard);
        m_NativeLeaderboard = nullptr;
    }
};

// ---- GameCenterPlatform's state ----

System::Delegate* s_PendingAuthenticateCallback = nullptr;
KavexArrayOf<SocialAchievementDescription*>* s_DescriptionCache = nullptr;
KavexArrayOf<SocialUserProfile*>* s_FriendProfiles = nullptr;
KavexArrayOf<SocialUserProfile*>* s_UserProfiles = nullptr;
System::Delegate* s_PendingResetCallback = nullptr;
SocialLocalUser* s_LocalUser = nullptr;
System::Collections::Generic::List<KavexObject*>* s_LeaderboardLoaders = nullptr;

struct Platform : GameCenterPlatform
{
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
            Store(&s_LocalUser, user);
            user->ctor();
        }
        return static_cast<SocialLocalUserMembers*>(s_LocalUser);
    }

    static SocialLocalUser* GetLocalUserStatic()
    {
        SocialLocalUserMembers* user = LocalUser();
        if (Engine::GetAuthenticated() && UTF8(user->m_ID) == kPlaceholderUserID)
            PopulateLocalUser();
        return user;
    }

    static bool RequireAuthentication()
    {
        if (GetLocalUserStatic()->m_Authenticated)
            return true;
        LogText("Not authenticated to the GameCenter: sign in first");
        return false;
    }

    static void ResizeProfileArray(KavexArrayOf<SocialUserProfile*>** array, int32_t size)
    {
        const uintptr_t length = size > 0 ? static_cast<uintptr_t>(size) : 0;
        if (!*array || (*array)->Length() != length)
            Store(array, NewArray<SocialUserProfile>(length));
    }

    static void SafeSetUserImage(KavexArrayOf<SocialUserProfile*>* array, Texture2D* texture, int32_t index)
    {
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
        Store(&s_PendingAuthenticateCallback, callback);
        Engine::Authenticate();
    }
    void LoadFriends(SocialLocalUser*, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::LoadFriends(callback);
    }
    void LoadUsers(KavexArrayOf<KavexString*>* ids, System::Delegate* callback)
    {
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
    void ReportProgress(KavexString* id, double percent, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::ReportProgress(id, percent, callback);
    }
    void ReportScore(int64_t score, KavexString* leaderboardID, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        Engine::ReportScore(score, leaderboardID, callback);
    }
    void LoadScoresById(KavexString* leaderboardID, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallObject(callback, NewArray<SocialScore>(0));
        Engine::LoadScores(leaderboardID, callback);
    }
    void LoadScoresForBoard(KavexObject* board, System::Delegate* callback)
    {
        if (!RequireAuthentication())
            return CallBool(callback, false);
        if (!board || !KavexClassIsSubclassOf(KavexObjectGetClass(board), gKavexClassSlot<SocialLeaderboard>, false))
            RaiseInvalidCast();
        auto* leaderboard = static_cast<SocialLeaderboardMembers*>(board);
        auto* loader = static_cast<GcLeaderboardMembers*>(KavexObjectNew(gKavexClassSlot<GcLeaderboard>));
        loader->ctor(leaderboard);
        s_LeaderboardLoaders->Add(loader);
        KavexArrayOf<KavexString*>* filter = leaderboard->GetUserFilter();
        if (filter && filter->Length() == 0)
            filter = nullptr;
        const SocialRange range = leaderboard->get_range();
        loader->m_NativeLeaderboard =
            Engine::LeaderboardLoadScores(loader, leaderboard->get_id(), range.from, range.count, filter,
                                          leaderboard->get_userScope(), leaderboard->get_timeScope(), callback);
    }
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
    SocialLocalUser* GetLocalUser() { return GetLocalUserStatic(); }
    SocialLeaderboard* NewLeaderboard()
    {
        auto* board = static_cast<SocialLeaderboardMembers*>(KavexObjectNew(gKavexClassSlot<SocialLeaderboard>));
        board->ctor();
        return board;
    }
    SocialAchievement* NewAchievement()
    {
        auto* achievement = static_cast<SocialAchievementMembers*>(KavexObjectNew(gKavexClassSlot<SocialAchievement>));
        achievement->ctorDefault();
        return achievement;
    }
    static void ResetAllAchievements(System::Delegate* callback)
    {
        Store(&s_PendingResetCallback, callback);
        Engine::ResetAllAchievements();
    }
    static void ShowSpecificLeaderboard(KavexString* leaderboardID, int32_t timeScope)
    {
        Engine::ShowSpecificLeaderboardUI(leaderboardID, timeScope);
    }

    // ---- The engine's deliveries ----

    static void AuthenticateCallbackWrapper(int32_t result, KavexString* error)
    {
        PopulateLocalUser();
        System::Delegate* callback = s_PendingAuthenticateCallback;
        if (!callback)
            return;
        Store(&s_PendingAuthenticateCallback, nullptr);
        bool signedIn = result == 1;
        void* arguments[] = {&signedIn, error};
        Call(callback, arguments);
    }
    static void PopulateLocalUser()
    {
        SocialLocalUserMembers* user = LocalUser();
        user->SetAuthenticated(Engine::GetAuthenticated());
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetUserName(Engine::UserName());
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetUserID(Engine::UserID());
        user->SetUnderage(Engine::GetIsUnderage());
        reinterpret_cast<SocialUserProfileMembers*>(user)->SetImage(Engine::GetUserImage());
    }
    static void ClearFriends(int32_t size) { ResizeProfileArray(&s_FriendProfiles, size); }
    static void ClearUsers(int32_t size) { ResizeProfileArray(&s_UserProfiles, size); }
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
    static void TriggerFriendsCallbackWrapper(System::Delegate* callback, int32_t result)
    {
        if (s_FriendProfiles)
            LocalUser()->SetFriendProfiles(s_FriendProfiles);
        CallBool(callback, result == 1);
    }
    static void TriggerUsersCallbackWrapper(System::Delegate* callback) { CallObject(callback, s_UserProfiles); }
    static void ClearAchievementDescriptions(int32_t size)
    {
        const uintptr_t length = size > 0 ? static_cast<uintptr_t>(size) : 0;
        if (!s_DescriptionCache || s_DescriptionCache->Length() != length)
            Store(&s_DescriptionCache, NewArray<SocialAchievementDescription>(length));
    }
    static void SetAchievementDescription(GcAchievementDescriptionData record, int32_t index)
    {
        if (!s_DescriptionCache || index < 0 || static_cast<uintptr_t>(index) >= s_DescriptionCache->Length())
            RaiseIndexOutOfRange();
        Store(&(*s_DescriptionCache)[uintptr_t(index)],
              static_cast<GcAchievementDescriptionDataMembers*>(&record)->ToDescription());
    }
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
    static void TriggerAchievementDescriptionCallback(System::Delegate* callback)
    {
        if (!callback)
            return;
        if (!s_DescriptionCache || s_DescriptionCache->Length() == 0)
            LogText("No achievement descriptions returned");
        CallObject(callback, s_DescriptionCache);
    }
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
    static void ScoreLoaderCallbackWrapper(System::Delegate* callback, KavexArrayOf<GcScoreData>* records)
    {
        if (callback)
            CallObject(callback, ToScores(records));
    }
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
constexpr uint32_t kPublicSealed = kKavexClassPublic | kKavexClassSealed;
// Method access "private": the engine's calls and deliveries, which scripts do not call.
constexpr uint32_t kKavexMethodPrivate = 0x1;
} // namespace

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialTimeScope", SocialTimeScope, System::Enum)
    kx.Flags(kPublicSealed);
KX_END()
KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialUserScope", SocialUserScope, System::Enum)
    kx.Flags(kPublicSealed);
KX_END()
KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialUserState", SocialUserState, System::Enum)
    kx.Flags(kPublicSealed);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialUserProfile", SocialUserProfile, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_UserName", &Self::m_UserName, kKavexFieldPrivate);
    kx.Field("m_ID", &Self::m_ID, kKavexFieldPrivate);
    kx.Field("m_IsFriend", &Self::m_IsFriend, kKavexFieldPrivate);
    kx.Field("m_State", &Self::m_State, kKavexFieldPrivate);
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.Method<&SocialUserProfileMembers::ctorDefault>(".ctor");
    kx.Method<&SocialUserProfileMembers::ctor>(".ctor");
    kx.Method<&SocialUserProfileMembers::get_userName>("get_userName");
    kx.Method<&SocialUserProfileMembers::get_id>("get_id");
    kx.Method<&SocialUserProfileMembers::get_isFriend>("get_isFriend");
    kx.Method<&SocialUserProfileMembers::get_state>("get_state");
    kx.Method<&SocialUserProfileMembers::SetUserName>("SetUserName");
    kx.Method<&SocialUserProfileMembers::SetUserID>("SetUserID");
    kx.Method<&SocialUserProfileMembers::SetImage>("SetImage");
    kx.Method<&SocialUserProfileMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialLocalUser", SocialLocalUser, SocialUserProfile)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Friends", &Self::m_Friends, kKavexFieldPrivate);
    kx.Field("m_Authenticated", &Self::m_Authenticated, kKavexFieldPrivate);
    kx.Field("m_Underage", &Self::m_Underage, kKavexFieldPrivate);
    kx.Method<&SocialLocalUserMembers::ctor>(".ctor");
    kx.Method<&SocialLocalUserMembers::SetFriendProfiles>("SetFriendProfiles");
    kx.Method<&SocialLocalUserMembers::SetAuthenticated>("SetAuthenticated");
    kx.Method<&SocialLocalUserMembers::SetUnderage>("SetUnderage");
    kx.Method<&SocialLocalUserMembers::get_authenticated>("get_authenticated");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialAchievement", SocialAchievement, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Identifier", &Self::m_Identifier, kKavexFieldPrivate);
    kx.Field("m_PercentCompleted", &Self::m_PercentCompleted, kKavexFieldPrivate);
    kx.Field("m_Completed", &Self::m_Completed, kKavexFieldPrivate);
    kx.Field("m_Hidden", &Self::m_Hidden, kKavexFieldPrivate);
    kx.Field("m_LastReportedDate", &Self::m_LastReportedDate, kKavexFieldPrivate);
    kx.Method<&SocialAchievementMembers::ctorFull>(".ctor");
    kx.Method<&SocialAchievementMembers::ctorIdPercent>(".ctor");
    kx.Method<&SocialAchievementMembers::ctorDefault>(".ctor");
    kx.Method<&SocialAchievementMembers::get_id>("get_id");
    kx.Method<&SocialAchievementMembers::set_id>("set_id");
    kx.Method<&SocialAchievementMembers::get_percentCompleted>("get_percentCompleted");
    kx.Method<&SocialAchievementMembers::set_percentCompleted>("set_percentCompleted");
    kx.Method<&SocialAchievementMembers::get_completed>("get_completed");
    kx.Method<&SocialAchievementMembers::get_hidden>("get_hidden");
    kx.Method<&SocialAchievementMembers::get_lastReportedDate>("get_lastReportedDate");
    kx.Method<&SocialAchievementMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialAchievementDescription", SocialAchievementDescription, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Title", &Self::m_Title, kKavexFieldPrivate);
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.Field("m_AchievedDescription", &Self::m_AchievedDescription, kKavexFieldPrivate);
    kx.Field("m_UnachievedDescription", &Self::m_UnachievedDescription, kKavexFieldPrivate);
    kx.Field("m_Hidden", &Self::m_Hidden, kKavexFieldPrivate);
    kx.Field("m_Points", &Self::m_Points, kKavexFieldPrivate);
    kx.Field("m_Identifier", &Self::m_Identifier, kKavexFieldPrivate);
    kx.Method<&SocialAchievementDescriptionMembers::ctor>(".ctor");
    kx.Method<&SocialAchievementDescriptionMembers::SetImage>("SetImage");
    kx.Method<&SocialAchievementDescriptionMembers::get_id>("get_id");
    kx.Method<&SocialAchievementDescriptionMembers::set_id>("set_id");
    kx.Method<&SocialAchievementDescriptionMembers::get_title>("get_title");
    kx.Method<&SocialAchievementDescriptionMembers::get_achievedDescription>("get_achievedDescription");
    kx.Method<&SocialAchievementDescriptionMembers::get_unachievedDescription>("get_unachievedDescription");
    kx.Method<&SocialAchievementDescriptionMembers::get_hidden>("get_hidden");
    kx.Method<&SocialAchievementDescriptionMembers::get_points>("get_points");
    kx.Method<&SocialAchievementDescriptionMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialScore", SocialScore, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Date", &Self::m_Date, kKavexFieldPrivate);
    kx.Field("m_FormattedValue", &Self::m_FormattedValue, kKavexFieldPrivate);
    kx.Field("m_UserID", &Self::m_UserID, kKavexFieldPrivate);
    kx.Field("m_Rank", &Self::m_Rank, kKavexFieldPrivate);
    kx.Field("m_LeaderboardID", &Self::m_LeaderboardID, kKavexFieldPrivate);
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.Method<&SocialScoreMembers::ctor>(".ctor");
    kx.Method<&SocialScoreMembers::ctorFull>(".ctor");
    kx.Method<&SocialScoreMembers::get_leaderboardID>("get_leaderboardID");
    kx.Method<&SocialScoreMembers::set_leaderboardID>("set_leaderboardID");
    kx.Method<&SocialScoreMembers::get_value>("get_value");
    kx.Method<&SocialScoreMembers::set_value>("set_value");
    kx.Method<&SocialScoreMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialRange", SocialRange, System::ValueType)
    kx.Flags(kPublicSealed);
    kx.Field("from", &Self::from);
    kx.Field("count", &Self::count);
    kx.Method<&SocialRangeMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialLeaderboard", SocialLeaderboard, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Loading", &Self::m_Loading, kKavexFieldPrivate);
    kx.Field("m_LocalUserScore", &Self::m_LocalUserScore, kKavexFieldPrivate);
    kx.Field("m_MaxRange", &Self::m_MaxRange, kKavexFieldPrivate);
    kx.Field("m_Scores", &Self::m_Scores, kKavexFieldPrivate);
    kx.Field("m_Title", &Self::m_Title, kKavexFieldPrivate);
    kx.Field("m_UserIDs", &Self::m_UserIDs, kKavexFieldPrivate);
    kx.Field("m_ID", &Self::m_ID, kKavexFieldPrivate);
    kx.Field("m_UserScope", &Self::m_UserScope, kKavexFieldPrivate);
    kx.Field("m_Range", &Self::m_Range, kKavexFieldPrivate);
    kx.Field("m_TimeScope", &Self::m_TimeScope, kKavexFieldPrivate);
    kx.Method<&SocialLeaderboardMembers::ctor>(".ctor");
    kx.Method<&SocialLeaderboardMembers::SetLocalUserScore>("SetLocalUserScore");
    kx.Method<&SocialLeaderboardMembers::SetMaxRange>("SetMaxRange");
    kx.Method<&SocialLeaderboardMembers::SetScores>("SetScores");
    kx.Method<&SocialLeaderboardMembers::SetTitle>("SetTitle");
    kx.Method<&SocialLeaderboardMembers::GetUserFilter>("GetUserFilter");
    kx.Method<&SocialLeaderboardMembers::get_id>("get_id");
    kx.Method<&SocialLeaderboardMembers::set_id>("set_id");
    kx.Method<&SocialLeaderboardMembers::get_userScope>("get_userScope");
    kx.Method<&SocialLeaderboardMembers::set_userScope>("set_userScope");
    kx.Method<&SocialLeaderboardMembers::get_range>("get_range");
    kx.Method<&SocialLeaderboardMembers::set_range>("set_range");
    kx.Method<&SocialLeaderboardMembers::get_timeScope>("get_timeScope");
    kx.Method<&SocialLeaderboardMembers::set_timeScope>("set_timeScope");
    kx.Method<&SocialLeaderboardMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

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
    kx.Field("m_NativeLeaderboard", &Self::m_NativeLeaderboard, kKavexFieldPrivate);
    kx.Field("m_GenericLeaderboard", &Self::m_GenericLeaderboard, kKavexFieldPrivate);
    kx.Method<&GcLeaderboardMembers::ctor>(".ctor");
    kx.Method<&GcLeaderboardMembers::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&GcLeaderboardMembers::Contains>("Contains");
    kx.Method<&GcLeaderboardMembers::SetScores>("SetScores");
    kx.Method<&GcLeaderboardMembers::SetLocalScore>("SetLocalScore");
    kx.Method<&GcLeaderboardMembers::SetMaxRange>("SetMaxRange");
    kx.Method<&GcLeaderboardMembers::SetTitle>("SetTitle");
    kx.Method<&GcLeaderboardMembers::Loading>("Loading");
    kx.Method<&GcLeaderboardMembers::Dispose>("Dispose");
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
    kx.Method<&Platform::LoadScoresById>("LoadScores");
    kx.Method<&Platform::LoadScoresForBoard>("LoadScores");
    kx.Method<&Platform::IsLeaderboardLoading>("IsLeaderboardLoading");
    kx.Method<&Platform::ShowAchievementsUI>("ShowAchievementsUI");
    kx.Method<&Platform::ShowLeaderboardUI>("ShowLeaderboardUI");
    kx.Method<&Platform::GetLocalUser>("GetLocalUser");
    kx.Method<&Platform::NewLeaderboard>("NewLeaderboard");
    kx.Method<&Platform::NewAchievement>("NewAchievement");
    kx.StaticMethod<&Platform::ResetAllAchievements>("ResetAllAchievements");
    kx.StaticMethod<&Platform::ShowSpecificLeaderboard>("ShowLeaderboardUI");
    // The engine's deliveries.
    kx.StaticMethod<&Platform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kKavexMethodPrivate);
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
