/*
 * Declares a flat set of free functions, one for each script call, using only script pointer
 * types, plain numbers and bools so that callers need no native social header. Operations that
 * take a callback return before their outcome is known, and the plain getters answer directly.
 */
#pragma once
// The internal calls of QuarnEngine.SocialPlatforms.GameCenter's
// GameCenterPlatform and GcLeaderboard. Managed strings are converted once
// to UTF-8 before use; object arguments pass through.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace GameCenterScriptingGlue
{
void Authenticate();
bool GetAuthenticated();
ScriptingStringPtr Internal_UserName();
ScriptingStringPtr Internal_UserID();
bool GetIsUnderage();
ScriptingObjectPtr GetUserImage();
void LoadFriends(ScriptingObjectPtr callback);
void InternalLoadAchievementDescriptions(ScriptingObjectPtr callback);
void InternalLoadAchievements(ScriptingObjectPtr callback);
// The progress value is forwarded as given, with no scaling or range check at this layer.
void InternalReportProgress(ScriptingStringPtr identifier, double progress, ScriptingObjectPtr callback);
void InternalReportScore(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback);
void InternalLoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback);
void Internal_ShowAchievementsUI();
void Internal_ShowLeaderboardUI();
void Internal_LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
void ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope);
// The result identifies the request to GcLeaderboard_Loading and GcLeaderboard_Dispose, so the
// caller has to keep it for as long as it needs either.
intptr_t GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID, int32_t rangeStart,
                                  int32_t rangeLength, ScriptingArrayPtr playerIDs, int32_t playerScope, int32_t timeScope,
                                  ScriptingObjectPtr callback);
bool GcLeaderboard_Loading(intptr_t request);
void GcLeaderboard_Dispose(intptr_t request);
} // namespace GameCenterScriptingGlue
