/*
 * Requests that take a completion are answered by storing it, and where a test needs them the
 * arguments too, in public lists, so nothing finishes until a test calls Take with a list and an
 * index and runs the copy it gets. One mutex guards those lists, because a completion may run on
 * another thread and ask for more. Plain answers such as the sign-in state come straight from
 * fields the test sets beforehand. Views are only noted as created, presented or dismissed; none
 * is shown.
 */
#pragma once
// A social framework of the tests' own behind the seam: every class found
// (unless named missing), a local player the test signs in, and every request
// kept until the test completes it, on whatever thread the test chooses.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "Platform/Absent/GameKit.h"

struct GameKitViewController
{
    GameKitViewOptions options;
    // Stands for the user closing the view: a test calls it by hand.
    std::function<void()> finished;
};

struct GameKitLeaderboard
{
    bool withPlayers = false;
    // Atomic because a score completion may clear it on one thread while the test reads it on
    // another.
    std::atomic<bool> loading{false};
};

class FakeGameKit final : public GameKitProvider
{
public:
    bool LoadBundle(const char*) override { return true; }
    GameKitClass* FindClass(const char* name) override
    {
        // The made-up address only has to be non-null to mean "found"; it points at no object and
        // must not be dereferenced.
        return missingClasses.count(name) ? nullptr : reinterpret_cast<GameKitClass*>(uintptr_t(0x1000));
    }

