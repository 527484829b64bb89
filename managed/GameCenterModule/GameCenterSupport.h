/*
 * Wraps the Kavex runtime in short helpers, then lays sets of methods over the GameCenter data
 * objects. The Members structs derive from the data classes and add no fields, so a newly
 * allocated object can be cast to one and have its constructor run on it. Object references enter
 * a field through Store, while numbers, flags and dates are assigned directly. Some constructors
 * fill in placeholders and hand over to a fuller one, and setters later replace single fields. The
 * ToString methods go the other way: fields become std::string pieces, and Text makes one managed
 * string of them.
 */
#pragma once
// What the GameCenter module's managed classes share: the helpers for strings,
// stores, arrays, exceptions, dates, profile images and callback calls, and
// the members of the social data classes, which the engine's records fill.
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
// No length is passed, so the text ends at the first zero byte, even when it comes from a
// std::string that holds more.
inline KavexString* Text(const char* utf8)
{
    return KavexStringNew(utf8);
}

// A null reference gives an empty string, so the ToString methods can join fields that hold null.
inline std::string UTF8(const KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

// The barrier both writes the pointer and tells the collector about it; with a plain assignment
// the collector could miss the reference. The field arrives as void*, so the compiler cannot check
// that the value's type fits it.
inline void Store(void* field, KavexObject* value)
{
    KavexGCWriteBarrier(field, value);
}

// T selects the class slot, while the elements are pointers to T. Length 0 gives an empty array,
// which the constructors below store instead of null.
template <class T>
inline KavexArrayOf<T*>* NewArray(uintptr_t length)
{
    return static_cast<KavexArrayOf<T*>*>(KavexArrayNew(gKavexClassSlot<T>, length));
}

inline void LogText(const std::string& text)
{
    DebugLog(Text(text.c_str()));
}

// Marked noreturn, so a caller needs no return value after the call.
[[noreturn]] inline void RaiseIndexOutOfRange()
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "IndexOutOfRangeException",
                                                      "Index was outside the bounds of the array."));
}

[[noreturn]] inline void RaiseInvalidCast()
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidCastException",
                                                      "Specified cast is not valid."));
}

// 1970-01-01 00:00:00 (no time zone) plus the seconds.
inline System::DateTime FromUnixSeconds(int32_t seconds)
{
    // Widening to 64 bits comes before the multiplication, because the tick count soon outgrows 32
    // bits. The arithmetic is signed, so -1 gives the second before the epoch.
    return System::DateTime{static_cast<uint64_t>(static_cast<int64_t>(kUnixEpochTicks) +
                                                  static_cast<int64_t>(seconds) * static_cast<int64_t>(kTicksPerSecond))};
}

inline std::string DateText(System::DateTime date)
{
    // The mask drops the top two bits, which hold the date's kind, and leaves the ticks. The
    // division discards fractions of a second. A date made by FromUnixSeconds(90) therefore prints
    // "90", and a zero date prints -62135596800.
    const int64_t seconds = static_cast<int64_t>(date.m_DateData & 0x3FFFFFFFFFFFFFFFull) / int64_t(kTicksPerSecond);
    return std::to_string(seconds - int64_t(kUnixEpochTicks / kTicksPerSecond));
}

// Capitalised as .NET prints its booleans.
inline std::string Bool(bool value)
{
    return value ? "True" : "False";
}

// Allocation and construction are separate steps here: the 32 by 32 constructor has to run before
// the texture is handed out.
inline Texture2D* NewProfileImage()
{
    auto* texture = static_cast<Texture2DApi*>(KavexObjectNew(gKavexClassSlot<Texture2D>));
    texture->ctor(32, 32);
    return texture;
}

// A null callback is skipped silently, so callers need not test for one. Whatever the delegate
// returns is dropped.
inline void Call(System::Delegate* callback, void** arguments)
{
    if (callback)
        CorlibDelegateInvoke(callback, arguments);
}

inline void CallBool(System::Delegate* callback, bool value)
{
    // A value type is passed by its address. It points at this function's own parameter, so it is
    // valid only until the call returns.
    void* arguments[] = {&value};
    Call(callback, arguments);
}

inline void CallObject(System::Delegate* callback, KavexObject* value)
{
    // An object reference goes into the slot itself, not its address, unlike the bool above.
    void* arguments[] = {value};
    Call(callback, arguments);
}

constexpr uint32_t kPublicSealed = kKavexClassPublic | kKavexClassSealed;
// Method access "private": the engine's calls and deliveries, which scripts do not call.
constexpr uint32_t kKavexMethodPrivate = 0x1;

