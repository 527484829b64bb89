#pragma once
// The social framework is not on this system. The social module asks for its
// bundle and then for its classes by name through this seam, and reaches the
// framework's objects (the local player, other players, photos, achievements,
// scores, leaderboards and the framework's views) through the operations
// below. Here the bundle is absent, so nothing is found and no operation is
// reached. Tests install a provider of their own.
//
// Completions may run on any thread, at any later time, or at once; each
// runs exactly once. Texts the framework gives as nil are empty optionals.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One class of the framework; opaque to the module.
struct GameKitClass;
// A view controller of the framework (the sign-in view, the game-center view).
struct GameKitViewController;
// A leaderboard object of the framework.
struct GameKitLeaderboard;

struct GameKitError
{
    std::string localizedDescription;
};

// A photo or an image: its size in points and its PNG bytes.
struct GameKitImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pngData;
};

struct GameKitPlayer
{
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
};
using GameKitPlayerList = std::vector<std::shared_ptr<const GameKitPlayer>>;

struct GameKitAchievementDescription
{
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> achievedDescription;
    std::optional<std::string> unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct GameKitAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    // Seconds since 1970-01-01.
    double lastReportedDate = 0.0;
    bool showsCompletionBanner = false;
};

struct GameKitScore
{
    std::optional<std::string> leaderboardIdentifier;
    int64_t value = 0;
    // Seconds since 1970-01-01.
    double date = 0.0;
    std::optional<std::string> formattedValue;
    std::optional<std::string> playerID;
    int32_t rank = 0;
};

// What a leaderboard asks for; the numbers are the framework's own scope
// constants and its range convention.
struct GameKitLeaderboardQuery
{
    std::optional<std::string> identifier;
    int32_t timeScope = 0;
    std::optional<int32_t> playerScope;
    int32_t rangeLocation = 0;
    int32_t rangeLength = 0;
};

// A finished score load besides its scores.
struct GameKitLeaderboardResult
{
    std::optional<GameKitScore> localPlayerScore;
    uint32_t maxRange = 0;
    std::optional<std::string> title;
};

// The framework's game-center view: its state (0 leaderboards, 1
// achievements) and, for leaderboards, the board and its time scope.
struct GameKitViewOptions
{
    int32_t viewState = 0;
    std::optional<std::string> leaderboardIdentifier;
    std::optional<int32_t> leaderboardTimeScope;
};

using GameKitErrorCompletion = std::function<void(const GameKitError* error)>;
using GameKitImageCompletion = std::function<void(const GameKitImage* image, const GameKitError* error)>;
using GameKitPlayersCompletion = std::function<void(const GameKitPlayerList* players, const GameKitError* error)>;
using GameKitAuthenticateHandler = std::function<void(GameKitViewController* viewController, const GameKitError* error)>;
using GameKitDescriptionsCompletion =
    std::function<void(const std::vector<GameKitAchievementDescription>* descriptions, const GameKitError* error)>;
using GameKitAchievementsCompletion =
    std::function<void(const std::vector<GameKitAchievement>* achievements, const GameKitError* error)>;
using GameKitScoresCompletion = std::function<void(const std::vector<GameKitScore>* scores,
                                                   const GameKitLeaderboardResult& result, const GameKitError* error)>;

class GameKitProvider
{
public:
    virtual ~GameKitProvider() = default;
    // Finds the bundle at the path and loads it; false when there is none.
    virtual bool LoadBundle(const char* path) = 0;
    // The loaded bundle's class of that name, or null.
    virtual GameKitClass* FindClass(const char* name) = 0;

    // The local player. The handler replaces an earlier one and may run many times.
    virtual bool IsLocalPlayerAuthenticated() { return false; }
    virtual std::optional<std::string> GetLocalPlayerAlias() { return std::nullopt; }
    virtual std::optional<std::string> GetLocalPlayerID() { return std::nullopt; }
    virtual bool IsLocalPlayerUnderage() { return false; }
    virtual void SetAuthenticateHandler(GameKitAuthenticateHandler) {}
    virtual void LoadFriendPlayers(GameKitPlayersCompletion) {}

    // Players: by id, and the small photo of one (null: the local player).
    virtual void LoadPlayers(const std::vector<std::string>&, GameKitPlayersCompletion) {}
    virtual void LoadPhoto(const GameKitPlayer*, GameKitImageCompletion) {}

    // Achievements.
    virtual void LoadAchievementDescriptions(GameKitDescriptionsCompletion) {}
    virtual void LoadAchievementDescriptionImage(const GameKitAchievementDescription&, GameKitImageCompletion) {}
    virtual void LoadAchievements(GameKitAchievementsCompletion) {}
    virtual void ReportAchievements(const std::vector<GameKitAchievement>&, GameKitErrorCompletion) {}
    virtual void ResetAchievements(GameKitErrorCompletion) {}

    // Scores and leaderboards; players null makes a leaderboard without a player list.
    virtual void ReportScores(const std::vector<GameKitScore>&, GameKitErrorCompletion) {}
    virtual std::shared_ptr<GameKitLeaderboard> NewLeaderboard(const GameKitPlayerList*) { return nullptr; }
    virtual void LoadScores(GameKitLeaderboard&, const GameKitLeaderboardQuery&, GameKitScoresCompletion) {}
    virtual bool IsLeaderboardLoading(GameKitLeaderboard&) { return false; }

    // Views. The game-center view calls finished when the player closes it;
    // null when the view class is missing. Presenting is from the
    // application's root view controller, animated.
    virtual std::shared_ptr<GameKitViewController> NewGameCenterViewController(const GameKitViewOptions&,
                                                                               std::function<void()>)
    {
        return nullptr;
    }
    virtual void PresentViewController(GameKitViewController*) {}
    virtual void DismissViewController(GameKitViewController*) {}
};

// The installed provider; the absent one unless a test installed another.
GameKitProvider& GetGameKitProvider();
// Installs a provider (not owned); null restores the absent one.
void SetGameKitProvider(GameKitProvider* provider);
