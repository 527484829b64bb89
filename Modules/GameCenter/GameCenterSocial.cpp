/*
 * Runs sign-in, friends, achievements, scores and leaderboards against the GameKit provider and
 * turns the answers into managed records and calls. An operation takes a handle on the managed
 * callback, starts framework work and returns; the completion then hands over the data and
 * finishes through the result queue or, for plain achievement and score lists, by calling the
 * callback wrapper directly. Completions share the achievement cache, the shown views and the
 * request table under one lock. That lock is not recursive, so framework and managed calls are
 * made only while it is not held.
 */
#include "Modules/GameCenter/GameCenterSocial.h"
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include "Modules/GameCenter/GameCenterRecords.h"
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Modules/GameCenter/GameKitLoader.h"
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Platform/Absent/GameKit.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Where the framework or the class an operation needs is missing, the
// operation ends at once with its failure result; otherwise it goes through
// the framework's seam and its completions, which may run on any thread.
namespace
{
constexpr const char kGameCenterSourceFile[] = "Modules/GameCenter/GameCenterSocial.cpp";
constexpr int32_t kViewStateLeaderboards = 0;
constexpr int32_t kViewStateAchievements = 1;
// Used only by GcScore::LoadScores, whose caller cannot choose a scope; leaderboard requests pass
// on the scope that they were given.
constexpr int32_t kTopScoreTimeScope = 2;

// Guards the module's state that completions and internal calls share: the
// achievement cache, the banner flag, the shown views and the leaderboard requests.
std::mutex gGameCenterStateLock;
bool gShowCompletionBanner = false;
// Set once a load has filled the cache, even with nothing. A player without achievements thus has
// an empty cache that exists, and later reports need no further load.
bool gAchievementCacheExists = false;
// The map and the two view slots are allocated once and never freed, so a completion that arrives
// while the process is shutting down still finds them. ShowGameCenterView also relies on this when
// its closure keeps a plain pointer to a slot.
std::map<std::string, GameKitAchievement>* gAchievementCache = new std::map<std::string, GameKitAchievement>();
std::shared_ptr<GameKitViewController>* gAchievementsView = new std::shared_ptr<GameKitViewController>();
std::shared_ptr<GameKitViewController>* gLeaderboardsView = new std::shared_ptr<GameKitViewController>();
// Kept outside the state lock, hence atomic: the exchange in OnAuthenticateHandler lets a single
// call see true and give the focus back.
std::atomic<bool> gPresentingSignInView{false};
void (*gFocusHandler)(bool) = nullptr;

GameKitProvider& Kit()
{
    return GetGameKitProvider();
}

// False goes out when a framework view covers the player and true when it has gone. The two have
// to pair up, or the player stays without focus.
void SetFocus(bool focus)
{
    if (gFocusHandler)
        gFocusHandler(focus);
    else
        SetPlayerFocus(focus, false);
}

// Every message carries the line of this helper, so callers can be told apart by their text alone.
void LogMessage(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeLog, kGameCenterSourceFile, __LINE__));
}

// Keeps absent and empty apart: no value gives a null managed string, while a present but empty
// text gives an empty one. The text passes as a C string and so ends at its first zero byte.
ScriptingStringPtr NewStringOrNull(const std::optional<std::string>& text)
{
    return text ? Scripting::NewString(text->c_str()) : nullptr;
}

// A callback object held by a strong handle from the start of an operation
// until its final result has been delivered from the queue.
ScriptingGCHandle HoldCallback(ScriptingObjectPtr callback)
{
    // Nothing releases this handle by itself. Each path has to end in one delivery, either through
    // the queue, which releases after delivering, or through InvokeWithArrayAndRelease; a path
    // that ends without one would keep the callback object alive for good.
    ScriptingGCHandle handle;
    handle.AcquireStrong(callback);
    return handle;
}

// The wrapper receives (callback, result). GameCenterCallbackArguments has to build the block
// because it puts the callback object first; the result is added behind it.
void QueueResult(const char* methodName, const ScriptingGCHandle& handle, int32_t result)
{
    ScriptingArguments arguments = GameCenterCallbackArguments(handle);
    arguments.AddInt(result);
    QueueGameCenterCallback(methodName, handle, arguments);
}

void QueueCallbackOnly(const char* methodName, const ScriptingGCHandle& handle)
{
    QueueGameCenterCallback(methodName, handle, GameCenterCallbackArguments(handle));
}

// For methods that take no callback object. Going through the queue instead of calling at once
// keeps the order with what is queued next: a queued clear is delivered before the trigger that
// follows it.
void QueueWithoutHandle(const char* methodName, int32_t value)
{
    ScriptingArguments arguments;
    arguments.AddInt(value);
    QueueGameCenterCallback(methodName, ScriptingGCHandle(), arguments);
}

void InvokeInt(const char* methodName, int32_t value)
{
    ScriptingArguments arguments;
    arguments.AddInt(value);
    InvokeGameCenterCallback(methodName, arguments);
}

// Delivers (record, index) or (object, index) now. A non-null record wins; with a null record the
// object is passed even if it is null too, so the method still gets its two arguments.
void InvokeWithIndex(const char* methodName, const void* record, ScriptingObjectPtr object, int32_t index)
{
    ScriptingArguments arguments;
    if (record)
        arguments.AddStruct(record);
    else
        arguments.AddObject(object);
    arguments.AddInt(index);
    InvokeGameCenterCallback(methodName, arguments);
}

// Delivers (callback, array) now.
void InvokeWithArray(const char* methodName, ScriptingObjectPtr callback, ScriptingArrayPtr array)
{
    ScriptingArguments arguments;
    arguments.AddObject(callback);
    arguments.AddArray(array);
    InvokeGameCenterCallback(methodName, arguments);
}

// Delivers (the held callback, array) now, then lets the callback go.
void InvokeWithArrayAndRelease(const char* methodName, const ScriptingGCHandle& callback, ScriptingArrayPtr array)
{
    // The handle keeps the callback object alive during the call, so the release has to come after
    // the delivery. Releasing also clears the handle, and the parameter is const, hence the copy.
    InvokeWithArray(methodName, callback.Resolve(), array);
    ScriptingGCHandle held = callback;
    held.ReleaseAndClear();
}