    bool IsLocalPlayerAuthenticated() override { return authenticated; }
    std::optional<std::string> GetLocalPlayerAlias() override { return alias; }
    std::optional<std::string> GetLocalPlayerID() override { return playerID; }
    void SetAuthenticateHandler(GameKitAuthenticateHandler handler) override
    {
        // Installing again replaces the handler, so the count is what shows a second installation.
        ++handlersInstalled;
        authenticateHandler = std::move(handler);
    }
    void LoadFriendPlayers(GameKitPlayersCompletion completion) override { Keep(friendLoads, std::move(completion)); }
    void LoadPlayers(const std::vector<std::string>& ids, GameKitPlayersCompletion completion) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // Ids and completion go in under one lock, so concurrent requests cannot pair one call's
        // ids with another's completion.
        playerIDsAsked.push_back(ids);
        playerLoads.push_back(std::move(completion));
    }
    void LoadPhoto(const GameKitPlayer* player, GameKitImageCompletion completion) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // A null player means the local user, noted as "local"; a player without an id is noted as
        // an empty string.
        photoOwners.push_back(player ? player->playerID.value_or("") : std::string("local"));
        photos.push_back(std::move(completion));
    }
    void LoadAchievementDescriptions(GameKitDescriptionsCompletion completion) override
    {
        Keep(descriptionLoads, std::move(completion));
    }
    void LoadAchievementDescriptionImage(const GameKitAchievementDescription&, GameKitImageCompletion completion) override
    {
        Keep(descriptionImages, std::move(completion));
    }
    void LoadAchievements(GameKitAchievementsCompletion completion) override { Keep(achievementLoads, std::move(completion)); }
    void ReportAchievements(const std::vector<GameKitAchievement>& achievements, GameKitErrorCompletion completion) override
    {
        std::lock_guard<std::mutex> guard(lock);
        reported.insert(reported.end(), achievements.begin(), achievements.end());
        // Scores add to this list too, one completion per call, so an index counts both kinds of
        // report in the order they were made.
        reports.push_back(std::move(completion));
    }
    void ResetAchievements(GameKitErrorCompletion completion) override { Keep(resets, std::move(completion)); }
    void ReportScores(const std::vector<GameKitScore>& scores, GameKitErrorCompletion completion) override
    {
        std::lock_guard<std::mutex> guard(lock);
        reportedScores.insert(reportedScores.end(), scores.begin(), scores.end());
        reports.push_back(std::move(completion));
    }
    std::shared_ptr<GameKitLeaderboard> NewLeaderboard(const GameKitPlayerList* players) override
    {
        auto leaderboard = std::make_shared<GameKitLeaderboard>();
        leaderboard->withPlayers = players != nullptr;
        std::lock_guard<std::mutex> guard(lock);
        leaderboards.push_back(leaderboard);
        return leaderboard;
    }
    void LoadScores(GameKitLeaderboard& leaderboard, const GameKitLeaderboardQuery& query,
                    GameKitScoresCompletion completion) override
    {
        std::lock_guard<std::mutex> guard(lock);
        leaderboard.loading = true;
        queries.push_back(query);
        // The stored completion outlives this call, so it holds a plain pointer; the leaderboards
        // list keeps the object alive behind it.
        GameKitLeaderboard* loaded = &leaderboard;
        scoreLoads.push_back([loaded, completion](const std::vector<GameKitScore>* scores,
                                                  const GameKitLeaderboardResult& result, const GameKitError* error) {
            // Cleared before the completion runs, so code called from there already sees the load
            // as ended.
            loaded->loading = false;
            completion(scores, result, error);
        });
    }
    bool IsLeaderboardLoading(GameKitLeaderboard& leaderboard) override { return leaderboard.loading; }
    std::shared_ptr<GameKitViewController> NewGameCenterViewController(const GameKitViewOptions& options,
                                                                       std::function<void()> finished) override
    {
        auto view = std::make_shared<GameKitViewController>();
        view->options = options;
        view->finished = std::move(finished);
        // The framework keeps a presented view alive until it is dismissed.
        views.push_back(view);
        return view;
    }
    // The views list is not emptied on dismissal, so pointers to views made above stay valid for
    // later checks.
    void PresentViewController(GameKitViewController* view) override { presented.push_back(view); }
    void DismissViewController(GameKitViewController* view) override { dismissed.push_back(view); }

    // Takes the index-th kept completion of a list (the list stays as it is).
    template <class F>
    F Take(std::vector<F>& list, size_t index)
    {
        // The lock ends with the return, before the caller runs the copy, so a completion may make
        // new requests without deadlock. An index past the end throws.
        std::lock_guard<std::mutex> guard(lock);
        return list.at(index);
    }

    std::set<std::string> missingClasses;
    // Running the handler does not change this; a test sets it first.
    bool authenticated = false;
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
    int handlersInstalled = 0;
    GameKitAuthenticateHandler authenticateHandler;

    // Tests read the lists directly, without this lock, once their threads are joined.
    std::mutex lock;
    std::vector<GameKitPlayersCompletion> friendLoads;
    std::vector<GameKitPlayersCompletion> playerLoads;
    std::vector<std::vector<std::string>> playerIDsAsked;
    std::vector<GameKitImageCompletion> photos;
    std::vector<std::string> photoOwners;
    std::vector<GameKitDescriptionsCompletion> descriptionLoads;
    std::vector<GameKitImageCompletion> descriptionImages;
    std::vector<GameKitAchievementsCompletion> achievementLoads;
    std::vector<GameKitAchievement> reported;
    std::vector<GameKitScore> reportedScores;
    std::vector<GameKitErrorCompletion> reports;
    std::vector<GameKitErrorCompletion> resets;
    std::vector<std::shared_ptr<GameKitLeaderboard>> leaderboards;
    std::vector<GameKitLeaderboardQuery> queries;
    std::vector<GameKitScoresCompletion> scoreLoads;
    std::vector<std::shared_ptr<GameKitViewController>> views;
    std::vector<GameKitViewController*> presented;
    std::vector<GameKitViewController*> dismissed;

private:
    template <class F>
    void Keep(std::vector<F>& list, F completion)
    {
        std::lock_guard<std::mutex> guard(lock);
        list.push_back(std::move(completion));
    }
};

// Both texts must be non-null, as each is made into a std::string.
inline std::shared_ptr<const GameKitPlayer> MakeGameKitPlayer(const char* alias, const char* id)
{
    auto player = std::make_shared<GameKitPlayer>();
    player->alias = std::string(alias);
    player->playerID = std::string(id);
    return player;
}
