#pragma once
// "QuarnEngine.UI.dll": the graphics that draw sprites and texts.
#include "managed/ui/core/UICoreTypes.h"

namespace QuarnEngine
{
struct Sprite;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
// The graphic that masks can clip; no masking yet.
struct MaskableGraphic : Graphic
{
    void ctor();
};

// Draws a sprite; setting another one marks the image dirty.
// The override sprite is what a sprite-swap transition shows; until image
// meshes are built it only marks the image dirty.
struct Image : MaskableGraphic
{
    Sprite* m_Sprite;
    Sprite* m_OverrideSprite;

    void ctor();
    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    Sprite* get_overrideSprite() { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }
    void set_overrideSprite(Sprite* value);
};

// Shows a string; the string is never null. Until text layout is in the
// build a label's mesh is empty: it draws nothing.
struct Text : MaskableGraphic
{
    KavexString* m_Text;

    void ctor();
    void OnPopulateMesh(VertexHelper* vh);
    KavexString* get_text() { return m_Text; }
    void set_text(KavexString* value);
};
} // namespace QuarnEngine::UI
