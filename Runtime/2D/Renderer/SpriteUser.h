#pragma once
// What a sprite tells the renderers that draw it: that it is going (they
// forget their cached pointer) and that what it draws with changed (its
// atlas binding; they refresh). A user hears it through the sprite's own
// object events while it is linked.
#include <cstdint>

class Sprite;

// The event kind a sprite raises for its users to refresh.
constexpr int32_t kSpriteEventRefreshUsers = 0x5370;

class SpriteUser
{
public:
    virtual ~SpriteUser();
    virtual void ForgetSprite() = 0;
    virtual void RefreshSprite() = 0;
    virtual void ResolveSprite(bool updateBounds) = 0;

    // Moves this user from its current sprite's users (if any) to the new one's.
    void LinkToSprite(Sprite* sprite);
    Sprite* GetLinkedSprite() const { return m_LinkedSprite; }

private:
    Sprite* m_LinkedSprite = nullptr;
};

// Tells every user of the sprite to refresh.
void RefreshSpriteUsers(Sprite& sprite);
