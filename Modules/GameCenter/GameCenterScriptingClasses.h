/*
 * Keeps the managed names in a single list macro and builds the slot record from it, so the fields
 * cannot drift from the list. A row gives the slot name first, then whether a class or a method is
 * looked up, then where to find it; class rows leave the method name empty. The names are plain
 * strings matched at run time, so renaming a managed class or method calls for the same change in
 * its row. A row carries no parameter list, so it cannot tell two overloads of one method apart.
 */
#pragma once
// The managed classes and methods that the engine code of the GameCenter module calls, one slot
// each in this order, resolved in "QuarnEngine.GameCenterModule.dll" once per scripting domain.
// Read slots through GetGameCenterScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_GAME_CENTER_SCRIPTING_CLASSES(X) \
    X(GameCenterPlatform, Class, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "") \
    X(GameCenterPlatform_AchievementCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper") \
    X(GameCenterPlatform_AuthenticateCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper") \
    X(GameCenterPlatform_ClearAchievementDescriptions, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions") \
    X(GameCenterPlatform_ClearFriends, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends") \
    X(GameCenterPlatform_ClearUsers, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers") \
    X(GameCenterPlatform_LeaderboardCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper") \
    X(GameCenterPlatform_PopulateLocalUser, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser") \
    X(GameCenterPlatform_ProgressCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper") \
    X(GameCenterPlatform_SafeSetUserImage, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage") \
    X(GameCenterPlatform_ScoreCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper") \
    X(GameCenterPlatform_ScoreLoaderCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper") \
    X(GameCenterPlatform_SetAchievementDescription, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription") \
    X(GameCenterPlatform_SetAchievementDescriptionImage, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage") \
    X(GameCenterPlatform_SetFriendImage, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage") \
    X(GameCenterPlatform_SetFriends, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends") \
    X(GameCenterPlatform_SetUser, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser") \
    X(GameCenterPlatform_SetUserImage, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage") \
    X(GameCenterPlatform_TriggerAchievementDescriptionCallback, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback") \
    X(GameCenterPlatform_TriggerFriendsCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper") \
    X(GameCenterPlatform_TriggerResetAchievementCallback, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback") \
    X(GameCenterPlatform_TriggerUsersCallbackWrapper, Method, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper") \
    X(GcAchievementData, Class, "QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementData", "") \
    X(GcAchievementDescriptionData, Class, "QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", "") \
    X(GcScoreData, Class, "QuarnEngine.SocialPlatforms.GameCenter", "GcScoreData", "") \
    X(GcUserProfileData, Class, "QuarnEngine.SocialPlatforms.GameCenter", "GcUserProfileData", "")

// Has no members beyond those that the list expands to. A slot is therefore added, moved or
// removed by editing the list, and code that includes this header has to be rebuilt afterwards
// because the offsets of the later slots change.
struct GameCenterScriptingClasses
{
    // The list calls the given macro once per row with the row's five values. The GcScoreData row,
    // for example, passes GcScoreData, Class, the namespace, "GcScoreData" and an empty method
    // name, and the slot macro makes one member out of them.
    QUARN_GAME_CENTER_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

// The argument is the common part of GameCenterScriptingClasses and GetGameCenterScriptingClasses,
// so the struct's name and this argument have to change together.
QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(GameCenter)