// The element size has to be that of the native struct that mirrors the managed record, because
// callers write the elements through a pointer to that struct. With the wrong size every element
// after the first would land in the wrong place.
ScriptingArrayPtr NewRecordArray(GameCenterRecordClass record, int32_t elementSize, size_t length)
{
    return Scripting::NewScriptingArray(GetGameCenterRecordClass(record), elementSize, static_cast<uint32_t>(length));
}

// For references written into an object on the managed heap, such as an array element. A plain
// assignment would not tell the collector about the new reference. Numbers and flags need no
// barrier and are assigned directly.
void StoreReference(ScriptingObjectPtr* field, ScriptingObjectPtr value)
{
    Scripting::GCWriteBarrier(field, value);
}

// Drops the fraction towards zero, so 1700000000.9 becomes 1700000000. The step through 64 bits
// keeps the conversion from double defined for times past the 32-bit range, where a direct
// conversion would be undefined; such a value then loses its upper bits.
int32_t WholeSeconds(double secondsSince1970)
{
    return static_cast<int32_t>(static_cast<int64_t>(secondsSince1970));
}

// Counts the completions of one batch (photos of a player list, images of
// a description list) and runs the batch's end once, after its last one.
struct CompletionBatch
{
    // The size has to be at least one. With zero no completion ever arrives and the end would
    // never run, so both users deal with an empty list before they make a batch.
    CompletionBatch(size_t size, std::function<void()> end) : size(size), end(std::move(end)) {}
    void CompleteOne()
    {
        // The counter returns its value from before the addition. For a batch of three the calls
        // see 0, 1 and 2, and only the last gets 2 + 1 == 3 and runs the end, on its own thread.
        // The acquire-release order makes what the earlier completions wrote visible to it.
        if (completed.fetch_add(1, std::memory_order_acq_rel) + 1 == size)
            end();
    }
    const size_t size;
    std::atomic<size_t> completed{0};
    const std::function<void()> end;
};

// ---- Players ----

void ProcessUsers(const GameKitPlayerList& players, bool friendsList, std::function<void()> complete,
                  const std::function<bool(const GameKitPlayer&)>& isFriend)
{
    ScriptingThreadAttachScope attach;
    // The managed side gets the count before any record arrives, and every index sent afterwards
    // lies below it. For three players the call passes 3 and the indices run from 0 to 2.
    InvokeInt(friendsList ? "ClearFriends" : "ClearUsers", static_cast<int32_t>(players.size()));
    if (players.empty())
    {
        complete();
        return;
    }
    // Shared by the photo completions, which may outlive this call; the last of them to go frees
    // the batch.
    auto batch = std::make_shared<CompletionBatch>(players.size(), std::move(complete));
    for (size_t i = 0; i < players.size(); ++i)
    {
        // A copy of the shared pointer, which the photo completion captures, so the player
        // outlives the list, which belongs to the caller.
        const std::shared_ptr<const GameKitPlayer> player = players[i];
        GcUserProfileData record{};
        record.alias = NewStringOrNull(player->alias);
        record.playerID = NewStringOrNull(player->playerID);
        // The predicate is used only inside this loop and not by the photo completions, so a
        // caller may pass one that refers to its own local variables.
        record.isFriend = isFriend(*player) ? 1 : 0;
        // Stands in until the photo has arrived, so a record handed over now already has an image.
        record.image = CreatePlaceholderUserImage();
        const int32_t index = static_cast<int32_t>(i);
        InvokeWithIndex(friendsList ? "SetFriends" : "SetUser", &record, nullptr, index);
        // Photos may arrive in any order, so each completion carries the index of its player. It
        // also attaches its own thread, since the attachment of the outer call does not cover it.
        Kit().LoadPhoto(player.get(), [batch, player, friendsList, index](const GameKitImage* image, const GameKitError* error) {
            ScriptingThreadAttachScope photoAttach;
            InvokeWithIndex(friendsList ? "SetFriendImage" : "SetUserImage", nullptr,
                            Scripting::ScriptingWrapperFor(PhotoToTexture(image, error)), index);
            // Counted after the image has been delivered, and counted for a failed photo too,
            // where PhotoToTexture supplies a replacement. A completion that skipped this would
            // keep the final callback from ever being queued.
            batch->CompleteOne();
        });
    }
}

// Users marked as friends when their id is among the friends' ids, compared
// byte for byte; no friends list marks none.
void ProcessNonFriendUsers(const GameKitPlayerList& players, std::function<void()> complete,
                           const GameKitPlayerList* friends)
{
    std::vector<std::string> friendIDs;
    if (friends)
    {
        for (const auto& player : *friends)
        {
            if (player->playerID)
                friendIDs.push_back(*player->playerID);
        }
    }
    // Binary search needs sorted ids, and unique removes only neighbouring duplicates, so the sort
    // has to come first. The ids "b", "a", "b" become "a", "b".
    std::sort(friendIDs.begin(), friendIDs.end());
    friendIDs.erase(std::unique(friendIDs.begin(), friendIDs.end()), friendIDs.end());
    // Capturing the ids by reference is enough because ProcessUsers asks about each player before
    // it returns. A player without an id is never marked as a friend.
    ProcessUsers(players, false, std::move(complete), [&friendIDs](const GameKitPlayer& player) {
        return player.playerID && std::binary_search(friendIDs.begin(), friendIDs.end(), *player.playerID);
    });
}

std::vector<std::string> ManagedStringArrayToStrings(ScriptingArrayPtr array)
{
    std::vector<std::string> strings;
    const size_t count = Scripting::GetScriptingArraySize(array);
    strings.reserve(count);
    // The start of the array is asked for only when there are elements; for an empty array the
    // loop does not run and the null pointer is not read.
    const ScriptingStringPtr* elements = count ? Scripting::GetScriptingArrayStart<ScriptingStringPtr>(array) : nullptr;
    for (size_t i = 0; i < count; ++i)
        strings.push_back(Scripting::ScriptingStringToCoreString(elements[i]).c_str());
    return strings;
}

// ---- Sign-in ----

