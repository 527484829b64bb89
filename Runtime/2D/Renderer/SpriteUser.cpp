/*
 * Registers a user for its sprite's object events while the two are linked, so that destruction of
 * the sprite drops the link and then calls ForgetSprite, and a refresh event reaches
 * RefreshSprite.
 */
#include "Runtime/2D/Renderer/SpriteUser.h"
#include "Runtime/2D/Sprite.h"

namespace
{
void SpriteUserEvent(void* userData, Object*, int32_t eventKind)
{
    SpriteUser& user = *static_cast<SpriteUser*>(userData);
    if (eventKind == kObjectEventDestroyed)
    {
        // The sprite frees its event list itself once the callbacks ran.
        user.LinkToSprite(nullptr);
        user.ForgetSprite();
    }
    else if (eventKind == kSpriteEventRefreshUsers)
    {
        user.RefreshSprite();
    }
}
} // namespace

SpriteUser::~SpriteUser()
{
    LinkToSprite(nullptr);
}

void SpriteUser::LinkToSprite(Sprite* sprite)
{
    // Relinking the same sprite ends here, so the callback is not added twice for one user.
    if (sprite == m_LinkedSprite)
        return;
    if (m_LinkedSprite)
        m_LinkedSprite->RemoveEvent(&SpriteUserEvent, this);
    m_LinkedSprite = sprite;
    if (sprite)
        sprite->AddEvent(&SpriteUserEvent, this);
}

void RefreshSpriteUsers(Sprite& sprite)
{
    sprite.InvokeEvent(kSpriteEventRefreshUsers);
}
