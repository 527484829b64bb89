/*
 * Holds sprites back until the atlas of their tag turns up, using a table of waiting sprites, a
 * table of registered atlases and a queue of tags to ask for. RequestLateBinding fills the first
 * table and the queue, Update offers the queued tags to the scripts, and Register binds and
 * removes the sprites waiting for the atlas's tag. Register does not touch the queue: a tag leaves
 * it through a full pass of Update or through Clear. Instance ids are resolved at the time of use,
 * so sprites destroyed while waiting are skipped.
 */
#include "Runtime/2D/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include <cstring>
#include "Runtime/2D/Sprite.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"

namespace
{
const char kSourceFile[] = "Runtime/2D/SpriteAtlasManager";
SpriteAtlasManager gSpriteAtlasManager;

// A linear search whose result points into the array; adding or removing a list can make it stale.
SpriteAtlasTagList* FindList(dynamic_array<SpriteAtlasTagList>& lists, const char* tag)
{
    for (SpriteAtlasTagList& list : lists)
    {
        if (strcmp(list.tag.c_str(), tag) == 0)
            return &list;
    }
    return nullptr;
}

const SpriteAtlasTagList* FindList(const dynamic_array<SpriteAtlasTagList>& lists, const char* tag)
{
    return FindList(const_cast<dynamic_array<SpriteAtlasTagList>&>(lists), tag);
}

SpriteAtlasTagList& FindOrAddList(dynamic_array<SpriteAtlasTagList>& lists, const core::string& tag)
{
    if (SpriteAtlasTagList* list = FindList(lists, tag.c_str()))
        return *list;
    lists.push_back(SpriteAtlasTagList{tag, dynamic_array<int32_t>(kMemSpriteAtlas)});
    return lists.back();
}

void AddOnce(dynamic_array<int32_t>& ids, int32_t id)
{
    // Checked by search rather than by sorting, so the ids stay in the order they were added.
    for (int32_t existing : ids)
    {
        if (existing == id)
            return;
    }
    ids.push_back(id);
}

void LogAtlasError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

// Keeps the first of every tag, in order.
void RemoveDuplicateTags(dynamic_array<core::string>& tags)
{
    // The slots before kept hold the distinct tags so far. For a, b, a, c the second a is skipped,
    // c moves to slot 2, kept ends at 3 and the last slot is erased.
    size_t kept = 0;
    for (size_t i = 0; i < tags.size(); ++i)
    {
        bool seen = false;
        for (size_t j = 0; j < kept && !seen; ++j)
            seen = tags[j] == tags[i];
        if (!seen)
        {
            // Avoids assigning a tag to itself while no duplicate has been met.
            if (kept != i)
                tags[kept] = tags[i];
            ++kept;
        }
    }
    tags.erase(tags.begin() + kept, tags.end());
}

} // namespace

SpriteAtlasManager::SpriteAtlasManager()
    : m_Waiting(kMemSpriteAtlas), m_Registered(kMemSpriteAtlas), m_QueuedTags(kMemSpriteAtlas)
{
}

void SpriteAtlasManager::RequestLateBinding(const Sprite& sprite)
{
    const core::string& tag = sprite.GetAtlasTag();
    if (tag.empty())
        return;
    AddOnce(FindOrAddList(m_Waiting, tag).instanceIDs, sprite.GetInstanceID());
    // Queued without a check: three sprites of one tag queue it three times, and Update reduces
    // that to one before asking.
    m_QueuedTags.push_back(tag);
}

bool SpriteAtlasManager::Register(int32_t atlasInstanceID)
{
    // Resolved before a table is touched, so a failed call changes nothing.
    SpriteAtlas* atlas = PPtr<SpriteAtlas>::FromInstanceID(atlasInstanceID).Resolve();
    if (!atlas)
        return false;
    AddOnce(FindOrAddList(m_Registered, atlas->GetTag()).instanceIDs, atlasInstanceID);
    if (SpriteAtlasTagList* waiting = FindList(m_Waiting, atlas->GetTag().c_str()))
    {
        for (int32_t spriteID : waiting->instanceIDs)
        {
            if (Sprite* sprite = PPtr<Sprite>::FromInstanceID(spriteID).Resolve())
                sprite->BindToAtlas(atlas);
        }
        m_Waiting.erase(waiting);
    }

    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // The tables are settled by now, so a missing script hook doesn't make the registration fail.
    if (!core || !core->SpriteAtlasManager_PostRegisteredAtlas)
        return true;
    ScriptingInvocation invocation(core->SpriteAtlasManager_PostRegisteredAtlas);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(atlas));
    invocation.objectInstanceIDContextForException = atlasInstanceID;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception)
        LogAtlasError("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.", __LINE__);
    return true;
}

void SpriteAtlasManager::Update()
{
    if (m_QueuedTags.empty())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Without the hook the queue is kept unasked and nothing is logged.
    if (!core || !core->SpriteAtlasManager_RequestAtlas)
        return;
    RemoveDuplicateTags(m_QueuedTags);
    // Listeners may load sprites that queue further tags: those wait for the next pass.
    const size_t asked = m_QueuedTags.size();
    for (size_t i = 0; i < asked; ++i)
    {
        // A copy, because a listener that queues a tag can make the array reallocate, which would
        // leave a reference dangling.
        const core::string tag = m_QueuedTags[i];
        ScriptingInvocation invocation(core->SpriteAtlasManager_RequestAtlas);
        invocation.Arguments().AddString(tag.c_str());
        ScriptingExceptionPtr exception = nullptr;
        const bool heard = invocation.InvokeBool(&exception);
        if (exception)
        {
            LogAtlasError("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", __LINE__);
            // Leaving here skips the erase below, so tags already answered in this pass are
            // offered again along with this one.
            return;
        }
        if (!heard)
        {
            const core::string message =
                Format("SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.", tag.c_str());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
            return;
        }
    }
    // Tags queued during the pass lie behind the first asked entries: with 2 asked and 1 added,
    // the erase leaves that 1.
    m_QueuedTags.erase(m_QueuedTags.begin(), m_QueuedTags.begin() + asked);
}

const dynamic_array<int32_t>* SpriteAtlasManager::FindWaitingSprites(const char* tag) const
{
    // A null tag is looked up as the empty one.
    const SpriteAtlasTagList* list = FindList(m_Waiting, tag ? tag : "");
    return list ? &list->instanceIDs : nullptr;
}

const dynamic_array<int32_t>* SpriteAtlasManager::FindRegisteredAtlases(const char* tag) const
{
    const SpriteAtlasTagList* list = FindList(m_Registered, tag ? tag : "");
    return list ? &list->instanceIDs : nullptr;
}

void SpriteAtlasManager::Clear()
{
    // Waiting sprites are dropped unbound, and RequestLateBinding has to add them again.
    m_Waiting.clear();
    m_Registered.clear();
    m_QueuedTags.clear();
}

SpriteAtlasManager& GetSpriteAtlasManager()
{
    return gSpriteAtlasManager;
}

void SpriteAtlasManagerUpdate()
{
    GetSpriteAtlasManager().Update();
}