void OnLocalPlayerPhotoLoaded(const GameKitImage* image, const GameKitError* error)
{
    ScriptingThreadAttachScope attach;
    // The image is stored before the result is queued, so it is already there when managed code
    // learns of the sign-in. A failed photo does not fail the sign-in: the result is 1 either way,
    // with a null error text.
    GcLocalUser::GetInstance().SetUserImage(PhotoToTexture(image, error));
    ScriptingArguments arguments;
    arguments.AddInt(1);
    QueueGameCenterTextCallback("AuthenticateCallbackWrapper", arguments, nullptr);
}

// GameKit may call this several times for one sign-in: first with a view that the player has to
// fill in, then without one when the outcome is known. The first kind of call reports nothing to
// managed code.
void OnAuthenticateHandler(GameKitViewController* viewController, const GameKitError* error)
{
    if (viewController)
    {
        gPresentingSignInView.store(true);
        Kit().PresentViewController(viewController);
        SetFocus(false);
        return;
    }
    // The focus comes back only if a sign-in view had taken it. A player who is signed in without
    // seeing a view leaves the focus untouched.
    if (gPresentingSignInView.exchange(false))
        SetFocus(true);
    if (Kit().IsLocalPlayerAuthenticated())
    {
        // The null player asks for the local player's photo. Success is reported from that
        // completion and not here, so it waits for the photo.
        Kit().LoadPhoto(nullptr, &OnLocalPlayerPhotoLoaded);
        return;
    }
    // Neither a view nor a signed-in player: the result is 0 with the error's text, or with a null
    // text if the framework gave no error.
    ScriptingArguments arguments;
    arguments.AddInt(0);
    QueueGameCenterTextCallback("AuthenticateCallbackWrapper", arguments,
                                error ? error->localizedDescription.c_str() : nullptr);
}

// ---- Achievements ----

GcAchievementDescriptionData DescriptionToData(const GameKitAchievementDescription& description)
{
    GcAchievementDescriptionData data{};
    data.m_Identifier = NewStringOrNull(description.identifier);
    data.m_Title = NewStringOrNull(description.title);
    data.m_AchievedDescription = NewStringOrNull(description.achievedDescription);
    data.m_UnachievedDescription = NewStringOrNull(description.unachievedDescription);
    data.m_Hidden = description.hidden ? 1 : 0;
    data.m_MaximumPoints = description.maximumPoints;
    return data;
}

// The caller has to hold gGameCenterStateLock. The old content is dropped, not merged, and if an
// identifier occurs twice the later entry stays.
void StoreAchievementsInCache(const std::vector<GameKitAchievement>& achievements)
{
    gAchievementCache->clear();
    for (const GameKitAchievement& achievement : achievements)
        (*gAchievementCache)[achievement.identifier] = achievement;
    gAchievementCacheExists = true;
}

// Reports only what raises the cached progress; an unknown id is created and
// cached first. The result (1 sent, 0 refused or failed) goes to done.
void ReportProgressWithCache(double progress, const std::string& identifier, const std::function<void(int32_t)>& done)
{
    // Holds a copy of what is to be sent, so that the framework call and done can run after the
    // lock has been released.
    std::optional<GameKitAchievement> report;
    {
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        auto found = gAchievementCache->find(identifier);
        if (found != gAchievementCache->end())
        {
            GameKitAchievement& cached = found->second;
            // With 40 cached, a report of 60 is sent and raises the cache to 60; a second 60 or a
            // 50 is refused with 0. Once the cache stands at 100 nothing more is sent for that id.
            // The comparison and the raise share one hold of the lock, so two equal reports cannot
            // both pass.
            if (cached.percentComplete < 100.0 && progress > cached.percentComplete)
            {
                cached.showsCompletionBanner = gShowCompletionBanner;
                cached.percentComplete = progress;
                report = cached;
            }
        }
        else
        {
            // No cached value to compare with, so the first report for a new id is sent whatever
            // its progress, even 0.
            GameKitAchievement created;
            created.identifier = identifier;
            created.percentComplete = progress;
            created.showsCompletionBanner = gShowCompletionBanner;
            (*gAchievementCache)[identifier] = created;
            report = created;
        }
    }
    if (!report)
    {
        done(0);
        return;
    }
    Kit().ReportAchievements({*report}, [done](const GameKitError* error) { done(error ? 0 : 1); });
}

// ---- Scores ----

GcScoreData ScoreToData(const GameKitScore& score)
{
    GcScoreData data{};
    data.m_LeaderboardIdentifier = NewStringOrNull(score.leaderboardIdentifier);
    // The 64-bit score travels as two halves, and the unsigned type makes the shift independent of
    // the sign. For 4294967301 the low half is 5 and the high half 1; for -2 they are 4294967294
    // and -1, so the sign survives in the high half.
    const uint64_t value = static_cast<uint64_t>(score.value);
    data.m_ValueLow = static_cast<uint32_t>(value);
    data.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    data.m_Date = WholeSeconds(score.date);
    data.m_FormattedValue = NewStringOrNull(score.formattedValue);
    data.m_PlayerID = NewStringOrNull(score.playerID);
    data.m_Rank = score.rank;
    return data;
}