namespace
{
// The unnamed namespace gives each source file that includes this header its own copy of these
// types.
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
        // The id comes before the name: id "7", name "Ann", a friend in state 3, gives "7 - Ann -
        // True - 3".
        return Text((UTF8(m_ID) + " - " + UTF8(m_UserName) + " - " + Bool(m_IsFriend) + " - " + std::to_string(m_State)).c_str());
    }
};

struct SocialLocalUserMembers : SocialLocalUser
{
    void ctor()
    {
        // SocialUserProfileMembers is not a base of this struct, hence the reinterpret_cast. It
        // relies on SocialLocalUser starting with the same fields as SocialUserProfile.
        reinterpret_cast<SocialUserProfileMembers*>(this)->ctorDefault();
        Store(&m_Friends, NewArray<SocialUserProfile>(0));
        m_Authenticated = false;
        m_Underage = false;
    }
    // Keeps the caller's array, not a copy, so later changes to its elements show here too.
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
    // The completed flag starts false whatever the percentage, even at 100, and
    // set_percentCompleted does not touch it either. The date starts at zero ticks.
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
        // std::to_string prints a double with six decimals, so 50 percent appears as "50.000000".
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
        // Points are printed before the hidden flag, the reverse of the constructor's parameter
        // order.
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
        // Rank -1 stands until a full constructor call supplies another; the date is the moment of
        // construction.
        ctorFull(leaderboardID, value, Text(kPlaceholderUserID), CorlibDateTimeNow(), Text(kPlaceholderFormattedValue), -1);
    }
    KavexString* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(KavexString* id) { Store(&m_LeaderboardID, id); }
    int64_t get_value() { return m_Value; }
    // Changes the number alone: the formatted text and the date keep their earlier values.
    void set_value(int64_t value) { m_Value = value; }
    KavexString* ToString()
    {
        return Text(("Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) + "' Category: '" +
                     UTF8(m_LeaderboardID) + "' PlayerID: '" + UTF8(m_UserID) + "' Date: '" + DateText(m_Date) + "'")
                        .c_str());
    }
};

// The object is allocated as a SocialScore and viewed as its Members type just to run the
// constructor.
inline SocialScore* NewScore(KavexString* leaderboardID, int64_t value)
{
    auto* score = static_cast<SocialScoreMembers*>(KavexObjectNew(gKavexClassSlot<SocialScore>));
    score->ctor(leaderboardID, value);
    return score;
}

struct SocialRangeMembers : SocialRange
{
    // Parameters called from and count would hide the fields, and the assignments would then
    // change nothing in the object.
    void ctor(int32_t fromValue, int32_t countValue)
    {
        from = fromValue;
        count = countValue;
    }
};

struct SocialLeaderboardMembers : SocialLeaderboard
{
    // The id, the title and the local score's leaderboard id start as separate strings with equal
    // text. A later set_id replaces the first and leaves the other two.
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
        // The string class is looked up by name in corlib, so NewArray, which works from a class
        // slot, is not used.
        Store(&m_UserIDs, static_cast<KavexArrayOf<KavexString*>*>(KavexArrayNew(KavexClassFromName(KavexGetCorlib(), "System", "String"), 0)));
    }
    void SetLocalUserScore(SocialScore* score) { Store(&m_LocalUserScore, score); }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(KavexArrayOf<SocialScore*>* scores) { Store(&m_Scores, scores); }
    void SetTitle(KavexString* title) { Store(&m_Title, title); }
    // Hands out the stored array itself, so a caller that writes to its elements changes this
    // leaderboard's filter.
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
        // Arrays are printed as their lengths, with null counted as 0. A leaderboard fresh from
        // ctor shows "Range: [1,10]", "Scores: '0'" and "UserFilter: '0'".
        return Text(("ID: '" + UTF8(m_ID) + "' Title: '" + UTF8(m_Title) + "' Loading: '" + Bool(m_Loading) +
                     "' Range: [" + std::to_string(m_Range.from) + "," + std::to_string(m_Range.count) +
                     "] MaxRange: '" + std::to_string(m_MaxRange) + "' Scores: '" +
                     std::to_string(m_Scores ? m_Scores->Length() : 0) + "' UserScope: '" + std::to_string(m_UserScope) +
                     "' TimeScope: '" + std::to_string(m_TimeScope) + "' UserFilter: '" +
                     std::to_string(m_UserIDs ? m_UserIDs->Length() : 0) + "'")
                        .c_str());
    }
};
} // namespace
} // namespace QuarnEngine::SocialPlatforms::GameCenter
