#pragma once
// Something that draws a sprite and must hear when the sprite goes away or
// its render data is rebound. A user links itself into at most one sprite's
// list (Sprite::AddUser) and unlinks before it goes (Sprite::RemoveUser).
class Sprite;

class SpriteUser
{
public:
    SpriteUser() = default;
    SpriteUser(const SpriteUser&) = delete;
    SpriteUser& operator=(const SpriteUser&) = delete;

    // The sprite is being destroyed: drop every pointer to it.
    virtual void ForgetSprite() = 0;
    // The sprite's render data changed (atlas binding): rebuild what depends on it.
    virtual void RefreshSprite() = 0;

    bool IsLinkedToSprite() const { return m_UserOf != nullptr; }

protected:
    // Unlinks a user still in a sprite's list.
    virtual ~SpriteUser();

private:
    friend class Sprite;
    SpriteUser* m_NextUser = nullptr;
    SpriteUser* m_PreviousUser = nullptr;
    Sprite* m_UserOf = nullptr;
};
