#pragma once
// The social platform of the GameCenter module ("QuarnEngine.GameCenterModule.dll",
// namespace "QuarnEngine.SocialPlatforms.GameCenter"): GameCenterPlatform, the
// leaderboard loader GcLeaderboard, the records the engine fills, and the
// plain data classes scripts receive. Operations check that the local player
// is signed in, then call the engine; the engine answers through
// GameCenterPlatform's static methods, found by name. Callbacks are delegates
// of any class whose parameters match the operation's.
#include <cstdint>
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine::SocialPlatforms::GameCenter
{
inline constexpr const char kGameCenterModuleImage[] = "QuarnEngine.GameCenterModule.dll";
inline constexpr const char kGameCenterNamespace[] = "QuarnEngine.SocialPlatforms.GameCenter";

enum SocialTimeScope : int32_t
{
};
enum SocialUserScope : int32_t
{
};
enum SocialUserState : int32_t
{
};

struct SocialUserProfile : KavexObject
{
    KavexString* m_UserName;
    KavexString* m_ID;
    bool m_IsFriend;
    int32_t m_State;
    Texture2D* m_Image;
};

struct SocialLocalUser : SocialUserProfile
{
    KavexArrayOf<SocialUserProfile*>* m_Friends;
    bool m_Authenticated;
    bool m_Underage;
};

struct SocialAchievement : KavexObject
{
    KavexString* m_Identifier;
    double m_PercentCompleted;
    bool m_Completed;
    bool m_Hidden;
    System::DateTime m_LastReportedDate;
};

struct SocialAchievementDescription : KavexObject
{
    KavexString* m_Title;
    Texture2D* m_Image;
    KavexString* m_AchievedDescription;
    KavexString* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    KavexString* m_Identifier;
};

struct SocialScore : KavexObject
{
    System::DateTime m_Date;
    KavexString* m_FormattedValue;
    KavexString* m_UserID;
    int32_t m_Rank;
    KavexString* m_LeaderboardID;
    int64_t m_Value;
};

struct SocialRange
{
    int32_t from;
    int32_t count;
};

struct SocialLeaderboard : KavexObject
{
    bool m_Loading;
    SocialScore* m_LocalUserScore;
    uint32_t m_MaxRange;
    KavexArrayOf<SocialScore*>* m_Scores;
    KavexString* m_Title;
    KavexArrayOf<KavexString*>* m_UserIDs;
    KavexString* m_ID;
    int32_t m_UserScope;
    SocialRange m_Range;
    int32_t m_TimeScope;
};

// The records the engine fills, laid out as its own (fields in order, naturally aligned).
struct GcUserProfileData
{
    KavexString* alias;
    KavexString* playerID;
    int32_t isFriend;
    Texture2D* image;
};

struct GcAchievementDescriptionData
{
    KavexString* m_Identifier;
    KavexString* m_Title;
    Texture2D* m_Image;
    KavexString* m_AchievedDescription;
    KavexString* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_MaximumPoints;
};

struct GcAchievementData
{
    KavexString* m_Identifier;
    double m_PercentComplete;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    KavexString* m_LeaderboardIdentifier;
    uint32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    KavexString* m_FormattedValue;
    KavexString* m_PlayerID;
    int32_t m_Rank;
};

struct GcLeaderboard : KavexObject
{
    void* m_NativeLeaderboard;
    SocialLeaderboard* m_GenericLeaderboard;
};

struct GameCenterPlatform : KavexObject {};

// The placeholders of the data classes: one id shared by profiles and scores,
// because the local user still holding it means it was never filled in.
inline constexpr const char kPlaceholderUserID[] = "0";
inline constexpr const char kPlaceholderUserName[] = "Lerpz";
inline constexpr const char kPlaceholderLeaderboardID[] = "unknown";
inline constexpr const char kPlaceholderFormattedValue[] = "-1";
inline constexpr const char kPlaceholderAchievementID[] = "unknown";
// DateTime ticks of 1970-01-01 00:00:00, and ticks per second.
inline constexpr uint64_t kUnixEpochTicks = 621355968000000000ull;
inline constexpr uint64_t kTicksPerSecond = 10000000ull;
} // namespace QuarnEngine::SocialPlatforms::GameCenter