// The records written into a new managed array, each reference through the barrier.
ScriptingArrayPtr NewScoreArray(const std::vector<GameKitScore>* scores, bool fill)
{
    // A null list counts as empty and gives an array of length 0. Without fill the array still
    // gets one element per score, but none of them is written.
    const size_t count = scores ? scores->size() : 0;
    ScriptingArrayPtr array = NewRecordArray(GameCenterRecordClass::Score, sizeof(GcScoreData), count);
    if (!fill || !array)
        return array;
    GcScoreData* elements = Scripting::GetScriptingArrayStart<GcScoreData>(array);
    for (size_t i = 0; i < count; ++i)
    {
        const GameKitScore& score = (*scores)[i];
        // The temporary strings behind c_str live until the end of the whole statement, which
        // covers the logging. The date is rounded here but cut off in the record: 1.6 is logged as
        // 2 and stored as 1.
        LogMessage(Format("Nr %d: %s - %s - %s\n", static_cast<int>(i), score.playerID.value_or("").c_str(),
                          score.formattedValue.value_or("").c_str(), Format("%.0f", score.date).c_str()));
        const GcScoreData data = ScoreToData(score);
        GcScoreData& element = elements[i];
        StoreReference(reinterpret_cast<ScriptingObjectPtr*>(&element.m_LeaderboardIdentifier),
                       reinterpret_cast<ScriptingObjectPtr>(data.m_LeaderboardIdentifier));
        element.m_ValueLow = data.m_ValueLow;
        element.m_ValueHigh = data.m_ValueHigh;
        element.m_Date = data.m_Date;
        StoreReference(reinterpret_cast<ScriptingObjectPtr*>(&element.m_FormattedValue),
                       reinterpret_cast<ScriptingObjectPtr>(data.m_FormattedValue));
        StoreReference(reinterpret_cast<ScriptingObjectPtr*>(&element.m_PlayerID),
                       reinterpret_cast<ScriptingObjectPtr>(data.m_PlayerID));
        element.m_Rank = data.m_Rank;
    }
    return array;
}

ScriptingObjectPtr BoxUInt32(uint32_t value)
{
    // The shared class table may be absent, in which case the class is looked up by name. If that
    // finds nothing as well, the result is null instead of a box.
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = common ? common->uInt32 : CommonScriptingClasses::GetCorlibClass("System", "UInt32");
    ScriptingObjectPtr boxed = klass ? Scripting::NewObject(klass) : nullptr;
    if (boxed)
        *static_cast<uint32_t*>(Scripting::UnboxObject(boxed)) = value;
    return boxed;
}

// Boxed value arguments are unboxed for the method when convertArguments is set.
void InvokeOnLeaderboard(ScriptingObjectPtr leaderboard, const char* methodName, const ScriptingArguments& arguments,
                         bool convertArguments = false)
{
    // The managed leaderboard is held weakly and may have been collected during the load. Its
    // scores then have no receiver and the call is skipped, while the queued result still goes
    // out.
    if (!leaderboard)
        return;
    ScriptingInvocation invocation(leaderboard, methodName);
    invocation.Arguments() = arguments;
    invocation.InvokeChecked(nullptr, convertArguments ? kScriptingInvokeConvertArguments : 0);
}
} // namespace

// ---- Leaderboard requests ----

// One leaderboard request of a managed GcLeaderboard. The managed side holds
// its address; the module keeps it in its table until disposed, and a running
// load keeps it alive until its completion has run.
struct GcLeaderboardRequest
{
    // Null until StartRequest has made the leaderboard. Read and written under
    // gGameCenterStateLock, since IsLoading and Dispose may meet a completion on another thread.
    std::shared_ptr<GameKitLeaderboard> leaderboard;
    // Weak: the managed loader's finaliser disposes of the request.
    ScriptingGCHandle scriptingLeaderboard;
    // Not released by the destructor: the queued result takes the handle over and releases it
    // after delivery.
    ScriptingGCHandle callback;
    GameKitLeaderboardQuery query;
    // Runs when the table and the last completion have both let go, so the weak handle can still
    // be resolved during a load that outlasts Dispose.
    ~GcLeaderboardRequest() { scriptingLeaderboard.ReleaseAndClear(); }
};

namespace
{
// Keyed by the request's own address. Numbers from the managed side are looked up here before use,
// so one that is not in the table, such as that of a disposed request, is not dereferenced. An
// entry keeps its request allocated, so two entries cannot share an address.
std::map<intptr_t, std::shared_ptr<GcLeaderboardRequest>>* gLeaderboardRequests =
    new std::map<intptr_t, std::shared_ptr<GcLeaderboardRequest>>();

// Returns a shared pointer, so the request stays alive for the caller even if Dispose removes the
// entry right afterwards. The lock is taken here, so callers must not hold it already.
std::shared_ptr<GcLeaderboardRequest> FindRequest(intptr_t request)
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    auto found = gLeaderboardRequests->find(request);
    return found == gLeaderboardRequests->end() ? nullptr : found->second;
}

// Plain mode delivers the scores to the callback at once; a request delivers
// them to its managed leaderboard and queues its result.
void LoadLeaderboardScores(const std::shared_ptr<GameKitLeaderboard>& leaderboard, const GameKitLeaderboardQuery& query,
                           const ScriptingGCHandle& callback, std::shared_ptr<GcLeaderboardRequest> request)
{
    // The completion holds the leaderboard and the request until it has run.
    Kit().LoadScores(*leaderboard, query, [leaderboard, callback, request](const std::vector<GameKitScore>* scores,
                                                           const GameKitLeaderboardResult& result,
                                                           const GameKitError* error) {
        // The completion may come on a thread unknown to the scripting runtime, so it has to
        // attach before the first managed object is made.
        ScriptingThreadAttachScope attach;
        if (error)
        {
            LogMessage(Format("Failed to load scores %s\n", error->localizedDescription.c_str()));
            // A request gets no scores after an error, only the result 0. The plain mode goes on,
            // because its callback expects an array even then.
            if (request)
            {
                QueueResult("LeaderboardCallbackWrapper", callback, 0);
                return;
            }
        }
        // After an error the plain callback gets the records unfilled.
        ScriptingArrayPtr array = NewScoreArray(scores, !error);
        if (!request)
        {
            InvokeWithArrayAndRelease("ScoreLoaderCallbackWrapper", callback, array);
            return;
        }
        // Resolved only now, because the object may have been collected since the load began. The
        // local variable serves all the calls below.
        ScriptingObjectPtr managed = request->scriptingLeaderboard.Resolve();
        ScriptingArguments scoresArgument;
        scoresArgument.AddArray(array);
        InvokeOnLeaderboard(managed, "SetScores", scoresArgument);
        // Not every board has a score of the local player; without one SetLocalScore is not called
        // and the managed leaderboard keeps what it had.
        if (result.localPlayerScore)
        {
            const GcScoreData local = ScoreToData(*result.localPlayerScore);
            ScriptingArguments localArgument;
            localArgument.AddStruct(&local);
            InvokeOnLeaderboard(managed, "SetLocalScore", localArgument);
        }
        ScriptingArguments maxRange;
        // The value is passed as a boxed unsigned integer, so the call asks for conversion to have
        // it unboxed for the method's parameter.
        maxRange.AddObject(BoxUInt32(result.maxRange));
        InvokeOnLeaderboard(managed, "SetMaxRange", maxRange, true);
        ScriptingArguments title;
        title.AddString(Scripting::NewString(result.title.value_or("").c_str()));
        InvokeOnLeaderboard(managed, "SetTitle", title);
        // Queued after the setters have run, so the scores, range and title are in place when the
        // callback hears of success.
        QueueResult("LeaderboardCallbackWrapper", callback, 1);
    });
}

