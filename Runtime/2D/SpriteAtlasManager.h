#pragma once
// Late binding of sprite atlases. A sprite packed into an atlas that is not
// loaded waits under the atlas's tag, and the tag is queued; once per frame
// the queued tags are offered to the scripts, whose listener loads the atlas
// and registers it, which binds the waiting sprites. Main thread only.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;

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

    // Keeps the sprite waiting for its atlas tag and queues the tag; a sprite
    // without a tag is ignored.
    void RequestLateBinding(const Sprite& sprite);
    // False when the atlas does not resolve. Otherwise the atlas joins the
    // list of its tag, every waiting sprite of the tag that still exists is
    // bound to it, the tag's waiting list goes, and the scripts hear of the
    // atlas (an exception there is logged, the registration stands).
    bool Register(int32_t atlasInstanceID);
    // The per-frame pass: asks the scripts for every queued tag, duplicates
    // removed. An exception or an unheard request logs and stops the pass,
    // keeping the queue for the next frame; a full pass empties it.
    void Update();

    const dynamic_array<core::string>& GetQueuedTags() const { return m_QueuedTags; }
    // The sprites waiting for a tag; null when none wait.
    const dynamic_array<int32_t>* FindWaitingSprites(const char* tag) const;
    // The atlases registered under a tag; null when none.
    const dynamic_array<int32_t>* FindRegisteredAtlases(const char* tag) const;
    void Clear();

private:
    dynamic_array<SpriteAtlasTagList> m_Waiting;
    dynamic_array<SpriteAtlasTagList> m_Registered;
    dynamic_array<core::string> m_QueuedTags;
};

SpriteAtlasManager& GetSpriteAtlasManager();
// The update of "EarlyUpdate/SpriteAtlasManagerUpdate".
void SpriteAtlasManagerUpdate();
