#pragma once
// The social framework, loaded at run time: one attempt per process, after
// which each class accessor answers what was found (null when missing)
// without trying again.
struct GameKitClass;

inline constexpr const char kGameKitBundlePath[] = "/System/Library/Frameworks/GameKit.framework";

// Asks for the bundle and, when it loads, for the seven classes by name.
// Nothing after the first call.
void LoadGameKit();
GameKitClass* GetGKScoreClass();
GameKitClass* GetGKAchievementClass();
GameKitClass* GetGKAchievementDescriptionClass();
GameKitClass* GetGKLeaderboardClass();
GameKitClass* GetGKPlayerClass();
GameKitClass* GetGKGameCenterViewControllerClass();
GameKitClass* GetGKLocalPlayerClass();

// Tests: forgets the attempt and the classes found.
void ResetGameKitForTests();