void StartRequest(const std::shared_ptr<GcLeaderboardRequest>& request, const GameKitPlayerList* players)
{
    // Null players ask for a board without a player list, which differs from a list that is empty.
    // If no board can be made the result is 0 and the request keeps a null leaderboard.
    std::shared_ptr<GameKitLeaderboard> leaderboard = Kit().NewLeaderboard(players);
    if (!leaderboard)
    {
        QueueResult("LeaderboardCallbackWrapper", request->callback, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        // Stored before the load starts, so IsLoading can find the leaderboard as soon as the load
        // is under way.
        request->leaderboard = leaderboard;
    }
    LoadLeaderboardScores(leaderboard, request->query, request->callback, request);
}

// A second show while a view is up replaces the instance's view; the view
// that finishes is the one dismissed, and the instance is cleared when it
// still holds that view.
void ShowGameCenterView(std::shared_ptr<GameKitViewController>& instance, const GameKitViewOptions& options)
{
    std::shared_ptr<GameKitViewController>* slot = &instance;
    // The closure is made before the view exists, so it gets a shared box that is filled in
    // afterwards. The pointer in the box is weak: a strong one would let a view that keeps its
    // closure keep itself alive.
    auto self = std::make_shared<std::weak_ptr<GameKitViewController>>();
    std::shared_ptr<GameKitViewController> view = Kit().NewGameCenterViewController(options, [slot, self] {
        // Declared outside the locked block so that the view survives the reset of the slot and
        // can be dismissed after the lock has been released.
        std::shared_ptr<GameKitViewController> finished;
        {
            std::lock_guard<std::mutex> guard(gGameCenterStateLock);
            finished = self->lock();
            // If view B has replaced view A, the end of A finds B in the slot and leaves it there;
            // only the end of B empties the slot.
            if (finished && *slot == finished)
                slot->reset();
        }
        if (finished)
            Kit().DismissViewController(finished.get());
        // Runs even when the view is already gone and there is nothing to dismiss, so the player
        // gets the focus back in that case too.
        SetFocus(true);
    });
    if (!view)
        return;
    {
        // The box and the slot are filled under the lock and before the view is presented, so a
        // view that finishes at once already finds itself in both.
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        *self = view;
        instance = view;
    }
    Kit().PresentViewController(view.get());
    SetFocus(false);
}
} // namespace

// ---- Images ----

Texture2D* CreatePlaceholderUserImageTexture()
{
    Texture2D* texture = NewTexture2DObject(0, kMemTexture);
    texture->InitializeStorage(kGameCenterPlaceholderImageSize, kGameCenterPlaceholderImageSize, kTexFormatARGB32,
                               kTextureCreationDontClear, 1, 1);
    return texture;
}

ScriptingObjectPtr CreatePlaceholderUserImage()
{
    return Scripting::ScriptingWrapperFor(CreatePlaceholderUserImageTexture());
}

// Gives a texture object back in every case. A null image leads to a size of 0 by 0, and pixels
// are loaded only if the storage could be set up. The storage starts with the size that the image
// states.
Texture2D* ImageToTexture(const GameKitImage* image)
{
    Texture2D* texture = NewTexture2DObject(0, kMemTexture);
    const int32_t width = image ? image->width : 0;
    const int32_t height = image ? image->height : 0;
    if (texture->InitializeStorage(width, height, kTexFormatARGB32, kTextureCreationDontClear, 1, 1))
    {
        static const uint8_t kNoData = 0;
        // Gives the loader a valid address even without data; the length passed along with it is
        // then 0, so the byte only stands in for a pointer.
        const uint8_t* data = image && !image->pngData.empty() ? image->pngData.data() : &kNoData;
        LoadImageIntoTexture(*texture, data, image ? image->pngData.size() : 0, false, false);
    }
    return texture;
}

// An image that arrives together with an error is still used. The placeholder is for an error
// without an image; with neither of them ImageToTexture makes a texture of size 0 by 0.
Texture2D* PhotoToTexture(const GameKitImage* image, const GameKitError* error)
{
    if (error && !image)
        return CreatePlaceholderUserImageTexture();
    return ImageToTexture(image);
}

void SetGameCenterFocusHandlerForTests(void (*handler)(bool))
{
    gFocusHandler = handler;
}

// ---- The local user ----

GcLocalUser::GcLocalUser()
{
    // Loads the framework on first use.
    IsGameCenterSupported();
}

// Asks for one class and takes its presence as a sign of the whole framework. Other operations
// check the class that they need themselves.
bool GcLocalUser::IsGameCenterSupported() const
{
    return GetGKLocalPlayerClass() != nullptr;
}

GcLocalUser& GcLocalUser::GetInstance()
{
    // Made on first use, where the language lets only one thread run the initialiser. It is never
    // deleted, so late photo completions may still store into it.
    static GcLocalUser* instance = new GcLocalUser();
    return *instance;
}

