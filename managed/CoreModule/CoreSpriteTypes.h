#pragma once
// The C++ layouts of the core module's sprite classes: QuarnEngine.Sprite,
// QuarnEngine.SpriteRenderer, QuarnEngine.SpriteDataUtility and the atlas
// classes of QuarnEngine.U2D, with the members script code calls on them.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"

namespace QuarnEngine
{
struct Sprite : Object
{
    Rect get_rect();
    Vector4 get_border();
    Bounds get_bounds();
    Vector2 get_pivot();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Texture2D* get_associatedAlphaSplitTexture();
    bool get_packed();
    int32_t get_packingMode();
    // The zero rectangle for a sprite packed tightly into an atlas.
    Rect get_textureRect();
    KavexArrayOf<Vector2>* get_vertices();
    KavexArrayOf<uint16_t>* get_triangles();
    KavexArrayOf<Vector2>* get_uv();
    Vector4 GetInnerUVs();
    Vector4 GetOuterUVs();
    Vector4 GetPadding();
};

struct SpriteRenderer : Renderer
{
    Color get_color();
    void set_color(Color value);
};

// Each raises NullReferenceException for a null sprite before any engine call.
struct SpriteDataUtility
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    // (border left + right, border bottom + top).
    static Vector2 GetMinimumSize(Sprite* sprite);
};

namespace U2D
{
struct SpriteAtlas : Object
{
    bool CanBindTo(Sprite* sprite);
};

// The callback a listener of atlasRequested hands the loaded atlas to.
struct AtlasLoadedCallback : System::MulticastDelegate {};
// (atlas tag, callback).
struct AtlasRequestedHandler : System::MulticastDelegate {};
// (registered atlas).
struct AtlasRegisteredHandler : System::MulticastDelegate {};

struct SpriteAtlasManager
{
    static void add_atlasRequested(AtlasRequestedHandler* handler);
    static void remove_atlasRequested(AtlasRequestedHandler* handler);
    static void add_onAtlasRegistered(AtlasRegisteredHandler* handler);
    static void remove_onAtlasRegistered(AtlasRegisteredHandler* handler);
    // Called by the engine for a queued tag: false without a listener,
    // else the listener hears the tag with a callback that registers.
    static bool RequestAtlas(KavexString* tag);
    // Called by the engine once an atlas is registered.
    static void PostRegisteredAtlas(SpriteAtlas* atlas);
    static void Register(SpriteAtlas* atlas);
};
} // namespace U2D
} // namespace QuarnEngine
