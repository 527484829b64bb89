/*
 * Matches sprites to atlases through two tables of instance ids by tag, one for sprites that wait
 * and one for registered atlases. A lookup that finds no live atlas puts the sprite in the waiting
 * table and its new tags in a queue; Update offers the queue to the scripts, and Register binds
 * the sprites that wait for the atlas's tag. Ids are kept instead of pointers and resolved at use,
 * so an object that has gone shows up as null. Script callbacks can re-enter the one global
 * instance in the middle of Update or Register, which is why both work on copies.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include <algorithm>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kAtlasManagerSource[] = "Runtime/2D/SpriteAtlas/SpriteAtlasManager";
SpriteAtlasManager gSpriteAtlasManager;

// Compares the tags one by one. The result points into the array, so it must not be used after a
// list is added or removed.
SpriteAtlasTagList* FindTagList(dynamic_array<SpriteAtlasTagList>& lists, const char* tag)
{
    for (SpriteAtlasTagList& list : lists)
    {
        if (strcmp(list.tag.c_str(), tag) == 0)
            return &list;
    }
    return nullptr;
}

const SpriteAtlasTagList* FindTagList(const dynamic_array<SpriteAtlasTagList>& lists, const char* tag)
{
    // The cast lets both overloads share one search, which writes nothing.
    return FindTagList(const_cast<dynamic_array<SpriteAtlasTagList>&>(lists), tag);
}

SpriteAtlasTagList& FindOrAddTagList(dynamic_array<SpriteAtlasTagList>& lists, const core::string& tag)
{
    if (SpriteAtlasTagList* list = FindTagList(lists, tag.c_str()))
        return *list;
    lists.push_back(SpriteAtlasTagList{core::string(tag.c_str(), kMemSpriteAtlas), dynamic_array<int32_t>(kMemDynamicArray)});
    return lists.back();
}

void SortUniqueIDs(dynamic_array<int32_t>& ids)
{
    // unique drops equal neighbours only, hence the sort first: 7, 3, 7 becomes 3, 7, 7 and then
    // 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void LogAtlasMessage(const char* message, int32_t mode, int line)
{
    SubmitLogEntry(MakeLogEntry(message, mode, kAtlasManagerSource, line));
}

bool TagLess(const core::string& a, const core::string& b)
{
    // Plain byte order, so "B" comes before "a".
    return strcmp(a.c_str(), b.c_str()) < 0;
}
} // namespace

SpriteAtlasManager::SpriteAtlasManager()
    : m_Waiting(kMemSpriteAtlas), m_Registered(kMemSpriteAtlas), m_RequestedTags(kMemSpriteAtlas)
{
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(const Sprite& sprite)
{
    dynamic_array<SpriteAtlas*> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite.GetAtlasTags())
    {
        const SpriteAtlasTagList* list = FindTagList(m_Registered, tag.c_str());
        if (!list)
            continue;
        for (int32_t id : list->instanceIDs)
        {
            // A dead id is just flagged here, since erasing it would change the list under the
            // loop; the next Update removes it.
            if (SpriteAtlas* atlas = PPtr<SpriteAtlas>::FromInstanceID(id).Resolve())
                candidates.push_back(atlas);
            else
                m_PurgeNeeded = true;
        }
    }
    // A sprite that names a tag twice collects its atlases twice. Sorting by id puts the copies
    // next to each other for unique and leaves the lowest id in front.
    std::sort(candidates.begin(), candidates.end(),
              [](const SpriteAtlas* a, const SpriteAtlas* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty())
    {
        RequestLateBinding(sprite);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        core::string tags(kMemTempAlloc);
        for (const SpriteAtlas* atlas : candidates)
        {
            tags += atlas->GetTag();
            tags += ",";
        }
        const core::string message =
            Format("Sprite %s matches more than one atlases (%s). Default to first atlas.", sprite.GetName(), tags.c_str());
        LogAtlasMessage(message.c_str(), kLogModeWarningWithFileLine, __LINE__);
    }
    return candidates[0];
}

void SpriteAtlasManager::RequestLateBinding(const Sprite& sprite)
{
    if (!m_LateBindingEnabled)
        return;
    for (const core::string& tag : sprite.GetAtlasTags())
    {
        // A tag that has a waiting list was queued when the list was made, so the sprite just
        // joins the list.
        if (SpriteAtlasTagList* waiting = FindTagList(m_Waiting, tag.c_str()))
        {
            if (std::find(waiting->instanceIDs.begin(), waiting->instanceIDs.end(), sprite.GetInstanceID()) == waiting->instanceIDs.end())
                waiting->instanceIDs.push_back(sprite.GetInstanceID());
            continue;
        }
        FindOrAddTagList(m_Waiting, tag).instanceIDs.push_back(sprite.GetInstanceID());
        bool queued = false;
        // Register drops the waiting list but leaves the queue alone, so the tag can still be
        // queued from an earlier wait.
        for (const core::string& requested : m_RequestedTags)
            queued |= requested == tag;
        if (!queued)
            m_RequestedTags.push_back(core::string(tag.c_str(), kMemSpriteAtlas));
        m_RequestPending = true;
    }
}

bool SpriteAtlasManager::Register(int32_t atlasInstanceID)
{
    SpriteAtlas* atlas = PPtr<SpriteAtlas>::FromInstanceID(atlasInstanceID).Resolve();
    if (!atlas)
        return false;
    SpriteAtlasTagList& registered = FindOrAddTagList(m_Registered, atlas->GetTag());
    registered.instanceIDs.push_back(atlasInstanceID);
    // Registering the same atlas again leaves one id, and the list stays ascending.
    SortUniqueIDs(registered.instanceIDs);
    if (SpriteAtlasTagList* waiting = FindTagList(m_Waiting, atlas->GetTag().c_str()))
    {
        // Binding tells the sprites' users, who may ask for atlases again: work on a copy.
        const dynamic_array<int32_t> sprites(waiting->instanceIDs);
        // Erased before binding, so a sprite that asks for the tag again meanwhile starts a new
        // list and is not lost with the old one.
        m_Waiting.erase(waiting);
        for (int32_t spriteID : sprites)
        {
            if (Sprite* sprite = PPtr<Sprite>::FromInstanceID(spriteID).Resolve())
                sprite->BindToAtlas(atlas);
        }
    }

    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Without the script hook the atlas is still registered and its sprites are bound, hence true.
    if (!core || !core->SpriteAtlasManager_PostRegisteredAtlas)
        return true;
    ScriptingInvocation invocation(core->SpriteAtlasManager_PostRegisteredAtlas);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(atlas));
    invocation.objectInstanceIDContextForException = atlasInstanceID;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception)
        LogAtlasMessage("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.", kLogModeError, __LINE__);
    return true;
}

void SpriteAtlasManager::PurgeDeadAtlases()
{
    // Runs backwards because erasing shifts the later lists, which were already visited.
    // Decrementing inside the test lets the unsigned index reach 0 and stop there.
    for (size_t i = m_Registered.size(); i-- > 0;)
    {
        dynamic_array<int32_t>& ids = m_Registered[i].instanceIDs;
        ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return !PPtr<SpriteAtlas>::FromInstanceID(id).Resolve(); }),
                  ids.end());
        // An empty list goes too, so looking up its tag gives null and not an empty array.
        if (ids.empty())
            m_Registered.erase(m_Registered.begin() + i);
    }
    m_PurgeNeeded = false;
}

SpriteAtlasManager::RequestAnswer SpriteAtlasManager::RequestTag(const core::string& tag)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Stays false when there is no script hook, which then counts as unheard.
    bool taken = false;
    ScriptingExceptionPtr exception = nullptr;
    if (core && core->SpriteAtlasManager_RequestAtlas)
    {
        ScriptingInvocation invocation(core->SpriteAtlasManager_RequestAtlas);
        invocation.Arguments().AddString(tag.c_str());
        taken = invocation.InvokeBool(&exception);
    }
    if (exception)
    {
        LogAtlasMessage("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", kLogModeError, __LINE__);
        return taken ? RequestAnswer::kClear : RequestAnswer::kStop;
    }
    if (!taken)
    {
        const core::string message = Format("SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.", tag.c_str());
        LogAtlasMessage(message.c_str(), kLogModeWarningWithFileLine, __LINE__);
        return RequestAnswer::kStop;
    }
    return RequestAnswer::kTaken;
}

void SpriteAtlasManager::Update()
{
    if (m_PurgeNeeded)
        PurgeDeadAtlases();
    if (m_RequestPending && !m_RequestedTags.empty())
    {
        // Besides bringing duplicates together for unique, this puts the front of the queue in the
        // order copied below; the erase at the end relies on it.
        std::sort(m_RequestedTags.begin(), m_RequestedTags.end(), &TagLess);
        m_RequestedTags.erase(std::unique(m_RequestedTags.begin(), m_RequestedTags.end()), m_RequestedTags.end());
        // Listeners may load sprites that queue further tags while this pass
        // runs: those stay for the next pass.
        const dynamic_array<core::string> asked(m_RequestedTags);
        bool clear = true;
        for (const core::string& tag : asked)
        {
            const RequestAnswer answer = RequestTag(tag);
            if (answer == RequestAnswer::kTaken)
                continue;
            // The first tag that isn't plainly taken ends the pass. With a, b and c queued, kClear
            // for b also removes c, which was not offered.
            clear = answer == RequestAnswer::kClear;
            break;
        }
        // New tags are appended, so the asked ones are still in front: with 3 asked and 2 added
        // meanwhile, the last 2 remain. The min keeps the range valid if a callback shortened the
        // queue through Clear.
        if (clear)
            m_RequestedTags.erase(m_RequestedTags.begin(), m_RequestedTags.begin() + std::min(asked.size(), m_RequestedTags.size()));
    }
    // After a stopped pass the kept tags wait until RequestLateBinding raises the flag again, so
    // an unheard request doesn't warn on every frame.
    m_RequestPending = false;
}

const dynamic_array<int32_t>* SpriteAtlasManager::FindWaitingSprites(const char* tag) const
{
    const SpriteAtlasTagList* list = FindTagList(m_Waiting, tag ? tag : "");
    // Points into the manager's own list, so a later Register or Clear can invalidate it.
    return list ? &list->instanceIDs : nullptr;
}

const dynamic_array<int32_t>* SpriteAtlasManager::FindRegisteredAtlases(const char* tag) const
{
    const SpriteAtlasTagList* list = FindTagList(m_Registered, tag ? tag : "");
    return list ? &list->instanceIDs : nullptr;
}

void SpriteAtlasManager::Clear()
{
    // Waiting sprites are forgotten here without being bound; they must ask again before Register
    // can find them.
    m_Waiting.clear();
    m_Registered.clear();
    m_RequestedTags.clear();
    m_RequestPending = false;
    m_PurgeNeeded = false;
}

SpriteAtlasManager& GetSpriteAtlasManager()
{
    return gSpriteAtlasManager;
}

void SpriteAtlasManagerUpdate()
{
    GetSpriteAtlasManager().Update();
}