// Three outcomes: no framework reports 0 with a text at once, a player already signed in reports 1
// at once, and anything else installs the handler, whose result comes later through the queue.
// Managed code therefore has to cope with its callback running before this call returns.
void GcLocalUser::Authenticate()
{
    ScriptingArguments arguments;
    if (!IsGameCenterSupported())
    {
        arguments.AddInt(0);
        arguments.AddString(kGameCenterNotSupported);
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    if (GetAuthenticated())
    {
        arguments.AddInt(1);
        arguments.AddString(ScriptingStringPtr(nullptr));
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    Kit().SetAuthenticateHandler(&OnAuthenticateHandler);
}

bool GcLocalUser::GetAuthenticated() const
{
    // The support check comes first and ends the expression without the framework, so the provider
    // is not asked in that case. The getters below follow the same pattern and give an empty text
    // or false.
    return IsGameCenterSupported() && Kit().IsLocalPlayerAuthenticated();
}

core::string GcLocalUser::GetUserName() const
{
    return IsGameCenterSupported() ? core::string(Kit().GetLocalPlayerAlias().value_or("").c_str()) : core::string();
}

core::string GcLocalUser::GetUserID() const
{
    return IsGameCenterSupported() ? core::string(Kit().GetLocalPlayerID().value_or("").c_str()) : core::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    return IsGameCenterSupported() && Kit().IsLocalPlayerUnderage();
}

void GcLocalUser::SetUserImage(Texture2D* image)
{
    // Stores the id and not the pointer, with 0 for no image. A texture that has since been
    // destroyed is then noticed at the lookup in GetUserImage instead of being reached through a
    // dangling pointer. The store is atomic because the photo may arrive on another thread.
    m_UserImageInstanceID.store(image ? image->GetInstanceID() : 0);
}

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    const int32_t current = m_UserImageInstanceID.load();
    if (GetAuthenticated() && current != 0)
    {
        // The id may no longer lead to an object. The null wrapper then falls through to a new
        // placeholder, which is stored in place of the old id.
        if (ScriptingObjectPtr image = Scripting::ScriptingWrapperForInstanceID(current))
            return image;
    }
    Texture2D* placeholder = CreatePlaceholderUserImageTexture();
    SetUserImage(placeholder);
    return Scripting::ScriptingWrapperFor(placeholder);
}

void GcLocalUser::LoadFriends(ScriptingObjectPtr callback)
{
    // Taken before the support check, because the failure result is queued as well and the
    // callback object has to live until its delivery.
    const ScriptingGCHandle handle = HoldCallback(callback);
    if (!IsGameCenterSupported())
    {
        QueueResult("TriggerFriendsCallbackWrapper", handle, 0);
        return;
    }
    Kit().LoadFriendPlayers([handle](const GameKitPlayerList* players, const GameKitError*) {
        // Whatever the error: what arrived counts, and the result is 1.
        ProcessUsers(players ? *players : GameKitPlayerList(), true,
                     [handle] { QueueResult("TriggerFriendsCallbackWrapper", handle, 1); },
                     [](const GameKitPlayer&) { return true; });
    });
}

void GcLocalUser::LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback)
{
    const ScriptingGCHandle handle = HoldCallback(callback);
    auto complete = [handle] { QueueCallbackOnly("TriggerUsersCallbackWrapper", handle); };
    // The ids are copied out of the managed array before any framework call, so the completions
    // depend on no managed memory except the held callback.
    const std::vector<std::string> ids = ManagedStringArrayToStrings(userIDs);
    // Without the framework the lists stay as they were, as after a failed lookup.
    if (!IsGameCenterSupported() || !GetGKPlayerClass() || ids.empty())
    {
        complete();
        return;
    }
    Kit().LoadPlayers(ids, [complete](const GameKitPlayerList* players, const GameKitError* error) {
        // Any error counts as a failed lookup, even if some players came with it. The callback
        // still runs, but nothing is cleared or replaced first.
        if (!players || players->empty() || error)
        {
            complete();
            return;
        }
        // The list belongs to the framework's completion, so a shared copy carries it into the
        // second lookup. That one fetches the friends just to mark users; if it brings no list,
        // the users are delivered unmarked.
        auto found = std::make_shared<const GameKitPlayerList>(*players);
        Kit().LoadFriendPlayers([found, complete](const GameKitPlayerList* friends, const GameKitError*) {
            ProcessNonFriendUsers(*found, complete, friends);
        });
    });
}

// ---- Achievements ----

