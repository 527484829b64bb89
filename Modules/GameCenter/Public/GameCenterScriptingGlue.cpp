/*
 * Forwards the script-side calls to the native social classes and keeps no state of its own. Calls
 * about the local user go through the GcLocalUser singleton, while achievements, scores and
 * leaderboards go to namespace functions. String arguments pass through a ManagedStringArgument
 * local and reach the native side as core::string, whereas callbacks and arrays are handed on
 * untouched. Results of asynchronous work do not come back through these return values.
 */
#include "Modules/GameCenter/Public/GameCenterScriptingGlue.h"
#include "Modules/GameCenter/GameCenterSocial.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace GameCenterScriptingGlue
{
void Authenticate() { GcLocalUser::GetInstance().Authenticate(); }
bool GetAuthenticated() { return GcLocalUser::GetInstance().GetAuthenticated(); }
// The core::string returned by GetUserName is a temporary that lives until the end of the full
// expression, so c_str() stays valid while NewString reads it. Splitting this into a stored
// pointer and a later call would leave the pointer dangling.
ScriptingStringPtr Internal_UserName() { return Scripting::NewString(GcLocalUser::GetInstance().GetUserName().c_str()); }
ScriptingStringPtr Internal_UserID() { return Scripting::NewString(GcLocalUser::GetInstance().GetUserID().c_str()); }
bool GetIsUnderage() { return GcLocalUser::GetInstance().GetIsUnderage(); }
ScriptingObjectPtr GetUserImage() { return GcLocalUser::GetInstance().GetUserImage(); }
void LoadFriends(ScriptingObjectPtr callback) { GcLocalUser::GetInstance().LoadFriends(callback); }

void InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GcAchievementDescription::LoadAchievementDescriptions(callback);
}

void InternalLoadAchievements(ScriptingObjectPtr callback) { GcAchievement::LoadAchievements(callback); }

void InternalReportProgress(ScriptingStringPtr identifier, double progress, ScriptingObjectPtr callback)
{
    // The converter is a named local, so it outlives the forwarded call; the other functions
    // taking a string follow the same pattern.
    ManagedStringArgument id(identifier);
    GcAchievement::ReportProgress(id.ToCoreString(), progress, callback);
}

void InternalReportScore(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    ManagedStringArgument id(leaderboardID);
    GcScore::ReportScore(score, id.ToCoreString(), callback);
}

void InternalLoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    ManagedStringArgument id(leaderboardID);
    GcScore::LoadScores(id.ToCoreString(), callback);
}

void Internal_ShowAchievementsUI() { GcAchievementDescription::ShowAchievementsUI(); }
void Internal_ShowLeaderboardUI() { GcLeaderboard::ShowLeaderboardUI(); }

void Internal_LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance().LoadUsers(userIDs, callback);
}

void ResetAllAchievements() { GcAchievement::ResetAllAchievements(); }
void ShowDefaultAchievementBanner(bool show) { GcAchievement::ShowDefaultAchievementBanner(show); }

void ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    ManagedStringArgument id(leaderboardID);
    GcLeaderboard::ShowLeaderboardUI(id.ToCoreString(), timeScope);
}

// The returned integer is the native request's address, which the script side holds and passes
// back to the two functions below; 0 stands for no request.
intptr_t GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID, int32_t rangeStart,
                                  int32_t rangeLength, ScriptingArrayPtr playerIDs, int32_t playerScope, int32_t timeScope,
                                  ScriptingObjectPtr callback)
{
    ManagedStringArgument id(leaderboardID);
    return GcLeaderboard::LoadScores(leaderboard, id.ToCoreString(), rangeStart, rangeLength, playerIDs, playerScope,
                                     timeScope, callback);
}

bool GcLeaderboard_Loading(intptr_t request) { return GcLeaderboard::IsLoading(request); }
void GcLeaderboard_Dispose(intptr_t request) { GcLeaderboard::Dispose(request); }
} // namespace GameCenterScriptingGlue
