// The social data classes of the GameCenter module: user profiles, the local
// user, achievements and their descriptions, scores, ranges and leaderboards.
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

namespace
{
using namespace QuarnEngine::SocialPlatforms::GameCenter;
using QuarnEngine::Texture2D;
} // namespace

// Describes the social enums, data classes and the range value type to the Kavex runtime, so that
// they can be found by image, namespace and name. Each KX_CLASS block ties a managed name to a C++
// struct and a base type, then lists flags, fields and methods through kx. Data lives in the
// structs of GameCenterModuleTypes.h, and behaviour comes from the functions of the matching
// Members types. The strings are the managed names and are independent of the C++ identifiers, so
// renaming one side does not rename the other.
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
    // The string is the managed field name, and the member pointer says which storage it stands
    // for. A wrong pointer of a fitting type would still compile and expose another field's data,
    // so check both halves of an entry when editing.
    kx.Field("m_UserName", &Self::m_UserName, kKavexFieldPrivate);
    kx.Field("m_ID", &Self::m_ID, kKavexFieldPrivate);
    // A bool here but an int32_t in GcUserProfileData. That record also orders its members
    // differently, so it has to be carried over field by field and not as one block of memory.
    kx.Field("m_IsFriend", &Self::m_IsFriend, kKavexFieldPrivate);
    // Stored as a plain int32_t, the underlying type of SocialUserState, and not as the enum
    // itself.
    kx.Field("m_State", &Self::m_State, kKavexFieldPrivate);
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    // Two entries share the name ".ctor", the runtime's name for instance constructors. The name
    // alone therefore does not select one; the function given as template argument is what sets
    // them apart.
    kx.Method<&SocialUserProfileMembers::ctorDefault>(".ctor");
    kx.Method<&SocialUserProfileMembers::ctor>(".ctor");
    kx.Method<&SocialUserProfileMembers::get_userName>("get_userName");
    kx.Method<&SocialUserProfileMembers::get_id>("get_id");
    kx.Method<&SocialUserProfileMembers::get_isFriend>("get_isFriend");
    kx.Method<&SocialUserProfileMembers::get_state>("get_state");
    kx.Method<&SocialUserProfileMembers::SetUserName>("SetUserName");
    kx.Method<&SocialUserProfileMembers::SetUserID>("SetUserID");
    kx.Method<&SocialUserProfileMembers::SetImage>("SetImage");
    // The flags are spelled out because ToString must be virtual: a call through a base reference
    // then reaches this version. The entries above pass no flags and take the builder's default.
    kx.Method<&SocialUserProfileMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialLocalUser", SocialLocalUser, SocialUserProfile)
    kx.Flags(kKavexClassPublic);
    // Only the added fields are listed. Name, id, friend flag, state and image come from
    // SocialUserProfile, which is named as the base above and must stay the base of the C++ struct
    // as well.
    kx.Field("m_Friends", &Self::m_Friends, kKavexFieldPrivate);
    kx.Field("m_Authenticated", &Self::m_Authenticated, kKavexFieldPrivate);
    kx.Field("m_Underage", &Self::m_Underage, kKavexFieldPrivate);
    kx.Method<&SocialLocalUserMembers::ctor>(".ctor");
    // Takes the place of a property setter for m_Friends, an array of profile references and not
    // of local users.
    kx.Method<&SocialLocalUserMembers::SetFriendProfiles>("SetFriendProfiles");
    kx.Method<&SocialLocalUserMembers::SetAuthenticated>("SetAuthenticated");
    kx.Method<&SocialLocalUserMembers::SetUnderage>("SetUnderage");
    kx.Method<&SocialLocalUserMembers::get_authenticated>("get_authenticated");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialAchievement", SocialAchievement, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Identifier", &Self::m_Identifier, kKavexFieldPrivate);
    // Percentage and completion are two stored fields. Of the pair, only the percentage has a set
    // method registered; completion has just a getter.
    kx.Field("m_PercentCompleted", &Self::m_PercentCompleted, kKavexFieldPrivate);
    kx.Field("m_Completed", &Self::m_Completed, kKavexFieldPrivate);
    kx.Field("m_Hidden", &Self::m_Hidden, kKavexFieldPrivate);
    // A DateTime counts ticks of 100 nanoseconds, while GcAchievementData holds an int32_t. By the
    // header's constants, one second after the start of 1970 is 621355968000000000 + 10000000 =
    // 621355968010000000 ticks.
    kx.Field("m_LastReportedDate", &Self::m_LastReportedDate, kKavexFieldPrivate);
    // Three constructors share one name here: full, id with percentage, and default.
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
    // SetImage can replace the picture after construction, so the object need not be rebuilt when
    // a texture arrives later.
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.Field("m_AchievedDescription", &Self::m_AchievedDescription, kKavexFieldPrivate);
    kx.Field("m_UnachievedDescription", &Self::m_UnachievedDescription, kKavexFieldPrivate);
    kx.Field("m_Hidden", &Self::m_Hidden, kKavexFieldPrivate);
    // The matching member of GcAchievementDescriptionData is called m_MaximumPoints, so a search
    // for one name misses the other.
    kx.Field("m_Points", &Self::m_Points, kKavexFieldPrivate);
    kx.Field("m_Identifier", &Self::m_Identifier, kKavexFieldPrivate);
    kx.Method<&SocialAchievementDescriptionMembers::ctor>(".ctor");
    kx.Method<&SocialAchievementDescriptionMembers::SetImage>("SetImage");
    kx.Method<&SocialAchievementDescriptionMembers::get_id>("get_id");
    // The id is the one property here with a public-style setter; title, texts, hidden flag and
    // points are exposed through getters alone.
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
    // A signed 64-bit value, which GcScoreData carries as an unsigned low half and a signed high
    // half. A high half of 1 and a low half of 5 stand for 4294967296 + 5 = 4294967301.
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
    // A value type, so its struct has no KavexObject header and these two fields are all it holds.
    // They are registered without the private flag used for the other types' fields.
    kx.Field("from", &Self::from);
    kx.Field("count", &Self::count);
    kx.Method<&SocialRangeMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kGameCenterModuleImage, kGameCenterNamespace, "SocialLeaderboard", SocialLeaderboard, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Loading", &Self::m_Loading, kKavexFieldPrivate);
    kx.Field("m_LocalUserScore", &Self::m_LocalUserScore, kKavexFieldPrivate);
    // Unsigned, unlike the int32_t members of SocialRange, so mind the signs when comparing the
    // two.
    kx.Field("m_MaxRange", &Self::m_MaxRange, kKavexFieldPrivate);
    kx.Field("m_Scores", &Self::m_Scores, kKavexFieldPrivate);
    kx.Field("m_Title", &Self::m_Title, kKavexFieldPrivate);
    kx.Field("m_UserIDs", &Self::m_UserIDs, kKavexFieldPrivate);
    kx.Field("m_ID", &Self::m_ID, kKavexFieldPrivate);
    kx.Field("m_UserScope", &Self::m_UserScope, kKavexFieldPrivate);
    // The range is embedded in the leaderboard by value, not referenced, so changing a copy of it
    // leaves the leaderboard as it was.
    kx.Field("m_Range", &Self::m_Range, kKavexFieldPrivate);
    kx.Field("m_TimeScope", &Self::m_TimeScope, kKavexFieldPrivate);
    kx.Method<&SocialLeaderboardMembers::ctor>(".ctor");
    // The Set methods from here to SetTitle put in results: local score, maximum range, scores and
    // title. The get and set pairs further down cover what is asked for: id, user scope, range and
    // time scope.
    kx.Method<&SocialLeaderboardMembers::SetLocalUserScore>("SetLocalUserScore");
    kx.Method<&SocialLeaderboardMembers::SetMaxRange>("SetMaxRange");
    kx.Method<&SocialLeaderboardMembers::SetScores>("SetScores");
    kx.Method<&SocialLeaderboardMembers::SetTitle>("SetTitle");
    // Registered as a plain method with no set counterpart in this list.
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