void GcAchievementDescription::LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    const ScriptingGCHandle handle = HoldCallback(callback);
    if (!GetGKAchievementDescriptionClass())
    {
        // Clear and trigger are both queued, in this order, so the list is already empty when the
        // callback runs. The error path below does the same.
        QueueWithoutHandle("ClearAchievementDescriptions", 0);
        QueueCallbackOnly("TriggerAchievementDescriptionCallback", handle);
        return;
    }
    Kit().LoadAchievementDescriptions([handle](const std::vector<GameKitAchievementDescription>* descriptions,
                                               const GameKitError* error) {
        ScriptingThreadAttachScope attach;
        if (error)
        {
            LogMessage(Format("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str()));
            QueueWithoutHandle("ClearAchievementDescriptions", 0);
            QueueCallbackOnly("TriggerAchievementDescriptionCallback", handle);
            return;
        }
        const size_t count = descriptions ? descriptions->size() : 0;
        // Called at once, unlike in the failure paths, because the records that follow are also
        // delivered at once and must not be cleared by a later queue entry.
        InvokeInt("ClearAchievementDescriptions", static_cast<int32_t>(count));
        if (count == 0)
        {
            QueueCallbackOnly("TriggerAchievementDescriptionCallback", handle);
            return;
        }
        auto batch = std::make_shared<CompletionBatch>(
            count, [handle] { QueueCallbackOnly("TriggerAchievementDescriptionCallback", handle); });
        for (size_t i = 0; i < count; ++i)
        {
            const GcAchievementDescriptionData record = DescriptionToData((*descriptions)[i]);
            const int32_t index = static_cast<int32_t>(i);
            InvokeWithIndex("SetAchievementDescription", &record, nullptr, index);
            Kit().LoadAchievementDescriptionImage((*descriptions)[i], [batch, index](const GameKitImage* image,
                                                                                    const GameKitError* imageError) {
                // A failed image leaves the description without a new one but still counts towards
                // the batch, so the callback comes after the last image has either arrived or
                // failed.
                if (!imageError)
                {
                    ScriptingThreadAttachScope imageAttach;
                    InvokeWithIndex("SetAchievementDescriptionImage", nullptr,
                                    Scripting::ScriptingWrapperFor(ImageToTexture(image)), index);
                }
                batch->CompleteOne();
            });
        }
    });
}

void GcAchievementDescription::ShowAchievementsUI()
{
    if (!GetGKGameCenterViewControllerClass())
        return;
    GameKitViewOptions options;
    options.viewState = kViewStateAchievements;
    ShowGameCenterView(*gAchievementsView, options);
}

void GcAchievement::LoadAchievements(ScriptingObjectPtr callback)
{
    if (!GetGKAchievementClass())
    {
        // Delivered before this method returns, so the callback needs no handle; an empty array
        // stands for the missing framework.
        InvokeWithArray("AchievementCallbackWrapper", callback,
                        NewRecordArray(GameCenterRecordClass::Achievement, sizeof(GcAchievementData), 0));
        return;
    }
    const ScriptingGCHandle handle = HoldCallback(callback);
    Kit().LoadAchievements([handle](const std::vector<GameKitAchievement>* achievements, const GameKitError* error) {
        ScriptingThreadAttachScope attach;
        // After an error the count is 0 even if a list came along, so the callback gets an empty
        // array instead of unfilled records.
        const size_t count = !error && achievements ? achievements->size() : 0;
        ScriptingArrayPtr array = NewRecordArray(GameCenterRecordClass::Achievement, sizeof(GcAchievementData), count);
        if (error)
            LogMessage(Format("Failed to load achievements %s\n", error->localizedDescription.c_str()));
        else if (achievements)
        {
            {
                std::lock_guard<std::mutex> guard(gGameCenterStateLock);
                // A successful load replaces the whole cache, also when one exists already. The
                // lock covers just this step and not the managed calls below.
                StoreAchievementsInCache(*achievements);
            }
            // Without an array there is nothing to write into, so the loop is skipped; the cache
            // has been updated by then and the callback still gets its call.
            GcAchievementData* elements = array ? Scripting::GetScriptingArrayStart<GcAchievementData>(array) : nullptr;
            for (size_t i = 0; elements && i < count; ++i)
            {
                const GameKitAchievement& achievement = (*achievements)[i];
                LogMessage(Format("Nr %d: %s - %d - %s\n", static_cast<int>(i), achievement.identifier.c_str(),
                                  achievement.completed ? 1 : 0, Format("%.0f", achievement.lastReportedDate).c_str()));
                GcAchievementData& element = elements[i];
                StoreReference(reinterpret_cast<ScriptingObjectPtr*>(&element.m_Identifier),
                               reinterpret_cast<ScriptingObjectPtr>(Scripting::NewString(achievement.identifier.c_str())));
                element.m_PercentComplete = achievement.percentComplete;
                element.m_Completed = achievement.completed ? 1 : 0;
                element.m_Hidden = achievement.hidden ? 1 : 0;
                element.m_LastReportedDate = WholeSeconds(achievement.lastReportedDate);
            }
        }
        InvokeWithArrayAndRelease("AchievementCallbackWrapper", handle, array);
    });
}

void GcAchievement::ReportProgress(const core::string& identifier, double progress, ScriptingObjectPtr callback)
{
    const ScriptingGCHandle handle = HoldCallback(callback);
    // The one way out for each path below, including those that run in later completions. It
    // captures the handle by value and may be called once, since the queue releases the handle
    // after delivery.
    const std::function<void(int32_t)> done = [handle](int32_t result) {
        QueueResult("ProgressCallbackWrapper", handle, result);
    };
    if (!GetGKAchievementClass())
    {
        done(0);
        return;
    }
    const std::string id = identifier.c_str();
    bool cacheExists;
    {
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        // Read under the lock but acted on after its release, because both branches may call the
        // framework. The state may change in between, which is why the completion checks again.
        cacheExists = gAchievementCacheExists;
    }
    if (cacheExists)
    {
        ReportProgressWithCache(progress, id, done);
        return;
    }
    // The first report without a cache pays one load of all achievements.
    Kit().LoadAchievements([progress, id, done](const std::vector<GameKitAchievement>* achievements,
                                                const GameKitError* error) {
        if (error)
        {
            done(0);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(gGameCenterStateLock);
            // Two first reports may both have started a load. If the first has stored 20 and
            // raised it to 50, storing the second list would bring back 20 and let a report of 40
            // through, so the later list is ignored.
            if (!gAchievementCacheExists)
                StoreAchievementsInCache(achievements ? *achievements : std::vector<GameKitAchievement>());
        }
        ReportProgressWithCache(progress, id, done);
    });
}

void GcAchievement::ResetAllAchievements()
{
    if (!GetGKAchievementClass())
    {
        // This call takes no callback object, so just the result is queued, 1 for success and 0
        // for failure.
        QueueWithoutHandle("TriggerResetAchievementCallback", 0);
        return;
    }
    // The cache stays as it is.
    Kit().ResetAchievements(
        [](const GameKitError* error) { QueueWithoutHandle("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void GcAchievement::ShowDefaultAchievementBanner(bool show)
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    gShowCompletionBanner = show;
}

bool GcAchievement::GetShowDefaultAchievementBanner()
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    return gShowCompletionBanner;
}

std::optional<double> GcAchievement::GetCachedProgressForTests(const std::string& identifier)
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    auto found = gAchievementCache->find(identifier);
    return found == gAchievementCache->end() ? std::nullopt : std::optional<double>(found->second.percentComplete);
}

void GcAchievement::ForgetCacheForTests()
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    // Clears the content and the flag together: an emptied cache still marked as existing would
    // make the next report treat each id as new instead of loading the achievements.
    gAchievementCache->clear();
    gAchievementCacheExists = false;
    gShowCompletionBanner = false;
}

// ---- Scores ----

void GcScore::ReportScore(int64_t value, const core::string& leaderboardID, ScriptingObjectPtr callback)
{
    // No cache is consulted here, unlike for achievements: each score goes to the framework, even
    // one lower than before.
    const ScriptingGCHandle handle = HoldCallback(callback);
    if (!GetGKScoreClass())
    {
        QueueResult("ScoreCallbackWrapper", handle, 0);
        return;
    }
    GameKitScore score;
    score.leaderboardIdentifier = std::string(leaderboardID.c_str());
    score.value = value;
    Kit().ReportScores({score}, [handle](const GameKitError* error) {
        QueueResult("ScoreCallbackWrapper", handle, error ? 0 : 1);
    });
}

void GcScore::LoadScores(const core::string& leaderboardID, ScriptingObjectPtr callback)
{
    std::shared_ptr<GameKitLeaderboard> leaderboard = GetGKLeaderboardClass() ? Kit().NewLeaderboard(nullptr) : nullptr;
    // Covers both a missing class and a provider that made no leaderboard. The empty array is
    // delivered before this method returns, so no handle is taken.
    if (!leaderboard)
    {
        InvokeWithArray("ScoreLoaderCallbackWrapper", callback,
                        NewRecordArray(GameCenterRecordClass::Score, sizeof(GcScoreData), 0));
        return;
    }
    GameKitLeaderboardQuery query;
    query.identifier = std::string(leaderboardID.c_str());
    query.timeScope = kTopScoreTimeScope;
    // Positions count from 1, so start 1 with length 1 asks for the single best score.
    query.rangeLocation = 1;
    query.rangeLength = 1;
    // The null request selects the plain mode, in which the completion calls the score callback
    // itself and releases the handle taken here.
    LoadLeaderboardScores(leaderboard, query, HoldCallback(callback), nullptr);
}

// ---- Leaderboards ----

void GcLeaderboard::ShowLeaderboardUI()
{
    // No board is named, so the view opens on the framework's default board and scope.
    if (!GetGKGameCenterViewControllerClass())
        return;
    GameKitViewOptions options;
    options.viewState = kViewStateLeaderboards;
    // Both overloads use the same slot, so a board opened by one replaces a board opened by the
    // other.
    ShowGameCenterView(*gLeaderboardsView, options);
}

void GcLeaderboard::ShowLeaderboardUI(const core::string& leaderboardID, int32_t timeScope)
{
    if (!GetGKGameCenterViewControllerClass())
        return;
    GameKitViewOptions options;
    options.viewState = kViewStateLeaderboards;
    options.leaderboardIdentifier = std::string(leaderboardID.c_str());
    options.leaderboardTimeScope = timeScope;
    ShowGameCenterView(*gLeaderboardsView, options);
}

intptr_t GcLeaderboard::LoadScores(ScriptingObjectPtr scriptingLeaderboard, const core::string& leaderboardID,
                                   int32_t rangeStart, int32_t rangeLength, ScriptingArrayPtr playerIDs,
                                   int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    if (!GetGKLeaderboardClass())
    {
        // No request is made: the managed loader holds 0, which loads nothing.
        QueueResult("LeaderboardCallbackWrapper", HoldCallback(callback), 0);
        return 0;
    }
    auto request = std::make_shared<GcLeaderboardRequest>();
    // Weak, so that the request does not keep the managed leaderboard alive. The callback in the
    // next line is strong, because its delivery must not depend on who else refers to it.
    request->scriptingLeaderboard.AcquireWeak(scriptingLeaderboard);
    request->callback = HoldCallback(callback);
    request->query.identifier = std::string(leaderboardID.c_str());
    request->query.timeScope = timeScope;
    request->query.playerScope = playerScope;
    request->query.rangeLocation = rangeStart;
    request->query.rangeLength = rangeLength;
    // The managed side holds this number and not a reference, so the request has to be in the
    // table before the address is returned.
    const intptr_t address = reinterpret_cast<intptr_t>(request.get());
    {
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        (*gLeaderboardRequests)[address] = request;
    }
    // Without ids, or without the class to look players up, the board is made without a player
    // list and the load starts right away.
    if (!playerIDs || !GetGKPlayerClass())
    {
        StartRequest(request, nullptr);
        return address;
    }
    Kit().LoadPlayers(ManagedStringArrayToStrings(playerIDs),
                      [request](const GameKitPlayerList* players, const GameKitError* error) {
                          if (error)
                          {
                              LogMessage(Format("Failed to init leaderboard with player ids %s\n",
                                                error->localizedDescription.c_str()));
                              // A failed lookup does not end the request: the load goes on as if
                              // no player ids had been given.
                              StartRequest(request, nullptr);
                              return;
                          }
                          // Keeps the caller's wish for certain players when the lookup brought no
                          // list and no error: an empty list is passed, where null would mean a
                          // board without a player list.
                          const GameKitPlayerList none;
                          StartRequest(request, players ? players : &none);
                      });
    return address;
}

bool GcLeaderboard::IsLoading(intptr_t request)
{
    // Zero stands for no request and is answered without a lookup. FindRequest takes and releases
    // the lock itself, so the lock below is a second, separate hold.
    const std::shared_ptr<GcLeaderboardRequest> found = request ? FindRequest(request) : nullptr;
    if (!found)
        return false;
    std::shared_ptr<GameKitLeaderboard> leaderboard;
    {
        std::lock_guard<std::mutex> guard(gGameCenterStateLock);
        leaderboard = found->leaderboard;
    }
    // A request whose player lookup is still running has no leaderboard yet and gives false. The
    // local shared pointer keeps the leaderboard alive while the framework is asked outside the
    // lock.
    return leaderboard && Kit().IsLeaderboardLoading(*leaderboard);
}

void GcLeaderboard::Dispose(intptr_t request)
{
    if (!request)
        return;
    // A load still running holds the request until its completion has run.
    std::shared_ptr<GcLeaderboardRequest> disposed;
    // The guard is declared after the disposed pointer and so is destroyed before it. If this was
    // the last reference, the request's destructor runs after the lock has been released.
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    auto found = gLeaderboardRequests->find(request);
    // An address that is not in the table, for instance on a second call for the same request,
    // changes nothing.
    if (found == gLeaderboardRequests->end())
        return;
    disposed = std::move(found->second);
    gLeaderboardRequests->erase(found);
    // Drops the request's hold on the leaderboard now, even if a completion still holds the
    // request. A running load has its own reference and is not cut short by this.
    std::shared_ptr<GameKitLeaderboard> leaderboard = std::move(disposed->leaderboard);
}

size_t GcLeaderboard::GetRequestCountForTests()
{
    std::lock_guard<std::mutex> guard(gGameCenterStateLock);
    return gLeaderboardRequests->size();
}
