#pragma once
// Engine objects and records that scripts meet without members to call: the
// preload table of a data file and the texture of a reduced-resolution blit
// (each with the method that keeps its class in a stripped build), a screen
// resolution and a bone of a sprite's skeleton.
#include <cstdint>
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct PreloadData : Object
{
    static void PreloadDataDontStripMe() {}
};

struct LowerResBlitTexture : Texture
{
    static void LowerResBlitTextureDontStripMe() {}
};

// Width and height in pixels, refresh rate in hertz.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
};

namespace Experimental::U2D
{
// Its parent is the bone at m_ParentId of the sprite's bones (-1: none).
struct SpriteBone
{
    KavexString* m_Name;
    Vector3 m_Position;
    Quaternion m_Rotation;
    float m_Length;
    int32_t m_ParentId;
};
} // namespace Experimental::U2D
} // namespace QuarnEngine
