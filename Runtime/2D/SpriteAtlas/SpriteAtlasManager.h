#pragma once
// Late binding of sprite atlases. Atlases register under their tag; a sprite
// whose tags name no registered atlas waits under each tag and the tags are
// queued. Once per frame dead atlases are purged and the queued tags are
// offered to the scripts, whose listener loads the atlas and registers it,
// which binds the waiting sprites. Main thread only.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class SpriteAtlas;

// The instance ids kept under one atlas tag.
struct SpriteAtlasTagList
{
    core::string tag;
    dynamic_array<int32_t> instanceIDs;
};

template <>
struct IsTriviallyRelocatable<SpriteAtlasTagList> : std::true_type
{
};

class SpriteAtlasManager
{
public:
    SpriteAtlasManager();

    // The registered atlas to bind the sprite to: of all atlases under its
    // tags the one with the lowest instance id (a warning names them when
    // there are several). None: the sprite waits for its tags, null.
    SpriteAtlas* FindAtlasForSprite(const Sprite& sprite);
    // Keeps the sprite waiting under each of its tags; a tag nobody waited
    // for yet is queued for the scripts.
    void RequestLateBinding(const Sprite& sprite);
    // False when the atlas does not resolve. Otherwise the atlas joins the
    // list of its tag, every waiting sprite of the tag that still exists is
    // bound to it, the tag's waiting list goes, and the scripts hear of the
    // atlas (an exception there is logged, the registration stands).
    bool Register(int32_t atlasInstanceID);
    // The per-frame pass: purges atlases that no longer resolve, then asks the
    // scripts for every queued tag in byte order. An unheard request warns and
    // keeps the queue until the next request; a full pass empties it.
    void Update();

    const dynamic_array<core::string>& GetQueuedTags() const { return m_RequestedTags; }
    // The sprites waiting for a tag; null when none wait.
    const dynamic_array<int32_t>* FindWaitingSprites(const char* tag) const;
    // The atlases registered under a tag, ascending; null when none.
    const dynamic_array<int32_t>* FindRegisteredAtlases(const char* tag) const;
    void Clear();

private:
    void PurgeDeadAtlases();
    enum class RequestAnswer
    {
        kTaken,
        // Unheard, or raised without taking it: the queue stays.
        kStop,
        // Raised after taking it: the queue is emptied.
        kClear,
    };
    RequestAnswer RequestTag(const core::string& tag);

    dynamic_array<SpriteAtlasTagList> m_Waiting;
    dynamic_array<SpriteAtlasTagList> m_Registered;
    dynamic_array<core::string> m_RequestedTags;
    bool m_RequestPending = false;
    bool m_PurgeNeeded = false;
    bool m_LateBindingEnabled = true;
};

SpriteAtlasManager& GetSpriteAtlasManager();
// The update of "EarlyUpdate/SpriteAtlasManagerUpdate".
void SpriteAtlasManagerUpdate();
