#include "Modules/GameCenter/GameCenterSocial.h"
#include <mutex>
#include "Modules/GameCenter/GameCenterRecords.h"
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Modules/GameCenter/GameKitLoader.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// The seam offers the framework's bundle and classes; the object operations
// behind them (sign-in, players, photos, achievements, scores, views) exist
// only where the framework does. Without it each operation ends as below.
namespace
{
// Guards the module's state that completions and internal calls share.
std::mutex gGameCenterStateLock;
bool gShowCompletionBanner = false;

// The operation's final result through the queue, holding the callback
// object until it has been delivered.
void QueueCallbackResult(const char* methodName, ScriptingObjectPtr callback, int32_t result)
{
    ScriptingGCHandle handle;
    handle.AcquireStrong(callback);
    ScriptingArguments arguments = GameCenterCallbackArguments(handle);
    arguments.AddInt(result);
    QueueGameCenterCallback(methodName, handle, arguments);
}

void QueueCallbackOnly(const char* methodName, ScriptingObjectPtr callback)
{
    ScriptingGCHandle handle;
    handle.AcquireStrong(callback);
    QueueGameCenterCallback(methodName, handle, GameCenterCallbackArguments(handle));
}

// Delivers (callback, empty array of the record class) now.
void DeliverEmptyArray(const char* methodName, ScriptingObjectPtr callback, ScriptingClassPtr elementClass,
                       int32_t elementSize)
{
    ScriptingArguments arguments;
    arguments.AddObject(callback);
    arguments.AddArray(Scripting::NewScriptingArray(elementClass, elementSize, 0));
    InvokeGameCenterCallback(methodName, arguments);
}
} // namespace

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

GcLocalUser::GcLocalUser() : m_GameCenterSupported(GetGKLocalPlayerClass() != nullptr)
{
}

GcLocalUser& GcLocalUser::GetInstance()
{
    static GcLocalUser* instance = new GcLocalUser();
    return *instance;
}

void GcLocalUser::Authenticate()
{
    ScriptingArguments arguments;
    arguments.AddInt(0);
    arguments.AddString(kGameCenterNotSupported);
    InvokeGameCenterCallback("AuthenticateCallbackWrapper", arguments);
}

bool GcLocalUser::GetAuthenticated() const
{
    return false;
}

core::string GcLocalUser::GetUserName() const
{
    return core::string();
}

core::string GcLocalUser::GetUserID() const
{
    return core::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    return false;
}

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    if (GetAuthenticated() && m_UserImageInstanceID != 0)
        return Scripting::ScriptingWrapperForInstanceID(m_UserImageInstanceID);
    Texture2D* placeholder = CreatePlaceholderUserImageTexture();
    m_UserImageInstanceID = placeholder->GetInstanceID();
    return Scripting::ScriptingWrapperFor(placeholder);
}

void GcLocalUser::LoadFriends(ScriptingObjectPtr callback)
{
    QueueCallbackResult("TriggerFriendsCallbackWrapper", callback, 0);
}

void GcLocalUser::LoadUsers(ScriptingArrayPtr, ScriptingObjectPtr callback)
{
    // The lists stay as they were, as after a failed lookup.
    QueueCallbackOnly("TriggerUsersCallbackWrapper", callback);
}

void GcAchievementDescription::LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    ScriptingArguments count;
    count.AddInt(0);
    QueueGameCenterCallback("ClearAchievementDescriptions", ScriptingGCHandle(), count);
    QueueCallbackOnly("TriggerAchievementDescriptionCallback", callback);
}

void GcAchievementDescription::ShowAchievementsUI()
{
    // Without the view controller class nothing is shown.
}

void GcAchievement::LoadAchievements(ScriptingObjectPtr callback)
{
    DeliverEmptyArray("AchievementCallbackWrapper", callback, GetGameCenterRecordClass(GameCenterRecordClass::Achievement),
                      sizeof(GcAchievementData));
}

void GcAchievement::ReportProgress(const core::string&, double, ScriptingObjectPtr callback)
{
    QueueCallbackResult("ProgressCallbackWrapper", callback, 0);
}

void GcAchievement::ResetAllAchievements()
{
    ScriptingArguments result;
    result.AddInt(0);
    QueueGameCenterCallback("TriggerResetAchievementCallback", ScriptingGCHandle(), result);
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

void GcScore::ReportScore(int64_t, const core::string&, ScriptingObjectPtr callback)
{
    QueueCallbackResult("ScoreCallbackWrapper", callback, 0);
}

void GcScore::LoadScores(const core::string&, ScriptingObjectPtr callback)
{
    DeliverEmptyArray("ScoreLoaderCallbackWrapper", callback, GetGameCenterRecordClass(GameCenterRecordClass::Score),
                      sizeof(GcScoreData));
}

void GcLeaderboard::ShowLeaderboardUI()
{
}

void GcLeaderboard::ShowLeaderboardUI(const core::string&, int32_t)
{
}

intptr_t GcLeaderboard::LoadScores(ScriptingObjectPtr, const core::string&, int32_t, int32_t, ScriptingArrayPtr, int32_t,
                                   int32_t, ScriptingObjectPtr callback)
{
    // No request is made: the managed loader holds 0, which loads nothing.
    QueueCallbackResult("LeaderboardCallbackWrapper", callback, 0);
    return 0;
}

bool GcLeaderboard::IsLoading(intptr_t)
{
    return false;
}

void GcLeaderboard::Dispose(intptr_t)
{
}
