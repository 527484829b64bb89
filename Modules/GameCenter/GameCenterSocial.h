#pragma once
// The native social platform: the local user, friends and players,
// achievements, scores and leaderboards, over the run-time loaded framework.
// Results go to GameCenterPlatform's static methods (GameCenterResultQueue.h).
// Where the framework or one of its classes is missing, every operation given
// a callback object answers its failure at once (queued, or delivered now
// where its results are delivered now) and keeps no handle, so no callback is
// held for ever.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/ScriptingTypes.h"

inline constexpr const char kGameCenterNotSupported[] = "GameCenter is not supported";
inline constexpr int32_t kGameCenterPlaceholderImageSize = 76;

class Texture2D;
struct GameKitImage;
struct GameKitError;

class GcLocalUser
{
public:
    // Created on first use, never destroyed.
    static GcLocalUser& GetInstance();

    // Whether the framework's local player class was found (one attempt per process).
    bool IsGameCenterSupported() const;
    // Delivers "AuthenticateCallbackWrapper": at once when unsupported or
    // already signed in.
    void Authenticate();
    bool GetAuthenticated() const;
    core::string GetUserName() const;
    core::string GetUserID() const;
    bool GetIsUnderage() const;
    // The photo when signed in and loaded, else a new placeholder (kept).
    ScriptingObjectPtr GetUserImage();
    void LoadFriends(ScriptingObjectPtr callback);
    void LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback);
    // The photo loaded at sign-in (any thread).
    void SetUserImage(Texture2D* image);

private:
    GcLocalUser();
    // The photo or placeholder by instance id: native memory holds no
    // managed reference, and a destroyed texture resolves to null.
    std::atomic<int32_t> m_UserImageInstanceID{0};
};

// A code-made texture of 76 x 76 in TextureFormat 5, one image, no mips,
// pixels unwritten; its managed object.
ScriptingObjectPtr CreatePlaceholderUserImage();
Texture2D* CreatePlaceholderUserImageTexture();
// A texture of the image's size filled from its PNG bytes (the image
// loader's answer stands when they do not decode); also made when a step fails.
Texture2D* ImageToTexture(const GameKitImage* image);
// The placeholder for an error without an image, else ImageToTexture.
Texture2D* PhotoToTexture(const GameKitImage* image, const GameKitError* error);
// Tests: the player focus changes go here instead of to the player.
void SetGameCenterFocusHandlerForTests(void (*handler)(bool focus));

namespace GcAchievementDescription
{
void LoadAchievementDescriptions(ScriptingObjectPtr callback);
void ShowAchievementsUI();
} // namespace GcAchievementDescription

namespace GcAchievement
{
void LoadAchievements(ScriptingObjectPtr callback);
void ReportProgress(const core::string& identifier, double progress, ScriptingObjectPtr callback);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
bool GetShowDefaultAchievementBanner();
// Tests: the cached progress of an id, and a fresh start (no cache, no banner).
std::optional<double> GetCachedProgressForTests(const std::string& identifier);
void ForgetCacheForTests();
} // namespace GcAchievement

namespace GcScore
{
void ReportScore(int64_t value, const core::string& leaderboardID, ScriptingObjectPtr callback);
void LoadScores(const core::string& leaderboardID, ScriptingObjectPtr callback);
} // namespace GcScore

namespace GcLeaderboard
{
void ShowLeaderboardUI();
void ShowLeaderboardUI(const core::string& leaderboardID, int32_t timeScope);
// The request's address (0 when none was made), whether it still loads, and
// its disposal; null requests load nothing and dispose of nothing.
intptr_t LoadScores(ScriptingObjectPtr scriptingLeaderboard, const core::string& leaderboardID, int32_t rangeStart,
                    int32_t rangeLength, ScriptingArrayPtr playerIDs, int32_t playerScope, int32_t timeScope,
                    ScriptingObjectPtr callback);
bool IsLoading(intptr_t request);
void Dispose(intptr_t request);
size_t GetRequestCountForTests();
} // namespace GcLeaderboard
